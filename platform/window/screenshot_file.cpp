/*
 * Encodes the picture in memory, then opens and checks the target, and only then empties and fills
 * it, so a failure before that point leaves existing contents as they were. Failures throw through
 * refuse(), and Fd closes the descriptor on the way out.
 */
#include "platform/window/screenshot_file.h"

#include "platform/window/game_window.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace window {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Not to be copied: both copies would close the same descriptor.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& why) {
    throw WindowError("cannot write the screenshot " + path.string() + ": " + why);
}

} // namespace

void writeScreenshotFile(const std::filesystem::path& path, int width, int height, const uint8_t* rgba) {
    std::vector<unsigned char> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    // The encoder takes a plain function pointer, so the lambda captures nothing and receives the
    // vector through context.
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba, width * 4)) refuse(path, "the picture could not be encoded");

    // The checks are made on the opened file itself, so nothing can be swapped in between.
    Fd out{::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (out.fd < 0) refuse(path, errno == ELOOP ? "it is a symbolic link, which is not followed" : std::strerror(errno));
    struct stat st {};
    if (::fstat(out.fd, &st) != 0) refuse(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) refuse(path, "it is not a regular file");
    // A file just created is empty and has no signature to check.
    if (st.st_size > 0) {
        unsigned char head[sizeof kPngSignature] = {};
        // Fewer than 8 bytes also means refusal. Reading with pread leaves the file offset at 0,
        // where the writing must start.
        if (::pread(out.fd, head, sizeof head, 0) != ssize_t(sizeof head) || std::memcmp(head, kPngSignature, sizeof head) != 0)
            refuse(path, "the file exists and is not a PNG picture, so it is left as it is");
    }
    if (::ftruncate(out.fd, 0) != 0) refuse(path, std::strerror(errno));
    for (size_t done = 0; done < png.size();) {
        // A write may take only part: if 4096 of 10000 bytes go through, the next turn offers the
        // remaining 5904.
        const ssize_t n = ::write(out.fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) refuse(path, std::strerror(errno));
        done += size_t(n);
    }
}

} // namespace window
