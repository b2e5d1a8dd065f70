/* LD_PRELOAD shim: a slow disk. A large read() is served in pieces of 4 MiB, each after a pause
 * of SLOW_READ_MS milliseconds, so a run stays in its read for as long as a test needs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

ssize_t read(int fd, void* buffer, size_t count)
{
    static ssize_t (*real)(int, void*, size_t);
    if (!real)
        real = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    const size_t piece = 4u << 20;
    if (count >= piece) {
        const char* ms = getenv("SLOW_READ_MS");
        const long pause = ms ? atol(ms) : 25;
        const struct timespec wait = { pause / 1000, (pause % 1000) * 1000000L };
        nanosleep(&wait, NULL);
        count = piece;
    }
    return real(fd, buffer, count);
}
