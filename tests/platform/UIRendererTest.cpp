/*
 * Tests the drawing and clicking of a UI canvas end to end: game objects are placed in a scene,
 * then either drawn into an offscreen SDL output and judged by the pixels read back, or clicked at
 * canvas points and judged by what reacted. Canvas points have their origin in the centre with y
 * upwards, and the rendering fixture maps them into the letterboxed view. The pixel buffer keeps
 * the last frame read back, so a changed element shows up in the checks only after another Draw.
 * The input tests need no output, as they work on the scene alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/render/internal/SdlHandles.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIGroup.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIInput.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "platform/ui/UIText.hpp"

namespace {

using platform::Color;
using platform::DrawTarget;
using platform::GameObject;
using platform::GpuTexture;
using platform::Log;
using platform::PixelRect;
using platform::Renderer;
using platform::ToHandle;
using platform::ToPixels;
using platform::ToSdl;
using platform::UIButton;
using platform::UICheckbox;
using platform::UIImage;
using platform::UIInput;
using platform::UIRenderer;
using platform::UIText;
using platform::Vec2;

// The pixel arithmetic below is for a 2220 × 1080 canvas, and the texts for these faces.
constexpr platform::CanvasSize kCanvas{2220, 1080};
const std::vector<std::string> kFonts{"/usr/share/fonts/opentype/dosis/Dosis-ExtraBold.otf",
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};

// Packed as ARGB8888, the format Draw reads back, so a pixel compares as one number. The
// background must equal the opaque blue Draw clears with, or InkBox would count the whole output
// as ink.
constexpr Uint32 kBackground = 0xFF0000FF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlack = 0xFF000000;

// The cast keeps the low eight bits, which drops the alpha left above red: 0xFF6600FF shifted by
// 16 is 0xFF66, and the result is 0x66, or 102.
Uint8 Red(Uint32 p) {
    return Uint8(p >> 16);
}
Uint8 GreenOf(Uint32 p) {
    return Uint8(p >> 8);
}

// Bounding box and pixel count of what was drawn. Both corners are inclusive, so x1 - x0 is one
// less than the width in pixels. The box starts inverted so that the first pixel sets all four
// sides; check any() before using the bounds, as an empty box still holds 1 << 30 and -1.
struct Ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
    bool any() const { return count > 0; }
};

// A canvas drawn into an offscreen output that is cleared to blue, then read back.
class UIRendererTest : public ::testing::Test {
  protected:
    // The log is static and shared between tests, so it is emptied here for the test that counts
    // its errors.
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        canvas = &scene.CreateObject("Canvas");
        canvas->tag = "Canvas";
        UseOutput(1110, 540);
    }
    void TearDown() override { ui.reset(); }

    void UseOutput(int w, int h, std::vector<std::string> fonts = kFonts) {
        // The UI renderer caches text textures made on the old output's SDL renderer, and SDL
        // textures do not outlive their renderer, so it has to go before the output is replaced.
        ui.reset();
        out = Renderer::CreateOffscreen(w, h);
        ASSERT_TRUE(out);
        ui = std::make_unique<UIRenderer>(scene, kCanvas, fonts);
        // The part of the output with the canvas's aspect: 1110 × 540 is filled entirely, while
        // 1000 × 700 gives 1000 × 486 starting at y 107.
        view = ToSdl(Renderer::Letterbox(w, h, kCanvas.aspect()));
        width = w;
        height = h;
    }

    // A null parent means directly under the canvas. Siblings created later draw on top, so the
    // order of calls in a test is also the stacking order.
    GameObject& Object(Vec2 pos, GameObject* parent = nullptr) {
        GameObject& o = scene.CreateObject("Element", parent ? parent : canvas);
        o.transform().SetLocalPosition({pos.x, pos.y, 0});
        return o;
    }
    UIImage& Image(Vec2 pos, Vec2 size, Color c, GameObject* parent = nullptr) {
        auto& img = Object(pos, parent).AddComponent<UIImage>();
        img.size = size;
        img.color = c;
        return img;
    }
    UIText& Text(Vec2 pos, const std::string& s, float size, GameObject* parent = nullptr) {
        auto& t = Object(pos, parent).AddComponent<UIText>();
        t.text = s;
        t.fontSize = size;
        return t;
    }

    void Draw(const UIRenderer::TextureSource& textures = {}) {
        SDL_Renderer* r = ToSdl(out->renderer());
        SDL_SetRenderDrawColor(r, 0, 0, 255, 255);
        SDL_RenderClear(r);
        ui->Draw(out->renderer(), ToPixels(view), textures);
        pixels.assign(size_t(width) * size_t(height), 0);
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4), 0);
    }
    Uint32 At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // Canvas x runs from -1110 at the left to 1110 at the right, and y from 540 at the top down to
    // -540, hence the flipped sign in PixelY. In the 1110 × 540 output, canvas (200, 100) becomes
    // pixel (655, 220). The cast truncates, so probe points should keep clear of edges.
    int PixelX(float cx) const { return int(view.x + (cx + 1110) * float(view.w) / 2220); }
    int PixelY(float cy) const { return int(view.y + (540 - cy) * float(view.h) / 1080); }
    Uint32 AtCanvas(float cx, float cy) const { return At(PixelX(cx), PixelY(cy)); }
    // Every pixel that is not the background.
    Ink InkBox() const {
        Ink ink;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != kBackground) {
                    ink.x0 = std::min(ink.x0, x);
                    ink.y0 = std::min(ink.y0, y);
                    ink.x1 = std::max(ink.x1, x);
                    ink.y1 = std::max(ink.y1, y);
                    ++ink.count;
                }
        return ink;
    }

    platform::Scene scene;
    GameObject* canvas = nullptr;
    std::unique_ptr<Renderer::Offscreen> out;
    std::unique_ptr<UIRenderer> ui;
    SDL_Rect view{};
    int width = 0, height = 0;
    std::vector<Uint32> pixels;
};

// One placement of a 200 × 100 image, with probe points at least 5 units (about 2 pixels) from its
// edges so that rounding cannot flip a result. Centred at (-500, 200), the image covers x
// -600..-400 and y 150..250, which makes (-595, 245) inside and (-500, 260) outside.
struct PlacementCase {
    const char* what;
    Vec2 position;
    Vec2 pivot;
    Vec2 scale;
    float rotation;
    Vec2 inside[2], outside[2];  // canvas points
};

TEST_F(UIRendererTest, ImagesLandOnTheirCanvasRectInALetterboxedOutput) {
    // 1000 × 700 letterboxes to a 1000 × 486 view with bars above and below.
    UseOutput(1000, 700);
    ASSERT_GT(view.y, 100);
    // In the later rows, pivot (0, 0.5) with x scale 0.5 gives x 300..400 and y -350..-250; pivot
    // (1, 1) puts the image left of and below the origin, x -200..0 and y -100..0; the quarter
    // turn swaps the sides to x 750..850 and y -100..100.
    const PlacementCase cases[] = {
        {"centred",
         {-500, 200},
         {0.5f, 0.5f},
         {1, 1},
         0,
         {{-595, 245}, {-405, 155}},
         {{-610, 200}, {-500, 260}}},
        {"bar from the left, half full",
         {300, -300},
         {0, 0.5f},
         {0.5f, 1},
         0,
         {{310, -300}, {390, -260}},
         {{290, -300}, {410, -300}}},
        {"pivot at the top right", {0, 0}, {1, 1}, {1, 1}, 0, {{-195, -95}, {-5, -5}}, {{5, -50}, {-100, 5}}},
        {"a quarter turn",
         {800, 0},
         {0.5f, 0.5f},
         {1, 1},
         90,
         {{800, 95}, {755, -95}},
         {{700, 0}, {800, 110}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UIImage& img = Image(c.position, {200, 100}, {1, 0, 0, 1});
        img.pivot = c.pivot;
        img.transform().SetLocalScale({c.scale.x, c.scale.y, 1});
        img.transform().SetLocalRotation(c.rotation);
        Draw();
        for (Vec2 p : c.inside) EXPECT_EQ(AtCanvas(p.x, p.y), kRed) << p.x << "," << p.y;
        for (Vec2 p : c.outside) EXPECT_EQ(AtCanvas(p.x, p.y), kBackground) << p.x << "," << p.y;
        img.gameObject().SetActive(false);
    }
    // Taller than the canvas: the bars outside the view stay untouched.
    Image({0, 0}, {300, 3000}, {1, 0, 0, 1});
    // The image reaches from 1500 to -1500 while the canvas ends at ±540, so only clipping to the
    // view keeps the bars blue. Column 500 is the middle of the output.
    Draw();
    EXPECT_EQ(At(500, view.y + 2), kRed);
    EXPECT_EQ(At(500, view.y - 3), kBackground);
    EXPECT_EQ(At(500, view.y + view.h + 2), kBackground);
}

TEST_F(UIRendererTest, ChildrenComposeWithTheirParentsAndDrawOnTop) {
    GameObject& panel = Object({400, 100});
    panel.transform().SetLocalScale({2, 2, 1});
    panel.transform().SetLocalRotation(90);
    Image({0, 0}, {100, 100}, {0, 1, 0, 1}, &panel);
    // Local (30, 0) under a doubled, quarter-turned parent: 60 units above the panel's centre.
    UIImage& child = Image({30, 0}, {20, 20}, {1, 0, 0, 1}, &panel);
    // The parent's scale applies first and then its turn: (30, 0) becomes (60, 0), then (0, 60),
    // which added to (400, 100) gives (400, 160).
    Vec2 expected{400, 160};
    platform::Vec3 world = child.transform().position();
    EXPECT_NEAR(world.x, expected.x, 0.01f);
    EXPECT_NEAR(world.y, expected.y, 0.01f);
    Image({-400, 0}, {100, 100}, {1, 0, 0, 1});
    Image({-400, 0}, {50, 50}, {0, 1, 0, 1});  // a later sibling
    Draw();
    // The child's 20 units become 40 on the canvas, 20 to each side of its centre, so an offset of
    // 15 is still red. At 25 the probe has left the child but is inside the 200-unit panel image,
    // which is green.
    EXPECT_EQ(AtCanvas(expected.x + 15, expected.y + 15), kRed);
    EXPECT_EQ(AtCanvas(expected.x + 25, expected.y), kGreen);  // 20 × 2 wide, not 20
    EXPECT_EQ(AtCanvas(-400, 0), kGreen);
    EXPECT_EQ(AtCanvas(-440, 0), kRed);
}

TEST_F(UIRendererTest, InactiveScreensAndDisabledElementsAreNotDrawn) {
    GameObject& screen = Object({0, 0});
    Image({0, 0}, {400, 400}, {1, 0, 0, 1}, &Object({0, 0}, &screen));
    Text({0, 0}, "SKRIVENO", 80, &screen);
    Image({-800, 0}, {100, 100}, {1, 0, 0, 1}).enabled = false;
    screen.SetActive(false);
    Draw();
    EXPECT_FALSE(InkBox().any());
    screen.SetActive(true);
    Draw();
    EXPECT_EQ(AtCanvas(150, 150), kRed);
    // Without a canvas nothing is drawn at all.
    canvas->SetActive(false);
    Draw();
    EXPECT_FALSE(InkBox().any());
}

TEST_F(UIRendererTest, SpritesUseTheirSourceRectAndTintWithAlpha) {
    // A 2 × 1 texture, green then red; the sprite is the red right half.
    SDL_Texture* tex =
        SDL_CreateTexture(ToSdl(out->renderer()), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 2, 1);
    ASSERT_TRUE(tex);
    const Uint32 texels[2] = {kGreen, kRed};
    SDL_UpdateTexture(tex, nullptr, texels, 8);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    auto sprite = std::make_shared<const platform::Sprite>(platform::Sprite{"Half", {1, 1}, ""});
    auto source = [&](const platform::SpriteRef& s) {
        EXPECT_EQ(s, sprite);
        return std::pair{ToHandle(tex), PixelRect{1, 0, 1, 1}};
    };
    UIImage& solid = Image({-300, 0}, {200, 200}, {1, 1, 1, 1});
    solid.sprite = sprite;
    UIImage& faded = Image({300, 0}, {200, 200}, {1, 1, 1, 0.5f});
    faded.sprite = sprite;
    Draw(source);
    // The probes are near opposite corners: if the whole texture were stretched over the image,
    // the left one would come out green.
    EXPECT_EQ(AtCanvas(-390, 90), kRed);
    EXPECT_EQ(AtCanvas(-210, -90), kRed);
    // Half-transparent red over blue leaves about 0.5 × 255 of both channels; the margin of 3
    // allows for rounding in the blend.
    Uint32 half = AtCanvas(300, 0);
    EXPECT_NEAR(Red(half), 128, 3);
    EXPECT_NEAR(half & 0xFF, 127, 3);
    // Without a texture source the sprite images are left out rather than drawn as blocks.
    Draw();
    EXPECT_EQ(AtCanvas(-300, 0), kBackground);
    SDL_DestroyTexture(tex);
}

TEST_F(UIRendererTest, GradientTextShadesFromTopToBottom) {
    UIText& t = Text({0, 0}, "MMMM", 200);
    t.gradient = std::make_shared<const platform::Gradient>(platform::Gradient{
        "Green", {0.6f, 1, 0.2f, 1}, {0.6f, 1, 0.2f, 1}, {0, 0.3f, 0, 1}, {0, 0.3f, 0, 1}});
    Draw();
    Ink ink = InkBox();
    ASSERT_TRUE(ink.any());
    // The brightest green in the top and the bottom fifth of the glyphs.
    auto brightest = [&](int y0, int y1) {
        // The maximum is taken because antialiased edge pixels mix with the blue background and
        // would pull an average down.
        int best = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = ink.x0; x <= ink.x1; ++x)
                if (At(x, y) != kBackground) best = std::max(best, int(GreenOf(At(x, y))));
        return best;
    };
    int band = (ink.y1 - ink.y0) / 5;
    int top = brightest(ink.y0, ink.y0 + band), bottom = brightest(ink.y1 - band, ink.y1);
    EXPECT_GT(top, 200);
    EXPECT_LT(bottom, 150);
}

TEST_F(UIRendererTest, TextIsPlacedByItsAlignmentAndLines) {
    struct Case {
        const char* what;
        UIText::Align align;
        const char* text;
    };
    const Case cases[] = {{"left", UIText::Align::Left, "KM 100"},
                          {"centre", UIText::Align::Center, "KM 100"},
                          {"right", UIText::Align::Right, "KM 100"},
                          {"two centred lines", UIText::Align::Center, "KM\n100"}};
    UIText& t = Text({200, 100}, "", 100);
    t.color = {1, 0, 0, 1};
    // Filled by the single-line cases, so the two-line case has to stay last in the table; before
    // them its check would compare against 0.
    int oneLineHeight = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        t.text = c.text;
        t.align = c.align;
        Draw();
        Ink ink = InkBox();
        ASSERT_TRUE(ink.any());
        int x = PixelX(200), y = PixelY(100);
        // The position marks the text's left edge, right edge or middle, depending on the
        // alignment; here it is pixel x 655. The margin of 8 leaves room for the space glyphs keep
        // around their ink.
        int edge = c.align == UIText::Align::Left    ? ink.x0
                   : c.align == UIText::Align::Right ? ink.x1
                                                     : (ink.x0 + ink.x1) / 2;
        EXPECT_NEAR(edge, x, 8);
        // The block is centred on the position (ink sits a little high: descenders are empty).
        EXPECT_NEAR((ink.y0 + ink.y1) / 2, y, 10);
        if (std::string(c.text).find('\n') == std::string::npos)
            oneLineHeight = ink.y1 - ink.y0;
        else
            EXPECT_GT(ink.y1 - ink.y0, 2 * oneLineHeight);
        // Plain colour, no gradient: the glyph cores are the text's colour.
        EXPECT_GT(std::count(pixels.begin(), pixels.end(), kRed), ink.count / 3);
    }
}

TEST_F(UIRendererTest, BosnianLettersHaveGlyphsOfTheirOwn) {
    ASSERT_TRUE(ui->font().ok()) << "no font found";
    EXPECT_TRUE(ui->font().Covers("čćđšž ČĆĐŠŽ"));
    EXPECT_FALSE(ui->font().Covers("\xF0\x9F\x90\xB7"));  // a pig face: no face of ours has it
    // Read as UTF-8, each is one letter about as wide as its base letter, with more ink (the mark).
    const std::pair<const char*, const char*> letters[] = {{"č", "c"}, {"ć", "c"}, {"đ", "d"}, {"š", "s"},
                                                           {"ž", "z"}, {"Č", "C"}, {"Ć", "C"}, {"Đ", "D"},
                                                           {"Š", "S"}, {"Ž", "Z"}};
    UIText& t = Text({0, 0}, "", 200);
    // Each marked letter takes two bytes in UTF-8, so drawing byte by byte would give two glyphs
    // and fail the width check. The width may differ by a quarter of the base letter plus 2
    // pixels, while the mark must add more than 40 pixels of ink.
    for (auto [marked, bare] : letters) {
        t.text = bare;
        Draw();
        Ink plain = InkBox();
        t.text = marked;
        Draw();
        Ink ink = InkBox();
        EXPECT_GT(ink.count, plain.count + 40) << marked;
        EXPECT_NEAR(ink.x1 - ink.x0, plain.x1 - plain.x0, (plain.x1 - plain.x0) / 4 + 2) << marked;
    }
}

TEST_F(UIRendererTest, OutlineDrawsADarkRimUnderTheGlyphs) {
    UIText& t = Text({0, 0}, "ŠTA", 120);
    Draw();
    Ink plain = InkBox();
    auto darkPixels = [&] {
        int n = 0;
        // The condition adds 0 or 1, so this counts pixels with red, green and blue all under 48.
        // The background's blue is 255 and never counts.
        for (Uint32 p : pixels) n += Red(p) < 0x30 && GreenOf(p) < 0x30 && (p & 0xFF) < 0x30;
        return n;
    };
    EXPECT_EQ(darkPixels(), 0);
    t.outline = 6;
    t.outlineColor = {0, 0, 0, 1};
    Draw();
    Ink rimmed = InkBox();
    EXPECT_GT(darkPixels(), 200);
    // The rim reaches about 6 units past the glyphs on each side, and the glyphs stay on top.
    EXPECT_NEAR(plain.x0 - rimmed.x0, 6 * 540 / 1080.0, 2);
    // 6 canvas units at 540 / 1080 pixels per unit are 3 pixels, give or take 2 for antialiased
    // edges.
    EXPECT_NEAR(rimmed.x1 - plain.x1, 6 * 540 / 1080.0, 2);
    // The ink that is not dark must exceed half of what the glyphs had alone, which would fail if
    // the rim covered them.
    EXPECT_GT(InkBox().count - darkPixels(), plain.count / 2);
}

TEST_F(UIRendererTest, RenderedLinesAreReusedAndAChangingScoreDoesNotPileUp) {
    UseOutput(444, 216);  // small, so a thousand frames stay fast
    std::vector<UIText*> texts;
    for (int i = 0; i < 40; ++i)
        texts.push_back(&Text({-1000.0f + 50 * i, 0}, "Pare " + std::to_string(i), 40));
    Draw();
    uint64_t first = ui->textRenders();
    EXPECT_EQ(first, 40u);
    // Colour and fading are vertex colours, not new textures.
    for (UIText* t : texts) t->color = {1, 0.5f, 0, 0.5f};
    Draw();
    EXPECT_EQ(ui->textRenders(), first);

    UIText& score = *texts[0];
    // Draws without the clear and the readback, since only the cache counters matter here. From
    // 10000 to 11199 the score keeps five digits.
    auto run = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            score.text = std::to_string(10000 + i);  // one width, so the bytes compare
            ui->Draw(out->renderer(), ToPixels(view));
        }
    };
    // The first 600 scores bring the cache to its steady size. The next 600 are just as new to it,
    // yet may not change the number of textures, nor raise the bytes by more than a tenth.
    run(0, 600);
    size_t settled = ui->cachedTextures(), bytes = ui->cachedBytes();
    run(600, 1200);
    EXPECT_EQ(ui->cachedTextures(), settled);
    EXPECT_LE(ui->cachedBytes(), bytes + bytes / 10);
    // The 40 texts on screen kept their textures through it all.
    uint64_t renders = ui->textRenders();
    Draw();
    EXPECT_EQ(ui->textRenders(), renders);
}

// Floating "+N" texts: a new large line every frame, growing as it floats, some with a rim.
TEST_F(UIRendererTest, ManyLargeDistinctTextsKeepTheTextTexturesWithinTheirBytes) {
    Text({-700, 300}, "Pare 0", 60);
    UIText& floating = Text({0, 0}, "", 500);
    floating.outlineColor = {0, 0, 0, 1};
    Draw();
    const uint64_t steadyRenders = ui->textRenders();
    size_t peak = 0;
    for (int i = 0; i < 60; ++i) {
        // The text runs from +1000 to +3183, the size cycles from 300 to 537.5 and one frame in
        // three has a rim, so no frame can reuse the floating line of the one before.
        floating.text = "+" + std::to_string(1000 + i * 37);
        floating.fontSize = 300 + 12.5f * float(i % 20);
        floating.outline = i % 3 == 0 ? 8 : 0;
        ui->Draw(out->renderer(), ToPixels(view));
        peak = std::max(peak, ui->cachedBytes());
    }
    // Each line is megabytes at this size, so the bound is what held them back.
    EXPECT_GT(ui->textRenders() - steadyRenders, 60u);
    EXPECT_GT(peak, UIRenderer::kTextCacheBytes / 2);
    // One frame's lines may stand beyond the bound until the next frame.
    EXPECT_LE(ui->cachedBytes(), UIRenderer::kTextCacheBytes + (size_t(8) << 20));
    EXPECT_LE(ui->cachedTextures(), UIRenderer::kTextCacheEntries);
    // The steady text was drawn every frame and kept its texture.
    floating.text.clear();
    // With the floating text emptied only the steady one is left, so an unchanged count means its
    // texture survived the sixty frames.
    const uint64_t before = ui->textRenders();
    Draw();
    EXPECT_EQ(ui->textRenders(), before);
}

TEST_F(UIRendererTest, AMissingFontSkipsTextsWithOneErrorLine) {
    // Replaces the renderer SetUp made. The log was cleared before that one was built, so its
    // fonts must have loaded without an error for the count below to be 1.
    UseOutput(1110, 540, {"/nonexistent/Nothing.ttf"});
    Text({0, 0}, "Nema fonta", 80);
    Image({500, 0}, {100, 100}, {1, 0, 0, 1});
    Draw();
    Draw();
    ASSERT_EQ(Log::Errors().size(), 1u);
    EXPECT_NE(Log::Errors()[0].find("/nonexistent/Nothing.ttf"), std::string::npos);
    EXPECT_EQ(AtCanvas(0, 0), kBackground);
    EXPECT_EQ(AtCanvas(500, 0), kRed);
}

TEST_F(UIRendererTest, BareCheckboxShowsABoxAndATickWhileOn) {
    auto& box = Object({0, 0}).AddComponent<UICheckbox>();
    // The box starts switched on, so the first draw shows the tick. It spans ±100, which puts the
    // rim probe at -97 on the second pixel in from the left edge.
    box.size = {200, 200};
    Draw();
    // The tick's long stroke crosses the box's centre region; the corner is the light fill.
    Uint32 tick = AtCanvas(40, 20), fill = AtCanvas(60, -60), rim = AtCanvas(-97, 0);
    EXPECT_GT(GreenOf(tick), Red(tick) + 60);
    EXPECT_GT(Red(fill), 230);
    EXPECT_LT(Red(rim), 80);
    box.isOn = false;
    Draw();
    EXPECT_EQ(AtCanvas(40, 20), fill);
    // With children of its own, the look is theirs.
    box.isOn = true;
    Object({0, 0}, &box.gameObject());
    Draw();
    EXPECT_FALSE(InkBox().any());
}

// Two overlapping buttons, the later one on top, inside a screen.
class UIInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        canvas.tag = "Canvas";
        // The lower button covers x -200..200 and the upper one 0..200, both with y -100..100, so
        // they overlap on the right half.
        below = &Button({0, 0}, {400, 200});
        above = &Button({100, 0}, {200, 200});
        below->onClick.push_back([this] { clicks.push_back("below"); });
        above->onClick.push_back([this] { clicks.push_back("above"); });
    }
    UIButton& Button(Vec2 pos, Vec2 size) {
        GameObject& o = scene.CreateObject("Button", &screen);
        o.transform().SetLocalPosition({pos.x, pos.y, 0});
        auto& b = o.AddComponent<UIButton>();
        b.size = size;
        return b;
    }

    platform::Scene scene;
    GameObject& canvas = scene.CreateObject("Canvas");
    GameObject& screen = scene.CreateObject("Screen", &canvas);
    UIInput input{scene};
    UIButton* below = nullptr;
    UIButton* above = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(UIInputTest, TheTopmostControlUnderThePointTakesTheClick) {
    struct Case {
        const char* what;
        Vec2 point;
        bool aboveActive, aboveInteractable;
        // hit tells whether a control covers the point, clicked whether one took the click. They
        // differ for a button that is not interactable, which blocks the one below without acting
        // itself.
        bool hit, clicked;
        const char* who;
    };
    const Case cases[] = {
        {"on both: the one on top", {150, 50}, true, true, true, true, "above"},
        {"only the lower one", {-150, 50}, true, true, true, true, "below"},
        {"on neither", {-150, 150}, true, true, false, false, ""},
        {"the top one hidden", {150, 50}, false, true, true, true, "below"},
        {"the top one greyed out: it still covers", {150, 50}, true, false, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        above->gameObject().SetActive(c.aboveActive);
        above->interactable = c.aboveInteractable;
        clicks.clear();
        EXPECT_EQ(input.Hit(c.point), c.hit);
        EXPECT_EQ(input.Click(c.point), c.clicked);
        EXPECT_EQ(clicks, c.clicked ? std::vector<std::string>{c.who} : std::vector<std::string>{});
    }
    // A whole screen switched off takes nothing.
    screen.SetActive(false);
    EXPECT_FALSE(input.Hit({-150, 50}));
    EXPECT_FALSE(input.Click({-150, 50}));
}

TEST_F(UIInputTest, ControlRectsFollowScaleAndRotation) {
    above->gameObject().SetActive(false);
    // 400 × 200 scaled to 200 × 50.
    below->transform().SetLocalScale({0.5f, 0.25f, 1});
    // The rect is now ±100 by ±25, so 110 misses sideways and 40 misses upwards.
    EXPECT_TRUE(input.Hit({90, 0}));
    EXPECT_FALSE(input.Hit({110, 0}));
    EXPECT_FALSE(input.Hit({0, 40}));
    below->transform().SetLocalRotation(90);
    EXPECT_TRUE(input.Hit({0, 90}));
    EXPECT_FALSE(input.Hit({90, 0}));
}

TEST_F(UIInputTest, ACheckboxFlipsAndAPressWaitsForTheInputStep) {
    GameObject& o = scene.CreateObject("Sound", &screen);
    o.transform().SetLocalPosition({-500, 0, 0});
    auto& box = o.AddComponent<UICheckbox>();
    int changes = 0;
    box.onValueChanged.push_back([&] { ++changes; });
    EXPECT_TRUE(input.Click({-480, 20}));
    EXPECT_FALSE(box.isOn);
    EXPECT_EQ(changes, 1);

    EXPECT_TRUE(input.Press({-480, 20}));
    // Press reports the hit straight away but leaves the box alone until the scene runs its next
    // frame.
    EXPECT_FALSE(box.isOn);
    scene.Frame();
    EXPECT_TRUE(box.isOn);
    // A second frame must not repeat the press: the count stays at 2.
    scene.Frame();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(input.Press({-800, 400}));
}

// A group fades its whole subtree; a button that cannot be pressed now is drawn darker and
// fainter, its caption with it.
TEST_F(UIRendererTest, GroupsFadeTheirSubtreeAndUnpressableButtonsLookDimmed) {
    // The background has no red, so the red channel is the child's red times its final opacity:
    // 255 × 0.4 is 102. For the dimmed button the shade darkens the colour and the alpha thins it,
    // so both multiply in.
    struct Case {
        const char* what;
        float groupAlpha;
        bool interactable;
        Uint8 red;  // of a red child over the blue background
        int tolerance;
    } cases[] = {{"plain", 1, true, 255, 0},
                 {"faded to 40 %", 0.4f, true, 102, 2},
                 {"dimmed", 1, false, Uint8(255 * UIRenderer::kDimmedShade * UIRenderer::kDimmedAlpha), 2},
                 {"hidden group", 0, true, 0, 0}};
    GameObject& parent = Object({0, 0});
    auto& group = parent.AddComponent<platform::UIGroup>();
    auto& button = parent.AddComponent<UIButton>();
    Image({0, 0}, {200, 200}, {1, 0, 0, 1}, &parent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        group.alpha = c.groupAlpha;
        button.interactable = c.interactable;
        Draw();
        EXPECT_NEAR(Red(AtCanvas(0, 0)), c.red, c.tolerance);
    }
}

TEST_F(UIRendererTest, LongLinesWrapAtSpacesWithinTheirWidth) {
    UIText& t = Text({0, 0}, "Jedan dva tri cetiri pet sest sedam osam devet deset", 60);
    t.color = {1, 1, 1, 1};
    Draw();
    Ink one = InkBox();
    ASSERT_TRUE(one.any());
    t.wrapWidth = 500;
    Draw();
    Ink wrapped = InkBox();
    float pxPerUnit = float(view.w) / 2220;
    // 500 units are 250 pixels in this output; 2 more allow for antialiased edges.
    EXPECT_LE(wrapped.x1 - wrapped.x0, int(500 * pxPerUnit) + 2);
    EXPECT_GT(wrapped.y1 - wrapped.y0, 2 * (one.y1 - one.y0)) << "three lines or more";
    t.wrapWidth = 5000;
    Draw();
    EXPECT_EQ(InkBox().y1 - InkBox().y0, one.y1 - one.y0) << "a short line does not wrap";
}

}  // namespace
