// Owners of C library handles. Each owner releases its handle exactly once:
// on destruction, on reset, or never after release(). Where the result of
// closing matters (a file written and then closed), the caller closes
// explicitly with release() and checks the result itself.
#pragma once

#include <cstdio>
#include <memory>
#include <utility>

#include <dirent.h>
#include <iconv.h>
#include <unistd.h>

// A unique_ptr whose deleter calls the C function Close on the pointer:
// TCHandle<sqlite3_stmt, sqlite3_finalize>.
template <auto Close>
struct TCloseWith {
    template <class P>
    void operator()(P* p) const noexcept {
        Close(p);
    }
};
template <class T, auto Close>
using TCHandle = std::unique_ptr<T, TCloseWith<Close>>;

inline void CloseFile(std::FILE* f) { std::fclose(f); }
inline void CloseDir(DIR* d) { ::closedir(d); }
using TFileHandle = TCHandle<std::FILE, CloseFile>;
using TDirHandle = TCHandle<DIR, CloseDir>;

// A handle that is a value with one invalid state (a descriptor, an iconv_t):
// Traits give Type, Invalid() and Close(Type).
template <class Traits>
class TUniqueHandle {
public:
    using Type = typename Traits::Type;

    TUniqueHandle() = default;
    explicit TUniqueHandle(Type h) : FHandle(h) {}
    ~TUniqueHandle() { reset(); }
    TUniqueHandle(TUniqueHandle&& other) noexcept : FHandle(other.release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;

    Type get() const { return FHandle; }
    explicit operator bool() const { return FHandle != Traits::Invalid(); }
    Type release() { return std::exchange(FHandle, Traits::Invalid()); }
    void reset(Type h = Traits::Invalid()) {
        const Type old = std::exchange(FHandle, h);
        if (old != Traits::Invalid()) Traits::Close(old);
    }

private:
    Type FHandle = Traits::Invalid();
};

struct TFdTraits {
    using Type = int;
    static int Invalid() { return -1; }
    static void Close(int fd) { ::close(fd); }
};
struct TIconvTraits {
    using Type = iconv_t;
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
    static void Close(iconv_t cd) { iconv_close(cd); }
};
// A file descriptor, closed with close(2).
using TFd = TUniqueHandle<TFdTraits>;
// An iconv conversion descriptor, closed with iconv_close.
using TIconvHandle = TUniqueHandle<TIconvTraits>;
