#include "platform/render/Renderer.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/core/Log.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/SpriteAtlas.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/render/internal/Geometry.hpp"
#include "platform/render/internal/ParticleRenderer.hpp"
#include "platform/render/internal/SdlHandles.hpp"
#include "platform/render/internal/SpriteAtlasPixels.hpp"

namespace platform {
namespace {

// An SDL stream that appends everything written to it to a byte vector.
SDL_RWops* MemorySink(std::vector<unsigned char>& into) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &into;
    rw->size = [](SDL_RWops* ctx) -> Sint64 {
        return Sint64(static_cast<std::vector<unsigned char>*>(ctx->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* ctx, Sint64 offset, int whence) -> Sint64 {
        auto& v = *static_cast<std::vector<unsigned char>*>(ctx->hidden.unknown.data1);
        // Only the end is ever asked for: a write-only sink.
        if (offset == 0 && (whence == RW_SEEK_END || whence == RW_SEEK_CUR)) return Sint64(v.size());
        return SDL_SetError("the screenshot sink cannot seek");
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t num) -> size_t {
        auto& v = *static_cast<std::vector<unsigned char>*>(ctx->hidden.unknown.data1);
        const auto* bytes = static_cast<const unsigned char*>(data);
        v.insert(v.end(), bytes, bytes + size * num);
        return num;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    return rw;
}

Uint8 ToByte(float v) {
    return Uint8(std::lround(Clamp01(v) * 255.0f));
}

// A sprite's quad on the screen, cut to the view: a convex polygon with its texture coordinates.
struct ClipCorner {
    float x, y, u, v;
};
struct ClipPolygon {
    ClipCorner corner[8];  // four corners, and one more for each edge of the view that cuts it
    int count = 0;
};

// Keeps the part of a convex polygon where the sign times the coordinate on that axis is at
// most the sign times the bound.
void ClipEdge(ClipPolygon& poly, bool alongX, float bound, float sign) {
    ClipPolygon out;
    auto distance = [&](const ClipCorner& q) { return sign * ((alongX ? q.x : q.y) - bound); };
    for (int i = 0; i < poly.count && out.count < 8; ++i) {
        const ClipCorner& a = poly.corner[i];
        const ClipCorner& b = poly.corner[(i + 1) % poly.count];
        float da = distance(a), db = distance(b);
        if (da <= 0) out.corner[out.count++] = a;
        if ((da <= 0) != (db <= 0) && out.count < 8) {
            float t = da / (da - db);
            out.corner[out.count++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t,
                                       a.v + (b.v - a.v) * t};
        }
    }
    poly = out;
}

// An unturned quad's corners: top left, top right, bottom right, bottom left, each texture
// coordinate changing along one side only.
bool IsUpright(const ClipPolygon& p) {
    const ClipCorner *tl = &p.corner[0], *tr = &p.corner[1], *br = &p.corner[2], *bl = &p.corner[3];
    return tl->y == tr->y && bl->y == br->y && tl->x == bl->x && tr->x == br->x && tl->x < tr->x &&
           tl->y < bl->y && tl->u == bl->u && tr->u == br->u && tl->v == tr->v && bl->v == br->v;
}

// Cuts an upright quad to the view as a rectangle, each texture coordinate from its own axis. Cut
// as a polygon, rounding leaves its corners a hair off square, and SDL's software renderer then
// rasterises it as triangles, unfiltered and slowly (a background wider and taller than the view
// costs a window several milliseconds a frame), instead of copying it as it copies a sprite
// inside the view.
bool ClipUpright(ClipPolygon& poly, float left, float top, float right, float bottom) {
    ClipCorner& tl = poly.corner[0];
    ClipCorner& br = poly.corner[2];
    float x0 = std::max(tl.x, left), x1 = std::min(br.x, right);
    float y0 = std::max(tl.y, top), y1 = std::min(br.y, bottom);
    if (!(x0 < x1 && y0 < y1)) return false;
    auto at = [](float a, float b, float ta, float tb, float x) {
        return std::clamp(ta + (tb - ta) * ((x - a) / (b - a)), std::min(ta, tb), std::max(ta, tb));
    };
    float u0 = at(tl.x, br.x, tl.u, br.u, x0), u1 = at(tl.x, br.x, tl.u, br.u, x1);
    float v0 = at(tl.y, br.y, tl.v, br.v, y0), v1 = at(tl.y, br.y, tl.v, br.v, y1);
    if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1)) return false;
    poly.corner[0] = {x0, y0, u0, v0};
    poly.corner[1] = {x1, y0, u1, v0};
    poly.corner[2] = {x1, y1, u1, v1};
    poly.corner[3] = {x0, y1, u0, v1};
    return true;
}

// False when nothing of the polygon is in the view. Texture coordinates stay within the sprite's
// own rect, so rounding at a cut cannot reach a neighbour on an atlas page.
bool ClipToView(ClipPolygon& poly, float left, float top, float right, float bottom, float uMin, float uMax,
                float vMin, float vMax, bool upright) {
    bool inside = true;
    for (int i = 0; i < poly.count; ++i) {
        const ClipCorner& q = poly.corner[i];
        if (q.x < left || q.x > right || q.y < top || q.y > bottom || !std::isfinite(q.x) ||
            !std::isfinite(q.y))
            inside = false;
    }
    if (inside) return true;
    if (upright && poly.count == 4 && IsUpright(poly)) return ClipUpright(poly, left, top, right, bottom);
    ClipEdge(poly, true, left, -1);
    ClipEdge(poly, true, right, 1);
    ClipEdge(poly, false, top, -1);
    ClipEdge(poly, false, bottom, 1);
    if (poly.count < 3) return false;
    for (int i = 0; i < poly.count; ++i) {
        ClipCorner& q = poly.corner[i];
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.u) || !std::isfinite(q.v))
            return false;
        q.x = std::clamp(q.x, left, right);
        q.y = std::clamp(q.y, top, bottom);
        q.u = std::clamp(q.u, uMin, uMax);
        q.v = std::clamp(q.v, vMin, vMax);
    }
    return true;
}

