// Socket reads: the input is a run of steps on one connected stream socket over a fake
// provider: bytes arriving, the peer closing, a receive failing, read requests of every form
// (by count, until a text, what is there, until the end), and read notifications. Every
// message the socket posts is checked against a plain model of the completion rules.
#include "fuzz_check.h"

#include "network/socket.h"
#include "network/socket_internal.h"

#include "objects/object.h"
#include "runtime/display.h"
#include "runtime/globals.h"
#include "runtime/pending_messages.h"
#include "runtime/predefined_names.h"
#include "script/execution_context.h"
#include "script/parameter.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

// The fake peer: bytes waiting to be received, whether it closed, whether the next receive
// fails.
struct Wire {
    std::string pending;
    bool closed = false;
    bool failing = false;
    // Receive sets this before it returns -1, and LastError hands it back. A successful receive
    // leaves the old value in place.
    int32_t error = 0;
} s_wire;

bool Startup() { return true; }
QKSocketHandle Create(bool) { return 1; }
void Close(QKSocketHandle) {}
int32_t Zero(QKSocketHandle) { return 0; }
int32_t Broadcast(QKSocketHandle, bool) { return 0; }
int32_t Bind(QKSocketHandle, const QKSocketAddress &) { return 0; }
int32_t Listen(QKSocketHandle, int32_t) { return 0; }
QKSocketHandle Accept(QKSocketHandle, QKSocketAddress &) { return 0; }
int32_t Send(QKSocketHandle, const void *, uint32_t count) { return int32_t(count); }
// The order of the tests sets the peer's behaviour. A failure comes first, so bytes still pending
// are not delivered after it. A close shows as 0 only once pending is empty, so bytes that arrived
// before the close are still received.
int32_t Receive(QKSocketHandle, void *buffer, uint32_t size) {
    if (s_wire.failing) {
        s_wire.error = 10054;
        return -1;
    }
    if (s_wire.pending.empty()) {
        if (s_wire.closed)
            return 0;
        s_wire.error = kQKSocketErrorWouldBlock;
        return -1;
    }
    // Takes at most size bytes and leaves the rest for the next call: with 10 pending and a size
    // of 4, it returns 4 and 6 remain.
    uint32_t n = uint32_t(s_wire.pending.size()) < size ? uint32_t(s_wire.pending.size()) : size;
    memcpy(buffer, s_wire.pending.data(), n);
    s_wire.pending.erase(0, n);
    return int32_t(n);
}
int32_t SendTo(QKSocketHandle, const void *, uint32_t count, const QKSocketAddress &) { return int32_t(count); }
int32_t ReceiveFrom(QKSocketHandle, void *, uint32_t, QKSocketAddress &) { return -1; }
int32_t BytesReady(QKSocketHandle, uint32_t &r_count) {
    r_count = uint32_t(s_wire.pending.size());
    return 0;
}
int32_t LastError() { return s_wire.error; }
void SetLastError(int32_t error) { s_wire.error = error; }
int32_t Select(QKSocketHandle, uint32_t) { return 0; }
bool Post(QKSocketHandle, uint32_t) { return false; }
int32_t Poll(QKSocketPollEntry *, uint32_t, double) { return 0; }
int32_t Lookup(const char *, const char *, int32_t, QKSocketAddressList *&) { return 11001; }
int32_t ToName(const QKSocketAddress &, uint32_t, char *, uint32_t, bool) { return 11001; }

const QKSocketProvider kFake = {
    .startup = Startup, .create = Create, .close = Close, .setNonBlocking = Zero, .setReuseAddress = Zero,
    .setBroadcast = Broadcast, .bind = Bind, .listen = Listen, .connect = Bind, .accept = Accept,
    .send = Send, .receive = Receive, .sendTo = SendTo, .receiveFrom = ReceiveFrom, .bytesReady = BytesReady,
    .lastError = LastError, .setLastError = SetLastError, .selectEvents = Select, .postNotification = Post,
    .poll = Poll, .lookup = Lookup, .addressToName = ToName, .pendingError = Zero, .wake = nullptr,
};

