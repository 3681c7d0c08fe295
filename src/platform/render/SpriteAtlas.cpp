/*
 * Turns sprite files into pixels and packs them onto texture pages. LoadSurface reads a sprite's
 * file, takes its pixels from the cache folder when they are there, and otherwise has SDL_image
 * rasterise the SVG at the size PixelSizeOf gives. Pack decides only from sizes where each sprite
 * goes, and ComposeAtlasPage then copies the surfaces to those places, so the sizes, surfaces and
 * places must stay in the same order. WriteFolder runs the whole chain and saves PNG pages plus a
 * text index, which ReadIndex checks line by line when it is loaded. Surfaces are plain SDL
 * pointers, and whoever receives one frees it.
 */
#include "platform/render/SpriteAtlas.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/internal/SpriteAtlasPixels.hpp"

namespace platform {
namespace {

// Rasterised pixels per world unit, and the bounds of a texture's long side.
constexpr float kPixelsPerUnit = 128;
// Both bounds are multiplied by the scale as well, so at scale 0.5 the long side lies between 128
// and 1024.
constexpr int kMinLongSide = 256;
constexpr int kMaxLongSide = 2048;

PixelPoint PixelSizeOf(Vec2 size, float scale) {
    scale = std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.25f, 1.0f);
    float longWorld = std::max(size.x, size.y);
    float shortWorld = std::min(size.x, size.y);
    int longPx = std::clamp(int(std::lround(longWorld * kPixelsPerUnit * scale)), int(std::lround(kMinLongSide * scale)),
                            int(std::lround(kMaxLongSide * scale)));
    // The short side follows the long side after clamping, which keeps the shape: 20 x 1 units
    // would be 2560 pixels long, becomes 2048, and the short side is 2048 / 20, rounded to 102.
    // The minimum of 1 stops a very thin sprite from rounding to nothing, and a sprite without a
    // positive side becomes a square.
    int shortPx = longWorld > 0 ? std::max(1, int(std::lround(longPx * shortWorld / longWorld))) : longPx;
    return size.x >= size.y ? PixelPoint{longPx, shortPx} : PixelPoint{shortPx, longPx};
}

// The cache's name for a sprite's pixels: its file's content, the output size and the format.
std::string CacheName(const std::string& content, PixelPoint px) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char ch : content) h = (h ^ ch) * 1099511628211ull;
    char name[64];
    // At most 45 bytes with the terminator: 16 hex digits, two ints of up to 11 characters, and
    // the fixed parts.
    std::snprintf(name, sizeof name, "%016llx-%dx%d.px1", (unsigned long long)h, px.x, px.y);
    return name;
}

// Exactly eight characters with no terminating zero, so it is compared and written with an
// explicit length of 8, not as a C string.
constexpr char kCacheMagic[8] = {'G', 'U', 'L', 'P', 'X', 'v', '1', '\n'};

// Pixels the cache kept, or null when the file is absent or not exactly what it should be.
SDL_Surface* ReadCached(const std::string& path, PixelPoint px) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    char magic[8];
    uint32_t wh[2];
    if (!in.read(magic, 8) || std::memcmp(magic, kCacheMagic, 8) != 0) return nullptr;
    if (!in.read(reinterpret_cast<char*>(wh), sizeof wh) || wh[0] != uint32_t(px.x) ||
        wh[1] != uint32_t(px.y))
        return nullptr;
    // The same format LoadSurface converts to before it calls WriteCached, so the bytes can be
    // read straight into the surface.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, px.x, px.y, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    // The file holds rows without padding, but a surface's pitch may be wider than its pixels, so
    // each row is read to its own start.
    for (int y = 0; y < px.y; ++y)
        if (!in.read(static_cast<char*>(s->pixels) + ptrdiff_t(y) * s->pitch, std::streamsize(px.x) * 4)) {
            SDL_FreeSurface(s);
            return nullptr;
        }
    if (in.peek() != std::char_traits<char>::eof()) {  // longer than it should be
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

// Written beside and renamed, so a reader never sees half a file.
void WriteCached(const std::string& path, SDL_Surface* s) {
    // The thread's id in the name keeps two threads that store the same entry from writing into
    // one temporary file.
    std::string tmp =
        path + ".tmp" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        uint32_t wh[2] = {uint32_t(s->w), uint32_t(s->h)};
        out.write(kCacheMagic, 8);
        out.write(reinterpret_cast<const char*>(wh), sizeof wh);
        for (int y = 0; y < s->h; ++y)
            out.write(static_cast<const char*>(s->pixels) + ptrdiff_t(y) * s->pitch,
                      std::streamsize(s->w) * 4);
        if (!out) {
            // Closed before removal, since some systems will not delete a file that is still open.
            out.close();
            std::remove(tmp.c_str());
            return;
        }
    }
    // A failed rename costs only the cache entry; the caller still has its surface, so nothing is
    // reported.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) std::remove(tmp.c_str());
}

