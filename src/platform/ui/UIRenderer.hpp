#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Math.hpp"
#include "platform/render/CanvasSize.hpp"
#include "platform/render/Sprite.hpp"
#include "platform/ui/Font.hpp"

namespace platform {

class GameObject;
class Scene;
class UICheckbox;
class UIImage;
class UIText;

// Draws the UI canvas (the object tagged "Canvas", in canvas units, origin at the centre, y up)
// into the letterboxed view: images, texts, bare checkboxes and a focused control's ring,
// depth-first in child order, so later siblings and children lie on top. Its text textures belong
// to the SDL renderer it draws with: destroy it (or call ReleaseTextures) before that renderer.
class UIRenderer {
  public:
    // The texture a sprite is drawn from and the rect of it that holds the sprite's pixels.
    using TextureSource = std::function<std::pair<SDL_Texture*, SDL_Rect>(const SpriteRef&)>;

    // Where an element sits on the canvas: world position, z rotation (degrees) and lossy scale;
    // and how it is drawn: the alpha of its UIGroups, and dimmed under a button that cannot be
    // pressed now.
    struct Placement {
        Vec2 position;
        float rotation = 0;
        Vec2 scale{1, 1};
        float alpha = 1;
        bool dimmed = false;
    };
    // How much of its colour a dimmed element keeps.
    static constexpr float kDimmedShade = 0.55f;
    static constexpr float kDimmedAlpha = 0.8f;
    // A score that changes every frame adds a line a frame; these bounds keep the text textures
    // from growing (lines drawn in the current frame are kept beyond them).
    static constexpr size_t kTextCacheEntries = 256;
    static constexpr size_t kTextCacheBytes = size_t(16) << 20;
    // An element's colour as drawn at that placement.
    static Color Drawn(Color c, const Placement& at);
    // Calls fn for every object of the canvas active in the hierarchy, in drawing order.
    static void VisitCanvas(Scene& scene, const std::function<void(GameObject&, const Placement&)>& fn);

    // The canvas's size in its units, and the font files to try in order.
    UIRenderer(Scene& scene, CanvasSize canvas, const std::vector<std::string>& fontPaths);
    ~UIRenderer();
    UIRenderer(const UIRenderer&) = delete;
    UIRenderer& operator=(const UIRenderer&) = delete;

    // Draws over whatever is in the view; without a texture source, images with a sprite are skipped.
    void Draw(SDL_Renderer* sdl, SDL_Rect view, const TextureSource& textures = {});
    void ReleaseTextures();

    Font& font() { return font_; }
    // Text lines rasterised so far (a line drawn again from the cache does not count).
    uint64_t textRenders() const { return renders_; }
    size_t cachedTextures() const { return lru_.size(); }
    size_t cachedBytes() const { return cacheBytes_; }

  private:
    struct CachedLine {
        std::string key;
        SDL_Texture* texture;
        int w, h;
        size_t bytes;
        uint64_t usedInFrame;
    };

    const CachedLine* Line(std::string_view text, int pixelSize, int outline);
    void Evict();
    void DrawImage(const UIImage& image, const Placement& at, const TextureSource& textures);
    void DrawText(const UIText& text, const Placement& at);
    // The frame around the control a game controller has focused.
    void DrawFocusRing(Vec2 size, const Placement& at);
    void DrawCheckbox(const UICheckbox& box, const GameObject& obj, const Placement& at,
                      const TextureSource& textures);
    // A quad in canvas units (corners in order top-left, top-right, bottom-right, bottom-left).
    void Quad(SDL_Texture* texture, const Vec2 (&corner)[4], const SDL_Color (&colour)[4],
              const SDL_FPoint (&uv)[4]);
    void Rect(const Placement& at, float x0, float y0, float x1, float y1, SDL_Color colour);
    void Flush();

    Scene& scene_;
    CanvasSize canvas_;
    Font font_;
    SDL_Renderer* sdl_ = nullptr;
    SDL_Rect view_{};
    float unitX_ = 1, unitY_ = 1;  // output pixels per canvas unit
    uint64_t frame_ = 0;
    uint64_t renders_ = 0;
    bool reportedRenderFailure_ = false;

    std::list<CachedLine> lru_;  // most recently used first
    std::unordered_map<std::string, std::list<CachedLine>::iterator> index_;
    size_t cacheBytes_ = 0;
    std::string key_;
    void Wrap(TTF_Font* face, float width);
    std::vector<std::string_view> lines_, wrapped_;
    std::vector<const CachedLine*> fills_;

    SDL_Texture* batch_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace platform