class Target : public QKObject {};

// A model of the read rules: a read completes from the buffer by its form.
struct ModelRead {
    // Chooses the form. When true, count rules and until stays empty. Otherwise an empty until
    // means what is there, a first byte of 4 means until the end, and other text is searched for.
    bool by_count;
    uint32_t count;
    std::string until;
};

struct Model {
    std::string buffer;
    bool open = true;
    bool error = false; // never: a plain receive failure closes without a text
    bool attempt = false; // a read just queued: the next receive's end or failure is not final
    std::deque<ModelRead> reads;
    std::vector<std::string> posts;

    // How many bytes the first read takes, or -1 while it waits.
    long complete(const ModelRead &r) const {
        if (r.by_count) {
            // A count larger than the buffer falls through to the last line: a count of 10 with 4
            // bytes held waits while open and takes the 4 once closed.
            if (r.count <= buffer.size()) {
                if (r.count > 0)
                    return r.count;
                // A count of zero takes whatever is held but waits on an empty buffer, even after
                // the close. The empty until below differs: it completes at once with no bytes.
                return buffer.empty() ? -1 : long(buffer.size());
            }
        } else if (r.until.empty()) {
            return long(buffer.size());
        } else if (r.until[0] != 4) {
            size_t at = buffer.find(r.until);
            // The text found is part of what the read takes: "ab" in "xxabyy" is at 2, so the
            // result is 4.
            if (at != std::string::npos)
                return long(at + r.until.size());
        }
        return open || error ? -1 : long(buffer.size());
    }
    void satisfy() {
        // Reads complete strictly in queue order, so a waiting first read holds back those behind
        // it, even ones the buffer could already satisfy.
        while (!reads.empty()) {
            long n = complete(reads.front());
            if (n < 0)
                return;
            size_t keep = size_t(n);
            if (n > 1 && reads.front().until == "\n" && buffer[size_t(n) - 1] == '\r')
                keep--;
            posts.push_back("done:" + buffer.substr(0, keep));
            // Removes all n bytes rather than keep, so a trimmed return is consumed and does not
            // turn up in the next read.
            buffer.erase(0, size_t(n));
            reads.pop_front();
            // The close is announced after the read that drains the last bytes. Requiring n > 0
            // stops a repeat: with "ab" held after a close, two reads of 2 post "done:ab",
            // "socketClosed", then "done:" alone.
            if (n > 0 && buffer.empty() && !open)
                posts.push_back("socketClosed");
        }
    }
};

std::string Text(QKValueRef value) {
    if (value == nullptr)
        return "";
    // Data is copied byte for byte, without the native conversion that names and strings go
    // through.
    if (QKValueGetTypeCode(value) == kQKValueTypeCodeData)
        return std::string(reinterpret_cast<const char *>(QKDataGetBytePtr(static_cast<QKDataRef>(value))),
                           QKDataGetByteCount(static_cast<QKDataRef>(value)));
    char *native = nullptr;
    uint32_t n = 0;
    QKStringRef s = QKValueGetTypeCode(value) == kQKValueTypeCodeName ? QKNameGetString(static_cast<QKNameRef>(value))
                                                                      : static_cast<QKStringRef>(value);
    if (!QKStringConvertToNative(s, native, n))
        return "";
    std::string out(native, n);
    QKMemoryDeallocate(native);
    return out;
}

