#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "TestGame.hpp"
#include "platform/core/Random.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "player/PlayerMotor.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"
#include "world/Destroyer.hpp"
#include "world/EnemyMovement.hpp"
#include "world/Spawner.hpp"

namespace {

using gulpo::Reference;
using gulpo::Spawner;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

const char* const kSpecialTags[] = {"Money",  "Korida",  "Tarmun",        "Protein", "Pufo", "Lada",
                                    "Kamion", "Lisanor", "GulpoCurrency", "Magnet",  "Audi", "Golf2",
                                    "Police", "Hodza",   "GulpoSlowDown", "GulpoBMW"};

class SpawnerTest : public gulpo::test::StartedGame {
  protected:
    explicit SpawnerTest(uint64_t seed = gulpo::test::TestSeed()) : gulpo::test::StartedGame(Start::FirstFrame, false, seed) {
        spawner = Reference::Instance->Spawner.Get();
        player = &Reference::Instance->PlayerMotor->gameObject();
    }
    // Moves the player past the trigger so the next frame spawns one batch; high above the screen
    // so he eats nothing of the batch before.
    void SpawnOneBatch() {
        player->transform().SetPosition({spawner->Trigger() + 0.5f, 9, 1});
        game.Frames(1);
    }
    std::vector<platform::GameObject*> Tagged(const char* tag) { return game.scene->FindAllWithTag(tag); }

    Spawner* spawner = nullptr;
    platform::GameObject* player = nullptr;
};

TEST_F(SpawnerTest, FirstBatchLaysColumnsAndSlotsHalfAColumnApart) {
    EXPECT_EQ(spawner->Trigger(), -6);
    game.Frames(10);
    EXPECT_TRUE(Tagged("GoodFood").empty() && Tagged("BadFood").empty())
        << "nothing before the player passes -6";
    SpawnOneBatch();
    EXPECT_EQ(spawner->SpawnPositionX(), 70);
    EXPECT_EQ(spawner->SpecialObjectSpawnPositionX(), 73);
    EXPECT_EQ(spawner->Trigger(), 40);
    std::set<float> foodX, slotX;
    for (const char* tag : {"GoodFood", "BadFood"})
        for (auto* o : Tagged(tag)) foodX.insert(o->transform().position().x);
    for (const char* tag : kSpecialTags)
        for (auto* o : Tagged(tag)) slotX.insert(o->transform().position().x);
    for (float x : foodX) EXPECT_TRUE(int(x - 10) % 6 == 0 && x >= 10 && x <= 64) << x;
    for (float x : slotX) EXPECT_TRUE(int(x - 13) % 6 == 0 && x >= 13 && x <= 67) << x;
    EXPECT_GE(foodX.size(), 7u);
}

TEST_F(SpawnerTest, StacksOnlyOnceTheScoreHasPassedOneHundred) {
    gulpo::TheGameManager::Instance->SetScore(100);
    game.Frames(1);
    EXPECT_FALSE(spawner->CanSpawnMultipleOnSameX());
    gulpo::TheGameManager::Instance->SetScore(101);
    game.Frames(1);
    EXPECT_TRUE(spawner->CanSpawnMultipleOnSameX());
    spawner->Reset();
    EXPECT_FALSE(spawner->CanSpawnMultipleOnSameX());
}

TEST_F(SpawnerTest, WithoutFoodBatchesStillAdvanceAndPlaceSpecialObjects) {
    spawner->CanSpawn = false;
    for (int i = 0; i < 20; ++i) SpawnOneBatch();
    EXPECT_TRUE(Tagged("GoodFood").empty());
    EXPECT_TRUE(Tagged("BadFood").empty());
    EXPECT_EQ(spawner->SpawnPositionX(), 10 + 20 * 60);
    size_t specials = 0;
    for (const char* tag : kSpecialTags) specials += Tagged(tag).size();
    EXPECT_GT(specials, 10u);
}

TEST_F(SpawnerTest, FoodLooksComeFromTheirListsCaseIgnored) {
    game.ExpectErrors();  // asks for error lines on purpose
    auto& r = *gulpo::Resources::Instance;
    auto in = [](const std::vector<platform::SpriteRef>& list, const platform::SpriteRef& s) {
        return std::find(list.begin(), list.end(), s) != list.end();
    };
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(in(r.SpecialGoodFoodSprites, spawner->GetFoodRandomSprite("SpecialGoodFood")));
        EXPECT_TRUE(in(r.BadFoodSprites, spawner->GetFoodRandomSprite("BADFOOD")));
    }
    Reference::Instance->PlayerMotor->PufoMode = true;
    EXPECT_TRUE(in(r.PufoSprites, spawner->GetFoodRandomSprite("goodfood")));
    EXPECT_TRUE(in(r.PufoSprites, spawner->GetFoodRandomSprite("badfood")));
    platform::Log::Clear();
    EXPECT_EQ(spawner->GetFoodRandomSprite("salad"), nullptr);
    EXPECT_TRUE(platform::Log::Contains("VURKO! NESTO SI SJEBO RETARDE"));
}

