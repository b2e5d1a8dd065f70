// Loaded with LD_PRELOAD into a process under test: upsets one kind of system call on the files
// that FAULT_PATH names, after FAULT_AFTER bytes have gone through.
//
//   FAULT_PATH     an absolute path; ending in '*', every path that begins with the rest
//   FAULT_OP       read, write, fsync (fsync and fdatasync), create (open with O_CREAT or
//                  O_TMPFILE), rename (rename, renameat, renameat2; either name), renameat2
//                  (that one alone), link (link, linkat; either name) or fallocate
//                  (posix_fallocate); several separated by commas
//   FAULT_AFTER    bytes of read or write that still succeed (default 0); the call that crosses
//                  the mark transfers up to it
//   FAULT_DO       what happens at the mark:
//                  fail   (default) every later call fails with FAULT_ERRNO
//                  kill   the process kills itself with SIGKILL (a create once the file exists)
//                  eof    every later read or write transfers nothing, as at the end of the file
//                  eintr  the next call fails with EINTR, later ones succeed
//                  once   the next call fails with FAULT_ERRNO, later ones succeed
//                  run    FAULT_COMMAND runs (sh -c, without the shim), once; then all succeed
//                         (a create runs it once the file exists)
//   FAULT_ERRNO    EIO (default), ENOSPC, EACCES, EINVAL, EPERM or ENOTSUP
//   FAULT_KILL     1: the same as FAULT_DO=kill
//   FAULT_COMMAND  for FAULT_DO=run
//   FAULT_MTIME    1 or 2: every file's modification and change times, as stat and its kin
//                  report them, in whole seconds or in 2-second steps (as exFAT and FAT keep
//                  them); independent of FAULT_PATH
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// FAULT_OP may name several, separated by commas.
bool faulting(const char* op)
{
    const std::string ops = std::string(",") + env("FAULT_OP") + ",";
    return ops.find(std::string(",") + op + ",") != std::string::npos;
}

int faultErrno()
{
    const std::string name = env("FAULT_ERRNO");
    return name == "ENOSPC" ? ENOSPC
        : name == "EACCES"  ? EACCES
        : name == "EINVAL"  ? EINVAL
        : name == "EPERM"   ? EPERM
        : name == "ENOTSUP" ? ENOTSUP
                            : EIO;
}

std::string action()
{
    if (std::strcmp(env("FAULT_KILL"), "1") == 0)
        return "kill";
    const std::string what = env("FAULT_DO");
    return what.empty() ? "fail" : what;
}

// eintr and run happen once; then the calls go through as if there were no shim.
bool spent = false;

void killSelf()
{
    ::kill(::getpid(), SIGKILL);
}

// The command runs in a process of its own, without the shim and its settings.
void runCommand()
{
    spent = true;
    std::vector<std::string> kept;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "LD_PRELOAD=", 11) != 0 && std::strncmp(*entry, "FAULT_", 6) != 0)
            kept.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : kept)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string command = env("FAULT_COMMAND");
    char sh[] = "sh";
    char dashC[] = "-c";
    char* argv[] = { sh, dashC, const_cast<char*>(command.c_str()), nullptr };
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve("/bin/sh", argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (child > 0)
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
}

long long passed = 0;

// How much of a transfer of `count` bytes may go through; -1: fail it (errno set).
ssize_t allowance(size_t count)
{
    const long long after = std::atoll(env("FAULT_AFTER"));
    const long long left = after - passed;
    if (spent || left >= (long long)count)
        return ssize_t(count);
    if (left > 0)
        return ssize_t(left);
    const std::string what = action();
    if (what == "kill")
        killSelf();
    if (what == "eof")
        return 0;
    if (what == "eintr" || what == "once") {
        spent = true;
        errno = what == "eintr" ? EINTR : faultErrno();
        return -1;
    }
    if (what == "run") {
        runCommand();
        return ssize_t(count);
    }
    errno = faultErrno();
    return -1;
}

template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// O_TMPFILE makes a file in the folder that it names, to be linked into it later.
bool createMatches(const char* path, int flags)
{
    const bool inFolder = (flags & O_TMPFILE) == O_TMPFILE;
    return faulting("create") && !spent && path && ((flags & O_CREAT) || inFolder)
        && matches(inFolder ? std::string(path) + "/" : std::string(path));
}

bool refusedCreate(const char* path, int flags)
{
    if (createMatches(path, flags) && action() == "fail") {
        errno = faultErrno();
        return true;
    }
    return false;
}

// What comes once the file has been made.
int created(const char* path, int flags, int fd)
{
    if (fd >= 0 && createMatches(path, flags)) {
        const std::string what = action();
        if (what == "kill")
            killSelf();
        if (what == "run")
            runCommand();
    }
    return fd;
}

