/*
 * Creates in the scene the effect objects that the game later plays, moves or copies, and records
 * a reference to each in one of two registries: live effects in the game objects, templates in the
 * resources. Particle looks are plain data tables, and one helper turns a row into a particle
 * system. Effects used at a spot stand alone and wait for a play call, while the player's streams
 * are his children, already started but switched off. The texts, vomited items and projectiles are
 * inactive templates that carry their own motors.
 */
#include "wiring/EffectSetup.hpp"

#include "events/Trigger.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/ExtraScoreMotor.hpp"
#include "presentation/PigPoisonMotor.hpp"
#include "presentation/PlayerBurningTextMotor.hpp"
#include "presentation/VomitingAlkoholMotor.hpp"
#include "presentation/WeaponMotor.hpp"
#include "state/GameObjects.hpp"
#include "state/Resources.hpp"

namespace gulpo {
namespace {

using platform::Color;
using platform::GameObject;
using platform::ParticleSystem;

// One effect's look. Colours are RGBA, 0–1, blended from start to end over each particle's life.
struct Look {
    // A number left out of a preset stays 0: the bursts below leave out the rate, the player's
    // streams the burst count, and both leave out the duration. Presets are written with
    // designated initialisers, which must follow the field order of this struct.
    const char* sprite;
    int burst = 0;        // particles at once on Play
    float rate = 0;       // particles per second while playing
    float duration = 0;   // seconds of the stream; 0: until stopped
    float lifetime = 0;   // seconds
    float speed = 0;      // world units per second
    float spread = 0;     // degrees, the whole fan around the direction
    float gravity = 0;    // world units per second², down (negative: they rise)
    float startSize = 0;  // world units
    float endSize = 0;    // world units
    Color start, end;
};

// Every particle's lifetime and speed vary by these shares of the preset's.
constexpr float kLifetimeJitter = 0.3f;
// Effect applies both shares to each preset: a lifetime of 0.7 s gets a jitter of 0.21 s, and a
// speed of 4 gets one of 2.
constexpr float kSpeedJitter = 0.5f;
// The sets on the player stream backwards, behind him as he flies right (degrees, 0 = right).
constexpr float kTrailDirection = 180;

// The floating texts: font size and outline in canvas units.
constexpr float kTextOutline = 4;
// What differs from one floating text to the next; the outline is the same for all three.
struct TextLook {
    float fontSize;
    Color color;
};
constexpr TextLook kExtraScoreText{.fontSize = 52, .color = {1, 1, 1, 1}};
constexpr TextLook kPigPoisonText{.fontSize = 46, .color = {0.75f, 0.4f, 0.95f, 1}};
constexpr TextLook kBurningText{.fontSize = 44, .color = {1, 0.45f, 0.1f, 1}};

// Drawing order: vomit lies over the food (10) and under the encounters (20); projectiles fly
// under Gulpo (50).
constexpr int kVomitOrder = 15;
// Above encounters and vomit as well, and below the ghost, which GameScene draws at 49.
constexpr int kWeaponOrder = 40;
constexpr float kWeaponSize = 0.4f;  // world units, square trigger area
constexpr float kBodyMass = 1;       // kg, both templates

// Turns one Look into a particle system on a new object, under the parent or at the scene's root
// when there is none. The jitters are worked out here from the preset, so changing a lifetime or
// speed changes its variation in step. Direction and playing are not touched: a caller that wants
// either sets it on the returned component.
ParticleSystem& Effect(platform::Scene& scene, platform::SpriteLibrary& sprites, const char* name,
                       const Look& l, GameObject* parent = nullptr) {
    GameObject& o = scene.CreateObject(name, parent);
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.sprite = sprites.Get(l.sprite);
    ps.burst = l.burst;
    ps.ratePerSecond = l.rate;
    ps.duration = l.duration;
    ps.lifetime = l.lifetime;
    ps.lifetimeJitter = l.lifetime * kLifetimeJitter;
    ps.speed = l.speed;
    ps.speedJitter = l.speed * kSpeedJitter;
    ps.spread = l.spread;
    ps.gravity = l.gravity;
    ps.startSize = l.startSize;
    ps.endSize = l.endSize;
    ps.startColor = l.start;
    ps.endColor = l.end;
    return ps;
}

// Makes the common part of a text template at the scene's root; the caller adds the motor that
// drives it and stores the reference.
GameObject& FloatingText(platform::Scene& scene, const char* name, const TextLook& look) {
    GameObject& o = scene.CreateObject(name);
    // Switched off before the text and the caller's motor are added, so the template is never
    // active with them on it.
    o.SetActive(false);
    auto& t = o.AddComponent<platform::UIText>();
    t.fontSize = look.fontSize;
    t.color = look.color;
    t.outline = kTextOutline;
    return o;
}

}  // namespace

// Fills the particle slots of the game objects and the five prefab slots of the resources. The
// player must already exist, because the streams are created as his children. Each call creates a
// new set of objects and points the slots at it, so call it once per scene.
void EffectSetup::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObjects& o,
                        Resources& r, GameObject& player) {
    // Shared by the two coin bursts. The end colour has alpha 0, as in every preset here, so
    // particles fade out instead of vanishing at full strength when their life ends.
    const Color gold{1, 0.85f, 0.2f, 1}, goldOut{1, 0.6f, 0.1f, 0};
    // Bursts, moved to where something happens and played there.
    struct Positioned {
        // Address of the registry field that gets the finished object's reference; it lets one
        // loop fill fields of different names.
        platform::Ref<GameObject>* slot;
        const char* name;
        Look look;
    } positioned[] = {
        {&o.BadFoodParticles,
         "BadFoodParticles",
         {.sprite = "particle_drop",
          .burst = 24,
          .lifetime = 0.7f,
          .speed = 4,
          .spread = 360,
          .gravity = 6,
          .startSize = 0.3f,
          .endSize = 0.05f,
          .start = {0.6f, 0.9f, 0.2f, 1},
          .end = {0.4f, 0.6f, 0.1f, 0}}},
        {&o.GoodFoodParticle,
         "GoodFoodParticle",
         {.sprite = "particle_heart",
          .burst = 16,
          .lifetime = 0.8f,
          .speed = 3,
          .spread = 360,
          .gravity = -1,
          .startSize = 0.3f,
          .endSize = 0.1f,
          .start = {1, 0.45f, 0.55f, 1},
          .end = {1, 0.8f, 0.8f, 0}}},
        {&o.ZumbarExplosion,
         "ZumbarExplosion",
         {.sprite = "particle_coin",
          .burst = 18,
          .lifetime = 0.8f,
          .speed = 5,
          .spread = 360,
          .gravity = 8,
          .startSize = 0.35f,
          .endSize = 0.15f,
          .start = gold,
          .end = goldOut}},
        {&o.TarmunExplosion,
         "TarmunExplosion",
         {.sprite = "particle_smoke",
          .burst = 24,
          .lifetime = 1.0f,
          .speed = 2.5f,
          .spread = 360,
          .gravity = -1,
          .startSize = 0.6f,
          .endSize = 0.9f,
          .start = {0.4f, 0.4f, 0.45f, 0.9f},
          .end = {0.3f, 0.3f, 0.3f, 0}}},
        {&o.UltimateExplosion,
         "UltimateExplosion",
         {.sprite = "particle_star",
          .burst = 60,
          .lifetime = 1.0f,
          .speed = 8,
          .spread = 360,
          .gravity = 0,
          .startSize = 0.5f,
          .endSize = 0.1f,
          .start = {1, 0.95f, 0.4f, 1},
          .end = {1, 0.3f, 0.1f, 0}}},
        {&o.MoneyExplosion,
         "MoneyExplosion",
         {.sprite = "particle_coin",
          .burst = 50,
          .lifetime = 1.2f,
          .speed = 7,
          .spread = 360,
          .gravity = 9,
          .startSize = 0.4f,
          .endSize = 0.2f,
          .start = gold,
          .end = goldOut}},
        {&o.AudiExplosion,
         "AudiExplosion",
         {.sprite = "particle_spark",
          .burst = 50,
          .lifetime = 0.8f,
          .speed = 9,
          .spread = 360,
          .gravity = 0,
          .startSize = 0.4f,
          .endSize = 0.05f,
          .start = {0.8f, 0.9f, 1, 1},
          .end = {0.4f, 0.5f, 1, 0}}},
        {&o.VWExplosion,
         "VWExplosion",
         {.sprite = "particle_smoke",
          .burst = 40,
          .lifetime = 1.0f,
          .speed = 5,
          .spread = 360,
          .gravity = -2,
          .startSize = 0.5f,
          .endSize = 1.0f,
          .start = {0.2f, 0.2f, 0.2f, 0.9f},
          .end = {0.1f, 0.1f, 0.1f, 0}}},
        {&o.StarExposion,
         "StarExposion",
         {.sprite = "particle_star",
          .burst = 20,
          .lifetime = 1.0f,
          .speed = 4,
          .spread = 360,
          .gravity = 2,
          .startSize = 0.35f,
          .endSize = 0.1f,
          .start = {1, 1, 0.5f, 1},
          .end = {1, 0.8f, 0.2f, 0}}},
    };
    // These stay active but are not played here, and with a rate of 0 they emit only the burst
    // that a later Play gives. MoneyExplosion, for instance, throws 50 coins at once, each living
    // about 1.2 s.
    for (auto& p : positioned) *p.slot = Effect(scene, sprites, p.name, p.look).gameObject().ref();

    // Streams that follow the player, at an offset from his centre (his local units).
    struct Attached {
        platform::Ref<GameObject>* slot;
        const char* name;
        Look look;
        platform::Vec3 at;
    } attached[] = {
        {&o.PlayerFlagParticles,
         "PlayerFlagParticles",
         {.sprite = "particle_circle",
          .rate = 30,
          .lifetime = 0.5f,
          .speed = 1.5f,
          .spread = 40,
          .gravity = 0,
          .startSize = 0.22f,
          .endSize = 0.02f,
          .start = {1, 1, 1, 0.8f},
          .end = {0.7f, 0.85f, 1, 0}},
         {-0.6f, 0, 0}},
        {&o.PlayerUltimateParticles,
         "PlayerUltimateParticles",
         {.sprite = "particle_flame",
          .rate = 60,
          .lifetime = 0.5f,
          .speed = 2.5f,
          .spread = 60,
          .gravity = -3,
          .startSize = 0.45f,
          .endSize = 0.05f,
          .start = {1, 0.8f, 0.2f, 1},
          .end = {1, 0.2f, 0.05f, 0}},
         {-0.5f, 0, 0}},
        {&o.PlayerDrunkStarParticle,
         "PlayerDrunkStarParticle",
         {.sprite = "particle_star",
          .rate = 8,
          .lifetime = 1.0f,
          .speed = 0.8f,
          .spread = 360,
          .gravity = -0.5f,
          .startSize = 0.25f,
          .endSize = 0.1f,
          .start = {1, 1, 0.4f, 1},
          .end = {1, 0.7f, 0.2f, 0}},
         {0, 0.6f, 0}},
        // Placed for the top border; the burn moves it to whichever border he touches.
        {&o.PlayerSparkParticles,
         "PlayerSparkParticles",
         {.sprite = "particle_spark",
          .rate = 80,
          .lifetime = 0.35f,
          .speed = 5,
          .spread = 120,
          .gravity = 6,
          .startSize = 0.25f,
          .endSize = 0.02f,
          .start = {1, 0.9f, 0.3f, 1},
          .end = {1, 0.3f, 0, 0}},
         {0, 0.577f, 0}},
        {&o.GulpoDezoriParticles,
         "GulpoDezoriParticles",
         {.sprite = "particle_star",
          .rate = 25,
          .lifetime = 0.7f,
          .speed = 1.2f,
          .spread = 360,
          .gravity = 0,
          .startSize = 0.2f,
          .endSize = 0.02f,
          .start = {0.9f, 0.6f, 1, 1},
          .end = {1, 0.85f, 0.2f, 0}},
         {0, 0, 0}},
    };
    for (auto& a : attached) {
        ParticleSystem& ps = Effect(scene, sprites, a.name, a.look, &player);
        // The spread is centred on this direction: a fan of 40 degrees covers 160 to 200, one of
        // 120 covers 120 to 240. For the presets with 360 the direction makes no difference.
        ps.direction = kTrailDirection;
        ps.gameObject().transform().SetLocalPosition(a.at);
        // Started before the object is switched off, so the stream is already set playing while it
        // is hidden. Nothing ends it by time, as the duration is 0; at a rate of 60 and a lifetime
        // of 0.5 s the flames hold about 30 particles once running.
        ps.Play();
        ps.gameObject().SetActive(false);
        *a.slot = ps.gameObject().ref();
    }

    // Floating texts on the in-game screen.
    {
        GameObject& t = FloatingText(scene, "ExtraScoreText", kExtraScoreText);
        t.AddComponent<ExtraScoreMotor>();
        r.ExtraScorePrefab = t.ref();
    }
    {
        GameObject& t = FloatingText(scene, "PigPoisonText", kPigPoisonText);
        t.AddComponent<PigPoisonMotor>();
        r.PigPoisonTextPrefab = t.ref();
    }
    {
        GameObject& t = FloatingText(scene, "PlayerBurningText", kBurningText);
        t.AddComponent<PlayerBurningTextMotor>();
        r.PlayerBurningTextPrefab = t.ref();
    }

    // One vomited item: thrown up, falls, and lies on the ground.
    {
        GameObject& v = scene.CreateObject("VomitingAlkohol");
        v.tag = "VomitingAlkohol";
        // Off before the renderer, body and motor are added, so the template itself is never a
        // falling item.
        v.SetActive(false);
        auto& look = v.AddComponent<platform::SpriteRenderer>();
        look.sprite = sprites.Get("bljuvotina");
        look.sortingOrder = kVomitOrder;
        auto& body = v.AddComponent<platform::Rigidbody2D>();
        body.mass = kBodyMass;
        body.SetGravityScale(1);  // falls as everything does
        body.canSleep = true;     // a thousand of them come to rest on the bottom
        v.AddComponent<VomitingAlkoholMotor>();
        r.VomitingAlkoholPrefab = v.ref();
    }

    // A projectile of the power mode: eats food it touches.
    {
        GameObject& w = scene.CreateObject("Weapon");
        w.tag = "Weapon";
        // Off before its parts are added, as with the vomited item, so the template neither flies
        // nor eats.
        w.SetActive(false);
        auto& look = w.AddComponent<platform::SpriteRenderer>();
        look.sprite = sprites.Get("Weapon1");
        look.sortingOrder = kWeaponOrder;
        auto& body = w.AddComponent<platform::Rigidbody2D>();
        body.mass = kBodyMass;
        body.SetGravityScale(0);  // flies straight
        auto& shape = w.AddComponent<platform::Collider2D>();
        // Contact is noticed without the projectile bouncing off or pushing what it meets.
        shape.isTrigger = true;
        shape.size = {kWeaponSize, kWeaponSize};
        w.AddComponent<WeaponMotor>();
        r.WeaponPrefab = w.ref();
    }
}

}  // namespace gulpo
