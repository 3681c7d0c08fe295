#pragma once

// The engine's own: only its sources (built with GULPO_ENGINE_INTERNAL) may include this header.
#ifndef GULPO_ENGINE_INTERNAL
#error "an engine-internal header, included from outside src/platform/"
#endif

// What physics' own files share about Box2D: the world, each component's Box2D objects, and the
// step's settings. Nothing outside physics/ names a Box2D type.
#include <box2d/box2d.h>

#include <utility>
#include <vector>

#include "platform/physics/BareWorld.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody2D.hpp"

namespace platform {

// Solver iterations of every step: the scene's world and its bare copy do the same work.
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

// Trigger entries begun during a step, kept for delivery after it (Box2D forbids changing the
// world from inside its callbacks).
class Physics::ContactBuffer : public b2ContactListener {
  public:
    std::vector<Entry> begun;
    std::vector<std::pair<Collider2D*, Collider2D*>>* stillTouching = nullptr;
    void BeginContact(b2Contact* contact) override;
};

struct Physics::World {
    b2World box2d{b2Vec2(0, kGravity)};
    ContactBuffer contacts;
    // The components synced each step, in the order they joined; their Box2D bodies are kept
    // beside them so the step's loops read no handle.
    std::vector<std::pair<Rigidbody2D*, b2Body*>> bodies;
    std::vector<std::pair<Collider2D*, b2Body*>> staticColliders;
    // Objects the game changed since the last step (their transforms put them here), and beside
    // the lists above which of their entries to visit, so the visits keep the lists' order.
    std::vector<GameObject*> touched;
    std::vector<uint8_t> visitBody, visitStatic;
};

struct Rigidbody2D::Handle {
    b2Body* body = nullptr;  // made when the component wakes
};

struct Collider2D::Handle {
    b2Fixture* fixture = nullptr;
    // The static body of a collider without a Rigidbody2D.
    b2Body* ownBody = nullptr;
};

struct BareWorld::World {
    explicit World(b2Vec2 gravity) : box2d(gravity) {}
    b2World box2d;
};

// A collider's fixture names the collider in its user data.
inline Collider2D* ColliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

}  // namespace platform