// Thread-safe: touches no renderer state, so several files can be rasterised at once.
SDL_Surface* LoadSurface(const Sprite& sprite, std::string& error, const std::string& cacheDir, float scale) {
    PixelPoint px = PixelSizeOf(sprite.size, scale);
    std::ifstream file(sprite.path, std::ios::binary);
    if (!file) {
        error = "cannot read the file (" + std::string(std::strerror(errno)) + ")";
        return nullptr;
    }
    // The file is read even when the cache can serve it, because the cache name is made from its
    // content. An edited file therefore gets a new name and never matches old pixels.
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string cached = cacheDir.empty() ? "" : cacheDir + "/" + CacheName(content, px);
    if (!cached.empty())
        if (SDL_Surface* s = ReadCached(cached, px)) return s;
    // The stream only points into content, which must therefore stay alive and unchanged until the
    // SVG has been loaded.
    SDL_RWops* rw = SDL_RWFromConstMem(content.data(), int(content.size()));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, px.x, px.y);
    SDL_RWclose(rw);
    if (!s) {
        error = IMG_GetError();
        return nullptr;
    }
    // Without a cache the surface keeps the format the loader gave it; with one it is ARGB8888.
    // Callers must not assume either, which is why ComposeAtlasPage checks.
    if (cached.empty()) return s;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!argb) {
        error = SDL_GetError();
        return nullptr;
    }
    // ReadCached refuses a file whose stored size differs from px, so pixels of another size would
    // be written and never used.
    if (argb->w == px.x && argb->h == px.y) WriteCached(cached, argb);
    return argb;
}


// A whole number of the index; advances s past it and the spaces after.
bool TakeInt(std::string_view& s, int& v) {
    // From "12 34" this takes 12 and leaves "34". A minus sign is parsed and then refused, as is a
    // number too large for int. Text stuck to the number stays in s, where the caller's next
    // TakeInt or its check for an empty rest refuses it.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || v < 0) return false;
    s.remove_prefix(size_t(end - s.data()));
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return true;
}

}  // namespace

// A linear search that gives the first match. The pointer leads into places, so it is no longer
// valid once that vector grows or the index goes away.
const SpriteAtlas::Place* SpriteAtlas::Index::Find(std::string_view name) const {
    for (const Place& p : places)
        if (p.name == name) return &p;
    return nullptr;
}

PixelPoint SpriteAtlas::PixelSize(Vec2 worldSize, float scale) {
    return PixelSizeOf(worldSize, scale);
}

// The caller owns the returned surface and frees it with SDL_FreeSurface; on null, error holds the
// reason.
SDL_Surface* RasteriseSprite(const Sprite& sprite, std::string& error, const std::string& cacheDir,
                             float scale) {
    return LoadSurface(sprite, error, cacheDir, scale);
}

