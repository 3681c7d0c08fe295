#include "platform/render/internal/Geometry.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

SDL_Vertex Midpoint(const SDL_Vertex& a, const SDL_Vertex& b) {
    auto mix = [](Uint8 x, Uint8 y) { return Uint8((int(x) + int(y) + 1) / 2); };
    return {{(a.position.x + b.position.x) * 0.5f, (a.position.y + b.position.y) * 0.5f},
            {mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
             mix(a.color.a, b.color.a)},
            {(a.tex_coord.x + b.tex_coord.x) * 0.5f, (a.tex_coord.y + b.tex_coord.y) * 0.5f}};
}

float Length2(const SDL_Vertex& a, const SDL_Vertex& b) {
    float dx = a.position.x - b.position.x, dy = a.position.y - b.position.y;
    return dx * dx + dy * dy;
}

bool IsSoftware(SDL_Renderer* sdl) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Two triangles (six indices) that make one upright rectangle of one colour with its texture
// upright too: its corners top left, top right, bottom right, bottom left. SDL's software renderer
// copies such a pair as a rectangle, which has no 32-bit limit, when they come in this order.
bool AsRectangle(const std::vector<SDL_Vertex>& vertices, const int* six, SDL_Vertex (&out)[4]) {
    int corners[4], n = 0;
    for (int k = 0; k < 6; ++k) {
        bool seen = false;
        for (int j = 0; j < n; ++j) seen = seen || corners[j] == six[k];
        if (!seen) {
            if (n == 4) return false;
            corners[n++] = six[k];
        }
    }
    if (n != 4) return false;
    const SDL_Vertex* v[4];
    for (int k = 0; k < 4; ++k) v[k] = &vertices[size_t(corners[k])];
    float x0 = v[0]->position.x, x1 = x0, y0 = v[0]->position.y, y1 = y0;
    for (const SDL_Vertex* p : v) {
        x0 = std::min(x0, p->position.x), x1 = std::max(x1, p->position.x);
        y0 = std::min(y0, p->position.y), y1 = std::max(y1, p->position.y);
    }
    if (!(x0 < x1 && y0 < y1)) return false;
    const SDL_Vertex* at[2][2] = {};  // [bottom][right]
    for (const SDL_Vertex* p : v) {
        bool onX = p->position.x == x0 || p->position.x == x1,
             onY = p->position.y == y0 || p->position.y == y1;
        if (!onX || !onY) return false;
        const SDL_Vertex*& slot = at[p->position.y == y1][p->position.x == x1];
        if (slot) return false;
        slot = p;
    }
    auto same = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
    for (const SDL_Vertex* p : v)
        if (!same(p->color, v[0]->color)) return false;
    // The texture upright: u changes only across, v only down.
    if (at[0][0]->tex_coord.x != at[1][0]->tex_coord.x || at[0][1]->tex_coord.x != at[1][1]->tex_coord.x ||
        at[0][0]->tex_coord.y != at[0][1]->tex_coord.y || at[1][0]->tex_coord.y != at[1][1]->tex_coord.y)
        return false;
    out[0] = *at[0][0];
    out[1] = *at[0][1];
    out[2] = *at[1][1];
    out[3] = *at[1][0];
    return true;
}

struct Triangle {
    SDL_Vertex v[3];
};

}  // namespace

// Rectangles go over in the order SDL copies them in; every other triangle over the limit is
// started at another corner or else cut in halves across its longest edge until each is under
// it (an affine mapping cut this way maps every pixel as before).
void PrepareForSoftware(int tw, int th, std::vector<SDL_Vertex>& vertices, std::vector<int>& indices) {
    auto over = [&](const Triangle& t) {
        return SoftwareLoad(t.v[0], t.v[1], t.v[2], tw, th) > kSoftwareLoadLimit;
    };
    // The same triangle started at another corner: only the last corner's texel counts.
    auto turned = [&](Triangle& t) {
        for (int k = 0; k < 3 && over(t); ++k) t = {{t.v[1], t.v[2], t.v[0]}};
        return !over(t);
    };
    std::vector<int> kept;
    std::vector<Triangle> pending;
    const size_t count = indices.size() - indices.size() % 3;
    kept.reserve(count);
    for (size_t i = 0; i < count; i += 3) {
        // A rectangle SDL copies instead of rasterising: handed over in the order it recognises.
        if (i + 6 <= count) {
            SDL_Vertex rect[4];
            if (AsRectangle(vertices, &indices[i], rect)) {
                int base = int(vertices.size());
                vertices.insert(vertices.end(), {rect[0], rect[1], rect[2], rect[3]});
                kept.insert(kept.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
                i += 3;
                continue;
            }
        }
        Triangle t{{vertices[size_t(indices[i])], vertices[size_t(indices[i + 1])],
                    vertices[size_t(indices[i + 2])]}};
        if (!over(t)) {
            kept.insert(kept.end(), {indices[i], indices[i + 1], indices[i + 2]});
            continue;
        }
        if (turned(t)) {
            int base = int(vertices.size());
            vertices.insert(vertices.end(), {t.v[0], t.v[1], t.v[2]});
            kept.insert(kept.end(), {base, base + 1, base + 2});
            continue;
        }
        pending.push_back(t);
        while (!pending.empty()) {
            Triangle p = pending.back();
            pending.pop_back();
            // Each cut halves the area; a triangle under a pixel is left as it is.
            float longest =
                std::max({Length2(p.v[0], p.v[1]), Length2(p.v[1], p.v[2]), Length2(p.v[2], p.v[0])});
            if (turned(p) || longest < 1) {
                int base = int(vertices.size());
                vertices.insert(vertices.end(), {p.v[0], p.v[1], p.v[2]});
                kept.insert(kept.end(), {base, base + 1, base + 2});
                continue;
            }
            // Rotate so the longest edge runs from v[0] to v[1], keeping the winding.
            while (Length2(p.v[0], p.v[1]) < longest) p = {{p.v[1], p.v[2], p.v[0]}};
            SDL_Vertex m = Midpoint(p.v[0], p.v[1]);
            pending.push_back({{p.v[0], m, p.v[2]}});
            pending.push_back({{m, p.v[1], p.v[2]}});
        }
    }
    indices.swap(kept);
}

double SoftwareLoad(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int textureW,
                    int textureH) {
    // As it computes them: positions truncated to pixels and doubled, texels truncated, and the
    // third vertex's texel coordinates times the cross product.
    auto fixed = [](float v) { return std::trunc(double(v)) * 2; };
    double ax = fixed(a.position.x), ay = fixed(a.position.y);
    double cross = std::fabs((fixed(b.position.x) - ax) * (fixed(c.position.y) - ay) -
                             (fixed(b.position.y) - ay) * (fixed(c.position.x) - ax));
    double texel = std::max(std::fabs(std::trunc(double(c.tex_coord.x * float(textureW)))),
                            std::fabs(std::trunc(double(c.tex_coord.y * float(textureH)))));
    return cross * texel;
}

void DrawGeometry(SDL_Renderer* sdl, SDL_Texture* texture, std::vector<SDL_Vertex>& vertices,
                  std::vector<int>& indices) {
    if (vertices.empty() || indices.empty()) return;
    int tw = 0, th = 0;
    if (texture && IsSoftware(sdl) && SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) == 0)
        PrepareForSoftware(tw, th, vertices, indices);
    SDL_RenderGeometry(sdl, texture, vertices.data(), int(vertices.size()), indices.data(),
                       int(indices.size()));
}

}  // namespace platform