// rename and link: either name; true when the call is to fail (errno set).
bool upsetNames(const char* op, const char* from, const char* to)
{
    if (!faulting(op) || spent || !((from && matches(from)) || (to && matches(to))))
        return false;
    const std::string what = action();
    if (what == "kill")
        killSelf();
    if (what == "run") {
        runCommand();
        return false;
    }
    errno = faultErrno();
    return true;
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
    if (allowed <= 0)
        return allowed;
    const ssize_t n = real(fd, buffer, size_t(allowed));
    if (n > 0)
        passed += n;
    // The mark reached inside this call: what comes at it comes with the bytes before it in the file.
    if (n > 0 && size_t(n) < count && !spent) {
        const std::string what = action();
        if (what == "kill")
            killSelf();
        if (what == "run")
            runCommand();
    }
    return n;
}

int faultedSync(int (*real)(int), int fd)
{
    if (faulting("fsync") && !spent && fdMatches(fd)) {
        const std::string what = action();
        if (what == "kill")
            killSelf();
        if (what == "run") {
            runCommand();
        } else {
            errno = faultErrno();
            return -1;
        }
    }
    return real(fd);
}

int faultedAllocate(int (*real)(int, off_t, off_t), int fd, off_t offset, off_t length)
{
    if (faulting("fallocate") && !spent && fdMatches(fd)) {
        const std::string what = action();
        if (what == "kill")
            killSelf();
        if (what == "run") {
            runCommand();
        } else {
            if (what == "once")
                spent = true;
            return faultErrno();
        }
    }
    return real(fd, offset, length);
}

// A file system that keeps times in steps: the rest of the second, or of two, is lost.
void coarse(struct timespec& time)
{
    const long step = std::atol(env("FAULT_MTIME"));
    if (step <= 0)
        return;
    time.tv_sec -= time.tv_sec % step;
    time.tv_nsec = 0;
}

template <typename Stat> int coarsened(int result, Stat* info)
{
    if (result == 0 && info) {
        coarse(info->st_mtim);
        coarse(info->st_ctim);
    }
    return result;
}

void coarse(struct statx_timestamp& time)
{
    const long step = std::atol(env("FAULT_MTIME"));
    if (step <= 0)
        return;
    time.tv_sec -= time.tv_sec % step;
    time.tv_nsec = 0;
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
        return created(path, flags, real args);                                                              \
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

int rename(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("rename");
    return upsetNames("rename", from, to) ? -1 : real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return upsetNames("rename", from, to) ? -1 : real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return upsetNames("rename", from, to) || upsetNames("renameat2", from, to)
        ? -1
        : real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to)
{
    static auto real = next<int (*)(const char*, const char*)>("link");
    return upsetNames("link", from, to) ? -1 : real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return upsetNames("link", from, to) ? -1 : real(fromDir, from, toDir, to, flags);
}

int posix_fallocate(int fd, off_t offset, off_t length)
{
    static auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate");
    return faultedAllocate(real, fd, offset, length);
}

int posix_fallocate64(int fd, off_t offset, off_t length)
{
    static auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate64");
    return faultedAllocate(real, fd, offset, length);
}

int stat(const char* path, struct stat* info)
{
    static auto real = next<int (*)(const char*, struct stat*)>("stat");
    return coarsened(real(path, info), info);
}

int lstat(const char* path, struct stat* info)
{
    static auto real = next<int (*)(const char*, struct stat*)>("lstat");
    return coarsened(real(path, info), info);
}

int fstat(int fd, struct stat* info)
{
    static auto real = next<int (*)(int, struct stat*)>("fstat");
    return coarsened(real(fd, info), info);
}

int fstatat(int dirfd, const char* path, struct stat* info, int flags)
{
    static auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return coarsened(real(dirfd, path, info, flags), info);
}

int stat64(const char* path, struct stat64* info)
{
    static auto real = next<int (*)(const char*, struct stat64*)>("stat64");
    return coarsened(real(path, info), info);
}

int lstat64(const char* path, struct stat64* info)
{
    static auto real = next<int (*)(const char*, struct stat64*)>("lstat64");
    return coarsened(real(path, info), info);
}

int fstat64(int fd, struct stat64* info)
{
    static auto real = next<int (*)(int, struct stat64*)>("fstat64");
    return coarsened(real(fd, info), info);
}

int fstatat64(int dirfd, const char* path, struct stat64* info, int flags)
{
    static auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return coarsened(real(dirfd, path, info, flags), info);
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* info)
{
    static auto real = next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    const int result = real(dirfd, path, flags, mask, info);
    if (result == 0 && info) {
        coarse(info->stx_mtime);
        coarse(info->stx_ctime);
    }
    return result;
}

FAULT_OPEN(open, (const char* path, int flags, ...), (path, flags, mode))
FAULT_OPEN(open64, (const char* path, int flags, ...), (path, flags, mode))
FAULT_OPEN(openat, (int dirfd, const char* path, int flags, ...), (dirfd, path, flags, mode))
FAULT_OPEN(openat64, (int dirfd, const char* path, int flags, ...), (dirfd, path, flags, mode))

} // extern "C"
