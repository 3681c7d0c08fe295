// Makes the browser build's sprite pages at build time: every sprite of a folder rasterised at
// the size the renderer draws it from (the engine's own rasteriser, so they look the same) and
// packed onto PNG pages with an index.
//   gulpo-spriteatlas SPRITE_FOLDER OUT_FOLDER [PAGE_SIDE [SCALE]]
// SCALE (0.25 to 1): pixels for a view 1280 pixels tall times it (SpriteAtlas::PixelSize).
#include <charconv>
#include <iostream>
#include <string>

#include "platform/render/SpriteAtlas.hpp"
#include "platform/render/SpriteLibrary.hpp"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::cerr << "usage: gulpo-spriteatlas SPRITE_FOLDER OUT_FOLDER [PAGE_SIDE [SCALE]]\n";
        return 2;
    }
    // Phones' WebGL takes 4096 at least; 2048 keeps a page's upload short.
    int side = 2048;
    float scale = 1;
    if (argc == 5) {
        std::string_view a = argv[4];
        auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), scale);
        if (ec != std::errc() || end != a.data() + a.size() || !(scale >= 0.25f && scale <= 1)) {
            std::cerr << "gulpo-spriteatlas: SCALE must be a number from 0.25 to 1\n";
            return 2;
        }
    }
    if (argc >= 4) {
        std::string_view a = argv[3];
        auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), side);
        if (ec != std::errc() || end != a.data() + a.size() || side < 64 || side > 16384) {
            std::cerr << "gulpo-spriteatlas: PAGE_SIDE must be a whole number from 64 to 16384\n";
            return 2;
        }
    }
    platform::SpriteLibrary library;
    if (!library.LoadFolder(argv[1])) return 1;
    std::string error;
    if (!platform::SpriteAtlas::WriteFolder(library, argv[2], side, error, scale)) {
        std::cerr << "gulpo-spriteatlas: " << error << "\n";
        return 1;
    }
    return 0;
}
