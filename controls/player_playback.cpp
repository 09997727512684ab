// The player's playback over the media-control device, its control overrides and the chain
// of open players (see player.h).
//
// Times are milliseconds: the device is switched to them at once after it opens, before the
// first seek and play range, which would otherwise be read in the device's own units (frames
// for a movie).
#include "controls/player.h"

#include "graphics/drawing_context.h"
#include "graphics/inks.h"
#include "platform/services/resolved_paths.h"
#include "platform/services/system_services.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "stacks/card.h"
#include "stacks/stack.h"

#include <cmath>

namespace {

constexpr uint32_t kToolBrowse = 1, kToolHelp = 10, kToolPointer = 16, kToolPlayer = 22;
constexpr uint32_t kTemplatePlayer = 17;
constexpr uint16_t kLookMotif = 2;

// Head of a chain that runs through m_next_open and owns nothing. A player joins in openMovie and
// leaves in closeMovie, in its destructor or when a play command fails, together with its open
// state bit, so a player in the chain is an open one.
QKPlayer *s_open_players;
// Goes from 0 to 2 at the first query and stays there.
uint32_t s_quicktime_state;

const QKMediaControlProvider *Provider() {
    return QKMediaControlGetProvider();
}

// Buttons 0 to 3 give their own digit; a higher number such as 5 gives "0" instead of reading past
// the table.
QKStringRef ButtonText(uint16_t button) {
    static const char *const kTexts[] = {"0", "1", "2", "3"};
    return QKStringMakeConstant(button < 4 ? kTexts[button] : "0");
}

// The template array begins at kQKTemplateKindFirst, so the kind has to be reduced by that before
// it can index.
QKObject *TemplatePlayer() {
    return QKtemplates[kTemplatePlayer - kQKTemplateKindFirst];
}

// Limits 32-bit results to the 16-bit fields of a rectangle, where a bare cast would wrap: an x of
// 40000 becomes 32767 and a width of -5 becomes 0.
QKRectangle Clamp16(int32_t x, int32_t y, int32_t width, int32_t height) {
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; };
    return QKRectangle{int16_t(clamp(x, INT16_MIN, INT16_MAX)), int16_t(clamp(y, INT16_MIN, INT16_MAX)),
                       uint16_t(clamp(width, 0, UINT16_MAX)), uint16_t(clamp(height, 0, UINT16_MAX))};
}

QKGfxRectangle Mapped(const QKRectangle &rect, const QKGfxAffineTransform &t) {
    QKGfxRectangle r = QKGfxRectangleApplyAffineTransform(
        QKGfxRectangle{float(rect.x), float(rect.y), float(rect.width), float(rect.height)}, t);
    // A transform that flips an axis can yield a negative size. The origin moves to the other edge
    // so that callers can count on sizes of 0 or more: x 100 with width -40 becomes x 60 with
    // width 40.
    if (r.width < 0)
        r.x += r.width, r.width = -r.width;
    if (r.height < 0)
        r.y += r.height, r.height = -r.height;
    return r;
}

// A negative amount grows the rectangle, which openDevice uses to put a border around the movie.
// Width 100 inset by 4 gives 92, by -4 gives 108, and by 60 gives 0 rather than a negative width.
QKRectangle Inset(QKRectangle r, int32_t by) {
    return Clamp16(r.x + by, r.y + by, std::max<int32_t>(0, int32_t(r.width) - 2 * by),
                   std::max<int32_t>(0, int32_t(r.height) - 2 * by));
}

bool EmptyText(QKStringRef &r_text) {
    // Retained because the caller receives a reference of its own to release.
    r_text = QKValueRetain(kQKEmptyString);
    return true;
}

// Without a stack the transform is the identity, so stack and device coordinates are the same.
QKGfxAffineTransform DeviceTransform(QKStack *stack) {
    return stack != nullptr ? stack->getDeviceTransform() : QKGfxAffineTransformMakeScale(1, 1);
}

} // namespace

QKRectangle QKRectangleTransformToBounds(const QKRectangle &rect, const QKGfxAffineTransform &transform) {
    QKGfxIntegerRectangle b = QKGfxRectangleGetIntegerBounds(Mapped(rect, transform));
    return Clamp16(b.x, b.y, b.width, b.height);
}

