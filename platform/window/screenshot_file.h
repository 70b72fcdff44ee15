#pragma once
// Writing a screenshot without harm to what is already there: the path is the script's or the
// command line's, so a symbolic link is not followed and a file is only replaced when it is a
// PNG picture already (an earlier screenshot), never a document or a profile.
#include <cstdint>
#include <filesystem>

namespace window {

// rgba: width x height pixels, top row first. Throws WindowError naming the path and why.
void writeScreenshotFile(const std::filesystem::path& path, int width, int height, const uint8_t* rgba);

} // namespace window
