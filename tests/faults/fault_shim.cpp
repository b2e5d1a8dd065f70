// Loaded with LD_PRELOAD into a process under test: fails one kind of system call on the files
// that FAULT_PATH names, after FAULT_AFTER bytes have gone through.
//
//   FAULT_PATH   an absolute path; ending in '*', every path that begins with the rest
//   FAULT_OP     read, write, fsync (fsync and fdatasync) or create (open with O_CREAT or O_TMPFILE)
//   FAULT_AFTER  bytes of read or write that still succeed (default 0); the call that crosses the
//                mark transfers up to it, every later one fails
//   FAULT_ERRNO  EIO (default), ENOSPC or EACCES
//   FAULT_KILL   1: instead of failing, the process kills itself with SIGKILL at the mark
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool matches(const std::string& path)
{
    const std::string pattern = env("FAULT_PATH");
    if (pattern.empty())
        return false;
    if (pattern.back() == '*')
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return path == pattern;
}

bool fdMatches(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    return matches(std::string(target, std::size_t(n)));
}

bool faulting(const char* op)
{
    return std::strcmp(env("FAULT_OP"), op) == 0;
}

int faultErrno()
{
    const std::string name = env("FAULT_ERRNO");
    return name == "ENOSPC" ? ENOSPC : name == "EACCES" ? EACCES : EIO;
}

long long passed = 0;

// How much of a transfer of `count` bytes may go through; -1: fail it.
ssize_t allowance(size_t count)
{
    const long long after = std::atoll(env("FAULT_AFTER"));
    const long long left = after - passed;
    if (left >= (long long)count)
        return ssize_t(count);
    if (left > 0)
        return ssize_t(left);
    if (std::strcmp(env("FAULT_KILL"), "1") == 0)
        ::kill(::getpid(), SIGKILL);
    errno = faultErrno();
    return -1;
}

template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// O_TMPFILE makes a file in the folder that it names, to be linked into it later.
bool refusedCreate(const char* path, int flags)
{
    const bool inFolder = (flags & O_TMPFILE) == O_TMPFILE;
    if (faulting("create") && path && ((flags & O_CREAT) || inFolder)
        && matches(inFolder ? std::string(path) + "/" : std::string(path))) {
        errno = faultErrno();
        return true;
    }
    return false;
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
}

// read and write alike: up to the mark, then the fault.
template <typename Buffer>
ssize_t transfer(ssize_t (*real)(int, Buffer, size_t), const char* op, int fd, Buffer buffer, size_t count)
{
    if (!faulting(op) || !fdMatches(fd))
        return real(fd, buffer, count);
    const ssize_t allowed = allowance(count);
    if (allowed < 0)
        return -1;
    const ssize_t n = real(fd, buffer, size_t(allowed));
    if (n > 0)
        passed += n;
    // The mark reached inside this call: the kill comes with the bytes before it in the file.
    if (n > 0 && size_t(n) < count && std::strcmp(env("FAULT_KILL"), "1") == 0)
        ::kill(::getpid(), SIGKILL);
    return n;
}

int faultedSync(int (*real)(int), int fd)
{
    if (faulting("fsync") && fdMatches(fd)) {
        errno = faultErrno();
        return -1;
    }
    return real(fd);
}

} // namespace

// The open family: the mode argument is there only with O_CREAT or O_TMPFILE.
#define FAULT_OPEN(name, params, args)                                                                       \
    int name params                                                                                          \
    {                                                                                                        \
        va_list rest;                                                                                        \
        va_start(rest, flags);                                                                               \
        const mode_t mode = modeOf(flags, rest);                                                             \
        va_end(rest);                                                                                        \
        if (refusedCreate(path, flags))                                                                      \
            return -1;                                                                                       \
        static auto real = next<decltype(&name)>(#name);                                                     \
        return real args;                                                                                    \
    }

extern "C" {

ssize_t read(int fd, void* buffer, size_t count)
{
    static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    return transfer(real, "read", fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count)
{
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return transfer(real, "write", fd, buffer, count);
}

int fsync(int fd)
{
    static auto real = next<int (*)(int)>("fsync");
    return faultedSync(real, fd);
}

int fdatasync(int fd)
{
    static auto real = next<int (*)(int)>("fdatasync");
    return faultedSync(real, fd);
}

FAULT_OPEN(open, (const char* path, int flags, ...), (path, flags, mode))
FAULT_OPEN(open64, (const char* path, int flags, ...), (path, flags, mode))
FAULT_OPEN(openat, (int dirfd, const char* path, int flags, ...), (dirfd, path, flags, mode))
FAULT_OPEN(openat64, (int dirfd, const char* path, int flags, ...), (dirfd, path, flags, mode))

} // extern "C"