QKRectangle QKRectangleTransformToInterior(const QKRectangle &rect, const QKGfxAffineTransform &transform) {
    QKGfxRectangle r = Mapped(rect, transform);
    // The edges round inwards, so the result never sticks out of the mapped rectangle: 1.2 to 4.7
    // becomes 2 to 4, width 2. For 1.2 to 1.8 the edges cross (2 and 1), and the width is held at
    // 0.
    double left = std::ceil(r.x), top = std::ceil(r.y);
    double right = std::floor(double(r.x) + r.width), bottom = std::floor(double(r.y) + r.height);
    return Clamp16(int32_t(left), int32_t(top), int32_t(std::max(0.0, right - left)),
                   int32_t(std::max(0.0, bottom - top)));
}

// No client library can be had here, so the one attempt fails.
uint32_t QKPlayerQuickTimeState() {
    if (s_quicktime_state == 0)
        s_quicktime_state = 2;
    return s_quicktime_state;
}

QKPlayer *QKPlayerGetOpenPlayers() {
    return s_open_players;
}

bool QKPlayerNotifyDevice(uint32_t device) {
    for (QKPlayer *p = s_open_players; p != nullptr; p = p->getNextOpen()) {
        if (p->getDevice() != device)
            continue;
        // A request that a later one replaced may still report success (Wine's device does
        // when a seek ends a paused play): a device that is playing has not reached its end.
        if (!p->isStopped())
            return true;
        // Posted, so that the player's timer marks it paused before scripts hear of it.
        if (p->isTemporary())
            p->closeMovie();
        else if (QKdisplay == nullptr ||
                 QKdisplay->postMessage(p, QKN_playStopped, QKNameGetString(p->getName()), nullptr) == 0)
            p->messageWithString(QKN_playStopped, QKNameGetString(p->getName()));
        // The walk has to end here: closeMovie has taken a temporary player out of the chain, so
        // its next pointer no longer leads to the rest.
        return true;
    }
    return false;
}

void QKPlayerCloseStackPlayers(QKStack *stack) {
    // Closing unlinks (and may delete) the player: start again from the head each time.
    for (QKPlayer *p = s_open_players; p != nullptr;) {
        if (p->getStack() != stack) {
            p = p->getNextOpen();
            continue;
        }
        // Takes the player out of the chain even when the device fails to close, so the restart
        // from the head doesn't meet the same entry again.
        p->closeMovie();
        p = s_open_players;
    }
}

void QKPlayerForgetCard(QKCard *card) {
    // A play command's player lives on a card without being one of its controls, so the
    // card cannot delete it with its entries: it goes (quietly, since the card is going)
    // before its parent does. Deleting unlinks it: start again from the head each time.
    for (QKPlayer *p = s_open_players; p != nullptr;) {
        if (!p->isTemporary() || p->getParent() != card) {
            p = p->getNextOpen();
            continue;
        }
        // The parent is cleared before the delete, so the player doesn't refer to the dying card
        // while it is torn down.
        p->setParent(nullptr);
        delete p;
        p = s_open_players;
    }
}

void QKPlayerMoveStackPlayers(QKStack *stack, QKWindowRef window) {
    // Reparenting leaves the chain as it is, so a plain walk is enough here, unlike in the closing
    // loops.
    for (QKPlayer *p = s_open_players; p != nullptr; p = p->getNextOpen())
        if (p->getStack() == stack)
            p->reparent(window);
}

void QKPlayerStackUpdated(QKStack *stack) {
    for (QKPlayer *p = s_open_players; p != nullptr; p = p->getNextOpen())
        if (p->getStack() == stack)
            p->windowUpdated();
}

// The device draws its own window: a tool change has nothing to re-decide for it.
void QKPlayerToolChanged() {
    for (QKPlayer *p = s_open_players; p != nullptr; p = p->getNextOpen())
        p->syncBuffer(nullptr);
}

void QKPlayerSnapshotDrawing(QKDrawingContext *context) {
    for (QKPlayer *p = s_open_players; p != nullptr; p = p->getNextOpen())
        p->syncBuffer(context);
}

// ---------------------------------------------------------------------------------------
// Life cycle.

QKPlayer::~QKPlayer() {
    // The base close is named explicitly: the player's own close would go through closeMovie,
    // which sends messages and can schedule a deletion.
    while (getOpenCount() != 0) {
        setState(true, kQKPlayerStateClosing);
        QKControl::close();
    }
    // A player being destroyed closes its device quietly: no script hears of an object
    // that is going, and a temporary one must not delete itself a second time.
    if (isOpen()) {
        closeDevice();
        // Without this the chain would keep a pointer to freed memory.
        unlink();
        setState(false, kQKPlayerStateOpen | kQKPlayerStatePaused);
    }
    // Comes after the device has closed, so the file is no longer playing, and before the name is
    // released, since the name is needed to find the file.
    forgetTemporaryFile();
    QKValueRelease(m_file_name);
    QKValueRelease(m_callbacks);
}

