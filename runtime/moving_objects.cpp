// Moving objects: the display's ring of moves, each gliding an object's centre along a path
// of points at a constant speed, advanced by the pending-message step.
//
// A step may run scripts: "moveStopped" is sent while it walks, and moving an object may
// send messages of its own. Those handlers may start and stop moves, delete objects or wait
// (which steps again, nested). So the walk holds no pointer across a call but the node it
// is working on, which it pins: a pinned node that is stopped meanwhile is only unlinked
// and marked, and the walk frees it. Every walk takes a new pass number and stamps the
// nodes it visits; after a call it goes on with the first node of the ring that no walk of
// this pass or a later one has seen, so nodes unlinked meanwhile are never reached and a
// move started meanwhile waits for the next step.
#include "runtime/display.h"

#include "runtime/deferred_actions.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"

#include <cmath>
#include <cstring>
#include <new>

struct QKMovingObject {
    // The display's ring (no sentinel: the list is named by its head).
    QKMovingObject *next;
    QKMovingObject *previous;

    QKObject *object;
    QKPoint *points;          // owned
    uint16_t last_segment;    // number of points - 1
    uint16_t current_segment; // 0 first
    int16_t target_x, target_y; // top-left at the end of the current segment
    double dx, dy;            // extent of the current segment
    double start;             // when the current segment started, seconds
    double duration;          // what the current segment takes
    double speed;             // pixels a second, the whole path
    bool no_message;

    uint64_t pass;   // the last walk that saw the node
    uint32_t pins;   // walks working on the node now
    bool linked;     // in the ring
    bool dropped;    // stopped while pinned: the last walk to let go frees it
};

