/*
 * Checks sprite atlases from packing to the finished picture. One test writes pages and an index
 * to a folder, reads them back, and compares a scene drawn from them with the same scene
 * rasterised at start. The other two need no renderer: one checks the geometry that Pack returns
 * for many sizes, the other the text form of an index, both its round trip and the refusal of
 * damaged input.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/render/SpriteAtlas.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/render/internal/SdlHandles.hpp"

namespace {

using gulpo::test::WriteFile;
using platform::GpuTexture;
using platform::Renderer;
using platform::SpriteAtlas;
using platform::ToSdl;

// Twice the 1110 x 540 offscreen target in both directions, so canvas and target have the same
// shape.
constexpr platform::CanvasSize kCanvas{2220, 1080};

// Binary mode keeps line ends as they were written. A file that cannot be opened gives an empty
// string, which ReadIndex refuses.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scene of sprites drawn once from pixels rasterised at start and once from pages written
// ahead and read back as PNG (the browser's way): every pixel the same.
TEST(SpriteAtlas, PagesMadeAheadDrawWhatRasterisingAtStartDraws) {
    platform::Log::SetEcho(false);
    platform::Log::Clear();
    gulpo::test::TempDir art, pages;
    // Small ones share a page; the 8 x 5 unit one is too big to share and gets its own.
    WriteFile(art.path() / "Disc.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80">)"
                                   R"(<circle cx="40" cy="40" r="38" fill="#e07020" fill-opacity="0.6"/></svg>)");
    WriteFile(art.path() / "Bar.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="40">)"
                                  R"(<rect width="300" height="40" rx="20" fill="#2080e0"/></svg>)");
    WriteFile(art.path() / "Sky.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="500">)"
                                  R"(<rect width="800" height="500" fill="#402060"/>)"
                                  R"(<circle cx="600" cy="120" r="90" fill="#ffe080"/></svg>)");
    platform::SpriteLibrary library;
    ASSERT_TRUE(library.LoadFolder(art.str()));
    std::string error;
    // The page side the renderer packs with at start, so both lay the pages out alike.
    ASSERT_TRUE(SpriteAtlas::WriteFolder(library, pages.str(), 4096, error)) << error;
    SpriteAtlas::Index index;
    ASSERT_TRUE(SpriteAtlas::ReadIndex(ReadAll(pages.str() + "/atlas.txt"), index, error)) << error;
    // One page is shared by Disc and Bar, the other belongs to Sky.
    ASSERT_EQ(index.pages.size(), 2u);
    EXPECT_NE(index.Find("Sky")->page, index.Find("Disc")->page);
    EXPECT_EQ(index.Find("Disc")->page, index.Find("Bar")->page);

    // Builds a new scene and renderer for each run, so nothing carries over except the library and
    // the index. With ahead set, textures come from the PNG pages.
    auto draw = [&](bool ahead) {
        platform::Scene scene;
        platform::GameObject& cam = scene.CreateObject("Camera");
        cam.tag = "MainCamera";
        cam.AddComponent<platform::Camera>().background = {0, 0, 0, 1};
        auto add = [&](const char* name, platform::Vec3 at, float turn, float scale) {
            platform::GameObject& o = scene.CreateObject(name);
            o.transform().SetPosition(at);
            o.transform().SetRotation(turn);
            o.transform().SetLocalScale({scale, scale, 1});
            o.AddComponent<platform::SpriteRenderer>().sprite = library.Get(name);
        };
        // Disc appears at two scales and Bar is turned by 30, so the comparison also covers
        // resampled and slanted edges, not just straight copies.
        add("Sky", {0, 0, 5}, 0, 1.2f);
        add("Disc", {-2, 1, 0}, 0, 1.7f);
        add("Bar", {1, -1.5f, 0}, 30, 1);
        add("Disc", {3, 2, 0}, 0, 0.6f);
        // out is declared before renderer and so destroyed after it, which keeps the SDL renderer
        // alive for as long as it is in use.
        auto out = Renderer::CreateOffscreen(1110, 540);
        Renderer renderer(out->renderer(), scene, kCanvas);
        if (ahead) {
            std::vector<GpuTexture*> textures = renderer.AdoptAtlas(library, index);
            // Textures come in page order, so texture i takes atlas-i.png. ABGR8888 is the byte
            // order R, G, B, A on a little-endian machine. A page that fails to load leaves rgba
            // null, which fails the check, and SDL_FreeSurface accepts null.
            for (size_t i = 0; i < textures.size(); ++i) {
                SDL_Surface* png = IMG_Load((pages.str() + "/atlas-" + std::to_string(i) + ".png").c_str());
                SDL_Surface* rgba = png ? SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
                EXPECT_TRUE(rgba &&
                            SDL_UpdateTexture(ToSdl(textures[i]), nullptr, rgba->pixels, rgba->pitch) == 0);
                SDL_FreeSurface(rgba);
                SDL_FreeSurface(png);
            }
        }
        renderer.Preload(library);
        renderer.OnDraw();
        std::vector<Uint32> px(1110 * 540);
        EXPECT_EQ(SDL_RenderReadPixels(ToSdl(out->renderer()), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(),
                                       1110 * 4),
                  0);
        return px;
    };
    std::vector<Uint32> atStart = draw(false), madeAhead = draw(true);
    // The software renderer blends an RGBA texture (the pages' byte order, the browser's) with
    // other rounding than an ARGB one: a level or two where a sprite is see-through, no more.
    int most = 0;
    // Channels are compared one by one, since a single level of red would change the whole word by
    // 65536. A pair 0x80 and 0x82 differs by 2 and passes; 0x83 would not.
    for (size_t i = 0; i < atStart.size(); ++i)
        for (int shift : {0, 8, 16, 24})
            most = std::max(most, std::abs(int((atStart[i] >> shift) & 0xff) - int((madeAhead[i] >> shift) & 0xff)));
    EXPECT_LE(most, 2);
    // Index 270 * 1110 + 555 is the middle of the picture and 0 its top left corner. Two blank
    // pictures would match each other, but not pass this.
    EXPECT_NE(atStart[270 * 1110 + 555], atStart[0]) << "the scene draws something";
    EXPECT_TRUE(platform::Log::Errors().empty());
}

// Packing: nothing overlaps (gutters included), everything stays on its page, the big ones and
// the ones that cannot share alone; a page holds only what is placed on it.
TEST(SpriteAtlas, PackingKeepsSpritesApartOnTightPages) {
    // Includes an empty size, equal sizes, and 2048 x 1187, which is larger than the 1024 given to
    // Pack.
    std::vector<platform::PixelPoint> sizes = {{256, 256}, {300, 40}, {512, 512}, {513, 20},  {64, 700},
                                               {100, 100}, {0, 0},    {256, 128}, {256, 128}, {2048, 1187}};
    // Widths climb from 40 to 313 while heights cycle through 30 to 118, so i = 9 gives 103 x 30.
    for (int i = 0; i < 40; ++i) sizes.push_back({40 + 7 * i, 30 + 11 * (i % 9)});
    for (bool shareOnly : {false, true}) {
        SpriteAtlas::Index index = SpriteAtlas::Pack(sizes, 1024, shareOnly);
        ASSERT_EQ(index.places.size(), sizes.size());
        for (size_t i = 0; i < sizes.size(); ++i) {
            // places runs parallel to sizes; a sprite that was not placed keeps its entry, with
            // page -1.
            const auto& p = index.places[i];
            bool alone = sizes[i].x > SpriteAtlas::kMaxPacked || sizes[i].y > SpriteAtlas::kMaxPacked;
            if (sizes[i].x == 0 || (alone && shareOnly)) {
                EXPECT_EQ(p.page, -1) << i;
                continue;
            }
            ASSERT_GE(p.page, 0) << i;
            platform::PixelPoint page = index.pages[size_t(p.page)];
            EXPECT_EQ(p.rect.w, sizes[i].x);
            EXPECT_EQ(p.rect.h, sizes[i].y);
            // A sprite on its own page fills it exactly, which leaves no room for a gutter.
            int g = alone ? 0 : SpriteAtlas::kGutter;
            EXPECT_TRUE(p.rect.x >= g && p.rect.y >= g && p.rect.x + p.rect.w + g <= page.x &&
                        p.rect.y + p.rect.h + g <= page.y)
                << i;
            if (alone) {
                EXPECT_TRUE(page.x == sizes[i].x && page.y == sizes[i].y) << i;
            }
            for (size_t j = 0; j < i; ++j) {
                const auto& q = index.places[j];
                if (q.page != p.page) continue;
                // Both rectangles grow by the gutter, so neighbours must be two gutters apart.
                // With a gutter of 2, sprites 20 wide at x 2 and 26 grow to 0..24 and 24..48,
                // which touch but do not intersect; at x 25 the test would fail.
                SDL_Rect a{p.rect.x - g, p.rect.y - g, p.rect.w + 2 * g, p.rect.h + 2 * g};
                SDL_Rect b{q.rect.x - g, q.rect.y - g, q.rect.w + 2 * g, q.rect.h + 2 * g};
                EXPECT_FALSE(SDL_HasIntersection(&a, &b)) << i << " and " << j;
            }
        }
    }
}

// An index is exactly what WriteIndex makes; anything else is refused with the line that is wrong.
TEST(SpriteAtlas, IndexReadsBackAndRefusesDamage) {
    SpriteAtlas::Index index;
    index.pages = {{64, 32}, {16, 16}};
    index.places = {{"A", 0, {2, 2, 20, 20}}, {"B", 1, {0, 0, 16, 16}}};
    std::string text = SpriteAtlas::WriteIndex(index);
    SpriteAtlas::Index back;
    std::string error;
    ASSERT_TRUE(SpriteAtlas::ReadIndex(text, back, error)) << error;
    EXPECT_EQ(SpriteAtlas::WriteIndex(back), text);
    // Pairs a damaged text with a word its error must contain. Sprite lines hold name, page, x, y,
    // width, height: on a 64 wide page, x 60 with width 5 ends at 65 and is outside. The doubled
    // space makes an empty name.
    const std::pair<const char*, const char*> bad[] = {
        {"", "empty"},
        {"gulpo-atlas 2\n", "version"},
        {"gulpo-atlas 1\npage 64 32", "no line end"},
        {"gulpo-atlas 1\npage 64\n", "page"},
        {"gulpo-atlas 1\npage 0 32\n", "page"},
        {"gulpo-atlas 1\npage 99999 32\n", "page"},
        {"gulpo-atlas 1\npage 64 32\nsprite A 1 0 0 4 4\n", "not there"},
        {"gulpo-atlas 1\npage 64 32\nsprite A 0 60 0 5 4\n", "outside"},
        {"gulpo-atlas 1\npage 64 32\nsprite A 0 0 0 0 4\n", "outside"},
        {"gulpo-atlas 1\npage 64 32\nsprite A 0 -1 0 4 4\n", "four numbers"},
        {"gulpo-atlas 1\npage 64 32\nsprite A 0 0 0 4 4 9\n", "four numbers"},
        {"gulpo-atlas 1\npage 64 32\nsprite A 0 0 0 4 4\nsprite A 0 8 0 4 4\n", "twice"},
        {"gulpo-atlas 1\npage 64 32\nsprite A 0 0 0 4 4\npage 8 8\n", "after"},
        {"gulpo-atlas 1\npage 64 32\nsprite  0 0 0 4 4\n", "name"},
        {"gulpo-atlas 1\nsomething\n", "neither"},
    };
    for (auto [textIn, why] : bad) {
        // Starts from a good index to show that a refused text changes nothing. The "twice" text
        // has one valid sprite before its error, so a reader filling out directly would leave one
        // place instead of two.
        SpriteAtlas::Index out = index;
        EXPECT_FALSE(SpriteAtlas::ReadIndex(textIn, out, error)) << textIn;
        EXPECT_NE(error.find(why), std::string::npos) << textIn << " -> " << error;
        EXPECT_EQ(out.places.size(), 2u) << "left as it was";
    }
}

}  // namespace