void LogLoadFailure(const Sprite& sprite, const std::string& error) {
    Log::Error("Cannot draw sprite " + sprite.name + " from " + sprite.path + ": " + error +
               "; drawn as a placeholder");
}

}  // namespace

Renderer::Offscreen::~Offscreen() {
    SDL_DestroyRenderer(ToSdl(renderer_));
    SDL_FreeSurface(reinterpret_cast<SDL_Surface*>(surface_));
}

std::unique_ptr<Renderer::Offscreen> Renderer::CreateOffscreen(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        Log::Error(std::string("Cannot make an offscreen surface: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        Log::Error(std::string("Cannot make an offscreen renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::unique_ptr<Offscreen>(
        new Offscreen(reinterpret_cast<Offscreen::Surface*>(surface), ToHandle(renderer)));
}

PixelRect Renderer::Letterbox(int outputWidth, int outputHeight, float aspect) {
    if (outputWidth <= 0 || outputHeight <= 0) return {0, 0, 0, 0};
    int w = outputWidth, h = outputHeight;
    if (float(outputWidth) > float(outputHeight) * aspect) {
        w = std::max(1, int(std::lround(outputHeight * aspect)));
    } else {
        h = std::max(1, int(std::lround(outputWidth / aspect)));
    }
    return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

struct Renderer::Impl {
    Impl(SDL_Renderer* sdl, Scene& scene, CanvasSize canvas) : sdl_(sdl), scene_(scene), canvas_(canvas) {}
    ~Impl() {
        for (SDL_Texture* t : owned_) SDL_DestroyTexture(t);
    }

    std::vector<SDL_Texture*> AdoptAtlas(const SpriteLibrary& library, const SpriteAtlas::Index& index);
    void DropAtlasPage(SDL_Texture* page);
    void Preload(const SpriteLibrary& library, const std::string& cacheDir);
    void OnDraw();
    bool SaveScreenshot(const std::string& pngPath);
    Vec2 ScreenToCanvas(int x, int y) const;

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
    std::function<void(DrawTarget*, PixelRect)> overlay_;
    SDL_Rect view_{};
    size_t drawn_ = 0;
    double preloadMs_ = 0;
    float textureScale_ = 1;
    bool reportedNoCamera_ = false;
    // A window drawn by SDL's software renderer gets its upright sprites cut as rectangles
    // (ClipUpright). Screenshots (a target without a window) keep the polygon cut they have always
    // had, so that they stay comparable from build to build; other renderers draw both alike.
    bool copyUpright_ = false;
};

int Renderer::TallestFullScreenView(DrawTarget* target, float aspect) {
    if (!SDL_RenderGetWindow(ToSdl(target))) return 0;
    int tallest = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        tallest = std::max(tallest, Letterbox(mode.w, mode.h, aspect).h);
    }
    return tallest;
}

Renderer::Renderer(DrawTarget* target, Scene& scene, CanvasSize canvas)
    : impl_(std::make_unique<Impl>(ToSdl(target), scene, canvas)) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(impl_->sdl_, &w, &h) == 0)
        impl_->view_ = ToSdl(Letterbox(w, h, canvas.aspect()));
    SDL_RendererInfo info{};
    impl_->copyUpright_ = SDL_RenderGetWindow(impl_->sdl_) && SDL_GetRendererInfo(impl_->sdl_, &info) == 0 &&
                          (info.flags & SDL_RENDERER_SOFTWARE);
    scene.AddSystem(this);
}

