#include <gtest/gtest.h>

#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/render/Window.hpp"
#include "platform/render/internal/SdlHandles.hpp"

namespace {

using gulpo::test::WriteFile;
using platform::Camera;
using platform::DrawTarget;
using platform::GameObject;
using platform::GpuTexture;
using platform::Log;
using platform::PixelRect;
using platform::Renderer;
using platform::SpriteRenderer;
using platform::ToHandle;
using platform::ToPixels;
using platform::ToSdl;

// The view's shape: a 2220 × 1080 canvas (18.5 : 9).
constexpr platform::CanvasSize kCanvas{2220, 1080};

constexpr Uint32 kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000,
                 kMagenta = 0xFFFF00FF;

// Draws into a 1110 × 540 output: the view fills it and one world unit is 54 pixels with the
// camera's size of 5, so the world origin is at pixel (555, 270).
class RendererTest : public ::testing::Test {
  protected:
    static constexpr float kPpu = 54;

    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        WriteFile(dir.path() / "Red.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                      R"(<rect width="100" height="100" fill="#ff0000"/></svg>)");
        WriteFile(dir.path() / "Green.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                        R"(<rect width="100" height="100" fill="#00ff00"/></svg>)");
        // 2 × 1 units: green on the left, red on the right, so mirroring and turning show.
        WriteFile(dir.path() / "Arrow.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)"
                                        R"(<rect width="100" height="100" fill="#00ff00"/>)"
                                        R"(<rect x="100" width="100" height="100" fill="#ff0000"/></svg>)");
        ASSERT_TRUE(library.LoadFolder(dir.str()));
        UseOutput(1110, 540);
        GameObject& cam = scene.CreateObject("Camera");
        cam.tag = "MainCamera";
        camera = &cam.AddComponent<Camera>();
        camera->background = {0, 0, 1, 1};
    }

    void UseOutput(int w, int h) {
        renderer.reset();
        out = Renderer::CreateOffscreen(w, h);
        ASSERT_TRUE(out);
        renderer = std::make_unique<Renderer>(out->renderer(), scene, kCanvas);
        renderer->Preload(library);
    }

    SpriteRenderer& Add(const char* sprite, platform::Vec3 pos, GameObject* parent = nullptr) {
        GameObject& o = scene.CreateObject(sprite, parent);
        o.transform().SetPosition(pos);
        auto& sr = o.AddComponent<SpriteRenderer>();
        sr.sprite = library.Get(sprite);
        return sr;
    }

    void Draw() {
        renderer->OnDraw();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(ToSdl(out->renderer()), &w, &h);
        width = w;
        pixels.assign(size_t(w) * size_t(h), 0);
        ASSERT_EQ(SDL_RenderReadPixels(ToSdl(out->renderer()), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       pixels.data(), w * 4),
                  0);
    }
    Uint32 At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Pixel of a world point with the camera at the origin.
    Uint32 AtWorld(float x, float y) const { return At(int(555 + x * kPpu), int(270 - y * kPpu)); }

    gulpo::test::TempDir dir;
    platform::SpriteLibrary library;
    platform::Scene scene;
    std::unique_ptr<Renderer::Offscreen> out;
    std::unique_ptr<Renderer> renderer;
    Camera* camera = nullptr;
    std::vector<Uint32> pixels;
    int width = 0;
};

TEST_F(RendererTest, SpriteAtTheOriginFillsOneUnitAtTheViewCentre) {
    Add("Red", {0, 0, 0});
    Draw();
    EXPECT_EQ(At(555, 270), kRed);
    for (auto [x, y] : {std::pair{-0.45f, -0.45f}, {0.45f, 0.45f}, {-0.45f, 0.45f}, {0.45f, -0.45f}})
        EXPECT_EQ(AtWorld(x, y), kRed) << x << "," << y;
    for (auto [x, y] : {std::pair{-0.6f, 0.0f}, {0.6f, 0.0f}, {0.0f, 0.6f}, {0.0f, -0.6f}})
        EXPECT_EQ(AtWorld(x, y), kBlue) << x << "," << y;
    EXPECT_EQ(renderer->drawnLastFrame(), 1u);
}

// The second start reads the pixels the first one rasterised; a changed file is rasterised again,
// and a damaged cache file is only a cache miss.
TEST_F(RendererTest, SpriteCacheKeepsPixelsByContentAndSize) {
    gulpo::test::TempDir cache;
    auto cached = [&] {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(cache.path())) n += e.path().extension() == ".px1";
        return n;
    };
    auto drawRedAtCentre = [&](Uint32 want) {
        renderer = std::make_unique<Renderer>(out->renderer(), scene, kCanvas);
        renderer->Preload(library, cache.str());
        Draw();
        EXPECT_EQ(AtWorld(0, 0), want);
    };
    Add("Red", {0, 0, 0});
    drawRedAtCentre(kRed);
    EXPECT_EQ(cached(), 3u) << "one file per sprite";
    // What the cache holds is what is drawn: change one cache file's pixels and they show.
    for (const auto& e : std::filesystem::directory_iterator(cache.path())) {
        std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(16);
        std::vector<char> green(256 * 256 * 4);
        for (size_t i = 0; i < green.size(); i += 4) {
            green[i] = 0, green[i + 1] = char(0xff), green[i + 2] = 0, green[i + 3] = char(0xff);
        }
        std::ifstream probe(e.path(), std::ios::binary | std::ios::ate);
        if (size_t(probe.tellg()) == 16 + green.size()) f.write(green.data(), std::streamsize(green.size()));
    }
    drawRedAtCentre(kGreen);
    // A new look of the file is a new entry, not the old pixels.
    WriteFile(dir.path() / "Red.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                  R"(<rect width="100" height="100" fill="#ff0000" stroke="#ff0000"/></svg>)");
    drawRedAtCentre(kRed);
    EXPECT_EQ(cached(), 4u);
    // Cut short or filled with garbage: rasterised again and written anew.
    for (const auto& e : std::filesystem::directory_iterator(cache.path()))
        std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << "GULPXv1\nshort";
    drawRedAtCentre(kRed);
    EXPECT_TRUE(Log::Errors().empty());
}

struct PoseCase {
    const char* what;
    float rotation;
    bool flipX;
    float scaleX;
    platform::Vec2 redSide;  // unit direction from the centre to the red half, in the world
};

TEST_F(RendererTest, ScaleRotationAndMirroringFollowTheWorld) {
    // The camera moved and zoomed: it shows 2 × 4 units of height around (1, 0.5).
    camera->transform().SetPosition({1, 0.5f, -10});
    camera->orthographicSize = 4;
    const float ppu = 540.0f / 8;
    const PoseCase cases[] = {
        {"unturned", 0, false, 1.5f, {1, 0}},
        {"a quarter turn counter-clockwise", 90, false, 1.5f, {0, 1}},
        {"a quarter turn clockwise", -90, false, 1.5f, {0, -1}},
        {"flipX", 0, true, 1.5f, {-1, 0}},
        {"negative scale", 0, false, -1.5f, {-1, 0}},
        {"both mirrorings cancel", 0, true, -1.5f, {1, 0}},
        {"mirrored, then turned", 90, true, 1.5f, {0, -1}},
    };
    auto& sr = Add("Arrow", {4, -1, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sr.flipX = c.flipX;
        sr.transform().SetLocalScale({c.scaleX, 1.5f, 1});
        sr.transform().SetRotation(c.rotation);
        Draw();
        // The arrow is 3 × 1.5 units; its centre sits 3 units right and 1.5 below the camera.
        auto px = [&](platform::Vec2 offset) {
            return At(int(555 + (3 + offset.x) * ppu), int(270 - (-1.5f + offset.y) * ppu));
        };
        EXPECT_EQ(px(c.redSide * 1.0f), kRed);
        EXPECT_EQ(px(c.redSide * -1.0f), kGreen);
        // Across the arrow, 1 unit off its axis, lies the background (the arrow is 1.5 units thick).
        EXPECT_EQ(px({c.redSide.y, c.redSide.x}), kBlue);
    }
}

TEST_F(RendererTest, WrongShapedOutputIsLetterboxedWithBlackBars) {
    struct Case {
        int w, h;
        SDL_Rect view;
    };
    for (const Case& c : {Case{1300, 540, {95, 0, 1110, 540}}, Case{1110, 700, {0, 80, 1110, 540}}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        UseOutput(c.w, c.h);
        Add("Red", {0, 0, 0});
        Draw();
        PixelRect v = renderer->ViewRect();
        EXPECT_EQ(v.x, c.view.x);
        EXPECT_EQ(v.y, c.view.y);
        EXPECT_EQ(v.w, c.view.w);
        EXPECT_EQ(v.h, c.view.h);
        EXPECT_EQ(At(0, 0), c.view.x || c.view.y ? kBlack : kBlue);
        EXPECT_EQ(At(c.w - 1, c.h - 1), c.view.x || c.view.y ? kBlack : kBlue);
        EXPECT_EQ(At(v.x, v.y), kBlue);
        EXPECT_EQ(At(v.x + v.w - 1, v.y + v.h - 1), kBlue);
        EXPECT_EQ(At(v.x + v.w / 2, v.y + v.h / 2), kRed);

        // Canvas units: 2 per view pixel here, origin at the view centre, y up.
        platform::Vec2 corner = renderer->ScreenToCanvas(v.x, v.y);
        EXPECT_NEAR(corner.x, -1109, 0.01);
        EXPECT_NEAR(corner.y, 539, 0.01);
        platform::Vec2 centre = renderer->ScreenToCanvas(v.x + v.w / 2, v.y + v.h / 2);
        EXPECT_NEAR(centre.x, 1, 0.01);
        EXPECT_NEAR(centre.y, -1, 0.01);
    }
}

TEST_F(RendererTest, SortingOrderThenFartherZThenCreationDecideOverlap) {
    struct Case {
        const char* what;
        int greenOrder;
        float greenZ;
        int redOrder;
        float redZ;
        Uint32 top;
    };
    // Green is always created first.
    const Case cases[] = {
        {"higher order on top although older", 1, 0, 0, 0, kGreen},
        {"order beats z", 1, 5, 0, -5, kGreen},
        {"same order: nearer z on top", 0, -1, 0, 2, kGreen},
        {"same order and z: newer on top", 0, 0, 0, 0, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& green = Add("Green", {0, 0, c.greenZ});
        auto& red = Add("Red", {0, 0, c.redZ});
        green.sortingOrder = c.greenOrder;
        red.sortingOrder = c.redOrder;
        Draw();
        EXPECT_EQ(At(555, 270), c.top);
        scene.Destroy(green.gameObject());
        scene.Destroy(red.gameObject());
        scene.Frame();
    }
}

TEST_F(RendererTest, HiddenSpritesAreNotDrawn) {
    GameObject& parent = scene.CreateObject("Parent");
    auto& child = Add("Red", {0, 0, 0}, &parent);
    parent.SetActive(false);
    Draw();
    EXPECT_EQ(At(555, 270), kBlue);
    parent.SetActive(true);
    child.enabled = false;
    Draw();
    EXPECT_EQ(At(555, 270), kBlue);
    child.enabled = true;
    Draw();
    EXPECT_EQ(At(555, 270), kRed);
}

TEST_F(RendererTest, TintMultipliesColourAndAlphaBlends) {
    auto& sr = Add("Green", {0, 0, 0});
    sr.color = {1, 0.5f, 1, 1};
    Draw();
    EXPECT_EQ(At(555, 270), 0xFF008000u);
    sr.color = {1, 1, 1, 0.5f};
    Draw();
    Uint32 p = At(555, 270);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 2);
    EXPECT_NEAR(int(p & 0xFF), 127, 2);
}

TEST_F(RendererTest, BrokenFilesAndUnknownNamesDrawACheckerWithOneError) {
    enum class Fault { Garbage, FileGone, UnknownName };
    for (Fault fault : {Fault::Garbage, Fault::FileGone, Fault::UnknownName}) {
        SCOPED_TRACE(int(fault));
        gulpo::test::TempDir art;
        WriteFile(art.path() / "Bad.svg",
              fault == Fault::Garbage ? "<<garbage\x01" : R"(<svg width="100" height="100"/>)");
        library = platform::SpriteLibrary();
        Log::Clear();
        ASSERT_TRUE(library.LoadFolder(art.str()));
        if (fault == Fault::FileGone) std::filesystem::remove(art.path() / "Bad.svg");
        UseOutput(1110, 540);
        const char* name = fault == Fault::UnknownName ? "Elsewhere" : "Bad";
        auto& sr = Add(name, {0, 0, 0});
        library.Get(name);
        Draw();
        Draw();
        int magenta = 0, black = 0, other = 0;
        for (int y = 270 - 25; y <= 270 + 25; ++y)
            for (int x = 555 - 25; x <= 555 + 25; ++x) {
                Uint32 p = At(x, y);
                ++(p == kMagenta ? magenta : p == kBlack ? black : other);
            }
        EXPECT_GT(magenta, 800);
        EXPECT_GT(black, 800);
        EXPECT_EQ(other, 0);
        EXPECT_EQ(AtWorld(0.6f, 0), kBlue);
        EXPECT_EQ(Log::Errors().size(), 1u);
        scene.Destroy(sr.gameObject());
        scene.Frame();
    }
}

TEST_F(RendererTest, ScreenshotWritesThePngOrFailsWithOneError) {
    Add("Red", {0, 0, 0});
    Draw();
    std::string png = (dir.path() / "shot.png").string();
    ASSERT_TRUE(renderer->SaveScreenshot(png));
    SDL_Surface* img = IMG_Load(png.c_str());
    ASSERT_NE(img, nullptr);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ARGB8888, 0);
    EXPECT_EQ(argb->w, 1110);
    EXPECT_EQ(argb->h, 540);
    auto* px = static_cast<Uint32*>(argb->pixels);
    EXPECT_EQ(px[270 * (argb->pitch / 4) + 555], kRed);
    EXPECT_EQ(px[0], kBlue);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(img);

    Log::Clear();
    EXPECT_FALSE(renderer->SaveScreenshot((dir.path() / "no-such-folder" / "shot.png").string()));
    EXPECT_EQ(Log::Errors().size(), 1u);
}

TEST_F(RendererTest, OverlayRunsAfterTheSpritesWithTheView) {
    Add("Red", {0, 0, 0});
    PixelRect seen{};
    renderer->SetOverlay([&](DrawTarget* target, PixelRect view) {
        seen = view;
        SDL_Renderer* r = ToSdl(target);
        SDL_SetRenderDrawColor(r, 0, 255, 0, 255);
        SDL_Rect dot{555, 270, 1, 1};
        SDL_RenderFillRect(r, &dot);
    });
    Draw();
    EXPECT_EQ(seen.w, 1110);
    EXPECT_EQ(At(555, 270), kGreen);
    EXPECT_EQ(At(556, 270), kRed);
}

}  // namespace

namespace {

// Large, tilted sprites reaching far past the view (the player grown by protein and the power
// mode, near a border) are cut to the view before they reach SDL's software rasteriser, which
// read outside the texture for them.
TEST(RendererCulling, BigTiltedSpritesDrawWithoutReadingOutsideTheirTexture) {
    Log::SetEcho(false);
    Log::Clear();
    gulpo::test::TempDir dir;
    std::filesystem::copy_file(std::string(GULPO_ASSET_DIR) + "/sprites/GulpoSprite.svg",
                               dir.path() / "GulpoSprite.svg");
    platform::SpriteLibrary library;
    ASSERT_TRUE(library.LoadFolder(dir.str()));
    platform::Scene scene;
    GameObject& cam = scene.CreateObject("Camera");
    cam.tag = "MainCamera";
    Camera& camera = cam.AddComponent<Camera>();
    camera.orthographicSize = 5;
    GameObject& hero = scene.CreateObject("Hero");
    auto& sr = hero.AddComponent<SpriteRenderer>();
    sr.sprite = library.Get("GulpoSprite");
    const float scales[] = {1, 6, 10, 22.5f, 40};
    const float rotations[] = {-7, 0, 7, 33, -45, 90, 179};
    const platform::Vec3 places[] = {{0, -4.5f, 0}, {0, 4.5f, 0}, {-9, -4.8f, 0}, {9, 4.8f, 0}, {30, 0, 0}};
    for (auto [w, h] : {std::pair{1110, 540}, {2220, 1080}, {333, 200}}) {
        auto out = Renderer::CreateOffscreen(w, h);
        ASSERT_TRUE(out);
        Renderer renderer(out->renderer(), scene, kCanvas);
        renderer.Preload(library);
        for (float scale : scales)
            for (float rotation : rotations)
                for (platform::Vec3 at : places) {
                    SCOPED_TRACE(std::to_string(w) + " px, " + std::to_string(scale) + "x, " +
                                 std::to_string(rotation) + " degrees, x " + std::to_string(at.x));
                    hero.transform().SetPosition(at);
                    hero.transform().SetLocalScale({scale, scale, 1});
                    hero.transform().SetRotation(rotation);
                    renderer.OnDraw();
                    // The sprite is 1.4 units wide: from 10x on it covers the middle of the view.
                    if (scale >= 10 && std::fabs(at.x) < 1) {
                        EXPECT_EQ(renderer.drawnLastFrame(), 1u);
                    }
                }
    }
    EXPECT_TRUE(Log::Errors().empty());
}

// In a window drawn by SDL's software renderer (here on SDL's dummy video driver, as on a machine
// whose GL has no GPU), a sprite larger than the view is cut to it as a rectangle and copied,
// filtered like a sprite inside the view; cut as a polygon it was rasterised as triangles, slowly
// and unfiltered.
TEST(RendererInAWindow, SpritesCutAtTheViewsEdgesAreFilteredLikeThoseInside) {
    Log::SetEcho(false);
    Log::Clear();
    gulpo::test::TempDir dir;
    // Green on the left, red on the right: magnified and filtered, the edge between them blends.
    WriteFile(dir.path() / "Halves.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">)"
                                     R"(<rect width="100" height="100" fill="#00ff00"/>)"
                                     R"(<rect x="100" width="100" height="100" fill="#ff0000"/></svg>)");
    platform::SpriteLibrary library;
    ASSERT_TRUE(library.LoadFolder(dir.str()));
    const char* before = std::getenv("SDL_VIDEODRIVER");
    std::string kept = before ? before : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    {
        platform::Window window;
        ASSERT_TRUE(window.Open({"test", 1110, 540}));
        EXPECT_EQ(window.rendererName(), "software");
        platform::Scene scene;
        GameObject& cam = scene.CreateObject("Camera");
        cam.tag = "MainCamera";
        cam.AddComponent<Camera>().background = {0, 0, 1, 1};
        GameObject& halves = scene.CreateObject("Halves");
        auto& sr = halves.AddComponent<SpriteRenderer>();
        sr.sprite = library.Get("Halves");
        Renderer renderer(window.renderer(), scene, kCanvas);
        renderer.Preload(library);
        std::vector<Uint32> row(1110);
        // Pixels on the view's middle row that are neither of the two colours (nor the background).
        auto blended = [&]() {
            renderer.OnDraw();
            SDL_Rect line{0, 270, 1110, 1};
            EXPECT_EQ(SDL_RenderReadPixels(ToSdl(window.renderer()), &line, SDL_PIXELFORMAT_ARGB8888, row.data(),
                                           1110 * 4),
                      0);
            int n = 0;
            for (Uint32 px : row) n += px != kGreen && px != kRed && px != kBlue;
            return n;
        };
        // 8 × 4 units, inside the view (20.6 × 10); then 60 × 30 and 90 × 45 units, past every edge.
        for (auto [scale, x] : {std::pair{4.0f, 0.0f}, {30.0f, 0.0f}, {30.0f, 1.37f}, {45.0f, -2.71f}}) {
            SCOPED_TRACE(std::to_string(scale) + "x at x " + std::to_string(x));
            halves.transform().SetPosition({x, 0.3f, 0});
            halves.transform().SetLocalScale({scale, scale, 1});
            EXPECT_GT(blended(), 0);
            EXPECT_EQ(renderer.drawnLastFrame(), 1u);
        }
    }
    if (before)
        setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(Log::Errors().empty());
}

}  // namespace
