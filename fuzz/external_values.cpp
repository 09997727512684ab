// The plug-in interface's value functions driven by bytes: Store, Fetch, Append and the
// key functions with fuzz-chosen forms and option words on four created variables. Nothing
// may crash or leak, every code must be one the interface defines, and a successful Store
// of form 7 read back by a Fetch of form 7 gives the same bytes.
//
// Input: a sequence of operations, each an op byte, a variable byte, a 32-bit option word
// (little-endian) and, for the forms that take one, a length byte and that many payload
// bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exec/externals/external_variables.h"
#include "exec/externals/main_thread.h"
#include "foundation/foundation.h"
#include "fuzz_check.h"
#include "script/error_list.h"
#include "util/random_sort.h"

namespace {

struct Reader {
    const uint8_t *bytes;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    // Past the end this gives 0 without moving on, so a truncated operation still runs, with zeros
    // for what is missing, and at never exceeds size.
    uint8_t byte() { return at < size ? bytes[at++] : 0; }
    uint32_t word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; i++)
            w |= uint32_t(byte()) << (8 * i);
        return w;
    }
    // The length byte is cut to what is left: a length of 200 with 3 bytes remaining gives 3.
    // Since at never exceeds size, the subtraction can't wrap.
    std::string text() {
        size_t n = byte();
        n = n < size - at ? n : size - at;
        std::string out(reinterpret_cast<const char *>(bytes + at), n);
        at += n;
        return out;
    }
};

// The codes the interface may return; a new code must be added here or the check after each
// operation traps.
bool KnownCode(uint32_t code) {
    static const uint32_t kCodes[] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 16, 19, 32};
    for (uint32_t known : kCodes)
        if (code == known)
            return true;
    return false;
}

// The payload a form's pointer points at, kept alive for the call.
struct Payload {
    // chars and pointer refer into text, wide or this object itself, so a payload must stay in
    // place and unchanged until the call that uses it returns.
    std::string text;
    std::u16string wide;
    QKExternalChars chars;
    const void *pointer;
    // Only real is written; the other members name the same bytes at the widths the number forms
    // read.
    union {
        uint8_t flag;
        int32_t integer;
        uint32_t cardinal;
        double real;
        char one;
    };
    // A length byte and payload are consumed whatever the form is, which keeps the reading of
    // later operations independent of it.
    const void *make(uint32_t form, Reader &in, QKExternalVariableRef *vars) {
        text = in.text();
        // Cleared first, so a payload shorter than 8 bytes leaves the rest zero; bytes 05 01 read
        // as a little-endian integer give 261.
        real = 0;
        std::memcpy(&real, text.data(), text.size() < 8 ? text.size() : 8);
        switch (form) {
        // Form 0 passes the variable itself, not a pointer to it. The first payload byte picks it,
        // so 6 gives vars[2], and it may be the variable being stored into.
        case 0: return vars[uint8_t(text.empty() ? 0 : text[0]) % 4];
        case 1: case 2: case 3: case 4: case 22: return &real;
        case 5: case 7:
            chars = {text.data(), uint32_t(text.size())};
            return &chars;
        // These forms take the address of a character pointer, hence the extra level through
        // pointer.
        case 6: case 8:
            pointer = text.c_str();
            return &pointer;
        case 9:
            // Two bytes make a unit, an odd last byte is dropped, and the length below counts
            // units, not bytes.
            wide.assign(reinterpret_cast<const char16_t *>(text.data()), text.size() / 2);
            chars = {wide.data(), uint32_t(wide.size())};
            return &chars;
        case 10:
            wide.assign(reinterpret_cast<const char16_t *>(text.data()), text.size() / 2);
            pointer = wide.c_str();
            return &pointer;
        // A form without a case still gets a valid address with 8 readable bytes.
        default: return &real;
        }
    }
};