Renderer::~Renderer() {
    impl_->scene_.RemoveSystem(this);
}

double Renderer::preloadMilliseconds() const {
    return impl_->preloadMs_;
}

void Renderer::SetTextureScale(float scale) {
    impl_->textureScale_ = scale;
}

std::vector<GpuTexture*> Renderer::AdoptAtlas(const SpriteLibrary& library, const SpriteAtlas::Index& index) {
    std::vector<GpuTexture*> pages;
    for (SDL_Texture* page : impl_->AdoptAtlas(library, index)) pages.push_back(ToHandle(page));
    return pages;
}

void Renderer::DropAtlasPage(GpuTexture* page) {
    impl_->DropAtlasPage(ToSdl(page));
}

bool Renderer::FillAtlasPage(GpuTexture* page, const std::function<bool()>& upload) {
    if (!page || SDL_GL_BindTexture(ToSdl(page), nullptr, nullptr) != 0) return false;
    bool filled = upload();
    SDL_GL_UnbindTexture(ToSdl(page));
    return filled;
}

void Renderer::Preload(const SpriteLibrary& library, const std::string& cacheDir) {
    impl_->Preload(library, cacheDir);
}

void Renderer::OnDraw() {
    impl_->OnDraw();
}

void Renderer::SetOverlay(std::function<void(DrawTarget*, PixelRect view)> overlay) {
    impl_->overlay_ = std::move(overlay);
}

bool Renderer::SaveScreenshot(const std::string& pngPath) {
    return impl_->SaveScreenshot(pngPath);
}

PixelRect Renderer::ViewRect() const {
    return ToPixels(impl_->view_);
}

Vec2 Renderer::ScreenToCanvas(int x, int y) const {
    return impl_->ScreenToCanvas(x, y);
}

DrawTarget* Renderer::target() const {
    return ToHandle(impl_->sdl_);
}

std::pair<GpuTexture*, PixelRect> Renderer::SpriteTexture(const SpriteRef& sprite) {
    const Impl::Texture& t = impl_->TextureFor(sprite);
    return {ToHandle(t.texture), ToPixels(t.source)};
}

size_t Renderer::drawnLastFrame() const {
    return impl_->drawn_;
}

