// The handle owners: each closes its handle exactly once, on destruction or
// reset, and never after release or a move.
#include "platform/UHandle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// True unless fcntl fails with EBADF, so a closed descriptor reads as not open; errno is looked at
// only after fcntl has failed.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

struct TPipe {
    int Read = -1, Write = -1;
    TPipe() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        Read = fds[0];
        Write = fds[1];
    }
};

}  // namespace

TEST(Handle, DescriptorClosesOnceOnDestructionResetAndNeverAfterRelease) {
    TPipe p;
    {
        TFd fd(p.Read);
        EXPECT_TRUE(fd);
        EXPECT_EQ(fd.get(), p.Read);
    }
    EXPECT_FALSE(IsOpen(p.Read));

    TFd w(p.Write);
    // Moving leaves the source empty and the descriptor still open; only the new owner's reset
    // closes it.
    TFd moved(std::move(w));
    EXPECT_FALSE(w);
    EXPECT_TRUE(IsOpen(p.Write));
    moved.reset();
    EXPECT_FALSE(IsOpen(p.Write));
    EXPECT_FALSE(moved);

    TPipe q;
    int kept = -1;
    {
        TFd fd(q.Read);
        // release hands the descriptor back without closing it, so the destructor leaves it open
        // and the test closes it itself.
        kept = fd.release();
    }
    EXPECT_TRUE(IsOpen(kept));
    ::close(kept);
    TFd assigned(q.Write);
    assigned = TFd();
    EXPECT_FALSE(IsOpen(q.Write));
}

TEST(Handle, FileAndIconvOwners) {
    TPipe p;
    {
        // Closing the stream also closes the descriptor that fdopen was given.
        TFileHandle f(::fdopen(p.Write, "w"));
        ASSERT_TRUE(f);
    }
    EXPECT_FALSE(IsOpen(p.Write));
    ::close(p.Read);

    TIconvHandle none(iconv_open("UTF-8", "NO-SUCH-ENCODING-AT-ALL"));
    EXPECT_FALSE(none);
    TIconvHandle cd(iconv_open("UTF-8", "CP1252"));
    EXPECT_TRUE(cd);
}