// Frees what a successful Fetch of the form handed the plug-in.
void FreeFetched(uint32_t form, void *out) {
    switch (form) {
    // Forms 7 and 9 return a pointer and length, so the buffer inside is freed; forms 8 and 10
    // return the bare pointer. Text fetched with forms 5 and 6 is not treated as the caller's to
    // free.
    case 7: case 9: std::free(const_cast<void *>(static_cast<QKExternalChars *>(out)->buffer)); break;
    case 8: case 10: std::free(*static_cast<void **>(out)); break;
    default: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (!QKFoundationInitialize())
        abort();
    QKUtilityInitialize();
    if (!QKScriptErrorListsCreate())
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    if (size > 4096)
        return 0;
    const QKExternalInterface &t = *QKExternalInterfaceTable();
    QKExternalVariableRef vars[4];
    // New variables for each input keep one input's values from affecting the next.
    for (QKExternalVariableRef &v : vars)
        CHECK(t.variable_create(&v) == 0);
    Reader in = {bytes, size};
    // The step limit bounds the time one input can take, however many short operations it holds.
    for (int steps = 0; in.more() && steps < 64; steps++) {
        uint8_t op = in.byte() % 8;
        QKExternalVariableRef v = vars[in.byte() % 4];
        uint32_t options = in.word();
        uint32_t form = options & 0xFF;
        // Mostly the forms that exist, sometimes any.
        if ((options & 0x100) == 0)
            form = form % 23;
        // Puts the folded form back, so the interface sees the same form that make and the freeing
        // code use. Options 0x30 mean form 48, folded to 2; 0x130 has bit 8 set and keeps 48.
        options = (options & ~0xFFu) | form;
        Payload payload;
        uint32_t code = 0;
        switch (op) {
        case 0: {
            const void *p = payload.make(form, in, vars);
            code = t.variable_store(v, options, p);
            // Form 7 carries a length, so payloads with zero bytes inside must come back whole
            // too. The fetched buffer belongs to this code and is freed after the comparison.
            if (code == 0 && form == 7) {
                QKExternalChars back = {nullptr, 0};
                CHECK(t.variable_fetch(v, 7, &back) == 0);
                CHECK(back.length == payload.text.size());
                CHECK(back.length == 0 || std::memcmp(back.buffer, payload.text.data(), back.length) == 0);
                std::free(const_cast<void *>(back.buffer));
            }
            break;
        }
        case 1: {
            // Room and alignment for the largest result, a pointer with a length; the number forms
            // use at most 8 bytes of it.
            alignas(8) uint8_t out[16] = {};
            // Form 0 fetches into another variable.
            void *target = form == 0 ? static_cast<void *>(vars[in.byte() % 4]) : out;
            code = t.variable_fetch(v, options, target);
            // After a failed fetch there is nothing to free.
            if (code == 0)
                FreeFetched(form, out);
            break;
        }
        case 2: {
            const void *p = payload.make(form, in, vars);
            code = t.variable_append(v, options, p);
            break;
        }
        case 3: {
            payload.text = in.text();
            const char *key = payload.text.c_str();
            QKExternalVariableRef element = nullptr;
            // Bit 8 of the options, which above decided whether the form was folded, is also
            // passed as the flag here.
            code = t.variable_lookup_key(v, options, &key, uint8_t(options >> 8) & 1, &element);
            // The element is a reference this code owns, so it is released whenever one was given,
            // whatever the code says.
            if (element != nullptr)
                t.variable_release(element);
            break;
        }
        case 4: {
            uint32_t iterator = 0;
            // Eight rounds bound the walk, with iterator carrying the position between calls. For
            // form 0 the keys go to vars[1], vars[2] and so on, so a long enough walk also writes
            // a key into v itself.
            for (int i = 0; i < 8; i++) {
                alignas(8) uint8_t key[16] = {};
                QKExternalVariableRef element = nullptr;
                void *key_out = form == 0 ? static_cast<void *>(vars[(i + 1) % 4]) : key;
                code = t.variable_iterate_keys(v, &iterator, options, key_out, &element);
                if (element == nullptr)
                    break;
                t.variable_release(element);
                // Key ownership differs from a fetch: here the text of forms 5 and 6 is freed as
                // well. Form 5 holds it in a pointer and length; for the others tested, key holds
                // the pointer itself.
                if (code == 0 && (form == 5 || form == 6 || form == 8 || (form > 10 && form != 22)))
                    std::free(form == 5 ? const_cast<void *>(reinterpret_cast<QKExternalChars *>(key)->buffer)
                                        : *reinterpret_cast<void **>(key));
            }
            break;
        }
        case 5: {
            payload.text = in.text();
            const char *key = payload.text.c_str();
            code = t.variable_remove_key(v, options, &key);
            break;
        }
        case 6: {
            uint32_t count = 0, forms = 0;
            code = t.variable_count_keys(v, &count);
            CHECK(KnownCode(t.variable_query(v, 1 + options % 8, &forms)) || t.variable_query(v, 1 + options % 8, &forms) == 19);
            break;
        }
        default:
            // Both sides may be the same variable, so exchanging one with itself is covered.
            code = t.variable_exchange(v, vars[options % 4]);
            break;
        }
        // For the key walk only the code of its last call reaches this check.
        CHECK(KnownCode(code) || code == 19);
    }
    for (QKExternalVariableRef v : vars)
        t.variable_release(v);
    return 0;
}