Renderer::Impl::Texture Renderer::Impl::Placeholder() {
    if (!placeholder_) {
        constexpr int kCells = 4;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kCells, kCells, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return {};
        auto* px = static_cast<Uint32*>(s->pixels);
        for (int y = 0; y < kCells; ++y)
            for (int x = 0; x < kCells; ++x)
                px[y * (s->pitch / 4) + x] = (x + y) % 2 ? 0xFF000000u : 0xFFFF00FFu;
        placeholder_ = SDL_CreateTextureFromSurface(sdl_, s);
        SDL_FreeSurface(s);
        if (!placeholder_) return {};
        SDL_SetTextureScaleMode(placeholder_, SDL_ScaleModeNearest);
        owned_.push_back(placeholder_);
    }
    return {nullptr, placeholder_, {0, 0, 4, 4}};
}

Renderer::Impl::Texture Renderer::Impl::Upload(const Sprite& sprite, SDL_Surface* surface) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl_, surface);
    if (!t) {
        LogLoadFailure(sprite, SDL_GetError());
        return Placeholder();
    }
    owned_.push_back(t);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return {nullptr, t, {0, 0, surface->w, surface->h}};
}

Renderer::Impl::Texture Renderer::Impl::Rasterise(const Sprite& sprite) {
    if (sprite.path.empty()) return Placeholder();
    std::string error;
    SDL_Surface* s = RasteriseSprite(sprite, error, "", textureScale_);
    if (!s) {
        LogLoadFailure(sprite, error);
        return Placeholder();
    }
    Texture t = Upload(sprite, s);
    SDL_FreeSurface(s);
    return t;
}

// Switching textures dominates the cost of a frame of many small sprites, so the small ones share
// a few large atlas pages (SpriteAtlas: the same packing as the browser's pages made at build time).
void Renderer::Impl::PackIntoPages(const std::vector<SpriteRef>& sprites,
                                   std::vector<SDL_Surface*>& surfaces) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl_, &info);
    int side = 4096;
    if (info.max_texture_width > 0) side = std::min(side, info.max_texture_width);
    if (info.max_texture_height > 0) side = std::min(side, info.max_texture_height);
    std::vector<PixelPoint> sizes(surfaces.size(), PixelPoint{0, 0});
    for (size_t i = 0; i < surfaces.size(); ++i)
        if (surfaces[i]) sizes[i] = {surfaces[i]->w, surfaces[i]->h};
    SpriteAtlas::Index index = SpriteAtlas::Pack(sizes, side, true);
    for (int page = 0; page < int(index.pages.size()); ++page) {
        SDL_Surface* atlas = ComposeAtlasPage(index, page, surfaces);
        if (!atlas) return;  // the sprites left keep textures of their own
        SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl_, atlas);
        SDL_FreeSurface(atlas);
        if (!texture) return;
        owned_.push_back(texture);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        for (size_t i = 0; i < index.places.size(); ++i) {
            if (index.places[i].page != page || !surfaces[i]) continue;
            textures_[sprites[i].get()] = {sprites[i], texture, ToSdlRect(index.places[i].rect)};
            SDL_FreeSurface(surfaces[i]);
            surfaces[i] = nullptr;
        }
    }
}

std::vector<SDL_Texture*> Renderer::Impl::AdoptAtlas(const SpriteLibrary& library,
                                                     const SpriteAtlas::Index& index) {
    std::vector<SDL_Texture*> pages;
    for (PixelPoint size : index.pages) {
        // Empty until its pixels come; ABGR8888 is the bytes of an RGBA image in memory.
        SDL_Texture* t = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, size.x, size.y);
        if (t) {
            owned_.push_back(t);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        } else {
            Log::Error(std::string("Cannot make a sprite page: ") + SDL_GetError());
        }
        pages.push_back(t);
    }
    size_t adopted = 0;
    for (const SpriteRef& s : library.All()) {
        const SpriteAtlas::Place* p = s ? index.Find(s->name) : nullptr;
        if (!p || !pages[size_t(p->page)] || textures_.count(s.get())) continue;
        textures_[s.get()] = {s, pages[size_t(p->page)], ToSdlRect(p->rect)};
        ++adopted;
    }
    Log::Info("Sprite pages: " + std::to_string(adopted) + " sprites on " + std::to_string(pages.size()) + " pages");
    return pages;
}