// Fills shelves from left to right and stacks them downwards. With pageSide 256, sizes 100x60,
// 100x100 and 100x40 take 104x64, 104x104 and 104x44 with gutters. The 100x100 goes first at
// (2,2), the 100x60 beside it at (106,2), and the 100x40 would reach 312, so it starts a shelf at
// (2,106). The page is cut to 208 x 148. A size without two positive sides gets no place in either
// mode.
SpriteAtlas::Index SpriteAtlas::Pack(const std::vector<PixelPoint>& sizes, int pageSide, bool shareOnly) {
    Index index;
    index.places.resize(sizes.size());
    std::vector<size_t> order;
    for (size_t i = 0; i < sizes.size(); ++i) {
        PixelPoint s = sizes[i];
        bool shared = s.x > 0 && s.y > 0 && s.x <= kMaxPacked && s.y <= kMaxPacked &&
                      s.x + 2 * kGutter <= pageSide && s.y + 2 * kGutter <= pageSide;
        if (shared) {
            order.push_back(i);
        } else if (!shareOnly && s.x > 0 && s.y > 0) {
            // A page of its own is exactly the sprite's size and has no gutter. These pages are
            // numbered before the shared ones, which are added after this loop.
            index.places[i] = {"", int(index.pages.size()), {0, 0, s.x, s.y}};
            index.pages.push_back(s);
        }
    }
    // Shelves of similar heights waste the least space: tallest first, then widest.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (sizes[a].y != sizes[b].y) return sizes[a].y > sizes[b].y;
        return sizes[a].x > sizes[b].x;
    });
    size_t next = 0;
    // Every round places at least one sprite, because those in order were checked to fit an empty
    // page with their gutters. Without that check this loop would never end.
    while (next < order.size()) {
        int page = int(index.pages.size());
        int x = 0, y = 0, shelf = 0, usedW = 0;
        for (; next < order.size(); ++next) {
            PixelPoint s = sizes[order[next]];
            int w = s.x + 2 * kGutter, h = s.y + 2 * kGutter;
            if (x + w > pageSide) {
                x = 0;
                y += shelf;
                shelf = 0;
            }
            // next is not advanced here, so this sprite becomes the first one on the following
            // page.
            if (y + h > pageSide) break;
            index.places[order[next]] = {"", page, {x + kGutter, y + kGutter, s.x, s.y}};
            x += w;
            usedW = std::max(usedW, x);
            shelf = std::max(shelf, h);
        }
        // When the loop stopped right after opening a shelf, shelf is 0 and y alone is the height
        // used.
        index.pages.push_back({usedW, y + shelf});
    }
    return index;
}

// surfaces[i] belongs to index.places[i] and must be at least as large as its rect, since the copy
// goes by the rect. A null surface leaves its area transparent.
SDL_Surface* ComposeAtlasPage(const SpriteAtlas::Index& index, int page,
                              const std::vector<SDL_Surface*>& surfaces) {
    if (page < 0 || size_t(page) >= index.pages.size()) return nullptr;
    PixelPoint size = index.pages[size_t(page)];
    SDL_Surface* atlas = SDL_CreateRGBSurfaceWithFormat(0, size.x, size.y, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!atlas) return nullptr;
    SDL_FillRect(atlas, nullptr, 0);
    auto* dst = static_cast<Uint32*>(atlas->pixels);
    const int dstPitch = atlas->pitch / 4;
    for (size_t i = 0; i < index.places.size() && i < surfaces.size(); ++i) {
        const SpriteAtlas::Place& p = index.places[i];
        if (p.page != page || !surfaces[i]) continue;
        SDL_Surface* src = surfaces[i]->format->format == SDL_PIXELFORMAT_ARGB8888
                               ? surfaces[i]
                               : SDL_ConvertSurfaceFormat(surfaces[i], SDL_PIXELFORMAT_ARGB8888, 0);
        if (!src) continue;
        // A page of its own has no room for a gutter: the texture's own edge clamps.
        int gutter = std::min({SpriteAtlas::kGutter, p.rect.x, p.rect.y, size.x - p.rect.x - p.rect.w,
                               size.y - p.rect.y - p.rect.h});
        const auto* px = static_cast<const Uint32*>(src->pixels);
        const int srcPitch = src->pitch / 4;
        // Clamping repeats the edges into the gutter: with a gutter of 2 and 100 rows, rows -2 and
        // -1 copy row 0, and rows 100 and 101 copy row 99. Columns work the same way, which fills
        // the corners too.
        for (int row = -gutter; row < p.rect.h + gutter; ++row) {
            const Uint32* line = px + std::clamp(row, 0, p.rect.h - 1) * srcPitch;
            Uint32* out = dst + (p.rect.y + row) * dstPitch + p.rect.x;
            for (int col = -gutter; col < p.rect.w + gutter; ++col) out[col] = line[std::clamp(col, 0, p.rect.w - 1)];
        }
        if (src != surfaces[i]) SDL_FreeSurface(src);
    }
    return atlas;
}

std::string SpriteAtlas::WriteIndex(const Index& index) {
    std::ostringstream out;
    out << "gulpo-atlas 1\n";
    // Pages come first because ReadIndex checks each sprite against the pages it has already read.
    for (PixelPoint p : index.pages) out << "page " << p.x << ' ' << p.y << '\n';
    for (const Place& p : index.places)
        if (p.page >= 0)
            out << "sprite " << p.name << ' ' << p.page << ' ' << p.rect.x << ' ' << p.rect.y << ' ' << p.rect.w
                << ' ' << p.rect.h << '\n';
    return out.str();
}

