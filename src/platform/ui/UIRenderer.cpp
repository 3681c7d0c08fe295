/*
 * Walks the canvas tree on each draw and turns its components into textured or plain quads,
 * gathered in one batch that goes to SDL when the texture changes. An object's placement, alpha
 * and dimming are composed from its parent's on the way down. Text comes from a
 * least-recently-used cache of white line textures and gets its colour from the vertices. Draw
 * sets the view, units and frame number before the walk, because the quad, text and cache code
 * read them. It flushes before evicting, since waiting vertices may still refer to cached
 * textures.
 */
#include "platform/ui/UIRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <list>
#include <string_view>
#include <unordered_map>

#include "platform/core/GameObject.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/internal/Geometry.hpp"
#include "platform/render/internal/SdlHandles.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIGroup.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "platform/ui/internal/FontFaces.hpp"

namespace platform {
namespace {

// Larger text is rasterised at this size and enlarged by its quad.
constexpr int kMaxRasterSize = 512;

// Clamping comes first, so a value outside 0..1 cannot wrap in the byte; 0.55 gives 140.
Uint8 ToByte(float v) {
    return Uint8(std::lround(Clamp01(v) * 255.0f));
}

SDL_Color ToSdl(Color c, float alpha) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a * alpha)};
}

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Rounds a pixel size up to one of a few steps per octave (at most 1/8 larger), so texts that
// grow or shrink in an animation reuse a handful of rasterised sizes and are only scaled down.
int RasterSize(float pixels) {
    // The small allowance keeps float noise from costing a step: 48.001 still gives 48, not 49.
    int n = std::max(1, int(std::ceil(pixels - 0.01f)));
    int step = 1;
    while (n / step >= 16) step *= 2;
    // From 16 up, the step leaves 8 to 15 multiples below the size: 100 ends with step 8 and
    // becomes 104.
    return std::min(kMaxRasterSize, (n + step - 1) / step * step);
}

// The alpha and dimming an object adds to what its parents gave it.
UIRenderer::Placement Look(const GameObject& obj, UIRenderer::Placement at) {
    // Group alphas multiply down the tree, so 0.5 inside 0.5 leaves 0.25; a disabled group changes
    // nothing.
    if (const auto* group = obj.GetComponent<UIGroup>(); group && group->enabled)
        at.alpha *= Clamp01(group->alpha);
    // Dimming is a flag that is not cleared further down, so nested disabled buttons dim their
    // content once, not twice.
    if (const auto* button = obj.GetComponent<UIButton>(); button && button->enabled && !button->interactable)
        at.dimmed = true;
    return at;
}

// The placement passed in already includes the object's own look; each child's is completed before
// the recursive call.
void VisitTree(GameObject& obj, const UIRenderer::Placement& at,
               const std::function<void(GameObject&, const UIRenderer::Placement&)>& fn) {
    fn(obj, at);
    const Transform& t = obj.transform();
    for (int i = 0; i < t.childCount(); ++i) {
        GameObject* child = t.GetChild(i);
        // Skipping a child here skips its whole subtree, which is how an inactive parent hides its
        // descendants.
        if (!child || !child->activeSelf() || child->IsBeingDestroyed()) continue;
        // The same composition as Transform's, built up once per level instead of per element.
        const Transform& ct = child->transform();
        Vec3 lp = ct.localPosition();
        Vec3 ls = ct.localScale();
        // The offset is scaled and turned by the parent's placement, not the child's: a local (10,
        // 0) under a scale of 2 lies 20 units away.
        Vec2 offset = Rotate({lp.x * at.scale.x, lp.y * at.scale.y}, at.rotation);
        VisitTree(*child,
                  Look(*child, {at.position + offset,
                                at.rotation + ct.localRotation(),
                                {at.scale.x * ls.x, at.scale.y * ls.y},
                                at.alpha,
                                at.dimmed}),
                  fn);
    }
}

}  // namespace

void UIRenderer::VisitCanvas(Scene& scene, const std::function<void(GameObject&, const Placement&)>& fn) {
    GameObject* canvas = scene.FindWithTag("Canvas");
    if (!canvas) return;
    // The root starts from its world transform but with full alpha and no dimming, so groups above
    // the canvas object have no effect.
    const Transform& t = canvas->transform();
    Vec3 p = t.position();
    Vec3 s = t.lossyScale();
    VisitTree(*canvas, Look(*canvas, {{p.x, p.y}, t.rotation(), {s.x, s.y}}), fn);
}