void Renderer::Impl::DropAtlasPage(SDL_Texture* page) {
    if (!page) return;
    for (auto it = textures_.begin(); it != textures_.end();)
        it = it->second.texture == page ? textures_.erase(it) : std::next(it);
}

void Renderer::Impl::Preload(const SpriteLibrary& library, const std::string& cacheDir) {
    Uint64 start = SDL_GetPerformanceCounter();
    std::string cache = cacheDir;
    if (!cache.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(cache, ec);
        if (ec) {
            Log::Info("Sprite cache " + cache + " cannot be made (" + ec.message() +
                      "); rasterising every start");
            cache.clear();
        }
    }
    std::vector<SpriteRef> todo;
    for (const SpriteRef& s : library.All())
        if (s && !textures_.count(s.get())) todo.push_back(s);
    // Largest first, so the costly backgrounds do not start last and hold up the end.
    const float scale = textureScale_;
    std::stable_sort(todo.begin(), todo.end(), [scale](const SpriteRef& a, const SpriteRef& b) {
        PixelPoint pa = SpriteAtlas::PixelSize(a->size, scale), pb = SpriteAtlas::PixelSize(b->size, scale);
        return int64_t(pa.x) * pa.y > int64_t(pb.x) * pb.y;
    });

    // Rasterising dominates start-up, so files are read in parallel; textures are made here after.
    std::vector<SDL_Surface*> surfaces(todo.size(), nullptr);
    std::vector<std::string> errors(todo.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < todo.size(); i = next++)
            if (!todo[i]->path.empty()) surfaces[i] = RasteriseSprite(*todo[i], errors[i], cache, scale);
    };
    size_t threads = std::min<size_t>(todo.size(), std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<std::thread> pool;
    for (size_t i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    PackIntoPages(todo, surfaces);
    for (size_t i = 0; i < todo.size(); ++i) {
        const Sprite& sprite = *todo[i];
        if (textures_.count(&sprite)) continue;
        Texture t;
        if (surfaces[i]) {
            t = Upload(sprite, surfaces[i]);
            SDL_FreeSurface(surfaces[i]);
        } else {
            if (!sprite.path.empty()) LogLoadFailure(sprite, errors[i]);
            t = Placeholder();
        }
        t.keep = todo[i];
        textures_[&sprite] = t;
    }
#ifdef __GLIBC__
    // The sprites' pixels now live in the textures; the heap (and each rasterising thread's own
    // arena) would otherwise keep their freed copies as the process's memory for good.
    malloc_trim(0);
#endif
    preloadMs_ = double(SDL_GetPerformanceCounter() - start) * 1000.0 / double(SDL_GetPerformanceFrequency());
    Log::Info("Rasterised " + std::to_string(todo.size()) + " sprites in " + std::to_string(int(preloadMs_)) +
              " ms");
}

const Renderer::Impl::Texture& Renderer::Impl::TextureFor(const SpriteRef& sprite) {
    auto it = textures_.find(sprite.get());
    if (it != textures_.end()) return it->second;
    // A sprite the library did not preload (made at run time): rasterised once, on first use.
    Texture t = Rasterise(*sprite);
    t.keep = sprite;
    return textures_[sprite.get()] = t;
}

void Renderer::Impl::OnDraw() {
    drawn_ = 0;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(sdl_, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    view_ = ToSdl(Letterbox(ow, oh, canvas_.aspect()));
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);

    Camera* camera = Camera::Main(scene_);
    if (!camera) {
        if (!reportedNoCamera_) Log::Error("No main camera: nothing drawn");
        reportedNoCamera_ = true;
    } else {
        const Color& bg = camera->background;
        SDL_SetRenderDrawColor(sdl_, ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), 255);
        SDL_RenderFillRect(sdl_, &view_);

        float size = camera->orthographicSize > 0 ? camera->orthographicSize : 1;
        ScreenView view{camera->transform().position(),
                        float(view_.h) / (2 * size),
                        view_.x + view_.w * 0.5f,
                        view_.y + view_.h * 0.5f,
                        float(view_.x),
                        float(view_.y),
                        float(view_.x + view_.w),
                        float(view_.y + view_.h)};
        CollectItems(view);
        SortItems();
        DrawItems(view);
    }
    if (overlay_) overlay_(ToHandle(sdl_), ToPixels(view_));
}