// With delete_file the player takes charge of the file on disk: forgetTemporaryFile removes it
// when the movie closes or the player is destroyed. The flag also allows openDevice its second
// attempt with an explicit device type.
void QKPlayer::makeTemporary(QKNameRef name, QKStringRef file, bool delete_file) {
    assignName(name);
    QKValueReplace(m_file_name, file);
    m_delete_file = delete_file;
    m_temporary = true;
}

// Does nothing unless the player was told to delete its file, so a file named by the fileName
// property alone is left on disk. Name and flag are cleared at the end, which makes the
// destructor's call harmless after closeMovie has already made one.
void QKPlayer::forgetTemporaryFile() {
    if (!m_delete_file || m_file_name == nullptr)
        return;
    QKSystemServices *services = QKSystemGetServices();
    QKStringRef native = nullptr;
    if (services != nullptr && services->pathToNative(m_file_name, native))
        services->deleteFile(native);
    QKValueRelease(native);
    QKValueRelease(m_file_name);
    m_file_name = nullptr;
    m_delete_file = false;
}

// The player must not be in the chain already, or the chain would loop. openMovie ensures this by
// returning early for an open player.
void QKPlayer::link() {
    m_next_open = s_open_players;
    s_open_players = this;
}

void QKPlayer::unlink() {
    // Walks the links rather than the players, so the head needs no special case. With A, B, C and
    // B leaving, p ends at A's m_next_open, which then receives C. A player that isn't in the
    // chain changes nothing there.
    for (QKPlayer **p = &s_open_players; *p != nullptr; p = &(*p)->m_next_open)
        if (*p == this) {
            *p = m_next_open;
            break;
        }
    m_next_open = nullptr;
}

void QKPlayer::open() {
    // The base goes first because openMovie refuses a player whose open count is 0. Without the
    // alwaysBuffer flag the movie waits for the first draw.
    QKControl::open();
    if (getFlag(kQKPlayerFlagAlwaysBuffer) && !isBuffered())
        openMovie(nullptr);
}

void QKPlayer::close() {
    QKControl::close();
    // The player is still shown elsewhere while the count is above 0, so its movie stays open
    // until the last close.
    if (getOpenCount() != 0)
        return;
    // closeMovie can run scripts through "playStopped". While this bit is set, a draw doesn't open
    // the movie again.
    setState(true, kQKPlayerStateClosing);
    closeMovie();
    // A temporary player has gone into the deletion pool by now; its state stays valid
    // until the pool runs.
    setState(false, kQKPlayerStateClosing);
}

// ---------------------------------------------------------------------------------------
// The device.

bool QKPlayer::mci(uint32_t command, uint32_t flags, QKMciParameters &params) const {
    const QKMediaControlProvider *provider = Provider();
    // The parameters carry answers back as well as values in, such as the status value or the
    // source rectangle. Without a provider the command simply fails.
    return provider != nullptr && provider->send(m_mci_device, command, flags, params);
}

// The caller chooses what a failed query means: setPaused and isStopped pass the stop mode, so a
// device that doesn't answer counts as stopped, while getCurrentTime passes the stored time.
uint32_t QKPlayer::mciStatus(uint32_t item, uint32_t otherwise) const {
    QKMciParameters params = {};
    params.item = item;
    return mci(kQKMciStatus, kQKMciStatusItem, params) ? params.value : otherwise;
}

bool QKPlayer::openMovie(QKExecutionContext *ctx) {
    if (isOpen() || QKStringIsEmpty(m_file_name))
        return true;
    if (getOpenCount() == 0)
        return false;
    // Without QuickTime every player uses the device, whatever dontUseQT says.
    QKPlayerQuickTimeState();
    if (!openDevice(ctx))
        return false;
    // A newly opened movie stands still, so it starts out paused; play then starts it through
    // setPaused(false).
    setState(true, kQKPlayerStateOpen | kQKPlayerStatePaused);
    // Tested before link, while the chain can still be empty, so the message is sent for the first
    // open player and not for later ones.
    if (s_open_players == nullptr && QKdisplay != nullptr && TemplatePlayer() != nullptr)
        QKdisplay->delayMessage(TemplatePlayer(), QKN_internal2, 0);
    link();
    return true;
}

