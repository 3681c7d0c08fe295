/*
 * Checks how food, money, the pig and weapons change HP, power, score and Gulpo's looks. Most
 * tests call the Event handlers directly with a sprite name and read the result from the game
 * manager; the dispatch test instead lays objects over the player and lets frames run. The scene's
 * generator is shared with the handlers, so a test that needs exact amounts scripts its next
 * draws, and the others check the two ends of a range. The game state is reached through
 * singletons, so HP, power or a mode flag is set just before the call that depends on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "TestGame.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "platform/core/Random.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIImage.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::Resources;
using gulpo::TheGameManager;
using gulpo::test::TempDir;
using gulpo::test::TestGame;

// The base class has started the game before this constructor's body runs, so the singletons can
// be read in it. The two pointers are borrowed from their handles and are not owned by the
// fixture.
class FoodTest : public gulpo::test::StartedGame {
  protected:
    FoodTest() : gulpo::test::StartedGame(Start::QuietRun) {
        ev = Reference::Instance->Event.Get();
        player = Reference::Instance->PlayerMotor.Get();
    }
    // A copy of a template with the given look, placed on the player so the next step touches it.
    platform::GameObject& Touching(const platform::Ref<platform::GameObject>& tmpl, const char* sprite,
                                   platform::Vec3 offset = {}) {
        platform::Vec3 p = player->transform().position();
        platform::GameObject& o = game.scene->Instantiate(*tmpl, p + offset);
        // The handlers tell foods apart by this sprite's name, so the look set here, not the
        // template, decides what is eaten.
        o.GetComponent<platform::SpriteRenderer>()->sprite = game.sprites.Get(sprite);
        return o;
    }
    // The face on the HP bar is an image of its own, apart from the body's sprite that Look()
    // reads. The two can differ, as when sobering up restores only the face.
    const platform::SpriteRef& Face() {
        return GameObjects::Instance->GameUIGulpoOnHpBar->GetComponent<platform::UIImage>()->sprite;
    }
    const std::string& Look() {
        return player->gameObject().GetComponent<platform::SpriteRenderer>()->spriteName();
    }
    gulpo::Event* ev = nullptr;
    gulpo::PlayerMotor* player = nullptr;
};

// Every food's HP range, walked draw by draw with one step past its top: both ends must come out
// exactly, or a range moved by one goes unseen. Names are matched in any case; unknown food draws
// nothing and changes nothing.
TEST_F(FoodTest, EveryFoodGivesOrTakesExactlyItsHpRange) {
    struct Case {
        const char* name;
        int lo, hi;  // both included
    };
    // The last two rows repeat known foods in other letter cases and must give the same ranges.
    const Case good[] = {
        {"baklava", 3, 4},       {"cevapi1", 2, 5},   {"cevapi2", 2, 5},    {"pekara", 4, 14},
        {"voce", 3, 8},          {"kolacar1", 10, 14}, {"kolacar2", 10, 14}, {"kolacar3", 10, 14},
        {"sendvic1", 2, 3},      {"sendvic2", 2, 3},  {"sarma", 2, 4},      {"bosanskilonac", 3, 6},
        {"suhomeso", 2, 5},      {"torta", 3, 4},     {"pita1", 3, 5},      {"pita2", 3, 5},
        {"cake", 4, 14},         {"tulumba", 4, 14},  {"kadaif", 4, 14},    {"hurmasica", 4, 14},
        {"ajvar", 2, 5},         {"pekmez", 2, 5},    {"med", 2, 5},        {"chicken", 6, 10},
        {"chickendrumstick", 6, 10}, {"hamburger", 4, 9}, {"pizza", 4, 9},  {"beef", 6, 11},
        {"lobster", 6, 11},      {"muffin", 3, 5},    {"Baklava", 3, 4},    {"KOLACAR1", 10, 14},
    };
    const Case bad[] = {
        {"gajba1", 10, 14}, {"gajba2", 10, 14}, {"rakija1", 5, 9}, {"rakija2", 5, 9}, {"rakija3", 5, 9},
        {"rakija4", 5, 9},  {"rakija5", 5, 9},  {"rakija6", 5, 9}, {"rakija7", 5, 9}, {"piva1", 3, 5},
        {"piva2", 3, 5},    {"piva3", 3, 5},    {"piva4", 3, 5},   {"Rakija3", 5, 9},
    };
    // Taken by reference: the handlers draw from this same generator, so a script set on a copy
    // would not reach them.
    platform::Random& rng = game.scene->random();
    auto walk = [&](const Case& c, auto eat) {
        // For baklava, 3 to 4, the steps 0, 1 and 2 must give 3, 4 and 4: the last step lies past
        // the top and is held there.
        for (int step = 0; step <= c.hi - c.lo + 1; ++step) {
            rng.Script({uint64_t(step)});
            int change = eat();
            EXPECT_EQ(change, c.lo + std::min(step, c.hi - c.lo)) << c.name << " at step " << step;
            // The list has one entry, so it also proves that the handler drew once. Baklava must
            // ask for a span of 2, and a wider range would show here even if the values looked
            // right.
            EXPECT_EQ(rng.ScriptedSpans(), std::vector<uint64_t>{uint64_t(c.hi - c.lo + 1)}) << c.name;
        }
    };
    for (const Case& c : good)
        walk(c, [&] {
            // Starting at 1 leaves room for the largest gain, 14, which ends at 15. At full HP the
            // food would draw a second time, for power, and the span check would fail.
            gm->SetHP(1);
            ev->GoodFoodOnTriggerEnter(c.name, "Player");
            return int(gm->HP()) - 1;
        });
    for (const Case& c : bad)
        walk(c, [&] {
            // A full bar leaves room for the largest loss, 14, so the difference is the whole loss
            // and not one cut off at zero.
            gm->SetHP(float(gm->MaxHP));
            ev->BadFoodOnTriggerEnter(c.name);
            return gm->MaxHP - int(gm->HP());
        });
    // Unknown food and the pig change no HP.
    for (const char* name : {"salata", "svinja"}) {
        gm->SetHP(10);
        if (std::string_view(name) == "salata")
            ev->GoodFoodOnTriggerEnter(name, "Player");
        else
            ev->BadFoodOnTriggerEnter(name);
        EXPECT_EQ(gm->HP(), 10) << name;
    }
}

// Eating at full HP gives 1 to 3 power, each of them.
TEST_F(FoodTest, FullHpFoodGivesOneToThreePowerEachPossible) {
    platform::Random& rng = game.scene->random();
    for (int step = 0; step <= 3; ++step) {
        gm->SetHP(float(gm->MaxHP));
        gm->SetPower(0);
        // The first value answers the HP draw, made even though the bar is full, and the second
        // the power draw. The spans 2 and 3 below confirm that order, and the steps give 1, 2, 3
        // and 3 power.
        rng.Script({0, uint64_t(step)});
        ev->GoodFoodOnTriggerEnter("baklava", "Player");
        EXPECT_EQ(gm->Power(), 1 + std::min(step, 2)) << "step " << step;
        EXPECT_EQ(rng.ScriptedSpans(), (std::vector<uint64_t>{2, 3}));
    }
}

// The handlers know food and money by sprite name: every look the spawner can give must be one
// they know, or eating it silently changes nothing.
TEST_F(FoodTest, EveryLookTheSpawnerGivesIsKnownFoodOrMoney) {
    const Resources& r = *Resources::Instance;
    for (const auto* list : {&r.GoodFoodSprites, &r.SpecialGoodFoodSprites})
        for (const platform::SpriteRef& s : *list) {
            gm->SetHP(1);
            ev->GoodFoodOnTriggerEnter(s->name, "Player");
            // The smallest gain of a known food is 2, so a name that is not matched would leave HP
            // at 1 and fail.
            EXPECT_GE(gm->HP(), 1 + 2) << s->name;
        }
    for (const platform::SpriteRef& s : r.BadFoodSprites) {
        gm->SetHP(30);
        ev->BadFoodOnTriggerEnter(s->name);
        // The pig takes no HP at the moment it is eaten, so the flashing is what shows that its
        // name was matched. The other bad foods cost at least 3.
        if (s->name == "svinja")
            EXPECT_TRUE(GameObjects::Instance->GameUIToxicFlashing->activeSelf()) << "the pig poisons";
        else
            EXPECT_LE(gm->HP(), 30 - 3) << s->name;
    }
    for (const platform::SpriteRef& s : r.MoneySprites) {
        int before = gm->Money();
        ev->MoneyOnTriggerEnter(s->name);
        EXPECT_GE(gm->Money(), before + 1) << s->name;
    }
}

// The second argument says what touched the food. A weapon at full HP earns no power, while the
// player earns an unscripted 1 to 3.
TEST_F(FoodTest, FullHpFoodGivesPowerOnlyWhenThePlayerEatsIt) {
    gm->SetHP(float(gm->MaxHP));
    ev->GoodFoodOnTriggerEnter("baklava", "Weapon");
    EXPECT_EQ(gm->Power(), 0);
    ev->GoodFoodOnTriggerEnter("baklava", "Player");
    EXPECT_GE(gm->Power(), 1);
    EXPECT_LE(gm->Power(), 3);
}

TEST_F(FoodTest, BadFoodHurtsOnlyInTrueNormalModeButAlwaysPaysExtraPoints) {
    gm->SetHP(30);
    gm->SetPower(10);
    int score = gm->Score();
    ev->BadFoodOnTriggerEnter("Rakija3");
    // The draw is not scripted here, so only the ends are known: rakija costs 5 to 9, which leaves
    // 21 to 25 HP. The 10 power is lost entirely.
    EXPECT_GE(gm->HP(), 30 - 9);
    EXPECT_LE(gm->HP(), 30 - 5);
    EXPECT_EQ(gm->Power(), 0);
    EXPECT_GT(gm->Score(), score);
    EXPECT_NEAR(player->transform().localScale().x, 1.02f, 1e-5) << "bad food makes him fatter";

    // Setting the flag alone changes which way the handler goes without starting the mode's own
    // sequence. HP is read again afterwards because the first loss was random.
    player->ProteinMode = true;
    float hp = gm->HP();
    gm->SetPower(5);
    score = gm->Score();
    ev->BadFoodOnTriggerEnter("gajba1");
    EXPECT_EQ(gm->HP(), hp);
    EXPECT_EQ(gm->Power(), 5);
    EXPECT_GE(gm->Score(), score + 1 + 1) << "protein bonus 1..50 and 1..9 extra points";
    // The two draws together add from 2 to 59 points, so both bounds hold for whatever is drawn.
    EXPECT_LE(gm->Score(), score + 50 + 9);
}

TEST_F(FoodTest, DrunkLookComesOnceAndGoesWithGoodFoodInNormalFlight) {
    auto& r = *Resources::Instance;
    // The loss of at least 10 is more than these 8 HP, whatever is drawn. No frame runs in this
    // test, so the checks see only what the handlers did at once.
    gm->SetHP(8);
    ev->BadFoodOnTriggerEnter("gajba2");  // 10 to 14: drunk
    EXPECT_TRUE(player->IsDrunk());
    EXPECT_EQ(Look(), "GulpoDrunkSprite1");
    EXPECT_EQ(Face(), r.GulpoDrunkSprite2);
    EXPECT_TRUE(ev->IsPlayerAlreadyInDrunkMode());
    EXPECT_EQ(player->Particles, "drunk");

    // Sober again in a special mode: only the face comes back.
    player->ProteinMode = true;
    ev->GoodFoodOnTriggerEnter("kolacar2", "Player");
    EXPECT_EQ(Face(), r.GulpoDrinkingBeerSprite);
    EXPECT_EQ(Look(), "GulpoDrunkSprite1");
    EXPECT_TRUE(ev->IsPlayerAlreadyInDrunkMode());
    player->ProteinMode = false;
    // The drunk state outlived the special mode, so the next good food in normal flight still
    // finds it and restores the body, the flag and the particles.
    ev->GoodFoodOnTriggerEnter("muffin", "Player");
    EXPECT_EQ(Look(), "GulpoSprite");
    EXPECT_FALSE(ev->IsPlayerAlreadyInDrunkMode());
    EXPECT_EQ(player->Particles, "normal");
}

// The look is handled apart from the damage: piva would cost 3 to 5, at least all the HP there is,
// yet the mode blocks the loss and the sprite still changes.
TEST_F(FoodTest, BadFoodInProteinModeStillAppliesTheDrunkLook) {
    gm->SetHP(3);
    player->ProteinMode = true;
    ev->BadFoodOnTriggerEnter("piva1");
    EXPECT_EQ(gm->HP(), 3);
    EXPECT_EQ(Look(), "GulpoDrunkSprite1");
}

TEST_F(FoodTest, MoneyNamesAreExactAndEveryPickupIsSaved) {
    struct Case {
        const char* name;
        int value;
    } cases[] = {{"1KM1", 1},     {"1KM2", 1},     {"5KM1", 5},     {"10KM1", 10},  {"10KM2", 10},
                 {"20KM1", 20},   {"20KM2", 20},   {"50KM1", 50},   {"50KM2", 50},  {"100KM1", 100},
                 {"100KM2", 100}, {"200KM1", 200}, {"50km1", 0},    {"7KM1", 0}};
    for (const Case& c : cases) {
        int before = gm->Money();
        ev->MoneyOnTriggerEnter(c.name);
        EXPECT_EQ(gm->Money(), before + c.value) << c.name;
        // No frame runs between the pickup and this read, so the handler itself must have stored
        // the total. The rows worth 0 compare against the total saved earlier.
        EXPECT_EQ(game.prefs.GetInt("Money"), gm->Money()) << "saved at once";
    }
}

TEST_F(FoodTest, PigPoisonTakesSixteenTicks) {
    gm->SetHP(30);
    ev->BadFoodOnTriggerEnter("svinja");
    EXPECT_EQ(gm->HP(), 30) << "the pig itself costs nothing";
    EXPECT_TRUE(GameObjects::Instance->GameUIToxicFlashing->activeSelf());
    EXPECT_EQ(Face(), Resources::Instance->GulpoPoisonedSprite);
    // Four seconds at 60 frames a second is long enough for the poison to run out. It takes 16 HP
    // in all, from 30 to 14, and then the flashing, the face and the remaining time must be reset
    // too.
    game.Frames(60 * 4);
    EXPECT_EQ(gm->HP(), 30 - 16);
    EXPECT_FALSE(GameObjects::Instance->GameUIToxicFlashing->activeSelf());
    EXPECT_EQ(Face(), Resources::Instance->GulpoDrinkingBeerSprite);
    EXPECT_EQ(ev->PigPoisonTime(), 0);
}

TEST_F(FoodTest, PigOutsideNormalModeNeitherPoisonsNorHurts) {
    gm->SetHP(30);
    player->StartSequence(player->EnableSaveMode());
    ev->BadFoodOnTriggerEnter("svinja");
    // The wait is as long as in the poisoning test, so a poison that had started would show as
    // lost HP.
    game.Frames(60 * 4);
    EXPECT_EQ(gm->HP(), 30);
}

TEST_F(FoodTest, DispatchByTagsAndWhatStays) {
    auto& r = *Resources::Instance;
    int money = gm->Money();
    // Each of the two foods gives 4 to 9, so HP ends between 18 and 28. One food alone reaches 19
    // at most.
    gm->SetHP(10);
    // Handles are kept instead of references because the objects are destroyed during the step,
    // and only a handle can still be asked whether its object is alive.
    auto food1 = Touching(r.GoodFoodPrefab, "pizza").ref();
    auto food2 = Touching(r.GoodFoodPrefab, "hamburger", {0.1f, 0, 0}).ref();
    auto cash = Touching(r.MoneyPrefab, "100KM2", {0, 0.1f, 0}).ref();
    game.Frames(2);
    EXPECT_FALSE(food1.Alive());
    EXPECT_FALSE(food2.Alive());
    EXPECT_GE(gm->HP(), 10 + 4 + 4) << "two foods in one step both count";
    EXPECT_EQ(gm->Money(), money + 100);
    EXPECT_FALSE(cash.Alive());

    // A tape stays, and entering it again runs it again.
    auto& tape = *GameObjects::Instance->NewHighScoreAlert;
    tape.transform().SetPosition(player->transform().position());
    tape.SetActive(true);
    game.Frames(2);
    EXPECT_TRUE(GameObjects::Instance->NewHighScoreAlert.Alive()) << "a tape stays";

    // A weapon eats food but leaves money; an unknown pair does nothing.
    platform::GameObject& shot = game.scene->Instantiate(*r.WeaponPrefab, {500, 50, 1});
    shot.GetComponent<platform::Rigidbody2D>()->SetVelocity({0, 0});
    auto far1 = game.scene->Instantiate(*r.GoodFoodPrefab, {500, 50, 1}).ref();
    auto far2 = game.scene->Instantiate(*r.MoneyPrefab, {500, 50, 1}).ref();
    auto far3 = game.scene->Instantiate(*r.BackgroundPrafab, {500, 50, 1}).ref();
    game.Frames(2);
    EXPECT_FALSE(far1.Alive()) << "a weapon eats food";
    EXPECT_TRUE(far2.Alive()) << "but not money";
    EXPECT_TRUE(far3.Alive());
}

// An extra life revives him sober: full HP with the drunk look, the stars and the drunk song gone
// and the game song playing again (not paused under a song that has ended).
TEST(DrunkRevive, AnExtraLifeSobersHimUpAndTheGameSongPlays) {
    TempDir dir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), true);
    game.StartQuietRun();
    gulpo::Event& ev = *Reference::Instance->Event;
    TheGameManager& gm = *TheGameManager::Instance;
    gulpo::PlayerMotor& player = *Reference::Instance->PlayerMotor;
    gulpo::AudioManager& am = *Reference::Instance->AudioManager;
    // The checks up to the revival are asserts: if the game song did not play first and then give
    // way to the drunk song, its return at the end would prove nothing.
    ASSERT_TRUE(am.IsPlaying("normal"));
    gm.GulpoExtraLives = 1;
    gm.SetHP(8);
    ev.BadFoodOnTriggerEnter("gajba2");  // 10 to 14: drunk
    ASSERT_TRUE(ev.IsPlayerAlreadyInDrunkMode());
    ASSERT_EQ(am.State("special").clip, "BioSamPijanac");
    ASSERT_FALSE(am.IsPlaying("normal"));
    // HP is set directly, and the frame after it is what notices the empty bar and spends the
    // life.
    gm.SetHP(0);
    game.Frames(1);
    ASSERT_EQ(gm.GulpoExtraLives, 0) << "the extra life was used";
    EXPECT_EQ(gm.HP(), float(gm.MaxHP));
    EXPECT_FALSE(ev.IsPlayerAlreadyInDrunkMode());
    EXPECT_EQ(player.gameObject().GetComponent<platform::SpriteRenderer>()->spriteName(), "GulpoSprite");
    EXPECT_EQ(player.Particles, "normal");
    EXPECT_FALSE(GameObjects::Instance->PlayerDrunkStarParticle->activeSelf());
    EXPECT_FALSE(am.IsPlaying("special"));
    EXPECT_TRUE(am.IsPlaying("normal"));
    // The song must also be back at its ordinary speed, not merely audible.
    EXPECT_EQ(am.State("normal").pitch, 1);
}

}  // namespace
