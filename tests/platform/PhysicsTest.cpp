/*
 * Runs a scene frame by frame and checks how bodies, triggers and forces respond to what game code
 * does to their objects. Body makes a weightless circle tagged Player, and Pickup makes a trigger
 * with a HitRecorder, which appends each entry to g_hits for the test to count. That list is
 * global, so SetUp empties it before every test. Many checks let two frames pass after a change
 * before they look at the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/BareWorld.hpp"
#include "platform/physics/Collider2D.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/physics/Rigidbody2D.hpp"

namespace {

using platform::Collider2D;
using platform::GameObject;
using platform::Rigidbody2D;
using platform::Scene;

// One delivered entry, with the frame and phase in which it arrived. What other holds depends on
// the writer: HitRecorder stores the tag of the object that entered, DestroyOnEntry its name.
struct Hit {
    std::string self, other;
    uint64_t frame;
    bool inStep;
};
std::vector<Hit> g_hits;

class HitRecorder : public platform::Behaviour<HitRecorder> {
  public:
    void OnTriggerEnter(GameObject& other) override {
        g_hits.push_back({gameObject().name, other.tag, scene().frameCount(), scene().inFixedStep()});
    }
};

class PhysicsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_hits.clear();
        platform::Log::SetEcho(false);
        platform::Log::Clear();
    }
    // Gravity is off, so a body moves only by the velocity or force a test gives it. It carries no
    // recorder: one touch of a pickup makes one hit, not two.
    GameObject& Body(const char* name, platform::Vec3 at) {
        GameObject& o = scene.CreateObject(name);
        o.tag = "Player";
        o.transform().SetPosition(at);
        auto& rb = o.AddComponent<Rigidbody2D>();
        rb.SetGravityScale(0);
        auto& c = o.AddComponent<Collider2D>();
        c.shape = Collider2D::Shape::Circle;
        c.radius = 0.5f;
        return o;
    }
    // Has no Rigidbody2D; the world still holds a static body of its own for it, which bodyCount()
    // includes.
    GameObject& Pickup(const char* name, const char* tag, platform::Vec3 at) {
        GameObject& o = scene.CreateObject(name);
        o.tag = tag;
        o.transform().SetPosition(at);
        o.AddComponent<Collider2D>().isTrigger = true;
        o.AddComponent<HitRecorder>();
        return o;
    }
    Scene scene;
};

TEST_F(PhysicsTest, TriggerEntriesAreDeliveredAfterTheStepOncePerEntry) {
    GameObject& player = Body("player", {0, 0, 0});
    Pickup("a", "GoodFood", {3, 0, 0});
    Pickup("b", "GoodFood", {3, 0.2f, 0});
    player.GetComponent<Rigidbody2D>()->SetVelocity({25, 0});
    // 12 frames are 0.2 s, so at speed 25 the player covers about 5 units and ends beyond both
    // pickups at x = 3.
    for (int i = 0; i < 12; ++i) scene.Frame();
    ASSERT_EQ(g_hits.size(), 2u) << "both pickups touched in the same step count";
    EXPECT_EQ(g_hits[0].other, "Player");
    EXPECT_EQ(g_hits[0].frame, g_hits[1].frame);
    EXPECT_TRUE(g_hits[0].inStep) << "delivered within the physics phase, after the world step";
    // Staying inside does not enter again; leaving and coming back does.
    player.GetComponent<Rigidbody2D>()->SetVelocity({-25, 0});
    // Half a second at -25 is about 12.5 units, enough to cross both pickups again on the way
    // back: two more entries, four in all.
    for (int i = 0; i < 30; ++i) scene.Frame();
    EXPECT_EQ(g_hits.size(), 4u);
}

TEST_F(PhysicsTest, MovedTriggersAndScaledShapesFollowTheirTransform) {
    GameObject& player = Body("player", {0, 0, 0});
    GameObject& far = Pickup("far", "Money", {0, 10, 0});
    scene.Frame();
    scene.Frame();
    EXPECT_TRUE(g_hits.empty());
    far.transform().SetPosition({0.2f, 0, 0});  // game code moves a static trigger
    scene.Frame();
    scene.Frame();
    ASSERT_EQ(g_hits.size(), 1u);
    // A bigger player reaches farther: the shape follows the scale.
    GameObject& other = Pickup("other", "Money", {0, 3, 0});
    scene.Frame();
    scene.Frame();
    EXPECT_EQ(g_hits.size(), 1u);
    // Six times the radius of 0.5 is 3, which reaches the trigger at y = 3. The first trigger was
    // inside already, so growing adds one hit and not two.
    player.transform().SetLocalScale({6, 6, 1});
    scene.Frame();
    scene.Frame();
    EXPECT_EQ(g_hits.size(), 2u);
    (void)other;
}

// Resting bodies and static colliders are looked at only when the game touches their objects:
// each kind of touch reaches the world all the same, a parent's included.
TEST_F(PhysicsTest, WhatTheGameDoesToRestingBodiesReachesTheWorld) {
    GameObject& holder = scene.CreateObject("holder");
    GameObject& player = Body("player", {0, 0, 0});
    auto& rb = *player.GetComponent<Rigidbody2D>();
    rb.canSleep = true;
    // The parent is there for the last part of the test, which switches off the holder and never
    // the player itself.
    player.transform().SetParent(&holder);
    GameObject& trigger = Pickup("t", "Money", {0, 10, 0});
    auto rest = [&] {
        // The limit of 60 frames keeps a body that never falls asleep from hanging the test.
        for (int i = 0; i < 60 && !rb.sleeping(); ++i) scene.Frame();
        ASSERT_TRUE(rb.sleeping());
    };
    // Two shapes at (0, 10) means both are in the world: the trigger centred there, and the player
    // at y = 9.8, whose radius of 0.5 covers the point.
    auto found = [&] { return platform::Physics::Of(scene).OverlapCircle({0, 10}, 0.1f).size() == 2; };
    rest();
    // The sleeping body moved by the game onto a trigger enters it.
    player.transform().SetPosition({0, 9.8f, 0});
    scene.Frame();
    scene.Frame();
    ASSERT_EQ(g_hits.size(), 1u);
    // Pulsing while it overlaps an awake body: resized in place, no new entry.
    rb.canSleep = false;
    for (int i = 0; i < 20; ++i) {
        // The scale climbs from 1.0 to 1.2 and drops back every fifth frame, so the shape both
        // grows and shrinks while the overlap lasts.
        trigger.transform().SetLocalScale({1.0f + 0.05f * float(i % 5), 1.0f + 0.05f * float(i % 5), 1});
        scene.Frame();
    }
    EXPECT_EQ(g_hits.size(), 1u);
    // Growing into a body it did not touch enters.
    trigger.transform().SetPosition({3, 10, 0});
    // These frames end the old overlap. Without them, growing back over the player would be no new
    // entry.
    scene.Frame();
    scene.Frame();
    trigger.transform().SetLocalScale({6, 6, 1});
    scene.Frame();
    scene.Frame();
    ASSERT_EQ(g_hits.size(), 2u);
    // The resting body's parent goes inactive and back: its body leaves the world and returns.
    trigger.transform().SetLocalScale({1, 1, 1});
    // Back over the player and at normal size, so that found() can again expect both shapes.
    trigger.transform().SetPosition({0, 10, 0});
    rb.canSleep = true;
    rest();
    scene.Frame();
    EXPECT_TRUE(found());
    holder.SetActive(false);
    scene.Frame();
    scene.Frame();
    EXPECT_FALSE(found()) << "a body under an inactive parent is out of the world";
    holder.SetActive(true);
    scene.Frame();
    scene.Frame();
    EXPECT_TRUE(found());
}

TEST_F(PhysicsTest, ForcesInOwnAxesFollowTheRotation) {
    GameObject& o = Body("o", {0, 0, 0});
    auto& rb = *o.GetComponent<Rigidbody2D>();
    rb.mass = 2;
    o.transform().SetRotation(90);
    scene.Frame();
    rb.AddRelativeForce({100, 0});  // own +x points up after a quarter turn
    scene.Frame();
    scene.Frame();
    EXPECT_NEAR(rb.velocity().x, 0, 1e-4);
    // The force acts for a single step, though two frames run: 100 / 2 = 50 units/s² for
    // kFixedStep seconds.
    EXPECT_NEAR(rb.velocity().y, 100.0f / 2 * Scene::kFixedStep, 1e-4);
}

TEST_F(PhysicsTest, AForceAddedWhilePausedWaitsForTheNextStepUnlessCleared) {
    GameObject& kept = Body("kept", {0, 0, 0});
    GameObject& cleared = Body("cleared", {0, 5, 0});
    scene.Frame();
    for (GameObject* o : {&kept, &cleared}) o->GetComponent<Rigidbody2D>()->SetVelocity({3, 0});
    scene.timeScale = 0;
    // Each body gets one push while no step can use it up; only the cleared one should lose it.
    for (GameObject* o : {&kept, &cleared}) o->GetComponent<Rigidbody2D>()->AddForce({100, 0});
    for (int i = 0; i < 3; ++i) scene.Frame();
    EXPECT_FLOAT_EQ(kept.GetComponent<Rigidbody2D>()->velocity().x, 3) << "no step while paused";
    cleared.GetComponent<Rigidbody2D>()->ClearForces();
    EXPECT_FLOAT_EQ(cleared.GetComponent<Rigidbody2D>()->velocity().x, 3) << "the velocity stays";
    scene.timeScale = 1;
    scene.Frame();
    scene.Frame();
    // The held push is applied once when time resumes. With the mass left at its default, it adds
    // 100 * kFixedStep to the speed of 3.
    EXPECT_NEAR(kept.GetComponent<Rigidbody2D>()->velocity().x, 3 + 100.0f * Scene::kFixedStep, 1e-4);
    EXPECT_FLOAT_EQ(cleared.GetComponent<Rigidbody2D>()->velocity().x, 3);
}

TEST_F(PhysicsTest, OverlapCircleFindsCollidersInside) {
    Pickup("near", "GoodFood", {1, 1, 0});
    // The centre lies outside the radius of 2 but the shape reaches into it: the query goes by
    // shapes, not by centres.
    Pickup("edge", "GoodFood", {0, 2.4f, 0});
    Pickup("out", "GoodFood", {5, 5, 0});
    scene.Frame();
    std::vector<std::string> names;
    for (Collider2D* c : platform::Physics::Of(scene).OverlapCircle({0, 0}, 2))
        names.push_back(c->gameObject().name);
    // Sorted so that the check does not depend on the order in which the query returns colliders.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"edge", "near"}));
}

TEST_F(PhysicsTest, TemplateCopiesGetBodiesOfTheirOwnAndRemovalFreesThem) {
    GameObject& tmpl = scene.CreateObject("tmpl");
    tmpl.SetActive(false);
    tmpl.tag = "GoodFood";
    tmpl.AddComponent<Collider2D>().isTrigger = true;
    tmpl.AddComponent<HitRecorder>();
    Body("player", {0, 0, 0});
    // Placed 0.3 from the player, so it overlaps from the start. The copy takes part in physics
    // although its template is inactive.
    GameObject& copy = scene.Instantiate(tmpl, {0.3f, 0, 0});
    scene.Frame();
    scene.Frame();
    EXPECT_EQ(g_hits.size(), 1u) << "the copy touches, the inactive template never does";
    scene.Destroy(copy);
    // Destroy takes effect at the end of a frame, so one has to pass before the query.
    scene.Frame();
    // The point at x = 0.3 is still within the player's radius of 0.5, so one result is right; two
    // would mean that the copy's shape had stayed behind.
    EXPECT_EQ(platform::Physics::Of(scene).OverlapCircle({0.3f, 0}, 0.1f).size(), 1u)
        << "only the player's shape is left";
    EXPECT_TRUE(platform::Log::Errors().empty());
}

TEST_F(PhysicsTest, ParkedObjectsLeaveTheWorldsWorkAndComeBackAsTheyWere) {
    float line = -100;
    // The callback reads the local variable by reference, so assigning line later is enough to
    // park both objects or bring them back.
    scene.parkingLine = [&] { return line; };
    GameObject& mover = Body("mover", {0, 0, 0});
    mover.parkable = true;
    auto& rb = *mover.GetComponent<Rigidbody2D>();
    rb.SetVelocity({0, 3});
    GameObject& food = Pickup("food", "GoodFood", {10, 0, 0});
    food.parkable = true;
    scene.Frame();
    scene.Frame();
    ASSERT_EQ(platform::Physics::Of(scene).bodyCount(), 2);

    line = 50;  // both behind it
    scene.Frame();
    EXPECT_EQ(platform::Physics::Of(scene).bodyCount(), 1)
        << "the trigger's own body leaves; the moving one is disabled";
    // Read after the frame that parked the mover, because it was still moving up at 3 units a
    // second until then.
    const float parkedY = mover.transform().position().y;
    for (int i = 0; i < 30; ++i) scene.Frame();
    EXPECT_EQ(mover.transform().position().y, parkedY) << "neither stepped nor synced while parked";
    EXPECT_TRUE(platform::Physics::Of(scene).OverlapCircle({10, 0}, 1).empty());

    line = -100;
    scene.Frame();
    scene.Frame();
    EXPECT_EQ(platform::Physics::Of(scene).bodyCount(), 2);
    EXPECT_GT(mover.transform().position().y, parkedY);
    EXPECT_NEAR(rb.velocity().y, 3, 1e-4) << "the velocity it had when parked";
    // Until now the two were 10 units apart. Putting the mover on the trigger gives the first hit,
    // which proves that the trigger's body works again.
    mover.transform().SetPosition({10, 0, 0});
    scene.Frame();
    scene.Frame();
    ASSERT_EQ(g_hits.size(), 1u) << "the trigger is back in the world";
    EXPECT_EQ(g_hits[0].self, "food");
}

// Removal waits for the end of the frame: an object destroyed by the first of a step's entries
// still hears of the second.
class DestroyOnEntry : public platform::Behaviour<DestroyOnEntry> {
  public:
    void OnTriggerEnter(GameObject& other) override {
        // Stores the name where HitRecorder stores the tag, so the two sides of a touch can be
        // told apart: the player's own entries have self "player", the pickups' have other
        // "Player".
        g_hits.push_back({gameObject().name, other.name, scene().frameCount(), scene().inFixedStep()});
        scene().Destroy(gameObject());
    }
};

TEST_F(PhysicsTest, AnObjectDestroyedByAnEntryStillGetsTheStepsLaterOnes) {
    GameObject& player = Body("player", {0, 0, 0});
    player.AddComponent<DestroyOnEntry>();
    // Both pickups overlap the player from the start, at 0.2 to either side, so both entries come
    // from the same step and the second arrives after Destroy was called.
    Pickup("a", "GoodFood", {0.2f, 0, 0});
    Pickup("b", "GoodFood", {-0.2f, 0, 0});
    scene.Frame();
    scene.Frame();
    int toPlayer = 0, fromPlayer = 0;
    for (const Hit& h : g_hits) {
        toPlayer += h.self == "player";
        fromPlayer += h.other == "Player";
    }
    // Two touches, each reported to both sides, make the four hits that must not grow in the
    // frames after removal.
    EXPECT_EQ(toPlayer, 2);
    EXPECT_EQ(fromPlayer, 2);
    EXPECT_EQ(scene.FindByName("player"), nullptr);
    for (int i = 0; i < 10; ++i) scene.Frame();
    EXPECT_EQ(g_hits.size(), 4u) << "gone at the end of that frame: no entries after it";
    EXPECT_TRUE(platform::Log::Errors().empty());
}

TEST_F(PhysicsTest, ABareCopyKeepsItsOwnBodiesAfterTheSceneFreesTheOriginals) {
    GameObject& faller = Body("faller", {0, 5, 0});
    faller.GetComponent<Rigidbody2D>()->SetGravityScale(1);
    Pickup("food", "GoodFood", {3, 0, 0});
    scene.Frame();
    // Counted before the scene is emptied, because its own count drops to 0 below while the copy
    // has to keep this number.
    const int bodies = platform::Physics::Of(scene).bodyCount();
    EXPECT_EQ(bodies, 2) << "the trigger's own static body counts";
    platform::BareWorld bare(platform::Physics::Of(scene));
    // Destroy only marks objects for removal at the end of the frame, so the list being looped
    // over does not change here.
    for (const auto& o : scene.objects()) scene.Destroy(*o);
    scene.Frame();
    EXPECT_EQ(platform::Physics::Of(scene).bodyCount(), 0);
    for (int i = 0; i < 50; ++i) bare.Step();  // the sanitizer build catches shapes borrowed from the scene
    EXPECT_EQ(bare.bodyCount(), bodies);
}

}  // namespace
