// Kills the process that preloads it at one of the calls that write to, cut or grow one file, so that a test can see
// what each moment of the file's life leaves behind.
//
//   KILL_AT_CALL_PATH   the file
//   KILL_AT_CALL        N: the Nth such call, counted from 1
//   KILL_AT_CALL_WHEN   "before" the call is made, or "after" it has returned
//
// It counts write, pwrite, writev, ftruncate and fallocate, and the same calls made through syscall(), on any
// descriptor of the file.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

struct Plan {
    const char* path = std::getenv("KILL_AT_CALL_PATH");
    long at = std::atol(std::getenv("KILL_AT_CALL") ? std::getenv("KILL_AT_CALL") : "0");
    bool after = std::getenv("KILL_AT_CALL_WHEN") && std::strcmp(std::getenv("KILL_AT_CALL_WHEN"), "after") == 0;
};

const Plan& plan() {
    static const Plan instance;
    return instance;
}

std::atomic<long> calls = 0;

bool is_of_the_file(int descriptor) {
    struct stat file {};
    struct stat named {};
    return plan().path && fstat(descriptor, &file) == 0 && stat(plan().path, &named) == 0 &&
           file.st_dev == named.st_dev && file.st_ino == named.st_ino;
}

template <class Call>
auto around(int descriptor, Call call) {
    const bool is_the_one = plan().at > 0 && is_of_the_file(descriptor) && ++calls == plan().at;
    if (is_the_one && !plan().after)
        raise(SIGKILL);
    const auto result = call();
    if (is_the_one)
        raise(SIGKILL);
    return result;
}

template <class Function>
Function* next(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

bool is_counted(long number) {
    return number == SYS_write || number == SYS_pwrite64 || number == SYS_writev || number == SYS_ftruncate ||
           number == SYS_fallocate;
}

}  // namespace

extern "C" {

ssize_t write(int descriptor, const void* data, size_t size) {
    static auto* const real = next<decltype(write)>("write");
    return around(descriptor, [&] { return real(descriptor, data, size); });
}

ssize_t pwrite(int descriptor, const void* data, size_t size, off_t offset) {
    static auto* const real = next<decltype(pwrite)>("pwrite");
    return around(descriptor, [&] { return real(descriptor, data, size, offset); });
}

ssize_t pwrite64(int descriptor, const void* data, size_t size, off64_t offset) {
    static auto* const real = next<decltype(pwrite64)>("pwrite64");
    return around(descriptor, [&] { return real(descriptor, data, size, offset); });
}

ssize_t writev(int descriptor, const iovec* parts, int count) {
    static auto* const real = next<decltype(writev)>("writev");
    return around(descriptor, [&] { return real(descriptor, parts, count); });
}

int ftruncate(int descriptor, off_t size) {
    static auto* const real = next<decltype(ftruncate)>("ftruncate");
    return around(descriptor, [&] { return real(descriptor, size); });
}

int ftruncate64(int descriptor, off64_t size) {
    static auto* const real = next<decltype(ftruncate64)>("ftruncate64");
    return around(descriptor, [&] { return real(descriptor, size); });
}

int fallocate(int descriptor, int mode, off_t offset, off_t size) {
    static auto* const real = next<decltype(fallocate)>("fallocate");
    return around(descriptor, [&] { return real(descriptor, mode, offset, size); });
}

int fallocate64(int descriptor, int mode, off64_t offset, off64_t size) {
    static auto* const real = next<decltype(fallocate64)>("fallocate64");
    return around(descriptor, [&] { return real(descriptor, mode, offset, size); });
}

// Every argument is passed on as a register's worth, as the C library's own takes them.
long syscall(long number, ...) {
    static auto* const real = next<long(long, ...)>("syscall");
    va_list list;
    va_start(list, number);
    long arguments[6];
    for (long& argument : arguments)
        argument = va_arg(list, long);
    va_end(list);
    const auto call = [&] {
        return real(number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]);
    };
    return is_counted(number) ? around(static_cast<int>(arguments[0]), call) : call();
}

}  // extern "C"
