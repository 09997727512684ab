// The display list of a recording context as text, one line a mark, children indented
// under their group: "<kind> <body> clip x,y,w,h [s<n>] [f<n>]", where s<n> and f<n> number
// the stroke and fill records in the order they first appear, so that shared records show.
#pragma once

#include "objects/recording_context.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

// Walks a context's mark tree depth first while the object is constructed, so the text is complete
// as soon as the constructor returns. Each mark becomes one string in drawing-list order, and a
// group's marks follow it through recursion. The two record tables are shared by the whole walk,
// so a number keeps its meaning across groups. Only record addresses are kept, and they are
// compared but not dereferenced. The root group gets no line of its own, and a null root leaves
// the dump empty.
class DisplayListDump {
public:
    std::vector<std::string> lines;
    // Keyed by address, not content: two equal records stored apart get different numbers. The
    // tables count separately, so s1 and f1 are unrelated.
    std::map<const void *, int> strokes, fills;

    explicit DisplayListDump(const QKRecordingContext &context) {
        if (context.getRootGroup() != nullptr)
            children(context.getRootGroup(), "");
    }

private:
    static std::string R(const QKRectangle &r) {
        std::ostringstream s;
        s << r.x << "," << r.y << "," << r.width << "," << r.height;
        return s.str();
    }
    // Looks the record up and numbers it on first sight. Entries are never removed, so the table's
    // size plus one is the next free number: records A, B, A give 1, 2, 1.
    std::string id(std::map<const void *, int> &table, const void *record) {
        auto it = table.find(record);
        if (it != table.end())
            return std::to_string(it->second);
        // Taken before the insertion below, which grows the table; read afterwards, the first
        // record would be 2.
        int n = int(table.size()) + 1;
        table[record] = n;
        return std::to_string(n);
    }
    void children(const QKGroupMark *group, const std::string &indent) {
        for (const QKMark *m = group->first; m != nullptr; m = m->next) {
            std::ostringstream s;
            s << indent;
            switch (m->kind) {
            case kQKMarkLine: {
                auto *l = static_cast<const QKLineMark *>(m);
                s << "line " << l->x1 << "," << l->y1 << "," << l->x2 << "," << l->y2;
                break;
            }
            case kQKMarkPolygon: {
                auto *p = static_cast<const QKPolygonMark *>(m);
                s << "polygon";
                for (uint16_t i = 0; i < p->count; ++i)
                    s << " " << p->points[i].x << "," << p->points[i].y;
                s << (p->closed ? " closed" : " open");
                break;
            }
            case kQKMarkText: {
                auto *t = static_cast<const QKTextMark *>(m);
                s << "text " << t->x << "," << t->y << " ";
                // The length is passed explicitly, so the characters need no terminating null.
                // Other encodings show only their length, so different texts of equal length read
                // the same here.
                if (t->encoding == 0)
                    s << "'" << std::string(static_cast<const char *>(t->chars), t->length) << "'";
                else
                    s << "utf16 " << t->length;
                // Shares the fill table and is numbered before the mark's own fill: with both
                // records new in an empty table, the line reads "back 1" and ends in "f2".
                if (t->background != nullptr)
                    s << " back " << id(fills, t->background);
                break;
            }
            case kQKMarkRectangle: {
                auto *r = static_cast<const QKRectangleMark *>(m);
                s << "rect " << R(r->rect) << " inset " << r->inset;
                break;
            }
            case kQKMarkRoundRectangle: {
                auto *r = static_cast<const QKRoundRectangleMark *>(m);
                s << "roundrect " << R(r->rect) << " radius " << r->radius << " inset " << r->inset;
                break;
            }
            case kQKMarkArc: {
                auto *a = static_cast<const QKArcMark *>(m);
                s << "arc " << R(a->rect) << " " << a->start << " " << a->angle << ((a->flags & 1) ? " closed" : "")
                  << " inset " << a->inset;
                break;
            }
            case kQKMarkImage: {
                auto *i = static_cast<const QKImageMark *>(m);
                s << "image " << i->sx << "," << i->sy << "," << i->width << "," << i->height << " at " << i->dx << ","
                  << i->dy;
                break;
            }
            case kQKMarkEPS: {
                auto *e = static_cast<const QKEPSMark *>(m);
                s << "eps " << e->length << (e->owned ? " owned" : " borrowed") << " " << R(e->rect) << " " << e->size;
                break;
            }
            case kQKMarkTheme:
                s << "theme " << static_cast<const QKThemeMark *>(m)->type;
                break;
            case kQKMarkGroup: {
                auto *g = static_cast<const QKGroupMark *>(m);
                s << "group opacity " << int(g->opacity) << " ink " << int(g->ink) << (g->effects ? " effects" : "");
                break;
            }
            case kQKMarkLink: {
                auto *l = static_cast<const QKLinkMark *>(m);
                s << "link '" << l->text << "' " << R(l->rect);
                break;
            }
            case kQKMarkPath: {
                auto *p = static_cast<const QKPathMark *>(m);
                // Counts only, so paths that differ just in their coordinates give the same text.
                s << "path " << p->command_count << " commands " << p->point_count << " points"
                  << (p->even_odd ? " evenodd" : "");
                break;
            }
            // A kind without a case still gets a line, with its clip and records.
            default:
                s << "kind " << m->kind;
            }
            s << " clip " << R(m->clip);
            if (m->stroke != nullptr)
                s << " s" << id(strokes, m->stroke);
            if (m->fill != nullptr)
                s << " f" << id(fills, m->fill);
            // Stored before the recursion, so that a group's line precedes its children's.
            lines.push_back(s.str());
            if (m->kind == kQKMarkGroup)
                children(static_cast<const QKGroupMark *>(m), indent + "  ");
        }
    }
};
