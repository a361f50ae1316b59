// The documents folder: the environment variable first, then the folder
// that xdg-user-dirs records in user-dirs.dirs, then the home folder.
#include "platform/UFolders.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Saves an environment variable on construction and, on destruction, restores the saved value or
// unsets it if it was absent, so the test's setenv calls do not leak into later tests.
class TEnv {
public:
    explicit TEnv(const char* name) : FName(name) {
        if (const char* v = std::getenv(name)) FOld = v, FHad = true;
    }
    ~TEnv() {
        if (FHad) setenv(FName, FOld.c_str(), 1);
        else unsetenv(FName);
    }

private:
    const char* FName;
    std::string FOld;
    bool FHad = false;
};

}  // namespace

TEST(Folders, DocumentsFolderFollowsXdg) {
    TEnv docs("XDG_DOCUMENTS_DIR"), config("XDG_CONFIG_HOME"), home("HOME");
    bmtest::TempDir dir;
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.file("cfg").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    // With no variable and no user-dirs.dirs under the config home yet, the result is the home
    // folder with a slash appended.
    EXPECT_EQ(DocumentsFolder(), dir.path().string() + "/");
    std::filesystem::create_directories(dir.path() / "cfg");
    struct TCase {
        std::string File;
        std::string Folder;
    } const cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         dir.path().string() + "/Dokumente/"},
        {"XDG_DOCUMENTS_DIR=\"/srv/docs of ann\"\n", "/srv/docs of ann/"},
        {"XDG_DOCUMENTS_DIR=\"relative\"\n", dir.path().string() + "/"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/open\n", dir.path().string() + "/"},
        {"", dir.path().string() + "/"}};
    // Each case overwrites the same file: $HOME is expanded, an absolute path keeps its blanks,
    // and a relative path, an unclosed quote or an empty file all fall back to the home folder.
    for (const TCase& c : cases) {
        bmtest::WriteFile(dir.file("cfg/user-dirs.dirs"), c.File);
        EXPECT_EQ(DocumentsFolder(), c.Folder) << c.File;
    }
    setenv("XDG_DOCUMENTS_DIR", "/x/y", 1);
    EXPECT_EQ(DocumentsFolder(), "/x/y/");
}