// Opaque white, dimmed and in a group of alpha 0.5, becomes 0.55 grey with alpha 0.8 * 0.5 = 0.4.
Color UIRenderer::Drawn(Color c, const Placement& at) {
    if (at.dimmed) {
        c.r *= kDimmedShade;
        c.g *= kDimmedShade;
        c.b *= kDimmedShade;
        c.a *= kDimmedAlpha;
    }
    c.a *= at.alpha;
    return c;
}

struct UIRenderer::Impl {
    Impl(Scene& scene, CanvasSize canvas, const std::vector<std::string>& fontPaths)
        : scene_(scene), canvas_(canvas), font_(fontPaths) {}
    ~Impl() { ReleaseTextures(); }

    // One rasterised line, which owns its texture. The key is kept here too, so that eviction can
    // find the entry in the index.
    struct CachedLine {
        std::string key;
        SDL_Texture* texture;
        int w, h;
        size_t bytes;
        uint64_t usedInFrame;
    };

    void Draw(SDL_Renderer* sdl, SDL_Rect view, const TextureSource& textures);
    void ReleaseTextures();
    // The pointer refers to a list node, so it survives later lookups and insertions, until Evict
    // or ReleaseTextures removes that node. Null when the line cannot be rasterised.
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
    void Wrap(TTF_Font* face, float width);

    Scene& scene_;
    CanvasSize canvas_;
    Font font_;
    // The renderer the cached textures were created with; not owned.
    SDL_Renderer* sdl_ = nullptr;
    SDL_Rect view_{};
    float unitX_ = 1, unitY_ = 1;  // output pixels per canvas unit
    // Stamped on each cached line used, so Evict can tell which ones this draw needed.
    uint64_t frame_ = 0;
    uint64_t renders_ = 0;
    bool reportedRenderFailure_ = false;

    std::list<CachedLine> lru_;  // most recently used first
    // Holds iterators into lru_; they stay valid because list nodes do not move when others are
    // added, removed or reordered.
    std::unordered_map<std::string, std::list<CachedLine>::iterator> index_;
    size_t cacheBytes_ = 0;
    // A member so that its storage is reused from one lookup to the next.
    std::string key_;
    // Views into the text being drawn, meaningful only while DrawText runs.
    std::vector<std::string_view> lines_, wrapped_;
    // Parallel to lines_; null for an empty line or one that failed to rasterise.
    std::vector<const CachedLine*> fills_;

    // The texture of the waiting vertices; null stands for plain coloured quads.
    SDL_Texture* batch_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

UIRenderer::UIRenderer(Scene& scene, CanvasSize canvas, const std::vector<std::string>& fontPaths)
    : impl_(std::make_unique<Impl>(scene, canvas, fontPaths)) {}

// Defined here because the unique_ptr needs the complete Impl to destroy it.
UIRenderer::~UIRenderer() = default;

void UIRenderer::Draw(DrawTarget* target, PixelRect view, const TextureSource& textures) {
    impl_->Draw(ToSdl(target), ToSdl(view), textures);
}

void UIRenderer::ReleaseTextures() {
    impl_->ReleaseTextures();
}

Font& UIRenderer::font() {
    return impl_->font_;
}

uint64_t UIRenderer::textRenders() const {
    return impl_->renders_;
}

size_t UIRenderer::cachedTextures() const {
    return impl_->lru_.size();
}

size_t UIRenderer::cachedBytes() const {
    return impl_->cacheBytes_;
}

void UIRenderer::Impl::ReleaseTextures() {
    for (CachedLine& l : lru_) SDL_DestroyTexture(l.texture);
    lru_.clear();
    index_.clear();
    cacheBytes_ = 0;
    // Forgetting the renderer makes the next Draw adopt whichever one it is given.
    sdl_ = nullptr;
}

void UIRenderer::Impl::Draw(SDL_Renderer* sdl, SDL_Rect view, const TextureSource& textures) {
    if (!sdl || view.w <= 0 || view.h <= 0) return;
    // Textures belong to the renderer that made them, so a different one cannot use the cache.
    if (sdl != sdl_) {
        ReleaseTextures();
        sdl_ = sdl;
    }
    ++frame_;
    view_ = view;
    // A view 960 pixels wide for a canvas of 1920 units gives 0.5 pixels per unit.
    unitX_ = float(view.w) / canvas_.width;
    unitY_ = float(view.h) / canvas_.height;
    SDL_RenderSetClipRect(sdl_, &view_);
    // Plain rects (overlays, bars) take the draw blend mode: blend them, whatever drew before.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    VisitCanvas(scene_, [&](GameObject& obj, const Placement& at) {
        for (const auto& c : obj.components()) {
            if (!c->enabled || c->IsRemoved()) continue;
            if (auto* image = dynamic_cast<const UIImage*>(c.get()))
                DrawImage(*image, at, textures);
            else if (auto* text = dynamic_cast<const UIText*>(c.get()))
                DrawText(*text, at);
            else if (auto* box = dynamic_cast<const UICheckbox*>(c.get()))
                DrawCheckbox(*box, obj, at, textures);
            // The ring follows its control's own drawing but precedes the children, so they lie
            // over it.
            if (auto* b = dynamic_cast<const UIButton*>(c.get()); b && b->focused) DrawFocusRing(b->size, at);
            if (auto* x = dynamic_cast<const UICheckbox*>(c.get()); x && x->focused) DrawFocusRing(x->size, at);
        }
    });
    // The last batch has no texture change to send it, and it must go out while the clip rect is
    // still set.
    Flush();
    SDL_RenderSetClipRect(sdl_, nullptr);
    Evict();
}