TEST_F(SpawnerTest, KolacarIsShownThreeTimesBigger) {
    // Batches until kolacari have been seen (a cake is a few percent of the good food).
    int kolacari = 0, others = 0;
    for (int i = 0; i < 2000 && kolacari < 3; ++i) {
        SpawnOneBatch();
        for (auto* o : Tagged("GoodFood")) {
            const std::string& n = o->GetComponent<platform::SpriteRenderer>()->spriteName();
            float s = o->transform().localScale().x;
            if (n.starts_with("kolacar")) {
                ++kolacari;
                EXPECT_EQ(s, 3);
            } else {
                ++others;
                EXPECT_EQ(s, 1) << n;
            }
        }
        gulpo::Reference::Instance->Destroyer->DestroyAll();
        game.Frames(1);
    }
    EXPECT_GE(kolacari, 3);
    EXPECT_GT(others, 0);
}

// The slot table is walked draw by draw: every value of 1 to 130 and the template it picks.
TEST_F(SpawnerTest, SpecialSlotTableGivesEachObjectItsShare) {
    const std::pair<int, const char*> bounds[] = {
        {55, "Money"},     {60, "Korida"},  {70, "Tarmun"},         {80, "Protein"},
        {90, "Pufo"},      {93, "Lada"},    {96, "Kamion"},         {99, "Lisanor"},
        {101, "GulpoCurrency"}, {106, "Magnet"}, {111, "Audi"},     {115, "Golf2"},
        {120, "Police"},   {122, "Hodza"},  {125, "GulpoSlowDown"}, {130, "GulpoBMW"}};
    int draw = 1;
    for (const auto& [upTo, tag] : bounds)
        for (; draw <= upTo; ++draw) {
            auto tmpl = spawner->SpecialObjectFor(draw);
            ASSERT_TRUE(tmpl) << draw;
            EXPECT_EQ(tmpl->tag, tag) << "draw " << draw;
        }
    EXPECT_FALSE(spawner->SpecialObjectFor(0));
    EXPECT_FALSE(spawner->SpecialObjectFor(131));
}

// The food rules walked draw by draw on the first column of a batch, whose draws come in this
// order: height, food or not, slot or not, good or bad, its look, and for single bad food whether
// it moves. Each row is one step count of the draw it walks, one step past the end included.
TEST_F(SpawnerTest, FoodRulesWalkedDrawByDraw) {
    gulpo::TheGameManager& gm = *gulpo::TheGameManager::Instance;
    platform::Random& rng = game.scene->random();
    // The food of the next batch's first column, its draws starting with these steps; none if it
    // has none.
    auto firstColumn = [&](const std::vector<uint64_t>& steps) -> platform::GameObject* {
        Reference::Instance->Destroyer->DestroyAll();
        game.Frames(1);
        float x = spawner->SpawnPositionX();
        rng.Script(steps);
        SpawnOneBatch();
        std::vector<uint64_t> spans = rng.ScriptedSpans();
        spans.resize(std::min(spans.size(), size_t(4)));
        std::vector<uint64_t> expected = {platform::Random::kFloatSteps + 1, 100, 100, 100};
        expected.resize(spans.size());
        EXPECT_EQ(spans, expected) << "the column's draws in their order";
        for (const char* tag : {"GoodFood", "BadFood"})
            for (platform::GameObject* o : Tagged(tag))
                if (std::abs(o->transform().position().x - x) < 0.5f) return o;
        return nullptr;
    };
    auto draw = [](uint64_t step) { return int(std::min<uint64_t>(step, 99)) + 1; };

    int food = 0;
    for (uint64_t step = 0; step <= 100; ++step) {
        bool has = firstColumn({0, step, 99}) != nullptr;
        EXPECT_EQ(has, draw(step) <= 95) << "food draw " << draw(step);
        food += has && step < 100;
    }
    EXPECT_EQ(food, 95);

    // Good food is 20 in 100 at full HP and 35 while hurt, by however little.
    const std::pair<float, int> shares[] = {{float(gm.MaxHP), 20}, {float(gm.MaxHP) - 1, 35}, {1, 35}};
    for (const auto& [hp, share] : shares) {
        int good = 0;
        for (uint64_t step = 0; step <= 100; ++step) {
            gm.SetHP(hp);
            platform::GameObject* o = firstColumn({0, 0, 99, step});
            ASSERT_NE(o, nullptr);
            bool isGood = o->tag == "GoodFood";
            EXPECT_EQ(isGood, draw(step) <= share) << "HP " << hp << ", kind draw " << draw(step);
            good += isGood && step < 100;
        }
        EXPECT_EQ(good, share) << "HP " << hp;
    }

    // A single bad food moves 20 in 100.
    gm.SetHP(float(gm.MaxHP));
    int moving = 0;
    for (uint64_t step = 0; step <= 100; ++step) {
        platform::GameObject* o = firstColumn({0, 0, 99, 99, 0, step});
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->tag, "BadFood");
        bool moves = o->GetComponent<gulpo::EnemyMovement>() != nullptr;
        EXPECT_EQ(moves, draw(step) <= 20) << "movement draw " << draw(step);
        moving += moves && step < 100;
    }
    EXPECT_EQ(moving, 20);
}

