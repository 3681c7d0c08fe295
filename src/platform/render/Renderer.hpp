#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/CanvasSize.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/render/SpriteAtlas.hpp"

namespace platform {

class SpriteLibrary;

// Draws the scene's sprites through the main camera into a view letterboxed to the canvas's shape. It takes
// part in the frame as a system (registered on construction, removed on destruction). Its
// textures belong to the SDL renderer, so it must be destroyed before that renderer.
class Renderer : public FrameSystem {
  public:
    // A drawing target in memory: a software renderer on a surface, needing no window or display.
    class Offscreen {
      public:
        ~Offscreen();
        Offscreen(const Offscreen&) = delete;
        Offscreen& operator=(const Offscreen&) = delete;
        SDL_Renderer* renderer() const { return renderer_; }
        SDL_Surface* surface() const { return surface_; }

      private:
        friend class Renderer;
        Offscreen(SDL_Surface* surface, SDL_Renderer* renderer) : surface_(surface), renderer_(renderer) {}
        SDL_Surface* surface_;
        SDL_Renderer* renderer_;
    };
    // Null (and one error line) when it cannot be made.
    static std::unique_ptr<Offscreen> CreateOffscreen(int width, int height);

    // The largest rect of that shape (width / height) centred in an output of that size.
    static SDL_Rect Letterbox(int outputWidth, int outputHeight, float aspect);

    Renderer(SDL_Renderer* sdl, Scene& scene, CanvasSize canvas);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Rasterises every sprite of the library once; files that fail get the placeholder texture.
    // With a cache folder, each sprite's pixels are kept there under its file's content and size,
    // and read back instead of rasterised on the next start.
    void Preload(const SpriteLibrary& library, const std::string& cacheDir = "");
    double preloadMilliseconds() const { return preloadMs_; }
    // Sprites rasterised for views up to 1280 pixels tall times this (SpriteAtlas::PixelSize);
    // set before Preload.
    void SetTextureScale(float scale) { textureScale_ = scale; }
    // Sprites made ahead (SpriteAtlas pages): one empty texture per page for the caller to fill,
    // and every sprite of the library that the index places drawn from its page. A page that
    // cannot be made is null and its sprites are left to Preload.
    std::vector<SDL_Texture*> AdoptAtlas(const SpriteLibrary& library, const SpriteAtlas::Index& index);
    // A page whose pixels never came: its sprites are rasterised on first use instead.
    void DropAtlasPage(SDL_Texture* page);

    void OnDraw() override;
    // Called after the sprites with the view rect in output pixels (no clip set).
    void SetOverlay(std::function<void(SDL_Renderer*, SDL_Rect view)> overlay) {
        overlay_ = std::move(overlay);
    }

    // Writes the current output to a PNG; false and one error line on failure.
    bool SaveScreenshot(const std::string& pngPath);

    // The letterboxed view of the last draw, in output pixels.
    SDL_Rect ViewRect() const { return view_; }
    // An output pixel in canvas units (origin at the centre, y up).
    Vec2 ScreenToCanvas(int x, int y) const;

    SDL_Renderer* sdl() const { return sdl_; }
    // The texture and source rect of a sprite, for the UI drawer.
    std::pair<SDL_Texture*, SDL_Rect> SpriteTexture(const SpriteRef& sprite) {
        const Texture& t = TextureFor(sprite);
        return {t.texture, t.source};
    }
    // Sprites drawn by the last draw (after culling).
    size_t drawnLastFrame() const { return drawn_; }

  private:
    // Where a sprite's pixels are: a whole texture, or a rect of a shared atlas page.
    struct Texture {
        SpriteRef keep;  // holds the sprite so its address cannot be reused by another
        SDL_Texture* texture = nullptr;
        SDL_Rect source{};
    };
    struct Item {
        int order;
        float z;
        uint64_t serial;
        uint32_t index;
        const Texture* texture;
        SDL_FRect dst;
        double angle;
        SDL_RendererFlip flip;
        SDL_Color tint;
    };

    // The camera's view on the screen: where its eye lands, pixels per world unit, the edges.
    struct ScreenView {
        Vec3 eye;
        float ppu;
        float centreX, centreY;
        float left, top, right, bottom;
    };

    // A frame's world, in three steps: what is on screen, in drawing order, batched per texture.
    void CollectItems(const ScreenView& view);
    void SortItems();
    void DrawItems(const ScreenView& view);
    // Particles without a sprite are drawn as plain squares of their colour.
    static const Texture& Solid() {
        static const Texture solid{};
        return solid;
    }

    const Texture& TextureFor(const SpriteRef& sprite);
    Texture Rasterise(const Sprite& sprite);
    Texture Upload(const Sprite& sprite, SDL_Surface* surface);
    Texture Placeholder();
    void PackIntoPages(const std::vector<SpriteRef>& sprites, std::vector<SDL_Surface*>& surfaces);

    SDL_Renderer* sdl_;
    Scene& scene_;
    CanvasSize canvas_;
    std::unordered_map<const Sprite*, Texture> textures_;
    std::vector<SDL_Texture*> owned_;
    SDL_Texture* placeholder_ = nullptr;
    std::vector<Item> items_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::function<void(SDL_Renderer*, SDL_Rect)> overlay_;
    SDL_Rect view_{};
    size_t drawn_ = 0;
    double preloadMs_ = 0;
    float textureScale_ = 1;
    bool reportedNoCamera_ = false;
};

}  // namespace platform
