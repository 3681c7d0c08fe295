#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/CanvasSize.hpp"
#include "platform/render/RenderHandles.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/render/SpriteAtlas.hpp"

namespace platform {

class SpriteLibrary;

// Draws the scene's sprites through the main camera into a view letterboxed to the canvas's shape. It takes
// part in the frame as a system (registered on construction, removed on destruction). Its
// textures belong to the drawing target, so it must be destroyed before that target.
class Renderer : public FrameSystem {
  public:
    // A drawing target in memory: a software renderer on a surface, needing no window or display.
    class Offscreen {
      public:
        ~Offscreen();
        Offscreen(const Offscreen&) = delete;
        Offscreen& operator=(const Offscreen&) = delete;
        DrawTarget* renderer() const { return renderer_; }

      private:
        friend class Renderer;
        struct Surface;  // the pixels it draws on
        Offscreen(Surface* surface, DrawTarget* renderer) : surface_(surface), renderer_(renderer) {}
        Surface* surface_;
        DrawTarget* renderer_;
    };
    // Null (and one error line) when it cannot be made.
    static std::unique_ptr<Offscreen> CreateOffscreen(int width, int height);

    // The largest rect of that shape (width / height) centred in an output of that size.
    static PixelRect Letterbox(int outputWidth, int outputHeight, float aspect);
    // The height of the tallest such view the target's window can show full screen on any display;
    // 0 for a target without a window (in memory).
    static int TallestFullScreenView(DrawTarget* target, float aspect);

    Renderer(DrawTarget* target, Scene& scene, CanvasSize canvas);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Rasterises every sprite of the library once; files that fail get the placeholder texture.
    // With a cache folder, each sprite's pixels are kept there under its file's content and size,
    // and read back instead of rasterised on the next start.
    void Preload(const SpriteLibrary& library, const std::string& cacheDir = "");
    double preloadMilliseconds() const;
    // Sprites rasterised for views up to 1280 pixels tall times this (SpriteAtlas::PixelSize);
    // set before Preload.
    void SetTextureScale(float scale);
    // Sprites made ahead (SpriteAtlas pages): one empty texture per page for the caller to fill,
    // and every sprite of the library that the index places drawn from its page. A page that
    // cannot be made is null and its sprites are left to Preload.
    std::vector<GpuTexture*> AdoptAtlas(const SpriteLibrary& library, const SpriteAtlas::Index& index);
    // A page whose pixels never came: its sprites are rasterised on first use instead.
    void DropAtlasPage(GpuTexture* page);
    // Fills a page through the GL texture it is bound as while upload runs (the browser's
    // decoded images); false when it cannot be bound or upload fails.
    bool FillAtlasPage(GpuTexture* page, const std::function<bool()>& upload);

    void OnDraw() override;
    // Called after the sprites with the view rect in output pixels (no clip set).
    void SetOverlay(std::function<void(DrawTarget*, PixelRect view)> overlay);

    // Writes the current output to a PNG; false and one error line on failure.
    bool SaveScreenshot(const std::string& pngPath);

    // The letterboxed view of the last draw, in output pixels.
    PixelRect ViewRect() const;
    // An output pixel in canvas units (origin at the centre, y up).
    Vec2 ScreenToCanvas(int x, int y) const;

    DrawTarget* target() const;
    // The texture and source rect of a sprite, for the UI drawer.
    std::pair<GpuTexture*, PixelRect> SpriteTexture(const SpriteRef& sprite);
    // Sprites drawn by the last draw (after culling).
    size_t drawnLastFrame() const;

  private:
    struct Impl;  // the drawing itself, on SDL
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