// The socket's posts since the last look, as the model writes them.
void TakePosts(Target &target, std::vector<std::string> &r_posts) {
    for (uint32_t i = 0; i < QKdisplay->getMessageCount(); i++) {
        const QKPendingMessage *m = QKdisplay->getMessage(i);
        std::string name = Text(m->name);
        if (name == "done")
            r_posts.push_back("done:" + Text(m->parameters->next->getValue()));
        else
            r_posts.push_back(name);
    }
    // Without this, the next call would append the same messages again and the comparison with the
    // model would fail.
    QKdisplay->cancelMessages(&target, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = [] {
        QKFoundationInitialize();
        QKNamesInitialize();
        QKdisplay = new QKDisplay;
        QKSocketProviderInstall(&kFake);
        return true;
    }();
    (void)ready;
    // The wire is global, so a close or failure from the previous input would otherwise carry over
    // into this one.
    s_wire = Wire();
    Target target;
    QKNameRef name = QKNameMakeConstant("peer:1");
    QKNameRef done = QKNameMakeConstant("done");
    QKSocket *s = QKSocket::create(name, &target, nullptr, false, false, false, 1, false);
    CHECK(s != nullptr);
    // Set by hand, as no connection step is run here before the reads begin.
    s->connected = true;
    Model model;
    std::vector<std::string> posts;
    QKExecutionContext ctx(&target);
    static const char kAlphabet[] = {'a', 'b', '\r', '\n', 'x'};

    size_t i = 0;
    // Gives 0 once the input is used up, so a step cut short still runs to its end with zero
    // operands.
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        uint8_t op = next() % 8;
        switch (op) {
        case 0: { // bytes arrive
            uint32_t n = 1 + next() % 32;
            std::string bytes;
            for (uint32_t k = 0; k < n; k++)
                bytes += kAlphabet[next() % sizeof(kAlphabet)];
            // The operand bytes are consumed either way, but a peer that has closed or failed
            // sends nothing more.
            if (!s_wire.closed && !s_wire.failing)
                s_wire.pending += bytes;
            break;
        }
        case 1:
            s_wire.closed = true;
            break;
        case 2:
            // A close that came first wins and the end stays orderly. A close after a failure
            // changes nothing, since Receive tests failing first.
            s_wire.failing = !s_wire.closed;
            break;
        case 3:
        case 4:
        case 5:
        case 6: {
            ModelRead r;
            const char *until = nullptr;
            std::string text;
            r.by_count = op == 3;
            r.count = 0;
            if (op == 3) {
                uint8_t c = next();
                // Now and then a count far beyond what the buffer can ever hold.
                r.count = c == 255 ? 4294967295u : c % 40;
            } else if (op == 4) {
                uint32_t n = 1 + next() % 3;
                for (uint32_t k = 0; k < n; k++)
                    text += kAlphabet[next() % sizeof(kAlphabet)];
            } else if (op == 6) {
                text = "\x04";
            }
            if (op != 3)
                until = text.c_str();
            r.until = text;
            s->read(ctx, r.count, until, done);
            model.reads.push_back(r);
            // After a close, a read and two notifications, the first notification only clears this
            // flag and the second closes the model.
            model.attempt = true;
            model.satisfy();
            break;
        }
        case 7: { // a read notification: the model receives what the socket would
            if (model.open) {
                if (s_wire.failing || s_wire.pending.empty()) {
                    if (!model.attempt && (s_wire.failing || s_wire.closed)) {
                        model.open = false;
                        // With bytes still buffered nothing is posted here; satisfy posts the
                        // close once a read has emptied them.
                        if (model.buffer.empty())
                            model.posts.push_back("socketClosed");
                    }
                } else {
                    // Must run before readAvailable, whose receives erase these bytes from the
                    // wire.
                    model.buffer += s_wire.pending.substr(0, 65536);
                }
            }
            model.attempt = false;
            s->readAvailable();
            model.satisfy();
            break;
        }
        }
        TakePosts(target, posts);
        // Both lists grow over the whole input, so this compares the full history, order included,
        // after each step.
        CHECK(posts == model.posts);
        CHECK(s->held == model.buffer.size());
        CHECK(model.buffer.empty() || memcmp(s->buffer + s->start, model.buffer.data(), model.buffer.size()) == 0);
        // The buffer stays within 1048576 bytes whatever count was asked for, including
        // 4294967295.
        CHECK(s->capacity <= (1u << 20));
    }
    s->destroy();
    // Cancels messages still addressed to target before it goes out of scope; the display outlives
    // this input. These last posts are not compared.
    TakePosts(target, posts);
    return 0;
}
