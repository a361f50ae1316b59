// What the fuzz targets share: a private folder for the files a target
// writes (removed when the process ends).
#pragma once

#include <string>

namespace fuzzsupport {

// The folder, created on first use; ends without "/".
const std::string& ScratchDir();
// Writes bytes to ScratchDir()/name and returns the path.
std::string WriteScratch(const std::string& name, const void* data, size_t size);

}  // namespace fuzzsupport
