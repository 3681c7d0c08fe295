#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

#include <SDL.h>

#include "platform/core/Math.hpp"
#include "platform/render/ParticleSystem.hpp"

namespace platform {

// Turns a particle system's live particles into screen quads for the world renderer, which sorts
// them with its sprites by the system's sortingOrder. A particle is a square of its size in world
// units, or its system's sprite with the sprite's shape, its longer side the particle's size.
class ParticleRenderer {
  public:
    // The world camera as the renderer projects it: output pixels, y down.
    struct View {
        Vec2 eye;
        float pixelsPerUnit;
        Vec2 centre;  // the output pixel the eye is at
        float left, top, right, bottom;
    };
    struct Quad {
        SDL_FRect dst;
        double angle;  // degrees, clockwise on screen
        SDL_Color tint;
    };

    // Calls emit(const Quad&) for each particle in view, oldest first (newer ones draw on top).
    template <class Emit>
    static void Collect(const ParticleSystem& system, const View& view, Emit&& emit) {
        Vec2 origin = system.origin();
        Vec2 shape = Shape(system);
        Quad q;
        for (const ParticleSystem::Particle& p : system.particles())
            if (Project(p, origin, shape, view, q)) emit(q);
    }

    // Width and height of a particle per unit of its size.
    static Vec2 Shape(const ParticleSystem& system);
    // False when the particle is invisible or out of view.
    static bool Project(const ParticleSystem::Particle& p, Vec2 origin, Vec2 shape, const View& view,
                        Quad& out);
};

}  // namespace platform