// Opens the device, sizes the movie, creates its window and then sets range, position and
// loudness. On failure no device or window is left behind and the result gets the reason if there
// is a context. The open state and the chain are openMovie's business.
bool QKPlayer::openDevice(QKExecutionContext *ctx) {
    const QKMediaControlProvider *provider = Provider();
    QKStack *stack = getStack();
    QKWindowRef window = stack != nullptr ? stack->getWindow() : nullptr;
    QKStringRef resolved = nullptr, native = nullptr;
    QKSystemServices *services = QKSystemGetServices();
    bool have_path = services != nullptr && QKSystemResolvePath(m_file_name, resolved) &&
                     services->pathToNative(resolved, native);
    QKValueRelease(resolved);
    QKMciParameters params = {};
    // Has no effect on the first attempt, which lacks the kQKMciOpenType flag; the retry for
    // temporary files adds it.
    params.device_type = "AVIVideo";
    params.element = native;
    params.style = kQKMciWindowStyleChild;
    params.parent = window;
    uint32_t flags = kQKMciOpenElement | kQKMciOpenWindowStyle | kQKMciOpenParent;
    bool opened = provider != nullptr && have_path && provider->send(0, kQKMciOpen, flags, params);
    // The device is chosen by the file's extension, which a temporary file (a video clip's
    // data) lacks: that file opens as the device type instead.
    if (!opened && provider != nullptr && have_path && m_delete_file)
        opened = provider->send(0, kQKMciOpen, flags | kQKMciOpenType, params);
    // Released after both attempts, because params.element points at this string.
    QKValueRelease(native);
    if (!opened) {
        if (ctx != nullptr)
            ctx->setTheResultToCString("could not open video player");
        return false;
    }
    m_mci_device = params.device;
    params = {};
    params.value = kQKMciFormatMilliseconds;
    mci(kQKMciSet, kQKMciSetTimeFormat, params);

    params = {};
    mci(kQKMciWhere, kQKMciWhereSource, params);
    QKRectangle source = params.rect;
    // The device reports the movie's size in window pixels, and the inverse brings it back to
    // stack coordinates. With a transform that doubles sizes, a 640 by 480 movie has a natural
    // size of 320 by 240.
    QKGfxAffineTransform transform = DeviceTransform(stack), inverse = QKGfxAffineTransformInvert(transform);
    QKRectangle natural = QKRectangleTransformToBounds(QKRectangle{0, 0, source.width, source.height}, inverse);
    m_natural_width = int16_t(natural.width), m_natural_height = int16_t(natural.height);
    int32_t border = getFlag(kQKObjectFlagShowBorder) ? getBorderWidth() : 0;
    QKRectangle movie;
    // An unlocked player takes the size of its movie and keeps its centre. With the identity
    // transform and scale 1, a player at x 100, width 128, has its centre at 164; a movie 320 wide
    // starts at 4, and a border of 2 makes the player start at 2 with width 324. A locked player
    // keeps its rectangle and the movie is fitted inside the border.
    if (!getFlag(kQKObjectFlagLockLocation)) {
        QKRectangle r = QKRectangleTransformToBounds(getRect(), transform);
        int32_t w = int32_t(std::trunc(source.width * m_scale)), h = int32_t(std::trunc(source.height * m_scale));
        movie = Clamp16(r.x + r.width / 2 - w / 2, r.y + r.height / 2 - h / 2, w, h);
        QKRectangle own = QKRectangleTransformToBounds(movie, inverse);
        QKObject::setRect(Inset(own, -border));
    } else
        movie = QKRectangleTransformToBounds(Inset(getRect(), border), transform);

    // The player isn't marked open yet, so closeMovie would do nothing; the device is closed and
    // the fields reset by hand.
    if (!provider->createWindow(window, movie, m_movie_window)) {
        m_movie_window = 0;
        params = {};
        mci(kQKMciClose, 0, params);
        m_mci_device = 0;
        m_natural_width = m_natural_height = 0;
        if (ctx != nullptr)
            ctx->setTheResultToCString("could not create movie window");
        return false;
    }
    params = {};
    params.window = m_movie_window;
    mci(kQKMciWindow, kQKMciWindowHwnd, params);
    params = {};
    // The destination is relative to the movie window, hence the origin at 0, 0.
    params.rect = QKRectangle{0, 0, movie.width, movie.height};
    mci(kQKMciPut, kQKMciPutDestination | kQKMciRect, params);

    // An end time of 0 counts as no selection here, and the range is then the whole movie.
    computePlayRange(getFlag(kQKPlayerFlagPlaySelection) && m_end_time != 0);
    // Notify and repeat are enough at this point: setPaused computes the range again before the
    // play command and adds the from and to flags then.
    m_play_flags = kQKMciNotify | (getFlag(kQKPlayerFlagLooping) ? kQKMciPlayRepeat : 0);
    params = {};
    // computePlayRange has just moved the device to the start of the range; this puts it at the
    // stored time, from which play continues if that time lies within the range.
    params.to = m_current_time;
    mci(kQKMciSeek, kQKMciTo, params);
    provider->showWindow(m_movie_window, true);
    if (QKdisplay != nullptr)
        QKdisplay->processOneMessage();
    applyLoudness();
    if (ctx != nullptr)
        ctx->setTheResultToEmpty();
    return true;
}