void Renderer::Impl::CollectItems(const ScreenView& v) {
    items_.clear();
    ParticleRenderer::View onScreen{
        {v.eye.x, v.eye.y}, v.ppu, {v.centreX, v.centreY}, v.left, v.top, v.right, v.bottom};
    uint32_t index = 0;
    for (const auto& obj : scene_.objects()) {
        if (obj->parked()) continue;  // far behind the view
        for (const auto& c : obj->components()) {
            if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) {
                if (!ps->enabled || ps->IsRemoved() || ps->particles().empty()) continue;
                if (!obj->ActiveInHierarchy()) break;
                const Texture* texture = ps->sprite ? &TextureFor(ps->sprite) : &Solid();
                float z = obj->transform().position().z;
                ParticleRenderer::Collect(*ps, onScreen, [&](const ParticleRenderer::Quad& q) {
                    items_.push_back({ps->sortingOrder, z, obj->serial(), index++, texture, q.dst, q.angle,
                                      SDL_FLIP_NONE, q.tint});
                });
                continue;
            }
            auto* sr = dynamic_cast<SpriteRenderer*>(c.get());
            if (!sr || !sr->enabled || sr->IsRemoved() || !sr->sprite) continue;
            if (!obj->ActiveInHierarchy()) break;
            const Transform& t = obj->transform();
            Vec3 pos = t.position();
            Vec3 scale = t.lossyScale();
            float w = std::fabs(sr->sprite->size.x * scale.x) * v.ppu;
            float h = std::fabs(sr->sprite->size.y * scale.y) * v.ppu;
            // Sprites laid edge to edge (background tiles) overlap by a pixel, so their
            // antialiased edges never show a seam.
            if (w > 0.5f * (v.right - v.left)) w += 1.5f;
            float x = v.centreX + (pos.x - v.eye.x) * v.ppu;
            float y = v.centreY - (pos.y - v.eye.y) * v.ppu;
            float reach = 0.5f * std::sqrt(w * w + h * h);
            if (w <= 0 || h <= 0 || x + reach < v.left || x - reach > v.right || y + reach < v.top ||
                y - reach > v.bottom)
                continue;
            int flip = SDL_FLIP_NONE;
            if ((scale.x < 0) != sr->flipX) flip |= SDL_FLIP_HORIZONTAL;
            if (scale.y < 0) flip |= SDL_FLIP_VERTICAL;
            const Color& col = sr->color;
            items_.push_back({sr->sortingOrder, pos.z, obj->serial(), index++, &TextureFor(sr->sprite),
                              SDL_FRect{x - w * 0.5f, y - h * 0.5f, w, h}, -double(t.rotation()),
                              SDL_RendererFlip(flip),
                              SDL_Color{ToByte(col.r), ToByte(col.g), ToByte(col.b), ToByte(col.a)}});
        }
    }
}

void Renderer::Impl::SortItems() {
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.z != b.z) return a.z > b.z;
        if (a.serial != b.serial) return a.serial < b.serial;
        return a.index < b.index;
    });
}

