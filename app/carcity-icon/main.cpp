// carcity-icon SIZE FILE: writes the game's badge, as its content generators draw it, as a PNG
// of SIZE x SIZE pixels. The build makes the desktop icons with it.
#include "platform/render/content_generators.h"

#include <stb_image_write.h>

#include <charconv>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    int size = 0;
    const std::string text = argc == 3 ? argv[1] : "";
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (argc != 3 || error != std::errc() || end != text.data() + text.size() || size < 16 || size > 1024) {
        std::cerr << "usage: carcity-icon SIZE FILE (SIZE from 16 to 1024 pixels)" << std::endl;
        return 2;
    }
    const auto badge = engine::content::makeTexture("badge@" + std::to_string(size));
    if (!badge || !stbi_write_png(argv[2], badge->width, badge->height, 4, badge->pixels().data(), badge->width * 4)) {
        std::cerr << "carcity-icon: cannot write " << argv[2] << std::endl;
        return 1;
    }
    return 0;
}
