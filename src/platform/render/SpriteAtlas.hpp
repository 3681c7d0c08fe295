#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.hpp"
#include "platform/render/RenderHandles.hpp"
#include "platform/render/Sprite.hpp"

namespace platform {

class SpriteLibrary;

// The sprites' pixels: each sprite rasterised at the size the renderer draws it from, the small
// ones packed onto shared pages. The desktop makes them at start; the browser build gets them
// made at build time (PNG pages and an index), so a phone only decodes images.
class SpriteAtlas {
  public:
    // Edge pixels repeated around a packed sprite, so filtering at its border samples what a
    // texture of its own would.
    static constexpr int kGutter = 2;
    // Sprites with a longer side than this get a page (a texture) of their own.
    static constexpr int kMaxPacked = 512;

    struct Place {
        std::string name;
        int page = -1;
        PixelRect rect{};
    };
    struct Index {
        std::vector<PixelPoint> pages;
        std::vector<Place> places;
        const Place* Find(std::string_view name) const;
    };

    // Rasterised pixels for a sprite of that world size: enough for a view 1280 pixels tall times
    // the scale (0.25 to 1), the largest the sprites are drawn at where they are used.
    // The pixels themselves are the engine's (render/internal/SpriteAtlasPixels.hpp).
    static PixelPoint PixelSize(Vec2 worldSize, float scale = 1);

    // Shelf packing of those pixel sizes onto pages no larger than pageSide: places[i] is sizes[i]'s
    // (no name). A size of 0 or larger than kMaxPacked (or the page) gets a page of its own, exactly
    // its size, unless shareOnly, when it gets no place (page -1). Pages are cut to what they hold.
    static Index Pack(const std::vector<PixelPoint>& sizes, int pageSide, bool shareOnly);

    // The index as text ("page W H" lines, then "sprite NAME PAGE X Y W H" lines), and back;
    // ReadIndex is false (with a reason) for anything that is not exactly such a text.
    static std::string WriteIndex(const Index& index);
    static bool ReadIndex(std::string_view text, Index& out, std::string& error);

    // Rasterises every sprite of the library and writes dir/atlas.txt and dir/atlas-N.png.
    static bool WriteFolder(const SpriteLibrary& library, const std::string& dir, int pageSide, std::string& error,
                            float scale = 1);
};

}  // namespace platform