namespace {

const QKDisplayObjectHost *s_object_host;

QKRectangle NoRect(QKObject *) {
    return QKRectangle{0, 0, 0, 0};
}
void NoSetRect(QKObject *, const QKRectangle &) {}
void NoSend(QKObject *, QKNameRef) {}
bool NoLongId(QKObject *, QKStringRef &) {
    return false;
}
bool NoStackWindow(QKWindowRef, QKPoint &) {
    return false;
}
void NoPattern(bool) {}

const QKDisplayObjectHost kNoObjectHost = {
    .getRect = NoRect,
    .setRect = NoSetRect,
    .send = NoSend,
    .getLongId = NoLongId,
    .stackWindowOrigin = NoStackWindow,
    .releaseToolPattern = NoPattern,
};

const QKDisplayObjectHost &Host() {
    return s_object_host != nullptr ? *s_object_host : kNoObjectHost;
}

int16_t ClampCoordinate(double value) {
    if (!(value >= -32768.0))
        return -32768;
    if (value > 32767.0)
        return 32767;
    return int16_t(std::lround(value));
}

double SegmentLength(const QKPoint &a, const QKPoint &b) {
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// A segment of length 0 takes no time, whatever the speed.
double SegmentDuration(double length, double speed) {
    return length == 0.0 ? 0.0 : length / speed;
}

// Takes the segment: its extent and its duration at the node's speed.
void EnterSegment(QKMovingObject &node, uint16_t segment) {
    const QKPoint &a = node.points[segment], &b = node.points[segment + 1];
    node.current_segment = segment;
    node.dx = double(b.x) - a.x;
    node.dy = double(b.y) - a.y;
    node.duration = SegmentDuration(SegmentLength(a, b), node.speed);
}

void SetTarget(QKMovingObject &node, const QKRectangle &rect) {
    const QKPoint &end = node.points[node.current_segment + 1];
    node.target_x = ClampCoordinate(double(end.x) - rect.width / 2);
    node.target_y = ClampCoordinate(double(end.y) - rect.height / 2);
}

} // namespace

void QKDisplaySetObjectHost(const QKDisplayObjectHost *host) {
    s_object_host = host;
}

const QKDisplayObjectHost &QKDisplayGetObjectHost() {
    return Host();
}

// ---------------------------------------------------------------------------------------
// The ring.

QKMovingObject *QKDisplay::findMove(QKObject *object) const {
    QKMovingObject *node = m_moving_objects;
    if (node == nullptr)
        return nullptr;
    do {
        if (node->object == object)
            return node;
        node = node->next;
    } while (node != m_moving_objects);
    return nullptr;
}

void QKDisplay::unlinkMove(QKMovingObject *node) {
    if (!node->linked)
        return;
    if (node->next == node) {
        m_moving_objects = nullptr;
    } else {
        node->previous->next = node->next;
        node->next->previous = node->previous;
        if (m_moving_objects == node)
            m_moving_objects = node->next;
    }
    node->next = node->previous = node;
    node->linked = false;
}

void QKDisplay::freeMove(QKMovingObject *node) {
    unlinkMove(node);
    if (node->pins != 0) {
        node->dropped = true;
        return;
    }
    QKMemoryDeleteArray(node->points);
    delete node;
}

void QKDisplay::freeMoves() {
    while (m_moving_objects != nullptr) {
        QKMovingObject *node = m_moving_objects;
        unlinkMove(node);
        QKMemoryDeleteArray(node->points);
        delete node;
    }
}

void QKDisplay::moveObjectTo(QKObject *object, int16_t left, int16_t top) {
    QKRectangle rect = Host().getRect(object);
    rect.x = left;
    rect.y = top;
    Host().setRect(object, rect);
}

// "moveStopped" is posted while messages are locked, so that it is not lost.
void QKDisplay::moveEnded(QKObject *object, bool no_message) {
    if (no_message)
        return;
    if (QKlockmessages)
        postMessage(object, QKN_moveStopped, nullptr, nullptr);
    else
        Host().send(object, QKN_moveStopped);
}

// ---------------------------------------------------------------------------------------
// Starting and stopping.

bool QKDisplay::addMove(QKObject *object, const QKPoint *points, uint16_t count, double &x_duration,
                        bool no_message) {
    if (QKMovingObject *old = findMove(object))
        freeMove(old);

    double length = 0.0;
    for (uint16_t i = 1; i < count; i++)
        length += SegmentLength(points[i - 1], points[i]);
    QKRectangle rect = Host().getRect(object);
    if (count < 2 || length == 0.0) {
        // Nowhere to go: the object stands at the end of its path at once (taking no time
        // when the caller asked for the speed).
        if (count > 0) {
            int16_t left = ClampCoordinate(double(points[count - 1].x) - rect.width / 2);
            int16_t top = ClampCoordinate(double(points[count - 1].y) - rect.height / 2);
            if (rect.x != left || rect.y != top)
                moveObjectTo(object, left, top);
        }
        moveEnded(object, no_message);
        return true;
    }

    QKMovingObject *node = new (std::nothrow) QKMovingObject{};
    if (node == nullptr || !QKMemoryAllocateCopy(points, size_t(count) * sizeof(QKPoint), node->points)) {
        delete node;
        return false;
    }
    node->object = object;
    node->last_segment = uint16_t(count - 1);
    node->no_message = no_message;
    if (x_duration != 0.0) {
        node->speed = length / x_duration;
    } else {
        node->speed = QKmovespeed != 0 ? double(QKmovespeed) : 1.0;
        x_duration = length / node->speed;
    }
    EnterSegment(*node, 0);
    SetTarget(*node, rect);
    node->start = m_lock_moves ? m_lock_time : QKDisplayGetPlatform().currentTime();
    // A walk in progress leaves the new move for the next step.
    node->pass = m_move_pass;
    node->next = node->previous = node;
    if (m_moving_objects == nullptr) {
        m_moving_objects = node;
    } else {
        node->previous = m_moving_objects->previous;
        node->next = m_moving_objects;
        m_moving_objects->previous->next = node;
        m_moving_objects->previous = node;
    }
    node->linked = true;

    int16_t left = ClampCoordinate(double(points[0].x) - rect.width / 2);
    int16_t top = ClampCoordinate(double(points[0].y) - rect.height / 2);
    if (rect.x != left || rect.y != top) {
        node->pins++;
        moveObjectTo(object, left, top);
        node->pins--;
        if (node->dropped)
            freeMove(node);
    }
    return true;
}

void QKDisplay::stopMove(QKObject *object, bool finish) {
    QKMovingObject *node = findMove(object);
    if (node == nullptr)
        return;
    unlinkMove(node);
    if (finish) {
        QKRectangle rect = Host().getRect(object);
        const QKPoint &end = node->points[node->last_segment];
        int16_t left = ClampCoordinate(double(end.x) - rect.width / 2);
        int16_t top = ClampCoordinate(double(end.y) - rect.height / 2);
        if (rect.x != left || rect.y != top) {
            node->pins++;
            moveObjectTo(object, left, top);
            node->pins--;
        }
    }
    freeMove(node);
}

void QKDisplay::setLockMoves(bool lock) {
    if (lock == m_lock_moves)
        return;
    double now = QKDisplayGetPlatform().currentTime();
    m_lock_moves = lock;
    if (lock) {
        m_lock_time = now;
        return;
    }
    if (QKMovingObject *node = m_moving_objects)
        do {
            node->start += now - m_lock_time;
            node = node->next;
        } while (node != m_moving_objects);
}

bool QKDisplay::listMovingControls(QKStringRef &r_text) {
    QKStringRef text = nullptr;
    if (!QKStringCreateMutable(0, text))
        return false;
    bool ok = true;
    if (QKMovingObject *node = m_moving_objects)
        do {
            QKStringRef id = nullptr;
            ok = Host().getLongId(node->object, id) &&
                 (node == m_moving_objects || QKStringAppendNativeChars(text, "\n", 1)) &&
                 QKStringAppend(text, id);
            QKValueRelease(id);
            node = node->next;
        } while (ok && node != m_moving_objects);
    if (!ok) {
        QKValueRelease(text);
        return false;
    }
    return QKStringCopyAndRelease(text, r_text);
}

// ---------------------------------------------------------------------------------------
// Stepping.

void QKDisplay::stepMoves(double now, double &x_next) {
    if (m_lock_moves)
        return;
    double step = now + (QKsyncrate != 0 ? QKsyncrate : 1) / 1000.0;
    if (step < x_next)
        x_next = step;
    const uint64_t pass = ++m_move_pass;
    bool moved = false;

    // The first node from the given one to the end of the ring that no walk of this pass or
    // a later one has seen.
    auto unvisited = [this, pass](QKMovingObject *from) -> QKMovingObject * {
        for (QKMovingObject *node = from; node != nullptr;) {
            if (node->pass < pass)
                return node;
            node = node->next;
            if (node == m_moving_objects)
                break;
        }
        return nullptr;
    };

    QKMovingObject *node = unvisited(m_moving_objects);
    while (node != nullptr) {
        node->pass = pass;
        node->pins++;
        QKObject *object = node->object;
        QKRectangle rect = Host().getRect(object);
        int16_t left, top;
        bool finished = !(node->start + node->duration > now) || !(node->duration > 0.0) ||
                        (rect.x == node->target_x && rect.y == node->target_y);
        double overshoot = 0.0;
        if (finished) {
            left = node->target_x;
            top = node->target_y;
            overshoot = now - (node->start + node->duration);
        } else {
            const QKPoint &from = node->points[node->current_segment];
            double elapsed = now - node->start;
            left = ClampCoordinate(std::round(from.x + elapsed * node->dx / node->duration) - rect.width / 2);
            top = ClampCoordinate(std::round(from.y + elapsed * node->dy / node->duration) - rect.height / 2);
        }
        if (left != rect.x || top != rect.y) {
            moveObjectTo(object, left, top);
            moved = true;
        }
        if (!node->dropped && finished) {
            if (node->current_segment + 1 < node->last_segment) {
                // The time past the segment's end is travelled on the segments after it.
                uint16_t segment = node->current_segment;
                do {
                    EnterSegment(*node, ++segment);
                    overshoot -= node->duration;
                } while (overshoot > 0.0 && segment + 1 < node->last_segment);
                // The segment started as long ago as it has been travelled: the object keeps
                // its speed and ends the segment when the overshoot says.
                node->start = now - (node->duration + overshoot);
                SetTarget(*node, Host().getRect(object));
            } else {
                unlinkMove(node);
                moveEnded(object, node->no_message);
                node->dropped = true;
            }
        }
        node->pins--;
        // On from the node while it is still in the ring (its successors are the nodes not
        // seen yet), else from the head.
        bool kept = node->linked && !node->dropped;
        QKMovingObject *from = kept ? node->next : m_moving_objects;
        bool at_end = kept && from == m_moving_objects;
        if (node->dropped)
            freeMove(node);
        node = at_end ? nullptr : unvisited(from);
    }

    if (moved && (QKdeferredactions & kQKDeferredStackUpdate) != 0)
        QKRunDeferredActions(kQKDeferredStackUpdate);
}