// The range keeps the flags asked for (notify, repeat) and adds from and to where they
// differ from the position and the length.
void QKPlayer::computePlayRange(bool use_selection) {
    bool device = m_mci_device != 0;
    uint32_t pos = device ? mciStatus(kQKMciStatusPosition, 0) : m_current_time;
    uint32_t len = device ? mciStatus(kQKMciStatusLength, 0) : 0;
    uint32_t from = 0, to = len;
    if (use_selection) {
        if (m_start_time != kQKPlayerTimeUnset)
            from = m_start_time;
        if (m_end_time != kQKPlayerTimeUnset)
            to = m_end_time;
    }
    // Play goes on from a position strictly inside the range and otherwise starts at its
    // beginning. For a selection of 2000 to 5000 in a movie of 10000, position 3000 gives 3000 to
    // 5000 with only the to flag, while position 0 gives 2000 to 5000 with both flags. Without a
    // selection, a movie standing at its end starts again from 0.
    if (pos > from && pos < to)
        from = pos;
    m_play_from = from, m_play_to = to;
    m_play_flags = (m_play_flags & ~(kQKMciFrom | kQKMciTo)) | (from != pos ? kQKMciFrom : 0) |
                   (to != len ? kQKMciTo : 0);
    QKMciParameters params = {};
    params.to = from;
    mci(kQKMciSeek, kQKMciTo, params);
}

// True when the device confirmed the close, which closeMovie takes as the reason to send
// "playStopped". The open state and the chain are left to the caller.
bool QKPlayer::closeDevice() {
    const QKMediaControlProvider *provider = Provider();
    if (provider != nullptr && m_movie_window != 0)
        provider->destroyWindow(m_movie_window);
    m_movie_window = 0;
    QKMciParameters params = {};
    bool closed = m_mci_device != 0 && mci(kQKMciClose, 0, params);
    m_mci_device = 0;
    return closed;
}

bool QKPlayer::closeMovie() {
    if (!isOpen())
        return false;
    m_natural_width = m_natural_height = 0;
    // State, device and chain are all settled before any message goes out, so a script that
    // handles "playStopped" meets a closed player.
    setState(false, kQKPlayerStateOpen | kQKPlayerStatePaused);
    // The next opening starts at the beginning.
    m_current_time = 0;
    bool stopped = closeDevice();
    forgetTemporaryFile();
    unlink();
    if (m_temporary) {
        QKObject *card = getParent();
        // The message goes to the card, with the player's name, since a temporary player is about
        // to be deleted.
        if (stopped && card != nullptr)
            card->messageWithString(QKN_playStopped, QKNameGetString(getName()));
        m_temporary = false;
        scheduleDeletion(false);
        return stopped;
    }
    if (stopped)
        messageWithString(QKN_playStopped, QKNameGetString(getName()));
    return stopped;
}

// An empty file name passes openMovie without opening anything; setPaused then returns false
// because the player isn't open.
bool QKPlayer::play(QKExecutionContext *ctx) {
    return openMovie(ctx) && setPaused(false);
}