void UIRenderer::Impl::Quad(SDL_Texture* texture, const Vec2 (&corner)[4], const SDL_Color (&colour)[4],
                            const SDL_FPoint (&uv)[4]) {
    // Sending the old batch before switching textures keeps the drawing order, and with it what
    // lies on top.
    if (texture != batch_) {
        Flush();
        batch_ = texture;
    }
    int base = int(vertices_.size());
    // Canvas coordinates start at the view's centre with y up, while SDL's y runs down. In a
    // 960x540 view at (0, 0) with 0.5 pixels per unit, (100, 50) lands at (530, 245).
    float cx = float(view_.x) + float(view_.w) * 0.5f;
    float cy = float(view_.y) + float(view_.h) * 0.5f;
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({{cx + corner[i].x * unitX_, cy - corner[i].y * unitY_}, colour[i], uv[i]});
    // Two triangles share the diagonal from top-left to bottom-right; base shifts them past the
    // quads already waiting.
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
}

void UIRenderer::Impl::Flush() {
    DrawGeometry(sdl_, batch_, vertices_, indices_);
    vertices_.clear();
    indices_.clear();
}

// The bounds are in the element's own units around its position; y1 is the top edge. Corners are
// scaled before they are rotated, so the rectangle stays rectangular.
void UIRenderer::Impl::Rect(const Placement& at, float x0, float y0, float x1, float y1, SDL_Color colour) {
    auto p = [&](float x, float y) {
        return at.position + Rotate({x * at.scale.x, y * at.scale.y}, at.rotation);
    };
    Quad(nullptr, {p(x0, y1), p(x1, y1), p(x1, y0), p(x0, y0)}, {colour, colour, colour, colour},
         {SDL_FPoint{0, 0}, {1, 0}, {1, 1}, {0, 1}});
}

void UIRenderer::Impl::DrawFocusRing(Vec2 size, const Placement& at) {
    // A control as large as the canvas (a tap anywhere) needs no ring.
    if (size.x >= canvas_.width * 0.9f && size.y >= canvas_.height * 0.9f) return;
    // Gold inside a dark rim: it reads on the sky and on the cream panels alike.
    auto frame = [&](float pad, float width, SDL_Color c) {
        float hw = size.x * 0.5f + pad, hh = size.y * 0.5f + pad;
        // The top and bottom bars include the corners, and the side bars fill just the height
        // between them.
        Rect(at, -hw - width, hh, hw + width, hh + width, c);
        Rect(at, -hw - width, -hh - width, hw + width, -hh, c);
        Rect(at, -hw - width, -hh, -hw, hh, c);
        Rect(at, hw, -hh, hw + width, hh, c);
    };
    // The dark frame covers 6 to 24 units outside the control and the gold 10 to 20, leaving 4
    // dark units on either side. These colours bypass Drawn, so the ring neither fades nor dims.
    frame(6, 18, {60, 36, 20, 255});
    frame(10, 10, {255, 200, 40, 255});
}

