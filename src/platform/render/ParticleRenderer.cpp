/*
 * Turns a particle into a tinted screen rectangle, or rejects it when it is transparent, empty or
 * outside the view. Project expects its caller to pass the proportions that Shape computes.
 */
#include "platform/render/internal/ParticleRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

Uint8 ToByte(float v) {
    return Uint8(std::lround(Clamp01(v) * 255.0f));
}

}  // namespace

// A 4 by 2 sprite gives {1, 0.5}, so a particle's size measures its longer side.
Vec2 ParticleRenderer::Shape(const ParticleSystem& system) {
    if (!system.sprite) return {1, 1};
    Vec2 s = system.sprite->size;
    float longest = std::max(std::fabs(s.x), std::fabs(s.y));
    if (longest <= 0) return {1, 1};
    return {std::fabs(s.x) / longest, std::fabs(s.y) / longest};
}

bool ParticleRenderer::Project(const ParticleSystem::Particle& p, Vec2 origin, Vec2 shape, const View& view,
                               Quad& out) {
    out.tint = {ToByte(p.color.r), ToByte(p.color.g), ToByte(p.color.b), ToByte(p.color.a)};
    float size = std::fabs(p.size) * view.pixelsPerUnit;
    float w = size * shape.x, h = size * shape.y;
    if (out.tint.a == 0 || w <= 0 || h <= 0) return false;
    float x = view.centre.x + (origin.x + p.position.x - view.eye.x) * view.pixelsPerUnit;
    float y = view.centre.y - (origin.y + p.position.y - view.eye.y) * view.pixelsPerUnit;
    // Half the diagonal covers the rectangle at any rotation, so culling needs no angle: 6 by 8
    // pixels reach 5.
    float reach = 0.5f * std::sqrt(w * w + h * h);
    if (x + reach < view.left || x - reach > view.right || y + reach < view.top || y - reach > view.bottom)
        return false;
    out.dst = {x - w * 0.5f, y - h * 0.5f, w, h};
    out.angle = -double(p.rotation);
    return true;
}

}  // namespace platform