bool QKPlayer::setPaused(bool on) {
    if (!isOpen())
        return false;
    uint32_t mode = mciStatus(kQKMciStatusMode, kQKMciModeStop);
    // The state bit is refreshed from the device first, since a movie can reach its end without
    // setPaused. With a stale bit, a request to play an ended movie would look already met and
    // return at the next test.
    if (QKPlayerQuickTimeState() != 1)
        setState(mode == kQKMciModeStop || mode == kQKMciModePause, kQKPlayerStatePaused);
    if (on == getStateBits(kQKPlayerStatePaused))
        return true;
    QKMciParameters params = {};
    QKStack *stack = getStack();
    params.notify = stack != nullptr ? stack->getWindow() : nullptr;
    // A paused device resumes where it stands, while a stopped one gets a newly computed range and
    // a play command.
    bool ok;
    if (on)
        ok = mode == kQKMciModeStop || mode == kQKMciModePause || mci(kQKMciPause, 0, params);
    else if (mode == kQKMciModePause)
        ok = mci(kQKMciResume, kQKMciNotify, params);
    else {
        computePlayRange(getFlag(kQKPlayerFlagPlaySelection));
        params.from = m_play_from, params.to = m_play_to;
        ok = mci(kQKMciPlay, m_play_flags, params);
        // closeMovie is avoided here, as it could send "playStopped" and schedule a temporary
        // player for deletion; the caller still holds a valid player after this false.
        if (!ok) {
            // The device is gone: the player is closed with it, so that no open player
            // is left without a device.
            closeDevice();
            m_natural_width = m_natural_height = 0;
            setState(false, kQKPlayerStateOpen | kQKPlayerStatePaused);
            unlink();
            return false;
        }
    }
    if (ok)
        setState(on, kQKPlayerStatePaused);
    return ok;
}

void QKPlayer::stepForward() {
    QKMciParameters params = {};
    params.value = 1;
    if (isOpen())
        mci(kQKMciStep, kQKMciStepFrames, params);
}

void QKPlayer::stepBackward() {
    QKMciParameters params = {};
    // The count stays positive for a step back; the direction is given by a flag.
    params.value = 1;
    if (isOpen())
        mci(kQKMciStep, kQKMciStepFrames | kQKMciStepReverse, params);
}

bool QKPlayer::getQuickTimeVersion(QKStringRef &r_version) {
    QKPlayerQuickTimeState();
    return QKStringCreateWithCString("0.0", r_version);
}

uint32_t QKPlayer::getDuration() const {
    return isOpen() ? mciStatus(kQKMciStatusLength, 0) : 0;
}

uint32_t QKPlayer::getCurrentTime() const {
    return isOpen() ? mciStatus(kQKMciStatusPosition, m_current_time) : m_current_time;
}

void QKPlayer::setCurrentTime(uint32_t time) {
    // Stored even while closed, because openDevice seeks to this time.
    m_current_time = time;
    if (!isOpen())
        return;
    QKMciParameters params = {};
    params.to = time;
    mci(kQKMciSeek, kQKMciTo, params);
}

void QKPlayer::applySelection() {
    if (isOpen())
        computePlayRange(getFlag(kQKPlayerFlagPlaySelection));
}

void QKPlayer::setPlaySelection(bool on) {
    if (isOpen())
        computePlayRange(on);
}

void QKPlayer::setLooping(bool on) {
    // Changes the flags for the next play command, not a play that is already running. openDevice
    // rebuilds them from the object's looping flag, so that flag has to be kept in step.
    m_play_flags = on ? m_play_flags | kQKMciPlayRepeat : m_play_flags & ~kQKMciPlayRepeat;
}

void QKPlayer::applyPlayRate() {
    if (isOpen()) {
        QKMciParameters params = {};
        double speed = std::trunc(m_play_rate * 1000.0);
        // Speed is in thousandths: rate 1.0 gives 1000 and 0.5 gives 500. Negative rates and NaN
        // give 0 and huge ones the maximum, because casting a double outside the range of uint32_t
        // is undefined.
        params.value = speed <= 0 || speed != speed ? 0 : speed >= 4294967295.0 ? UINT32_MAX : uint32_t(speed);
        mci(kQKMciSet, kQKMciSetSpeed, params);
    }
    setState(m_play_rate == 0, kQKPlayerStatePaused);
}

bool QKPlayer::isStopped() const {
    if (!isOpen())
        return true;
    uint32_t mode = mciStatus(kQKMciStatusMode, kQKMciModeStop);
    // Paused counts as stopped too, so false means that the device is in some other mode, such as
    // playing. QKPlayerNotifyDevice relies on this to ignore a late report of success.
    return mode == kQKMciModeStop || mode == kQKMciModePause;
}

QKRectangle QKPlayer::getMovieRect() const {
    return QKRectangle{0, 0, uint16_t(m_natural_width), uint16_t(m_natural_height)};
}