// Builds a local index and moves it to out only at the end, so a refused text leaves out as it
// was.
bool SpriteAtlas::ReadIndex(std::string_view text, Index& out, std::string& error) {
    Index index;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (!text.empty()) {
        size_t nl = text.find('\n');
        // The last line needs its line end too, so a text cut off in the middle of a line is
        // refused.
        if (nl == std::string_view::npos) return fail("no line end");
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl + 1);
        ++lineNo;
        if (lineNo == 1) {
            if (line != "gulpo-atlas 1") return fail("not a sprite atlas index of this version");
            continue;
        }
        if (line.substr(0, 5) == "page ") {
            line.remove_prefix(5);
            PixelPoint p{};
            if (!TakeInt(line, p.x) || !TakeInt(line, p.y) || !line.empty() || p.x <= 0 || p.y <= 0 ||
                p.x > 16384 || p.y > 16384)
                return fail("a page is not two sizes from 1 to 16384");
            if (!index.places.empty()) return fail("a page after the sprites");
            index.pages.push_back(p);
        } else if (line.substr(0, 7) == "sprite ") {
            line.remove_prefix(7);
            size_t sp = line.find(' ');
            if (sp == 0 || sp == std::string_view::npos) return fail("a sprite without a name");
            Place p;
            p.name = std::string(line.substr(0, sp));
            line.remove_prefix(sp + 1);
            if (!TakeInt(line, p.page) || !TakeInt(line, p.rect.x) || !TakeInt(line, p.rect.y) ||
                !TakeInt(line, p.rect.w) || !TakeInt(line, p.rect.h) || !line.empty())
                return fail("a sprite is not a page and four numbers");
            // TakeInt has already refused negative numbers, so the cast cannot turn one into a
            // huge index.
            if (size_t(p.page) >= index.pages.size()) return fail("a sprite on a page that is not there");
            PixelPoint page = index.pages[size_t(p.page)];
            if (p.rect.w <= 0 || p.rect.h <= 0 || p.rect.x + p.rect.w > page.x || p.rect.y + p.rect.h > page.y)
                return fail("a sprite outside its page");
            if (index.Find(p.name)) return fail("sprite " + p.name + " twice");
            index.places.push_back(std::move(p));
        } else {
            return fail("neither a page nor a sprite");
        }
    }
    if (lineNo == 0) return fail("empty");
    out = std::move(index);
    return true;
}

// The index is written last, after every page has been saved, so a failure on a page leaves no new
// atlas.txt behind.
bool SpriteAtlas::WriteFolder(const SpriteLibrary& library, const std::string& dir, int pageSide, std::string& error,
                              float scale) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot make " + dir + ": " + ec.message();
        return false;
    }
    std::vector<SpriteRef> sprites;
    for (const SpriteRef& s : library.All())
        if (s && !s->path.empty()) sprites.push_back(s);
    std::vector<SDL_Surface*> surfaces(sprites.size(), nullptr);
    std::vector<PixelPoint> sizes(sprites.size(), PixelPoint{0, 0});
    bool ok = true;
    for (size_t i = 0; i < sprites.size() && ok; ++i) {
        std::string why;
        surfaces[i] = RasteriseSprite(*sprites[i], why, "", scale);
        if (!surfaces[i]) {
            error = "sprite " + sprites[i]->name + ": " + why;
            ok = false;
        } else {
            // Packing uses the size the surface really has, not the one that was asked for.
            sizes[i] = {surfaces[i]->w, surfaces[i]->h};
        }
    }
    Index index;
    if (ok) {
        index = Pack(sizes, pageSide, false);
        for (size_t i = 0; i < sprites.size(); ++i) index.places[i].name = sprites[i]->name;
        for (int page = 0; ok && page < int(index.pages.size()); ++page) {
            SDL_Surface* s = ComposeAtlasPage(index, page, surfaces);
            // PNG keeps the bytes exactly (straight alpha), and every browser decodes it off its main thread.
            SDL_Surface* rgba = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
            std::string path = dir + "/atlas-" + std::to_string(page) + ".png";
            if (!rgba || IMG_SavePNG(rgba, path.c_str()) != 0) {
                error = "cannot write " + path + ": " + SDL_GetError();
                ok = false;
            }
            SDL_FreeSurface(rgba);
            SDL_FreeSurface(s);
        }
    }
    // Runs after success and failure alike; sprites not reached are still null, which
    // SDL_FreeSurface ignores.
    for (SDL_Surface* s : surfaces) SDL_FreeSurface(s);
    if (!ok) return false;
    std::string path = dir + "/atlas.txt";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << WriteIndex(index);
    // Closing flushes the buffer, so the check below also catches a write that fails only then.
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace platform