// Over many batches the shares must match the chances. Tolerances are at least 4 sigma of the
// binomial count, so the test holds for every seed.
TEST_F(SpawnerTest, ChancesOverManyBatches) {
    spawner->CanSpawn = true;
    const int batches = 600;  // 6000 columns
    std::map<std::string, int> counts;
    for (int i = 0; i < batches; ++i) {
        SpawnOneBatch();
        if (i % 50 == 49) {
            for (const auto& o : game.scene->objects())
                if (o->ActiveInHierarchy() && !o->IsBeingDestroyed() && o->serial() > 0) ++counts[o->tag];
            gulpo::Reference::Instance->Destroyer->DestroyAll();
            game.Frames(1);
        }
    }
    const double columns = batches * 10.0;
    auto fourSigma = [](double p, double n) { return 4 * std::sqrt(p * (1 - p) / n); };
    double food = counts["GoodFood"] + counts["BadFood"];
    EXPECT_NEAR(food / columns, 0.95, fourSigma(0.95, columns));
    EXPECT_NEAR(counts["GoodFood"] / food, 0.20, fourSigma(0.20, food)) << "full HP: one in five is good";
    double slots = 0;
    for (const char* tag : kSpecialTags) slots += counts[tag];
    EXPECT_NEAR(slots / columns, 0.15, fourSigma(0.15, columns));
    EXPECT_NEAR(counts["Money"] / slots, 55.0 / 130, fourSigma(55.0 / 130, slots));
}

TEST_F(SpawnerTest, HungryPlayerSeesMoreGoodFood) {
    gulpo::TheGameManager::Instance->SetHP(10);
    int good = 0, bad = 0;
    for (int i = 0; i < 300; ++i) {
        SpawnOneBatch();
        if (i % 50 == 49) {
            good += int(Tagged("GoodFood").size());
            bad += int(Tagged("BadFood").size());
            gulpo::Reference::Instance->Destroyer->DestroyAll();
            game.Frames(1);
        }
    }
    // About 2850 pieces: sigma of the share is under 0.009.
    EXPECT_NEAR(double(good) / (good + bad), 0.35, 0.036);
}

TEST_F(SpawnerTest, OneSingleBadFoodInFiveMoves) {
    int moving = 0, total = 0;
    for (int i = 0; i < 300; ++i) {
        SpawnOneBatch();
        if (i % 50 == 49) {
            for (auto* o : Tagged("BadFood")) {
                ++total;
                moving += o->GetComponent<gulpo::EnemyMovement>() != nullptr;
            }
            gulpo::Reference::Instance->Destroyer->DestroyAll();
            game.Frames(1);
        }
    }
    // About 2280 pieces: sigma of the share is under 0.0085.
    EXPECT_NEAR(double(moving) / total, 0.20, 0.034);
}

}  // namespace
