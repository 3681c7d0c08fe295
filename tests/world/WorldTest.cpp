/*
 * Drives a started game frame by frame and checks what happens to the objects in its world: laying
 * background tiles, clearing by tag, parking objects far behind the view, the three hazard
 * movements and the background change. Tests place the player or a hazard, run frames, then read
 * positions, scales or tags back. Laying and clearing are checked only after a frame has run.
 */
#include <gtest/gtest.h>

#include <set>
#include "TestGame.hpp"

#include "events/Event.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "player/PlayerMotor.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "world/BackgroundPlacer.hpp"
#include "world/Destroyer.hpp"
#include "world/EnemyMovement.hpp"
#include "world/Spawner.hpp"

namespace {

using gulpo::EnemyMovement;
using gulpo::Reference;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

class WorldTest : public gulpo::test::StartedGame {
  protected:
    WorldTest() {
        player = &Reference::Instance->PlayerMotor->gameObject();
    }
    // Keeps the order in which the scene returns the tiles; the background test relies on it when
    // it compares the whole list and takes index 5 as the second group's first tile.
    std::vector<float> TileXs() {
        std::vector<float> xs;
        for (auto* o : game.scene->FindAllWithTag("Background")) xs.push_back(o->transform().position().x);
        return xs;
    }
    platform::GameObject& Hazard(int type, platform::Vec3 at) {
        platform::GameObject& o = game.scene->Instantiate(*gulpo::Resources::Instance->BadFoodPrefab, at);
        o.AddComponent<EnemyMovement>().ChooseType(type);
        return o;
    }
    platform::GameObject* player = nullptr;
};

TEST_F(WorldTest, BackgroundGroupsAreLaidWhenTheTriggerIsReached) {
    auto& placer = *Reference::Instance->BackgroundPlacer;
    player->transform().SetPosition({-0.01f, 0, 1});
    game.Frames(1);
    EXPECT_TRUE(TileXs().empty());
    player->transform().SetPosition({0, 0, 1});  // reached, not passed
    game.Frames(1);
    // Five tiles stand 34.5 apart and the next group starts one step on, at 172.5 + 34.5 = 207.
    // The trigger lies 54.5 before that, at 152.5. These values are exact in float, so plain
    // equality works.
    EXPECT_EQ(TileXs(), (std::vector<float>{34.5f, 69, 103.5f, 138, 172.5f}));
    EXPECT_EQ(placer.SpawnPositionX(), 207);
    EXPECT_EQ(placer.Trigger(), 152.5f);
    player->transform().SetPosition({152.5f, 0, 1});
    game.Frames(1);
    EXPECT_EQ(TileXs().size(), 10u);
    EXPECT_EQ(TileXs()[5], 207);
    placer.Reset();
    EXPECT_EQ(placer.Trigger(), 0);
}

TEST_F(WorldTest, ClearingByTagLeavesOtherObjectsAlone) {
    auto& r = *gulpo::Resources::Instance;
    game.scene->Instantiate(*r.GoodFoodPrefab, {1, 0, 1});
    game.scene->Instantiate(*r.MoneyPrefab, {2, 0, 1});
    game.scene->Instantiate(*r.BackgroundPrafab, {3, 0, 1});
    // Has none of the tags being cleared, so it has to outlive DestroyAll().
    platform::GameObject& text = game.scene->CreateObject("floating text");
    auto& d = *Reference::Instance->Destroyer;
    d.DestroyFood();
    game.Frames(1);
    EXPECT_TRUE(game.scene->FindAllWithTag("GoodFood").empty());
    EXPECT_EQ(game.scene->FindAllWithTag("Money").size(), 1u);
    d.DestroyAll();
    game.Frames(1);
    EXPECT_TRUE(game.scene->FindAllWithTag("Money").empty());
    EXPECT_TRUE(game.scene->FindAllWithTag("Background").empty());
    EXPECT_TRUE(text.ref().Alive());
    EXPECT_TRUE(r.GoodFoodPrefab.Alive()) << "templates are never cleared";
    d.DestroyAll();  // nothing left: nothing happens
    game.Frames(1);
}

// Food and tiles far behind the view are parked: found by tag where they lay, out of the physics
// world, cleared as before; a view that comes back unparks them.
TEST_F(WorldTest, FarBehindObjectsAreParkedButStayWhereTheyLay) {
    auto& r = *gulpo::Resources::Instance;
    // The flights below pass far beyond the points where new food and tiles are laid; leaving
    // these two on would upset the counts by tag.
    Reference::Instance->Spawner->enabled = false;  // only our two objects in the world
    Reference::Instance->BackgroundPlacer->enabled = false;
    platform::GameObject& food = game.scene->Instantiate(*r.GoodFoodPrefab, {3, 1, 1});
    platform::GameObject& tile = game.scene->Instantiate(*r.BackgroundPrafab, {40, 0, 1});
    platform::GameObject& text = game.scene->CreateObject("floating text");  // not a world object
    auto parkedAfterFlying = [&](float x) {
        player->transform().SetPosition({x, 0, 1});
        // The wait grows with the scene: 200 objects give 200 / 64 + 3 = 6 frames, enough for a
        // scan that looks at 64 objects a frame. The extra 3 cover the remainder dropped by the
        // division and leave some margin.
        game.Frames(int(game.scene->objectCount() / 64) + 3);  // every object looked at
        return food.parked();
    };
    EXPECT_FALSE(parkedAfterFlying(1500)) << "within the magnet's reach";
    EXPECT_TRUE(platform::Physics::Of(*game.scene).OverlapCircle({3, 1}, 0.2f).size() == 1);
    EXPECT_TRUE(parkedAfterFlying(4000));
    EXPECT_TRUE(tile.parked());
    EXPECT_FALSE(text.parked());
    EXPECT_EQ(food.transform().position(), (platform::Vec3{3, 1, 1}));
    EXPECT_EQ(game.scene->FindAllWithTag("GoodFood").size(), 1u);
    EXPECT_TRUE(platform::Physics::Of(*game.scene).OverlapCircle({3, 1}, 0.2f).empty())
        << "its trigger is out";
    EXPECT_FALSE(parkedAfterFlying(0)) << "the view came back";
    EXPECT_EQ(platform::Physics::Of(*game.scene).OverlapCircle({3, 1}, 0.2f).size(), 1u);
    // Parks the food again so that DestroyAll() is tried on parked objects, not on ones the
    // returning view has just woken.
    EXPECT_TRUE(parkedAfterFlying(4000));
    Reference::Instance->Destroyer->DestroyAll();
    game.Frames(1);
    EXPECT_TRUE(game.scene->FindAllWithTag("GoodFood").empty());
    EXPECT_TRUE(game.scene->FindAllWithTag("Background").empty());
}

TEST_F(WorldTest, GlideTurnsAtPlusMinusThreePointFive) {
    platform::GameObject& o = Hazard(1, {0, 3.6f, 1});
    game.Frames(1);
    float y0 = o.transform().position().y;
    game.Frames(1);
    EXPECT_LT(o.transform().position().y, y0) << "above 3.5 the first step up turns it down";
    float minY = 10, maxY = -10;
    for (int i = 0; i < 1200; ++i) {
        game.Frames(1);
        minY = std::min(minY, o.transform().position().y);
        maxY = std::max(maxY, o.transform().position().y);
    }
    // The turn happens on reaching the bound, so a step may land exactly on it.
    EXPECT_LE(minY, -3.5f);
    // The turn comes only after a step has reached the bound, so some overshoot is allowed, but
    // less than 0.3.
    EXPECT_GT(minY, -3.8f);
    EXPECT_GE(maxY, 3.5f);
    EXPECT_LT(maxY, 3.8f);
}

TEST_F(WorldTest, HopMovesWholeStepsAtAFixedRhythm) {
    platform::GameObject& o = Hazard(2, {0, 3, 1});
    game.Frames(1);
    float first = o.transform().position().y;
    ASSERT_TRUE(first == 4 || first == 5) << first;
    // The hop size, 1 or 2, is read from the first hop and must stay the same. With 2 the heights
    // run 3, 5, 3, 1; whole numbers are exact in float, so they are compared with ==.
    const float step = first - 3;
    // Frames until the next hop; the pause is drawn once in [0.5, 1] s.
    auto nextHop = [&] {
        float y = o.transform().position().y;
        // At 60 frames a second the longest pause of 1 s is 60 frames, and one more allows for
        // rounding. Without a hop the result is 0, which fails the check for at least 30.
        for (int i = 1; i <= 61; ++i) {
            game.Frames(1);
            if (o.transform().position().y != y) return i;
        }
        return 0;
    };
    int pause = nextHop();
    EXPECT_GE(pause, 30);
    EXPECT_EQ(o.transform().position().y, 3) << "from above 3.5 the next hop goes down";
    int again = nextHop();
    EXPECT_NEAR(again, pause, 1) << "the same pause every time";
    EXPECT_EQ(o.transform().position().y, 3 - step) << "and keeps going down";
}

TEST_F(WorldTest, PulseSwingsBetweenAboutPointThreeAndPointFive) {
    platform::GameObject& o = Hazard(3, {0, 0, 1});
    float lo = 10, hi = 0;
    bool shrankFirst = false;
    game.Frames(2);
    shrankFirst = o.transform().localScale().x < 1;
    // Lets the scale come down from 1 into its band before sampling starts; otherwise hi would
    // record the descent instead of the upper turning point.
    for (int i = 0; i < 400; ++i) game.Frames(1);  // first shrink from 1
    for (int i = 0; i < 3000; ++i) {
        game.Frames(1);
        float s = o.transform().localScale().x;
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    EXPECT_TRUE(shrankFirst);
    EXPECT_NEAR(lo, 0.3f, 0.01f);
    EXPECT_NEAR(hi, 0.5f, 0.01f);
    EXPECT_EQ(o.transform().localScale().z, 1);
}

TEST_F(WorldTest, BackgroundChangeReachesTemplateAndFirstTile) {
    auto& r = *gulpo::Resources::Instance;
    auto& first = *gulpo::GameObjects::Instance->FirstBackground;
    std::set<std::string> seen;
    for (int i = 0; i < 40; ++i) {
        Reference::Instance->Event->ChangeTheBackground();
        // The template and the first tile already in place must show the same sprite straight
        // after the call, with no frame run in between.
        auto tmpl = r.BackgroundPrafab->GetComponent<platform::SpriteRenderer>()->sprite;
        EXPECT_EQ(first.GetComponent<platform::SpriteRenderer>()->sprite, tmpl);
        seen.insert(tmpl->name);
    }
    // Names are collected in a set, so this holds only if 40 changes bring up each background at
    // least once and no two sprites share a name.
    EXPECT_EQ(seen.size(), r.BackgroundSprites.size());
}

}  // namespace
