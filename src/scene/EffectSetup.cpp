/*
 * Creates the particle sets, floating texts and physical items that the game shows or copies
 * later. Rows of numbers go through one helper that turns them into particle systems, and each
 * finished object is stored as a reference in either the scene-object registry or the resource
 * registry. Burst sets stand free in the scene, while the streaming ones hang on the player and
 * are left switched off. The templates at the end carry their motors already, so a copy brings its
 * behaviour with it.
 */
#include "scene/EffectSetup.hpp"

#include "core/GameObjects.hpp"
#include "core/Resources.hpp"
#include "events/Trigger.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/ExtraScoreMotor.hpp"
#include "presentation/PigPoisonMotor.hpp"
#include "presentation/PlayerBurningTextMotor.hpp"
#include "presentation/VomitingAlkoholMotor.hpp"
#include "presentation/WeaponMotor.hpp"

namespace gulpo {
namespace {

using platform::Color;
using platform::GameObject;
using platform::ParticleSystem;

// Rows fill these fields by position, so a new or moved field shifts the numbers in both tables
// below, mostly without a compile error since nearly all are floats. A set uses either burst or
// rate: BadFoodParticles has burst 24 and rate 0, PlayerFlagParticles burst 0 and rate 30.
struct Look {
    const char* sprite;
    int burst;
    float rate, duration, lifetime, speed, spread, gravity, startSize, endSize;
    Color start, end;
};

ParticleSystem& Effect(platform::Scene& scene, platform::SpriteLibrary& sprites, const char* name,
                       const Look& l, GameObject* parent = nullptr) {
    GameObject& o = scene.CreateObject(name, parent);
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.sprite = sprites.Get(l.sprite);
    ps.burst = l.burst;
    ps.ratePerSecond = l.rate;
    ps.duration = l.duration;
    ps.lifetime = l.lifetime;
    // Both jitters are derived from the row: a lifetime of 1 gives 0.3, and a speed of 4 gives 2.
    ps.lifetimeJitter = l.lifetime * 0.3f;
    ps.speed = l.speed;
    ps.speedJitter = l.speed * 0.5f;
    ps.spread = l.spread;
    ps.gravity = l.gravity;
    ps.startSize = l.startSize;
    ps.endSize = l.endSize;
    ps.startColor = l.start;
    ps.endColor = l.end;
    return ps;
}

GameObject& FloatingText(platform::Scene& scene, const char* name, float size, Color color) {
    GameObject& o = scene.CreateObject(name);
    o.SetActive(false);
    auto& t = o.AddComponent<platform::UIText>();
    t.fontSize = size;
    t.color = color;
    t.outline = 4;
    return o;
}

}  // namespace

void EffectSetup::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObjects& o,
                        Resources& r, GameObject& player) {
    // goldOut has alpha 0, as do the other end colours in both tables, so particles fade out
    // instead of vanishing at once.
    const Color gold{1, 0.85f, 0.2f, 1}, goldOut{1, 0.6f, 0.1f, 0};
    struct Positioned {
        platform::Ref<GameObject>* slot;
        const char* name;
        Look look;
    } positioned[] = {
        {&o.BadFoodParticles,
         "BadFoodParticles",
         {"particle_drop",
          24,
          0,
          0,
          0.7f,
          4,
          360,
          6,
          0.3f,
          0.05f,
          {0.6f, 0.9f, 0.2f, 1},
          {0.4f, 0.6f, 0.1f, 0}}},
        {&o.GoodFoodParticle,
         "GoodFoodParticle",
         {"particle_heart",
          16,
          0,
          0,
          0.8f,
          3,
          360,
          -1,
          0.3f,
          0.1f,
          {1, 0.45f, 0.55f, 1},
          {1, 0.8f, 0.8f, 0}}},
        {&o.ZumbarExplosion,
         "ZumbarExplosion",
         {"particle_coin", 18, 0, 0, 0.8f, 5, 360, 8, 0.35f, 0.15f, gold, goldOut}},
        {&o.TarmunExplosion,
         "TarmunExplosion",
         {"particle_smoke",
          24,
          0,
          0,
          1.0f,
          2.5f,
          360,
          -1,
          0.6f,
          0.9f,
          {0.4f, 0.4f, 0.45f, 0.9f},
          {0.3f, 0.3f, 0.3f, 0}}},
        {&o.UltimateExplosion,
         "UltimateExplosion",
         {"particle_star", 60, 0, 0, 1.0f, 8, 360, 0, 0.5f, 0.1f, {1, 0.95f, 0.4f, 1}, {1, 0.3f, 0.1f, 0}}},
        {&o.MoneyExplosion,
         "MoneyExplosion",
         {"particle_coin", 50, 0, 0, 1.2f, 7, 360, 9, 0.4f, 0.2f, gold, goldOut}},
        {&o.AudiExplosion,
         "AudiExplosion",
         {"particle_spark", 50, 0, 0, 0.8f, 9, 360, 0, 0.4f, 0.05f, {0.8f, 0.9f, 1, 1}, {0.4f, 0.5f, 1, 0}}},
        {&o.VWExplosion,
         "VWExplosion",
         {"particle_smoke",
          40,
          0,
          0,
          1.0f,
          5,
          360,
          -2,
          0.5f,
          1.0f,
          {0.2f, 0.2f, 0.2f, 0.9f},
          {0.1f, 0.1f, 0.1f, 0}}},
        {&o.StarExposion,
         "StarExposion",
         {"particle_star", 20, 0, 0, 1.0f, 4, 360, 2, 0.35f, 0.1f, {1, 1, 0.5f, 1}, {1, 0.8f, 0.2f, 0}}},
    };
    // Each row holds the address of a registry slot, and the new object's reference is written
    // through it. Unlike the attached sets below, these are neither played nor switched off here.
    for (auto& p : positioned) *p.slot = Effect(scene, sprites, p.name, p.look).gameObject().ref();

    // Sets that follow the player.
    struct Attached {
        platform::Ref<GameObject>* slot;
        const char* name;
        Look look;
        platform::Vec3 at;
    } attached[] = {
        {&o.PlayerFlagParticles,
         "PlayerFlagParticles",
         {"particle_circle", 0, 30, 0, 0.5f, 1.5f, 40, 0, 0.22f, 0.02f, {1, 1, 1, 0.8f}, {0.7f, 0.85f, 1, 0}},
         {-0.6f, 0, 0}},
        {&o.PlayerUltimateParticles,
         "PlayerUltimateParticles",
         {"particle_flame",
          0,
          60,
          0,
          0.5f,
          2.5f,
          60,
          -3,
          0.45f,
          0.05f,
          {1, 0.8f, 0.2f, 1},
          {1, 0.2f, 0.05f, 0}},
         {-0.5f, 0, 0}},
        {&o.PlayerDrunkStarParticle,
         "PlayerDrunkStarParticle",
         {"particle_star", 0, 8, 0, 1.0f, 0.8f, 360, -0.5f, 0.25f, 0.1f, {1, 1, 0.4f, 1}, {1, 0.7f, 0.2f, 0}},
         {0, 0.6f, 0}},
        {&o.PlayerSparkParticles,
         "PlayerSparkParticles",
         {"particle_spark", 0, 80, 0, 0.35f, 5, 120, 6, 0.25f, 0.02f, {1, 0.9f, 0.3f, 1}, {1, 0.3f, 0, 0}},
         {0, 0.577f, 0}},
        {&o.GulpoDezoriParticles,
         "GulpoDezoriParticles",
         {"particle_star",
          0,
          25,
          0,
          0.7f,
          1.2f,
          360,
          0,
          0.2f,
          0.02f,
          {0.9f, 0.6f, 1, 1},
          {1, 0.85f, 0.2f, 0}},
         {0, 0, 0}},
    };
    for (auto& a : attached) {
        ParticleSystem& ps = Effect(scene, sprites, a.name, a.look, &player);
        // Look has no heading, so the attached sets all get the same one here; a differing one
        // would need a new field in the row.
        ps.direction = 180;
        ps.gameObject().transform().SetLocalPosition(a.at);
        // Play comes while the object is still active; switching it off afterwards leaves the set
        // hidden until its object is activated.
        ps.Play();
        ps.gameObject().SetActive(false);
        *a.slot = ps.gameObject().ref();
    }

    // Floating texts on the in-game screen.
    {
        GameObject& t = FloatingText(scene, "ExtraScoreText", 52, {1, 1, 1, 1});
        t.AddComponent<ExtraScoreMotor>();
        // The registry refers to this inactive object itself, so changing or destroying it would
        // affect later copies.
        r.ExtraScorePrefab = t.ref();
    }
    {
        GameObject& t = FloatingText(scene, "PigPoisonText", 46, {0.75f, 0.4f, 0.95f, 1});
        t.AddComponent<PigPoisonMotor>();
        r.PigPoisonTextPrefab = t.ref();
    }
    {
        GameObject& t = FloatingText(scene, "PlayerBurningText", 44, {1, 0.45f, 0.1f, 1});
        t.AddComponent<PlayerBurningTextMotor>();
        r.PlayerBurningTextPrefab = t.ref();
    }

    // One vomited item: thrown up, falls, and lies on the ground.
    {
        GameObject& v = scene.CreateObject("VomitingAlkohol");
        v.tag = "VomitingAlkohol";
        // An active template would be thrown by its own motor, fall, and lose that motor once at
        // rest, so later copies would come without it.
        v.SetActive(false);
        auto& look = v.AddComponent<platform::SpriteRenderer>();
        look.sprite = sprites.Get("bljuvotina");
        look.sortingOrder = 15;
        // No collider goes with this body, so nothing solid catches the item and the motor itself
        // has to stop the fall.
        auto& body = v.AddComponent<platform::Rigidbody2D>();
        body.mass = 1;
        body.SetGravityScale(1);
        body.canSleep = true;  // a thousand of them come to rest on the bottom
        v.AddComponent<VomitingAlkoholMotor>();
        r.VomitingAlkoholPrefab = v.ref();
    }

    // A projectile of the power mode: eats food it touches.
    {
        GameObject& w = scene.CreateObject("Weapon");
        w.tag = "Weapon";
        // WeaponMotor's Start marks its own object for destruction after 2 s; the template is off
        // so that this befalls the copies and not the source of later shots.
        w.SetActive(false);
        auto& look = w.AddComponent<platform::SpriteRenderer>();
        // WeaponShooter swaps in a random sprite when any are listed, so this one is the fallback.
        look.sprite = sprites.Get("Weapon1");
        look.sortingOrder = 40;
        auto& body = w.AddComponent<platform::Rigidbody2D>();
        body.mass = 1;
        // Without gravity the shot keeps to the tilt it got at Start.
        body.SetGravityScale(0);
        auto& shape = w.AddComponent<platform::Collider2D>();
        shape.isTrigger = true;
        shape.size = {0.4f, 0.4f};
        w.AddComponent<WeaponMotor>();
        r.WeaponPrefab = w.ref();
    }
}

}  // namespace gulpo