// Runs of sprites on one texture (an atlas page) go out as one geometry call.
void Renderer::Impl::DrawItems(const ScreenView& screen) {
    SDL_RenderSetClipRect(sdl_, &view_);
    vertices_.clear();
    indices_.clear();
    SDL_Texture* batch = nullptr;
    float texW = 1, texH = 1;
    auto flush = [&] {
        DrawGeometry(sdl_, batch, vertices_, indices_);
        vertices_.clear();
        indices_.clear();
    };
    for (const Item& it : items_) {
        SDL_Texture* texture = it.texture->texture;
        if ((!texture && it.texture != &Solid()) || it.tint.a == 0) continue;
        if (texture != batch) {
            flush();
            batch = texture;
            int w = 1, h = 1;
            if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
            texW = float(w);
            texH = float(h);
        }
        const SDL_Rect& src = it.texture->source;
        float u0 = float(src.x) / texW, u1 = float(src.x + src.w) / texW;
        float v0 = float(src.y) / texH, v1 = float(src.y + src.h) / texH;
        if (it.flip & SDL_FLIP_HORIZONTAL) std::swap(u0, u1);
        if (it.flip & SDL_FLIP_VERTICAL) std::swap(v0, v1);
        // Screen y points down, so a positive angle turns clockwise on screen.
        float rad = float(it.angle) * kDegToRad;
        float c = std::cos(rad), s = std::sin(rad);
        float hw = it.dst.w * 0.5f, hh = it.dst.h * 0.5f;
        float cx = it.dst.x + hw, cy = it.dst.y + hh;
        ClipPolygon poly;
        auto corner = [&](float dx, float dy, float u, float v) {
            poly.corner[poly.count++] = {cx + dx * c - dy * s, cy + dx * s + dy * c, u, v};
        };
        corner(-hw, -hh, u0, v0);
        corner(hw, -hh, u1, v0);
        corner(hw, hh, u1, v1);
        corner(-hw, hh, u0, v1);
        // SDL's software rasteriser reads outside the texture for large triangles that reach
        // far beyond the output, so only the part inside the view goes to it.
        if (!ClipToView(poly, screen.left, screen.top, screen.right, screen.bottom, std::min(u0, u1),
                        std::max(u0, u1), std::min(v0, v1), std::max(v0, v1), copyUpright_))
            continue;
        int base = int(vertices_.size());
        for (int k = 0; k < poly.count; ++k) {
            const ClipCorner& q = poly.corner[k];
            vertices_.push_back({{q.x, q.y}, it.tint, {q.u, q.v}});
        }
        for (int k = 1; k + 1 < poly.count; ++k)
            for (int i : {0, k, k + 1}) indices_.push_back(base + i);
        ++drawn_;
    }
    flush();
    SDL_RenderSetClipRect(sdl_, nullptr);
}

bool Renderer::Impl::SaveScreenshot(const std::string& pngPath) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(sdl_, &w, &h) != 0 || w <= 0 || h <= 0) {
        Log::Error("Cannot save the screenshot " + pngPath + ": no output (" + SDL_GetError() + ")");
        return false;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = s && SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (!ok) {
        Log::Error("Cannot save the screenshot " + pngPath + ": " + SDL_GetError());
        SDL_FreeSurface(s);
        return false;
    }
    // Encoded in memory and then written and checked whole: the image writer does not report a
    // file cut short by a full disk.
    std::vector<unsigned char> png;
    SDL_RWops* sink = MemorySink(png);
    ok = sink && IMG_SavePNG_RW(s, sink, 1) == 0;
    SDL_FreeSurface(s);
    if (!ok) {
        Log::Error("Cannot save the screenshot " + pngPath + ": " + SDL_GetError());
        return false;
    }
    std::FILE* f = std::fopen(pngPath.c_str(), "wb");
    ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        Log::Error("Cannot save the screenshot " + pngPath + ": " + std::strerror(errno));
        // A cut-short image is not left behind; a device or anything else is never removed.
        std::error_code ec;
        if (std::filesystem::is_regular_file(pngPath, ec)) std::filesystem::remove(pngPath, ec);
    }
    return ok;
}

Vec2 Renderer::Impl::ScreenToCanvas(int x, int y) const {
    if (view_.w <= 0 || view_.h <= 0) return {0, 0};
    float u = (float(x) + 0.5f - float(view_.x)) / float(view_.w);
    float v = (float(y) + 0.5f - float(view_.y)) / float(view_.h);
    return {(u - 0.5f) * canvas_.width, (0.5f - v) * canvas_.height};
}

}  // namespace platform