void QKPlayer::applyLoudness() {
    // The device is tested as well because openDevice calls this before openMovie sets the open
    // bit.
    if (!isOpen() && m_mci_device == 0)
        return;
    QKMciParameters params = {};
    params.item = kQKMciSetAudioVolume;
    // Loudness 75 is sent as 750, on a scale ten times as fine.
    params.value = uint32_t(m_loudness) * 10;
    mci(kQKMciSetAudio, kQKMciSetAudioItem | kQKMciSetAudioValue, params);
}

void QKPlayer::setCallbacks(QKStringRef text) {
    QKValueReplace(m_callbacks, text);
}

bool QKPlayer::getTracks(QKStringRef &r_text) const { return EmptyText(r_text); }
bool QKPlayer::getNodes(QKStringRef &r_text) const { return EmptyText(r_text); }
bool QKPlayer::getHotSpots(QKStringRef &r_text) const { return EmptyText(r_text); }
bool QKPlayer::getConstraints(QKStringRef &r_text) const { return EmptyText(r_text); }
bool QKPlayer::getEnabledTracks(QKStringRef &r_text) const { return EmptyText(r_text); }

void QKPlayer::redrawWhenShown() {
    if (isOpen() && getFlag(kQKObjectFlagVisible) && getOpenCount() != 0)
        redrawAll();
}

void QKPlayer::reparent(QKWindowRef window) {
    const QKMediaControlProvider *provider = Provider();
    // Moving the child window is enough: the device goes on drawing into it, and setPaused asks
    // the stack for the window to notify at each call.
    if (provider != nullptr && m_movie_window != 0)
        provider->setParent(m_movie_window, window);
}

void QKPlayer::windowUpdated(bool paint) {
    const QKMediaControlProvider *provider = Provider();
    if (provider == nullptr || m_movie_window == 0 || m_mci_device == 0)
        return;
    QKMciParameters params = {};
    // For this command the window field carries the device context, which has to be given back
    // once the update is done.
    params.window = provider->getDeviceContext(m_movie_window);
    mci(kQKMciUpdate, kQKMciUpdateHdc | (paint ? kQKMciUpdatePaint : 0), params);
    provider->releaseDeviceContext(m_movie_window, params.window);
}

// ---------------------------------------------------------------------------------------
// The control part.

void QKPlayer::timer(QKNameRef name, QKParameter *parameters) {
    if (QKNameIsEqualTo(name, QKN_internal2)) {
        // Only QuickTime needs idle time, and it never initialises here.
        if (QKPlayerQuickTimeState() != 1 || s_open_players == nullptr)
            return;
    } else if (QKNameIsEqualTo(name, QKN_playStopped)) {
        setState(true, kQKPlayerStatePaused);
        // The base handles the message while the player is still whole; closeMovie then schedules
        // its deletion, so nothing may follow it.
        if (m_temporary) {
            QKControl::timer(name, parameters);
            closeMovie();
            return;
        }
    } else if (QKNameIsEqualTo(name, QKN_playPaused))
        setState(true, kQKPlayerStatePaused);
    QKControl::timer(name, parameters);
}

void QKPlayer::setRect(const QKRectangle &rect) {
    QKObject::setRect(rect);
    const QKMediaControlProvider *provider = Provider();
    if (provider == nullptr || m_movie_window == 0)
        return;
    QKRectangle movie = QKRectangleTransformToBounds(rect, DeviceTransform(getStack()));
    provider->moveWindow(m_movie_window, movie);
    QKMciParameters params = {};
    params.rect = QKRectangle{0, 0, movie.width, movie.height};
    mci(kQKMciPut, kQKMciPutDestination | kQKMciRect, params);
    // The window may have grown or moved, so the whole frame is painted again.
    windowUpdated(true);
}

void QKPlayer::select() {
    QKControl::select();
    syncBuffer(nullptr);
}

void QKPlayer::deselect() {
    QKControl::deselect();
    syncBuffer(nullptr);
}

// Without QuickTime there is no controller to hand a key to.
bool QKPlayer::keyDown(QKStringRef key_text, uint32_t key_code) {
    return !getStateBits(kQKObjectStateNoMessages) && QKControl::keyDown(key_text, key_code);
}

