#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "platform/render/internal/Geometry.hpp"

namespace {

using platform::DrawGeometry;
using platform::kSoftwareLoadLimit;
using platform::PrepareForSoftware;
using platform::SoftwareLoad;

constexpr int kTexW = 2048, kTexH = 1187;  // a full-width background at this output's size
constexpr Uint32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kBlack = 0xFF000000;
constexpr float kPi = 3.14159265f;

SDL_Vertex V(float x, float y, float u, float v) {
    return {{x, y}, {255, 255, 255, 255}, {u, v}};
}

// Four corners as a fan: 0 1 2, 0 2 3.
void AddQuad(std::vector<SDL_Vertex>& vs, std::vector<int>& is, std::initializer_list<SDL_Vertex> corners) {
    int base = int(vs.size());
    vs.insert(vs.end(), corners);
    for (int k : {0, 1, 2, 0, 2, 3}) is.push_back(base + k);
}

// A quad centred on (cx, cy), half sizes hw × hh, turned by `degrees`, showing the texture from
// (u0, v0) to (u1, v1): a sprite on an atlas page, away from its origin.
void AddTurnedQuad(std::vector<SDL_Vertex>& vs, std::vector<int>& is, float cx, float cy, float hw, float hh,
                   float degrees, float u0 = 0.25f, float v0 = 0.5f, float u1 = 0.75f, float v1 = 1) {
    float c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    auto at = [&](float x, float y, float u, float v) {
        return V(cx + x * c - y * s, cy + x * s + y * c, u, v);
    };
    AddQuad(vs, is, {at(-hw, -hh, u0, v0), at(hw, -hh, u1, v0), at(hw, hh, u1, v1), at(-hw, hh, u0, v1)});
}

double Area(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
    return std::fabs(double(b.position.x - a.position.x) * (c.position.y - a.position.y) -
                     double(b.position.y - a.position.y) * (c.position.x - a.position.x)) /
           2;
}

// The software renderer on a 1110 × 540 picture, and a texture red on its left half, blue on its
// right.
class SoftwareGeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        out = SDL_CreateRGBSurfaceWithFormat(0, 1110, 540, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(out, nullptr);
        sdl = SDL_CreateSoftwareRenderer(out);
        ASSERT_NE(sdl, nullptr);
        texture = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kTexW, kTexH);
        ASSERT_NE(texture, nullptr);
        std::vector<Uint32> pixels(size_t(kTexW) * kTexH);
        for (int y = 0; y < kTexH; ++y)
            for (int x = 0; x < kTexW; ++x)
                pixels[size_t(y) * kTexW + size_t(x)] = x < kTexW / 2 ? kRed : kBlue;
        SDL_UpdateTexture(texture, nullptr, pixels.data(), kTexW * 4);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
    }
    void TearDown() override {
        if (texture) SDL_DestroyTexture(texture);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (out) SDL_FreeSurface(out);
    }
    Uint32 At(int x, int y) {
        SDL_RenderFlush(sdl);
        return static_cast<Uint32*>(out->pixels)[size_t(y) * size_t(out->pitch / 4) + size_t(x)];
    }

    SDL_Surface* out = nullptr;
    SDL_Renderer* sdl = nullptr;
    SDL_Texture* texture = nullptr;
};

// A background as wide as the view, cut to it so that its corners start at the top right: as
// two triangles SDL's rasteriser read far outside the texture (and crashed) on it.
TEST_F(SoftwareGeometryTest, AViewWideBackgroundIsDrawnFromItsTexture) {
    std::vector<SDL_Vertex> vs;
    std::vector<int> is;
    AddQuad(vs, is,
            {V(1074.882f, 0, 1, 0.05f), V(1074.882f, 540, 1, 0.95f), V(38.458f, 540, 0, 0.95f),
             V(38.458f, 0, 0, 0.05f)});
    ASSERT_GT(SoftwareLoad(vs[0], vs[1], vs[2], kTexW, kTexH), kSoftwareLoadLimit)
        << "the case that overflowed";
    DrawGeometry(sdl, texture, vs, is);
    EXPECT_EQ(At(20, 270), kBlack);
    EXPECT_EQ(At(200, 100), kRed);
    EXPECT_EQ(At(400, 500), kRed);
    EXPECT_EQ(At(700, 100), kBlue);
    EXPECT_EQ(At(1000, 500), kBlue);
    EXPECT_EQ(At(1100, 270), kBlack);
}

// Turned, it cannot be copied as a rectangle: it is cut into triangles the rasteriser can take,
// and each point still shows its own part of the texture.
TEST_F(SoftwareGeometryTest, ALargeTurnedSpriteIsCutAndStillMapsEveryPoint) {
    std::vector<SDL_Vertex> vs;
    std::vector<int> is;
    AddTurnedQuad(vs, is, 555, 270, 500, 400, 10);
    DrawGeometry(sdl, texture, vs, is);
    float c = std::cos(10 * kPi / 180), s = std::sin(10 * kPi / 180);
    for (float local : {-400.0f, -250.0f, -100.0f, 100.0f, 250.0f, 400.0f})
        for (float down : {-150.0f, 0.0f, 150.0f}) {
            int x = int(std::lround(555 + local * c - down * s)),
                y = int(std::lround(270 + local * s + down * c));
            EXPECT_EQ(At(x, y), local < 0 ? kRed : kBlue) << "at local x " << local << ", y " << down;
        }
}

// What goes to the rasteriser: small triangles as they came, a rectangle in the order SDL copies,
// everything else cut under the limit with nothing of its area lost.
TEST(SoftwareGeometry, OnlyWhatWouldOverflowChanges) {
    {
        std::vector<SDL_Vertex> vs;
        std::vector<int> is;
        AddTurnedQuad(vs, is, 100, 100, 40, 30, 25);
        auto before = is;
        PrepareForSoftware(kTexW, kTexH, vs, is);
        EXPECT_EQ(is, before);
    }
    {
        std::vector<SDL_Vertex> vs;
        std::vector<int> is;
        AddQuad(vs, is, {V(1000, 0, 1, 0), V(1000, 500, 1, 1), V(0, 500, 0, 1), V(0, 0, 0, 0)});
        PrepareForSoftware(kTexW, kTexH, vs, is);
        ASSERT_EQ(is.size(), 6u);
        const SDL_Vertex& first = vs[size_t(is[0])];
        EXPECT_EQ(first.position.x, 0);
        EXPECT_EQ(first.position.y, 0) << "top left first";
        EXPECT_EQ(vs[size_t(is[2])].position.x, 1000);
        EXPECT_EQ(vs[size_t(is[2])].position.y, 500) << "then the far corner";
    }
    {
        std::vector<SDL_Vertex> vs;
        std::vector<int> is;
        AddTurnedQuad(vs, is, 555, 270, 900, 600, 33);
        double area = Area(vs[0], vs[1], vs[2]) + Area(vs[0], vs[2], vs[3]);
        PrepareForSoftware(kTexW, kTexH, vs, is);
        ASSERT_GT(is.size(), 6u);
        double total = 0;
        for (size_t i = 0; i < is.size(); i += 3) {
            const SDL_Vertex &a = vs[size_t(is[i])], &b = vs[size_t(is[i + 1])], &c = vs[size_t(is[i + 2])];
            EXPECT_LE(SoftwareLoad(a, b, c, kTexW, kTexH), kSoftwareLoadLimit);
            total += Area(a, b, c);
        }
        EXPECT_NEAR(total, area, area * 1e-5);
    }
}

}  // namespace