void UIRenderer::Impl::DrawImage(const UIImage& image, const Placement& at, const TextureSource& textures) {
    if (image.color.a <= 0 || at.alpha <= 0) return;
    // The pivot is the fraction of the size that sits on the position: a width of 200 with pivot
    // 0.25 spans -50 to 150.
    float x0 = -image.pivot.x * image.size.x, x1 = (1 - image.pivot.x) * image.size.x;
    float y0 = -image.pivot.y * image.size.y, y1 = (1 - image.pivot.y) * image.size.y;
    // Drawn has already applied the placement's alpha, so 1 is passed here to avoid applying it
    // twice.
    SDL_Color c = ToSdl(Drawn(image.color, at), 1);
    if (!image.sprite) return Rect(at, x0, y0, x1, y1, c);
    if (!textures) return;
    auto [handle, src] = textures(image.sprite);
    SDL_Texture* texture = ToSdl(handle);
    if (!texture) return;
    // Starting at 1 keeps the divisions below defined if the query fails.
    int tw = 1, th = 1;
    SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    // The sprite may be part of a larger texture: 64 pixels from x = 128 in a width of 512 give u
    // from 0.25 to 0.375.
    float u0 = float(src.x) / float(tw), u1 = float(src.x + src.w) / float(tw);
    float v0 = float(src.y) / float(th), v1 = float(src.y + src.h) / float(th);
    auto p = [&](float x, float y) {
        return at.position + Rotate({x * at.scale.x, y * at.scale.y}, at.rotation);
    };
    // The sprite's top row, v0, goes with y1 because canvas y points up.
    Quad(texture, {p(x0, y1), p(x1, y1), p(x1, y0), p(x0, y0)}, {c, c, c, c},
         {SDL_FPoint{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
}

void UIRenderer::Impl::DrawCheckbox(const UICheckbox& box, const GameObject& obj, const Placement& at,
                                    const TextureSource& textures) {
    float hw = box.size.x * 0.5f, hh = box.size.y * 0.5f;
    // With a tick sprite, that image is all this draws, and just while the box is on.
    if (box.tick) {
        if (!box.isOn || !textures) return;
        UIImage look;
        look.sprite = box.tick;
        look.size = box.size;
        return DrawImage(look, at, textures);
    }
    // Children are taken as the box's look, so the built-in one is left out.
    if (obj.transform().childCount() > 0) return;
    // The border is 16% of the shorter half side: 4 units for a 50x50 box.
    float rim = std::min(hw, hh) * 0.16f;
    auto paint = [&](Color c) { return ToSdl(Drawn(c, at), 1); };
    Rect(at, -hw, -hh, hw, hh, paint({40 / 255.0f, 34 / 255.0f, 30 / 255.0f, 1}));
    Rect(at, -hw + rim, -hh + rim, hw - rim, hh - rim, paint({1, 250 / 255.0f, 236 / 255.0f, 1}));
    if (!box.isOn) return;
    // Two thick strokes in the box's own units (-0.5 .. 0.5 of its size).
    auto stroke = [&](Vec2 a, Vec2 b, float width) {
        Vec2 d = b - a;
        float len = std::sqrt(d.x * d.x + d.y * d.y);
        // A vector across the stroke, half its width long; the division needs two distinct end
        // points.
        Vec2 n{-d.y / len * width * 0.5f, d.x / len * width * 0.5f};
        auto p = [&](Vec2 q) {
            return at.position +
                   Rotate({q.x * box.size.x * at.scale.x, q.y * box.size.y * at.scale.y}, at.rotation);
        };
        SDL_Color g = paint({46 / 255.0f, 158 / 255.0f, 58 / 255.0f, 1});
        Quad(nullptr, {p(a + n), p(b + n), p(b - n), p(a - n)}, {g, g, g, g},
             {SDL_FPoint{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    };
    // The short leg runs down to the right and the long one up from there; they overlap at the
    // bottom, which closes the joint.
    stroke({-0.3f, 0.02f}, {-0.07f, -0.24f}, 0.14f);
    stroke({-0.12f, -0.24f}, {0.32f, 0.3f}, 0.14f);
}

const UIRenderer::Impl::CachedLine* UIRenderer::Impl::Line(std::string_view text, int pixelSize,
                                                           int outline) {
    // Size and outline come before the text, as in "48:0:Play", so colons in the text cannot make
    // two keys alike.
    key_.clear();
    key_ += std::to_string(pixelSize);
    key_ += ':';
    key_ += std::to_string(outline);
    key_ += ':';
    key_ += text;
    if (auto it = index_.find(key_); it != index_.end()) {
        // Moves the node to the front without copying it, so the iterator in the index remains
        // good.
        lru_.splice(lru_.begin(), lru_, it->second);
        it->second->usedInFrame = frame_;
        return &*it->second;
    }
    TTF_Font* face = font_.faces().Get(pixelSize, outline);
    if (!face) return nullptr;
    // White glyphs, so the vertex colours give the text its colour or gradient.
    std::string line(text);
    SDL_Surface* s = TTF_RenderUTF8_Blended(face, line.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Texture* t = s ? SDL_CreateTextureFromSurface(sdl_, s) : nullptr;
    if (!t) {
        // Only the first failure is logged, since a failing line would be tried again on each
        // draw.
        if (!reportedRenderFailure_)
            Log::Error("Cannot draw the text \"" + line + "\": " + (s ? SDL_GetError() : TTF_GetError()));
        reportedRenderFailure_ = true;
        if (s) SDL_FreeSurface(s);
        return nullptr;
    }
    ++renders_;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // Counts four bytes per pixel towards the cache's limit.
    size_t bytes = size_t(s->w) * size_t(s->h) * 4;
    lru_.push_front({key_, t, s->w, s->h, bytes, frame_});
    SDL_FreeSurface(s);
    index_[key_] = lru_.begin();
    cacheBytes_ += bytes;
    return &lru_.front();
}

void UIRenderer::Impl::Evict() {
    // Lines drawn in this frame stay, so a frame of many texts never loses a texture mid-batch.
    while (!lru_.empty() && (lru_.size() > kTextCacheEntries || cacheBytes_ > kTextCacheBytes) &&
           lru_.back().usedInFrame != frame_) {
        CachedLine& l = lru_.back();
        SDL_DestroyTexture(l.texture);
        cacheBytes_ -= l.bytes;
        // The index entry goes before the node, because the key passed here lives in that node.
        index_.erase(l.key);
        lru_.pop_back();
    }
}

// Breaks each line at the last space that keeps it within the width (raster pixels); a word
// wider than that stands on a line of its own.
void UIRenderer::Impl::Wrap(TTF_Font* face, float width) {
    // A failed measurement counts as fitting, so it cannot keep the wrapping loop going.
    auto fits = [&](std::string_view part) {
        int w = 0, h = 0;
        std::string s(part);
        return TTF_SizeUTF8(face, s.c_str(), &w, &h) != 0 || float(w) <= width;
    };
    wrapped_.clear();
    for (std::string_view line : lines_) {
        while (!fits(line)) {
            size_t cut = std::string_view::npos;
            // Remembers the last space whose prefix fits: if "one two" fits but "one two three"
            // does not, the cut falls after "two".
            for (size_t sp = line.find(' '); sp != std::string_view::npos; sp = line.find(' ', sp + 1)) {
                if (sp > 0 && !fits(line.substr(0, sp))) break;
                cut = sp;
            }
            if (cut == std::string_view::npos || cut == 0) break;
            wrapped_.push_back(line.substr(0, cut));
            // The space at the break is dropped, so the next line does not start with it.
            line.remove_prefix(cut + 1);
        }
        wrapped_.push_back(line);
    }
    lines_.swap(wrapped_);
}

// One piece: the outline and the fill passes share the block's layout computed at its top.
void UIRenderer::Impl::DrawText(const UIText& text, const Placement& at) {
    if (text.text.empty() || text.fontSize <= 0 || text.color.a <= 0 || at.alpha <= 0 || !font_.ok()) return;
    const Color colour = Drawn(text.color, at);
    // The height in output pixels; a mirrored, negative scale counts by its size. Font size 50 at
    // 0.5 pixels per unit gives 25, which RasterSize raises to 26.
    float target = text.fontSize * std::fabs(at.scale.y) * unitY_;
    if (target < 1) return;
    int px = RasterSize(target);
    TTF_Font* face = font_.faces().Get(px);
    if (!face) return;
    // An outline that is asked for gets at least one raster pixel, however small the text.
    int outline =
        text.outline > 0 ? std::max(1, int(std::lround(text.outline * float(px) / text.fontSize))) : 0;

    lines_.clear();
    std::string_view rest = text.text;
    for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1))
        lines_.push_back(rest.substr(0, nl));
    // The remainder is added even when empty, so a trailing newline still adds a line's height.
    lines_.push_back(rest);
    if (text.wrapWidth > 0) Wrap(face, text.wrapWidth * float(px) / text.fontSize);

    // Layout in raster pixels; kx, ky turn them into canvas units (signed, so mirroring shows).
    float kx = text.fontSize * at.scale.x / float(px);
    float ky = text.fontSize * at.scale.y / float(px);
    int skip = TTF_FontLineSkip(face), height = TTF_FontHeight(face);
    // The last line counts its glyph height instead of a full skip: three lines with skip 30 and
    // height 28 make 88.
    float blockH = float(skip * int(lines_.size() - 1) + height);
    float blockW = 0;
    std::vector<const CachedLine*>& fills = fills_;
    fills.assign(lines_.size(), nullptr);
    // All fills are fetched before anything is placed, because alignment needs the widest line.
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].empty()) continue;
        fills[i] = Line(lines_[i], px, 0);
        if (fills[i]) blockW = std::max(blockW, float(fills[i]->w));
    }
    if (blockW <= 0) return;
    float align = text.align == UIText::Align::Left ? 0 : text.align == UIText::Align::Center ? 0.5f : 1;
    float blockLeft = -align * blockW;

    // Turns raster coordinates, with y down from the block's top, into canvas ones centred
    // vertically on the position.
    auto canvas = [&](float x, float y) {
        return at.position + Rotate({x * kx, (blockH * 0.5f - y) * ky}, at.rotation);
    };
    auto corners = [&](float x, float y, float w, float h, Vec2(&out)[4]) {
        out[0] = canvas(x, y);
        out[1] = canvas(x + w, y);
        out[2] = canvas(x + w, y + h);
        out[3] = canvas(x, y + h);
    };
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

    // Every rim is drawn before the first fill, so one line's rim cannot cover a neighbour's
    // glyphs.
    if (outline > 0 && text.outlineColor.a > 0) {
        SDL_Color c = ToSdl(Drawn(text.outlineColor, at), text.color.a);
        for (size_t i = 0; i < lines_.size(); ++i) {
            if (!fills[i]) continue;
            const CachedLine* rim = Line(lines_[i], px, outline);
            if (!rim) continue;
            // A centred line of 120 in a block of 200 starts at -100 + 0.5 * 80 = -60; the rim
            // starts one outline width further out, as its texture is larger than the fill's.
            float x = blockLeft + align * (blockW - float(fills[i]->w)) - float(outline);
            Vec2 q[4];
            corners(x, float(skip) * float(i) - float(outline), float(rim->w), float(rim->h), q);
            Quad(rim->texture, q, {c, c, c, c}, uv);
        }
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (!fills[i]) continue;
        float x = blockLeft + align * (blockW - float(fills[i]->w));
        float y = float(skip) * float(i);
        float w = float(fills[i]->w), h = float(fills[i]->h);
        Vec2 q[4];
        corners(x, y, w, h, q);
        SDL_Color c[4];
        if (text.gradient) {
            // The preset spans the whole block; each line takes its share of it.
            const Gradient& g = *text.gradient;
            auto at2 = [&](float px2, float py2) {
                // Position within the block as 0..1 fractions; v = 0 is the top, so upper lines
                // take more of the top colours.
                float u = Clamp01((px2 - blockLeft) / blockW), v = Clamp01(py2 / blockH);
                Color mixed = Mix(Mix(g.topLeft, g.topRight, u), Mix(g.bottomLeft, g.bottomRight, u), v);
                return ToSdl(Drawn(mixed, at), text.color.a);
            };
            c[0] = at2(x, y);
            c[1] = at2(x + w, y);
            c[2] = at2(x + w, y + h);
            c[3] = at2(x, y + h);
        } else {
            c[0] = c[1] = c[2] = c[3] = ToSdl(colour, 1);
        }
        Quad(fills[i]->texture, q, c, uv);
    }
}

}  // namespace platform
