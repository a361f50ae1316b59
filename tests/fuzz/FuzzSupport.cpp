/*
 * Creates one temporary folder per process on first request, keeps its path in gDir and registers
 * its removal at exit. WriteScratch puts each file there, replacing any earlier file of the same
 * name.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fuzzsupport {

namespace {
std::string gDir;
void RemoveDir() {
    std::error_code ec;
    if (!gDir.empty()) std::filesystem::remove_all(gDir, ec);
}
}  // namespace

const std::string& ScratchDir() {
    if (gDir.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bmfuzz.XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        gDir = tmpl;
        // Registered just once, because gDir is set on the line before and every later call skips
        // this branch.
        std::atexit(RemoveDir);
    }
    return gDir;
}

std::string WriteScratch(const std::string& name, const void* data, size_t size) {
    const std::string path = ScratchDir() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

}  // namespace fuzzsupport