bool QKPlayer::mouseMove(int16_t x, int16_t y) {
    QKStack *stack = getStack();
    uint32_t tool = stack != nullptr ? stack->getTool(this) : QKtool;
    // Being disabled blocks the browse tool alone, so a disabled player can still be edited with
    // the pointer or player tool.
    if ((!getFlag(kQKObjectFlagVisible) && !QKshowinvisibles) ||
        (getFlag(kQKObjectFlagDisabled) && tool == kToolBrowse))
        return false;
    return QKControl::mouseMove(x, y);
}

void QKPlayer::mouseUnfocus() {
    if (QKStack *stack = getStack())
        stack->resetCursor(true);
    QKControl::mouseUnfocus();
}

bool QKPlayer::mouseDown(uint16_t button) {
    // A second button is ignored until the first is released; mouseUp clears the bit and in turn
    // ignores a release that has no press.
    if (getStateBits(kQKPlayerStatePressed))
        return false;
    QKStack *stack = getStack();
    uint32_t tool = stack != nullptr ? stack->getTool(this) : QKtool;
    if (getFlag(kQKObjectFlagDisabled) && tool == kToolBrowse)
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseDown(button);
    setState(true, kQKPlayerStatePressed);
    if (getFlag(kQKObjectFlagTraversalOn) && !getStateBits(kQKObjectStateFocused) && stack != nullptr)
        if (QKCard *card = stack->getCurrentCard())
            card->focusControl(this);
    if (button == 1) {
        switch (tool) {
        case kToolBrowse: messageWithString(QKN_mouseDown, ButtonText(1)); return true;
        // The pressed bit stays set so that mouseUp can show the help.
        case kToolHelp: return true;
        case kToolPointer:
        case kToolPlayer:
            startEditGesture(true);
            // A playing movie stops while the player is being moved or sized.
            setPaused(true);
            return true;
        // No press is recorded for other tools, so the matching mouseUp is ignored as well.
        default: setState(false, kQKPlayerStatePressed); return false;
        }
    }
    messageWithString(QKN_mouseDown, ButtonText(button));
    return true;
}

bool QKPlayer::mouseUp(uint16_t button) {
    if (!getStateBits(kQKPlayerStatePressed))
        return false;
    if (getStateBits(kQKObjectStateMenuOpen))
        return QKObject::mouseUp(button);
    setState(false, kQKPlayerStatePressed);
    if (getStateBits(kQKObjectStateGrabbed))
        endGrab(button);
    QKStack *stack = getStack();
    uint32_t tool = stack != nullptr ? stack->getTool(this) : QKtool;
    QKRectangle r = getRect();
    int32_t x = getLastMouseX(), y = getLastMouseY();
    // The right and bottom edges are outside: with x 10 and width 100, 109 is inside and 110 is
    // not.
    bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    if (button == 1) {
        switch (tool) {
        case kToolBrowse: break;
        case kToolHelp: help(); return true;
        case kToolPointer:
        case kToolPlayer: endEditGesture(true, !inside); return true;
        default: return false;
        }
    }
    messageWithString(inside ? QKN_mouseUp : QKN_mouseRelease, ButtonText(button));
    return true;
}

void QKPlayer::draw(QKDrawingContext &context, const QKRectangle &) {
    // Blend level 0 to 100 becomes opacity 0 to 255, rounded down: 50 gives 127.
    context.setOpacity(uint8_t(uint32_t(getBlendLevel()) * 255 / 100));
    context.setInk(getInk());
    if (const QKBitmapEffects *effects = getBitmapEffects()) {
        if (!context.beginLayerWithEffects(effects, getRect()))
            return;
    } else
        context.beginLayer(getInk() != kQKInkSrcCopy);
    if (QKlookandfeel == kLookMotif && getStateBits(kQKObjectStateFocused) &&
        (getExtraFlags() & kQKExtraFlagHideFocusBorder) == 0)
        drawFocusBorder(context, getRect());
    // The movie opens at the first draw unless it was opened earlier. The test keeps a draw during
    // close from opening it again.
    if (!getStateBits(kQKPlayerStateClosing))
        openMovie(nullptr);
    windowUpdated();
    if (getFlag(kQKObjectFlagShowBorder)) {
        if (getFlag(kQKObjectFlagThreeD))
            draw3DBorder(context, getRect(), 0, getBorderWidth());
        else
            drawBorder(context, getRect(), getBorderWidth());
    }
    context.endLayer();
    // Drawn after the layer has ended, so the player's opacity and effects don't apply to the
    // handles.
    if (getStateBits(kQKObjectStateSelected))
        drawSelectionHandles(context);
}
