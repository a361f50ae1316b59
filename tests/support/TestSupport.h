// Shared test helpers: temporary folders, the shared sample folder, and the
// isolation of every test program from the real home folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace bmtest {

// A fresh folder removed again at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return FPath; }
    std::string file(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

// The folder beside the checkout with shared sample data, or "" when absent.
std::string SharedDir();
// The source tree and the build tree of this build.
std::string SourceDir();
std::string BinaryDir();

std::string ReadFile(const std::string& fileName);
void WriteFile(const std::string& fileName, const std::string& content);

// The message of the exception the action raises, or "<no error>".
std::string ErrorOf(const std::function<void()>& action);
// The bytes as upper-case hexadecimal digits, two per byte.
std::string Hex(const std::string& bytes);
// What a shell command writes to standard output; raises, with the output,
// when it cannot run or exits non-zero.
std::string CommandOutput(const std::string& command);

}  // namespace bmtest

// Skips the current test, saying why, when the shared sample folder is absent.
#define BM_REQUIRE_SHARED()                                                                                    \
    do {                                                                                                       \
        if (bmtest::SharedDir().empty()) GTEST_SKIP() << "shared sample folder not found beside the checkout"; \
    } while (0)
