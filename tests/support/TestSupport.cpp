/*
 * Holds shared test helpers: self-removing temporary folders, build folders read from environment
 * variables with compiled defaults, file and command I/O, and hex dumps. A Google Test environment
 * registered at static initialisation redirects HOME and the XDG folders to a private temporary
 * home before any test runs and removes that home afterwards.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace bmtest {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "bmtest-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place and creates the folder, so tmpl then holds its unique path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    FPath = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
    fs::remove_all(FPath, ec);
}

static std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset.
    return (v && *v) ? v : fallback;
}

std::string SharedDir() {
    const std::string dir = Env("BM_SHARED_DIR", BM_SHARED_DIR_DEFAULT);
    std::error_code ec;
    return (!dir.empty() && fs::is_directory(dir, ec)) ? dir : "";
}

std::string SourceDir() { return Env("BM_SOURCE_DIR", BM_SOURCE_DIR_DEFAULT); }
std::string BinaryDir() { return Env("BM_BINARY_DIR", BM_BINARY_DIR_DEFAULT); }

std::string ReadFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream ss;
    // Binary mode keeps CR LF line ends unchanged.
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& fileName, const std::string& content) {
    std::ofstream out(fileName, std::ios::binary);
    out << content;
}

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        // High nibble first: byte 0x3C becomes "3" then "C".
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string CommandOutput(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run: " + command);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // pclose is non-zero both when the command exits non-zero and when waiting fails.
    if (pclose(p) != 0) throw std::runtime_error("command failed: " + command + "\n" + out);
    return out;
}

namespace {
// Points the user folders and the settings store at a private temporary home
// for the whole test program.
class IsolatedHome : public ::testing::Environment {
public:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "bmhome-XXXXXX").string();
        // If mkdtemp fails, the variables stay as they were and tests see the real home.
        if (!mkdtemp(tmpl.data())) return;
        FHome = tmpl;
        setenv("HOME", FHome.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (FHome + "/config").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (FHome + "/documents").c_str(), 1);
        // Tests that want a settings file set BRINDLEMOOR_REGISTRY themselves, as CreateTable
        // does.
        unsetenv("BRINDLEMOOR_REGISTRY");
    }
    void TearDown() override {
        std::error_code ec;
        if (!FHome.empty()) fs::remove_all(FHome, ec);
    }

private:
    std::string FHome;
};

// Google Test takes ownership of the environment and calls SetUp before the first test.
[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new IsolatedHome);
}  // namespace

}  // namespace bmtest
