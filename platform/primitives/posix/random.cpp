/*
 * Fills the buffer from getrandom, looping because one call may deliver fewer bytes than asked.
 */
#include "platform/primitives/primitives.h"

#include <cerrno>
#include <sys/random.h>

bool QKPlatformRandomBytes(void *buffer, size_t count) {
    auto *p = static_cast<unsigned char *>(buffer);
    while (count > 0) {
        ssize_t n = getrandom(p, count, 0);
        if (n < 0) {
            // A signal interrupted the call before it delivered bytes; ask again.
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}
