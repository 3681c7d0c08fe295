#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.hpp"
#include "platform/render/CanvasSize.hpp"
#include "platform/render/RenderHandles.hpp"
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
// to the target it draws into: destroy it (or call ReleaseTextures) before that target.
class UIRenderer {
  public:
    // The texture a sprite is drawn from and the rect of it that holds the sprite's pixels.
    using TextureSource = std::function<std::pair<GpuTexture*, PixelRect>(const SpriteRef&)>;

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
    void Draw(DrawTarget* target, PixelRect view, const TextureSource& textures = {});
    void ReleaseTextures();

    Font& font();
    // Text lines rasterised so far (a line drawn again from the cache does not count).
    uint64_t textRenders() const;
    size_t cachedTextures() const;
    size_t cachedBytes() const;

  private:
    struct Impl;  // the drawing itself, on SDL
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
