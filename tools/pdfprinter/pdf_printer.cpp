// "sflpdfprinter.dll": the custom printer's driver over cairo's PDF surface. Paths, images
// and groups map to cairo with the transform and clip as given; anchors, links and bookmarks
// become cairo's destination and link tags and the document's outline. Gradients are not
// taken (the engine rasterises them as they show on screen); JPEG data is embedded as it is.
#include "exec/custom_printer_driver.h"

#include <cairo-pdf.h>
#include <cairo.h>
#if defined(_WIN32) && defined(CAIRO_HAS_WIN32_FONT)
#include <cairo-win32.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A new face for the platform's font handle (a GDI font on Windows), or none.
cairo_font_face_t *FaceOfPlatformFont(void *font) {
#if defined(_WIN32) && defined(CAIRO_HAS_WIN32_FONT)
    // cairo hands back an object even on failure, so the status decides and not the pointer. A
    // good face belongs to the caller, who must destroy it.
    cairo_font_face_t *face = cairo_win32_font_face_create_for_hfont(static_cast<HFONT>(font));
    if (cairo_font_face_status(face) == CAIRO_STATUS_SUCCESS)
        return face;
    cairo_font_face_destroy(face);
#else
    (void)font;
#endif
    return nullptr;
}

// cairo's clusters for UTF-8 text whose characters (UTF-16 units, as the engine counts
// them) each name the first glyph of their cluster. Glyph starts that only grow give one
// cluster per run of characters sharing a start; any other map (right to left, or a map
// that does not fit) is one cluster of the whole text and every glyph, which cairo always
// takes. Empty when there is no text to attach.
std::vector<cairo_text_cluster_t> TextClusters(const char *text, uint32_t length, const uint32_t *starts,
                                               uint32_t glyph_count) {
    std::vector<cairo_text_cluster_t> out;
    if (text == nullptr || length == 0 || glyph_count == 0)
        return out;
    // The fallback for each map that cannot be split: one cluster that takes all the bytes and all
    // the glyphs, so the totals cairo checks still match.
    const cairo_text_cluster_t whole = {int(length), int(glyph_count)};
    if (starts == nullptr)
        return {whole};
    // One decoded character: its length in UTF-8 bytes and the index of the first glyph of its
    // cluster.
    struct Character {
        int bytes;
        uint32_t start;
    };
    std::vector<Character> characters;
    size_t unit = 0;
    for (uint32_t i = 0; i < length;) {
        auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0x41 is 1, 0xC3 is 2, 0xE2 is 3, 0xF0 is 4. A
        // continuation byte in this place gives 0 and ends the split, as does a character that
        // would run past the end of the text.
        int bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (bytes == 0 || bytes > int(length - i))
            return {whole};
        for (int k = 1; k < bytes; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return {whole};
        // The starts are indexed by UTF-16 unit, not by byte or character. For a letter, a
        // character beyond the basic plane and another letter, the entries read are 0, 1 and 3.
        characters.push_back({bytes, starts[unit]});
        // A character beyond the basic plane is two units; its cluster is its first unit's.
        unit += bytes == 4 ? 2 : 1;
        i += uint32_t(bytes);
    }
    // Glyphs before the first start would belong to no cluster, and cairo wants every glyph
    // covered.
    if (characters.empty() || characters[0].start != 0)
        return {whole};
    // Six one-byte characters with starts 0,1,1,1,2,3 and four glyphs give the clusters (1 byte, 1
    // glyph), (3, 1), (1, 1), (1, 1): 6 bytes and 4 glyphs in all. A run's glyphs end where the
    // next run starts, and the last run ends at the glyph count.
    for (size_t i = 0; i < characters.size();) {
        size_t j = i;
        int bytes = 0;
        while (j < characters.size() && characters[j].start == characters[i].start)
            bytes += characters[j++].bytes;
        uint32_t end = j < characters.size() ? characters[j].start : glyph_count;
        // A start that falls back, or one at or past the glyph count, would give a cluster with no
        // glyphs or too many. The clusters gathered so far are then dropped for the single whole
        // one.
        if (end <= characters[i].start || end > glyph_count)
            return {whole};
        out.push_back({bytes, int(end - characters[i].start)});
        i = j;
    }
    return out;
}

// Indexed directly by a group's blend mode, so the order matters and the length must agree with
// the 0 to 22 range tested in supportsGroup and beginGroup.
const cairo_operator_t kOperators[23] = {
    CAIRO_OPERATOR_SOURCE,      CAIRO_OPERATOR_DEST,       CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_DEST_OVER,
    CAIRO_OPERATOR_IN,          CAIRO_OPERATOR_DEST_IN,    CAIRO_OPERATOR_OUT,         CAIRO_OPERATOR_DEST_OUT,
    CAIRO_OPERATOR_ATOP,        CAIRO_OPERATOR_DEST_ATOP,  CAIRO_OPERATOR_XOR,         CAIRO_OPERATOR_ADD,
    CAIRO_OPERATOR_MULTIPLY,    CAIRO_OPERATOR_SCREEN,     CAIRO_OPERATOR_OVERLAY,     CAIRO_OPERATOR_DARKEN,
    CAIRO_OPERATOR_LIGHTEN,     CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN, CAIRO_OPERATOR_HARD_LIGHT,
    CAIRO_OPERATOR_SOFT_LIGHT,  CAIRO_OPERATOR_DIFFERENCE, CAIRO_OPERATOR_EXCLUSION,
};

// A text for a tag's attributes: quotes and backslashes escaped.
std::string Quoted(const char *text) {
    // Without the escapes a quote in a name would end the attribute early and cairo would reject
    // the tag: it's becomes 'it\'s'. A null text gives ''.
    std::string out = "'";
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (*p == '\'' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out + "'";
}

std::string Number(double v) {
    char t[40];
    std::snprintf(t, sizeof t, "%.4f", v);
    return t;
}

// Owns one cairo surface and one context for a document. The calls go beginDocument, then
// beginPage, drawing and endPage for each page, then endDocument, and destroy at the end. Each
// drawing method saves the context, clips, sets its transform, draws and restores, so no call
// depends on the state left by the one before.
class PDFDriver final : public QKCustomPrinterDriver {
public:
    // The object deletes itself, which keeps its release in the module whose QKCustomPrinterCreate
    // allocated it. It must not be used afterwards.
    void destroy() override {
        if (m_cr != nullptr)
            cairo_destroy(m_cr);
        if (m_surface != nullptr)
            cairo_surface_destroy(m_surface);
        delete this;
    }
    bool supportsPaint(int32_t kind, int32_t) override { return kind == kQKCustomPrinterPaintPattern; }
    bool supportsImage(int32_t type) override {
        return type == kQKCustomPrinterImageBinaryAlpha || type == kQKCustomPrinterImagePartialAlpha ||
               type == kQKCustomPrinterImageJPEG;
    }
    // The opacity plays no part in the answer, since endGroup applies it while painting whatever
    // the mode is.
    bool supportsGroup(int32_t mode, double) override { return mode >= 0 && mode <= 22; }
    // cairo keeps the first error in the context or surface and ignores the drawing that follows,
    // so one test at the end of a method covers all its calls. Before a document begins there is
    // nothing to ask and the answer is false.
    bool failed() override {
        return m_failed || (m_cr != nullptr && cairo_status(m_cr) != CAIRO_STATUS_SUCCESS) ||
               (m_surface != nullptr && cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS);
    }

    bool beginDocument(const QKCustomPrinterDocument &d) override {
        // A driver holds one document at a time; a second begin is refused until abortDocument has
        // let the surface go.
        if (m_surface != nullptr || d.output_file == nullptr)
            return false;
        // The size here is only a start: beginPage sets each page's own before anything is drawn
        // on it.
        m_surface = cairo_pdf_surface_create(d.output_file, 612, 792);
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS)
            return false;
        if (d.job_name != nullptr && d.job_name[0] != '\0')
            cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, d.job_name);
        for (uint32_t i = 0; i < d.option_count; ++i) {
            // The document's metadata: "author", "subject", "keywords", "creator".
            static const struct {
                const char *name;
                cairo_pdf_metadata_t key;
            } kKeys[] = {{"author", CAIRO_PDF_METADATA_AUTHOR},
                         {"subject", CAIRO_PDF_METADATA_SUBJECT},
                         {"keywords", CAIRO_PDF_METADATA_KEYWORDS},
                         {"creator", CAIRO_PDF_METADATA_CREATOR}};
            // The comparison is exact, so "Author" is not taken for "author". Options with other
            // names are passed over without an error.
            for (const auto &k : kKeys)
                if (d.option_names[i] != nullptr && d.option_texts[i] != nullptr &&
                    std::strcmp(d.option_names[i], k.name) == 0)
                    cairo_pdf_surface_set_metadata(m_surface, k.key, d.option_texts[i]);
        }
        m_cr = cairo_create(m_surface);
        return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS;
    }
    // The pointers are cleared so that a later destroy does not release them again and
    // beginDocument can be called anew.
    void abortDocument() override {
        if (m_cr != nullptr)
            cairo_destroy(m_cr);
        m_cr = nullptr;
        if (m_surface != nullptr)
            cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
    bool endDocument() override {
        if (m_surface == nullptr)
            return false;
        // Finishing writes the rest of the PDF and closes the file, so write errors may show only
        // now. The surface object is kept so that failed() can still read its status.
        cairo_surface_finish(m_surface);
        return !failed();
    }
    bool beginPage(const QKCustomPrinterPage &p) override {
        // Written as a negated condition so that a NaN size, for which every comparison is false,
        // is refused along with zero, negative and huge ones.
        if (m_cr == nullptr || !(p.width > 0 && p.height > 0 && p.width < 1e5 && p.height < 1e5))
            return false;
        // cairo takes a new page size only before the page's first drawing. The page count goes up
        // here too, so bookmarks made on the first page name page 1.
        cairo_pdf_surface_set_size(m_surface, p.width, p.height);
        m_page += 1;
        return !failed();
    }
    bool endPage() override {
        if (m_cr == nullptr)
            return false;
        cairo_show_page(m_cr);
        return !failed();
    }
    bool beginGroup(const QKCustomPrinterGroup &g) override {
        if (m_cr == nullptr || g.blend_mode < 0 || g.blend_mode > 22)
            return false;
        // This save is undone by the restore in endGroup. The clip is set before the group is
        // pushed, so it bounds both what is drawn into the group and the painting of the result.
        cairo_save(m_cr);
        clip(g.clip);
        cairo_push_group(m_cr);
        // Blend mode and opacity take effect only when the group is painted, so they wait here.
        // Groups may nest; the innermost is last, in step with cairo's own stack.
        m_groups.push_back(g);
        return !failed();
    }
    bool endGroup() override {
        if (m_cr == nullptr || m_groups.empty())
            return false;
        QKCustomPrinterGroup g = m_groups.back();
        m_groups.pop_back();
        // The finished group becomes the source and is painted as one picture, so overlapping
        // shapes inside it do not show through each other at partial opacity. The mode was checked
        // in beginGroup and needs no second test. The restore brings back the operator, source and
        // clip from before the group.
        cairo_pop_group_to_source(m_cr);
        cairo_set_operator(m_cr, kOperators[g.blend_mode]);
        cairo_paint_with_alpha(m_cr, g.opacity);
        cairo_restore(m_cr);
        return !failed();
    }
    bool fillPath(const QKCustomPrinterPath &path, bool even_odd, const QKCustomPrinterPaint &paint,
                  const QKCustomPrinterTransform &t, const QKCustomPrinterRectangle &c) override {
        if (m_cr == nullptr)
            return false;
        cairo_save(m_cr);
        clip(c);
        transform(t);
        // The transform must already be set, because cairo ties a pattern to the user space in
        // force when it becomes the source. The path's points pass through the same matrix.
        bool ok = source(paint) && addPath(path);
        if (ok) {
            cairo_set_fill_rule(m_cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_fill(m_cr);
        }
        // The current path is not part of what cairo_restore brings back. After a failed addPath
        // the leftover points would otherwise join the next call's clip rectangle.
        cairo_new_path(m_cr);
        cairo_restore(m_cr);
        return ok && !failed();
    }
    bool strokePath(const QKCustomPrinterPath &path, const QKCustomPrinterStroke &s, const QKCustomPrinterPaint &paint,
                    const QKCustomPrinterTransform &t, const QKCustomPrinterRectangle &c) override {
        if (m_cr == nullptr)
            return false;
        // The engine's numbers index these tables. Its joins start with round where cairo's own
        // enumeration starts with miter, so a plain cast would mix them up. Values outside 0 to 2
        // fall back to the first entry of each.
        static const cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
        static const cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_BEVEL};
        cairo_save(m_cr);
        clip(c);
        transform(t);
        bool ok = source(paint) && addPath(path);
        if (ok) {
            cairo_set_line_width(m_cr, s.width);
            cairo_set_line_cap(m_cr, kCaps[s.cap >= 0 && s.cap <= 2 ? s.cap : 0]);
            cairo_set_line_join(m_cr, kJoins[s.join >= 0 && s.join <= 2 ? s.join : 0]);
            cairo_set_miter_limit(m_cr, s.miter_limit);
            if (s.dash_count > 0 && s.dashes != nullptr) {
                std::vector<double> d(s.dashes, s.dashes + s.dash_count);
                // cairo puts the context in an error state for a negative dash or for dashes that
                // are all zero. Raising such lengths keeps the document alive: {0, 4} becomes
                // {0.01, 4}, which draws near-dots.
                for (double &v : d)
                    if (v <= 0)
                        v = 0.01;
                cairo_set_dash(m_cr, d.data(), int(d.size()), s.dash_offset);
            }
            cairo_stroke(m_cr);
        }
        cairo_new_path(m_cr);
        cairo_restore(m_cr);
        return ok && !failed();
    }
    bool drawImage(const QKCustomPrinterImage &image, const QKCustomPrinterTransform &t,
                   const QKCustomPrinterRectangle &c) override {
        if (m_cr == nullptr)
            return false;
        // Made before the save, so that an image which is refused leaves the context untouched.
        cairo_surface_t *surface = makeSurface(image);
        if (surface == nullptr)
            return false;
        cairo_save(m_cr);
        clip(c);
        transform(t);
        cairo_set_source_surface(m_cr, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
        // One unit is one image pixel here; the transform set above gives the picture its size and
        // place on the page.
        cairo_rectangle(m_cr, 0, 0, image.width, image.height);
        cairo_fill(m_cr);
        cairo_restore(m_cr);
        cairo_surface_destroy(surface);
        return !failed();
    }
    bool drawGlyphs(const QKCustomPrinterGlyph *glyphs, uint32_t count, const char *text, uint32_t length,
                    const uint32_t *clusters, const QKCustomPrinterFont &font, const QKCustomPrinterPaint &paint,
                    const QKCustomPrinterTransform &t, const QKCustomPrinterRectangle &c) override {
        // The engine hands the platform's font handle with each run; a cairo without that
        // platform's font backend has no face for it, and the run is refused (the engine then
        // sends the text as pixels).
        if (m_cr == nullptr || font.platform_font == nullptr || glyphs == nullptr)
            return false;
        cairo_font_face_t *face = FaceOfPlatformFont(font.platform_font);
        if (face == nullptr)
            return false;
        std::vector<cairo_glyph_t> g(count);
        for (uint32_t i = 0; i < count; ++i)
            g[i] = {glyphs[i].index, glyphs[i].x, glyphs[i].y};
        // cairo takes the text only with clusters that cover it and the glyphs exactly; a
        // mismatch would put the whole document in an error state.
        std::vector<cairo_text_cluster_t> runs = TextClusters(text, length, clusters, count);
        cairo_save(m_cr);
        clip(c);
        transform(t);
        cairo_set_font_face(m_cr, face);
        // The context holds its own reference to the face by now, so only this method's is given
        // up.
        cairo_font_face_destroy(face);
        cairo_set_font_size(m_cr, font.size);
        bool ok = source(paint);
        // With no clusters the text is left out and the glyphs are drawn alone. A run of no glyphs
        // draws nothing and still succeeds.
        if (ok && count > 0)
            cairo_show_text_glyphs(m_cr, runs.empty() ? nullptr : text, runs.empty() ? 0 : int(length), g.data(),
                                   int(count), runs.data(), int(runs.size()), cairo_text_cluster_flags_t(0));
        cairo_restore(m_cr);
        return ok && !failed();
    }
    bool anchor(const QKCustomPrinterPoint &p, const char *name) override {
        if (m_cr == nullptr || name == nullptr)
            return false;
        // The position is written out because the tag encloses no drawing it could be taken from.
        // It is in page coordinates, as the drawing methods put back the matrix they change.
        std::string attributes = "name=" + Quoted(name) + " x=" + Number(p.x) + " y=" + Number(p.y);
        cairo_tag_begin(m_cr, CAIRO_TAG_DEST, attributes.c_str());
        cairo_tag_end(m_cr, CAIRO_TAG_DEST);
        return !failed();
    }
    bool link(const QKCustomPrinterRectangle &r, const char *target, int32_t type) override {
        if (m_cr == nullptr || target == nullptr)
            return false;
        // The tag wants a corner, a width and a height: left 10, top 20, right 110, bottom 40
        // becomes [10.0000 20.0000 100.0000 20.0000].
        std::string rect = " rect=[" + Number(r.left) + " " + Number(r.top) + " " + Number(r.right - r.left) + " " +
                           Number(r.bottom - r.top) + "]";
        // An anchor link names a destination of this document; any other is a URI.
        std::string attributes = type == 1 ? "dest=" + Quoted(target[0] == '#' ? target + 1 : target) + rect
                                           : "uri=" + Quoted(target) + rect;
        cairo_tag_begin(m_cr, CAIRO_TAG_LINK, attributes.c_str());
        cairo_tag_end(m_cr, CAIRO_TAG_LINK);
        return !failed();
    }
    bool bookmark(const QKCustomPrinterPoint &p, const char *title, int32_t level, int32_t state) override {
        if (m_surface == nullptr || title == nullptr)
            return false;
        // m_outline[n] is the entry that a bookmark of level n + 1 goes under. For levels 0, 1, 1,
        // 0 the first is at the root, the next two are its children, and the last pops both levels
        // and is at the root again.
        if (level < 0)
            level = 0;
        // The parent is the newest entry of the level above.
        while (int32_t(m_outline.size()) > level)
            m_outline.pop_back();
        int parent = m_outline.empty() ? CAIRO_PDF_OUTLINE_ROOT : m_outline.back();
        std::string attributes =
            "page=" + std::to_string(m_page > 0 ? m_page : 1) + " pos=[" + Number(p.x) + " " + Number(p.y) + "]";
        int id = cairo_pdf_surface_add_outline(m_surface, parent, title, attributes.c_str(),
                                               state == 0 ? CAIRO_PDF_OUTLINE_FLAG_OPEN : cairo_pdf_outline_flags_t(0));
        // Fills skipped levels with the parent. A level 2 right after entry A of level 0 goes
        // under A and leaves A, A and the new entry, so a later bookmark of level 1 or 2 goes
        // under A as well.
        while (int32_t(m_outline.size()) < level)
            m_outline.push_back(parent);
        m_outline.push_back(id);
        return !failed();
    }

private:
    // The rectangle is in page coordinates, hence the identity matrix, which stays in force
    // afterwards: transform() has to come after this. cairo only ever narrows a clip, so callers
    // save first and restore to widen it again.
    void clip(const QKCustomPrinterRectangle &c) {
        cairo_identity_matrix(m_cr);
        cairo_rectangle(m_cr, c.left, c.top, c.right - c.left, c.bottom - c.top);
        cairo_clip(m_cr);
    }
    // Replaces the matrix instead of multiplying it, so the transform given is the whole way from
    // the drawing's coordinates to the page's.
    void transform(const QKCustomPrinterTransform &t) {
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.xx, t.yx, t.xy, t.yy, t.x0, t.y0);
        cairo_set_matrix(m_cr, &m);
    }
    // False only when a pattern's image cannot be turned into a surface; callers then skip the
    // drawing but still restore the context.
    bool source(const QKCustomPrinterPaint &paint) {
        if (paint.kind == kQKCustomPrinterPaintSolid) {
            cairo_set_source_rgb(m_cr, paint.red, paint.green, paint.blue);
            return true;
        }
        if (paint.kind == kQKCustomPrinterPaintPattern) {
            cairo_surface_t *s = makeSurface(paint.pattern_image);
            if (s == nullptr)
                return false;
            cairo_pattern_t *p = cairo_pattern_create_for_surface(s);
            cairo_surface_destroy(s);
            cairo_matrix_t m;
            const QKCustomPrinterTransform &t = paint.pattern_transform;
            // The transform given leads from the tile to the drawing, while cairo wants the way
            // back, hence the inverse. With a scale of 2 the point at 20 takes the tile's pixel at
            // 10. A transform without an inverse leaves the tile at one pixel per unit.
            cairo_matrix_init(&m, t.xx, t.yx, t.xy, t.yy, t.x0, t.y0);
            if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS)
                cairo_pattern_set_matrix(p, &m);
            cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
            cairo_set_source(m_cr, p);
            cairo_pattern_destroy(p);
            return true;
        }
        // No paint: nothing is drawn, and that is no failure.
        cairo_set_source_rgba(m_cr, 0, 0, 0, 0);
        return true;
    }
    // Commands and coordinates run side by side: a move or line uses 2 numbers, a quadratic 4, a
    // cubic 6 and a close none. The command list must end with its end mark, and the coordinates
    // must be enough for the commands, as neither length is passed. An unknown command stops with
    // part of the path built, which the callers clear.
    bool addPath(const QKCustomPrinterPath &path) {
        if (path.commands == nullptr)
            return false;
        const double *p = path.coords;
        for (const int32_t *c = path.commands; *c != kQKCustomPrinterPathEnd; ++c) {
            switch (*c) {
            case kQKCustomPrinterPathMove:
                cairo_move_to(m_cr, p[0], p[1]);
                p += 2;
                break;
            case kQKCustomPrinterPathLine:
                cairo_line_to(m_cr, p[0], p[1]);
                p += 2;
                break;
            case kQKCustomPrinterPathCubic:
                cairo_curve_to(m_cr, p[0], p[1], p[2], p[3], p[4], p[5]);
                p += 6;
                break;
            case kQKCustomPrinterPathQuadratic: {
                // cairo has only cubic curves. The same curve has its two control points two
                // thirds of the way from each end to the quadratic's one: from (0,0) by (3,3) to
                // (6,0) they are (2,2) and (4,2).
                double x0, y0;
                cairo_get_current_point(m_cr, &x0, &y0);
                cairo_curve_to(m_cr, x0 + 2.0 / 3 * (p[0] - x0), y0 + 2.0 / 3 * (p[1] - y0),
                               p[2] + 2.0 / 3 * (p[0] - p[2]), p[3] + 2.0 / 3 * (p[1] - p[3]), p[2], p[3]);
                p += 4;
                break;
            }
            case kQKCustomPrinterPathClose:
                cairo_close_path(m_cr);
                break;
            default:
                return false;
            }
        }
        return true;
    }
    // A surface over a copy of the pixels, or, for JPEG data, one that carries the data so
    // that the document embeds it as it is.
    static cairo_surface_t *makeSurface(const QKCustomPrinterImage &image) {
        if (image.width == 0 || image.height == 0 || image.width > 32767 || image.height > 32767 || image.data == nullptr)
            return nullptr;
        if (image.type == kQKCustomPrinterImageJPEG) {
            // The surface's own pixels stay blank; it gives the picture its size and carries the
            // JPEG bytes attached below.
            cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(image.width), int(image.height));
            void *copy = std::malloc(image.size);
            if (copy == nullptr || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
                std::free(copy);
                cairo_surface_destroy(s);
                return nullptr;
            }
            std::memcpy(copy, image.data, image.size);
            // cairo takes over the copy and calls free on it once the data is no longer needed,
            // which may be long after the engine's buffer is gone.
            cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, static_cast<unsigned char *>(copy), image.size, std::free,
                                        copy);
            return s;
        }
        if (image.type < kQKCustomPrinterImageOpaque || image.type > kQKCustomPrinterImagePartialAlpha)
            return nullptr;
        // The row length is worked out from the total: 240 bytes for 5 rows is 48 a row, enough
        // for 10 pixels of 4 bytes with 8 bytes of padding. Rows too short for the width are
        // refused, as the copy would read beyond them.
        size_t stride = image.size / image.height;
        if (stride < size_t(image.width) * 4)
            return nullptr;
        // The opaque format ignores the fourth byte. The other expects colours already multiplied
        // by their alpha, and the pixels are copied without conversion, so they must arrive that
        // way.
        cairo_format_t format = image.type == kQKCustomPrinterImageOpaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        cairo_surface_t *s = cairo_image_surface_create(format, int(image.width), int(image.height));
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return nullptr;
        }
        // cairo asks for a flush before its pixels are written directly and for the dirty mark
        // afterwards, so that it does not work from older contents.
        cairo_surface_flush(s);
        unsigned char *to = cairo_image_surface_get_data(s);
        // cairo picks its own row length, which may differ from the image's, so the rows are
        // copied one at a time and padding is left behind.
        int to_stride = cairo_image_surface_get_stride(s);
        for (uint32_t y = 0; y < image.height; ++y)
            std::memcpy(to + size_t(y) * to_stride, static_cast<const unsigned char *>(image.data) + y * stride,
                        size_t(image.width) * 4);
        cairo_surface_mark_dirty(s);
        return s;
    }

    cairo_surface_t *m_surface = nullptr;
    cairo_t *m_cr = nullptr;
    bool m_failed = false;
    int m_page = 0;
    std::vector<QKCustomPrinterGroup> m_groups;
    std::vector<int> m_outline;
};

} // namespace

#ifdef _WIN32
// C linkage keeps the name unmangled, so that the function can be looked up by name in the loaded
// library.
#define QK_PDF_EXPORT extern "C" __declspec(dllexport)
#else
#define QK_PDF_EXPORT extern "C" __attribute__((visibility("default")))
#endif

QK_PDF_EXPORT QKCustomPrinterDriver *QKCustomPrinterCreate() {
    // Running out of memory gives null instead of an exception crossing the C interface. The
    // caller gives the driver back through destroy().
    return new (std::nothrow) PDFDriver;
}
