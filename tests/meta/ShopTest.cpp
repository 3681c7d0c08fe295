/*
 * Runs the shop inside a started game and checks what a purchase does to the money, the owned
 * skins, the player's look and the saved prefs. The fixture opens the shop before a test body
 * runs; the test then sets money, score or the skin string on the game manager, calls the shop and
 * reads the outcome back from the manager, the interface or the info message. Skin ids begin below
 * zero while the interface lists begin at 0, so list indices are shifted against the ids.
 */
#include <gtest/gtest.h>

#include <climits>

#include "TestGame.hpp"
#include "meta/ShopManager.hpp"
#include "platform/core/Random.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"

namespace {

using gulpo::GameObjects;
using gulpo::Reference;
using gulpo::TheGameManager;
using gulpo::test::InfoMessage;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using gulpo::test::TextOf;

class ShopTest : public gulpo::test::StartedGame {
  protected:
    ShopTest() {
        shop = Reference::Instance->ShopManager.Get();
        player = Reference::Instance->PlayerMotor.Get();
        shop->OpenShop();
    }
    // Reads the sprite on the player's renderer instead of the skin string, so a skin that is paid
    // for but not put on fails the test.
    const std::string& Look() {
        return player->gameObject().GetComponent<platform::SpriteRenderer>()->spriteName();
    }
    gulpo::ShopManager* shop = nullptr;
    gulpo::PlayerMotor* player = nullptr;
};

TEST_F(ShopTest, BuyingASkinCostsItsPriceOnceAndIsSaved) {
    // One short of the price of 550, so the refusal has to name a shortfall of 1KM.
    gm->SetMoney(549);
    shop->BuySkin(-1);
    EXPECT_EQ(InfoMessage(), "Fali ti jos : 1KM! rodjacino");
    EXPECT_EQ(gm->Money(), 549);
    gm->SetMoney(550);
    shop->BuySkin(-1);
    EXPECT_EQ(gm->Money(), 0);
    // An entry is a skin id followed by Y for owned or N for not owned. Skin -1 comes first, which
    // is why index 0 below belongs to it.
    EXPECT_EQ(gm->SkinData, "-1Y 0N 1N 2N 3N 4N 5N 6N 7N 8N 9N");
    EXPECT_EQ(game.prefs.GetString("SkinData"), gm->SkinData);
    EXPECT_EQ(Look(), gulpo::Resources::Instance->GulpoSkinSprites[0]->name);
    EXPECT_TRUE(shop->ShopBoughtStatusText[0]->activeSelf());
    // Owned: choosing it again costs nothing.
    gm->SetMoney(100);
    // Going to -2 first changes the look, so the next call has to bring the sprite back.
    shop->BuySkin(-2);
    shop->BuySkin(-1);
    EXPECT_EQ(gm->Money(), 100);
    EXPECT_EQ(Look(), gulpo::Resources::Instance->GulpoSkinSprites[0]->name);
}

TEST_F(ShopTest, OnlyTheStandardSkinSwitchesTheSpecialSkinOff) {
    gm->SkinData = "-1N 0N 1N 2N 3Y 4N 5N 6N 7N 8N 9N";
    shop->GulpoDezoriButtonClick();
    EXPECT_TRUE(player->DezoriMode);
    shop->BuySkin(3);
    EXPECT_TRUE(player->DezoriMode);
    shop->BuySkin(-2);
    EXPECT_FALSE(player->DezoriMode);
    shop->SetBoughtStatus();
    // The status texts sit at id + 1, so the owned skin 3 lights index 4 and no other.
    for (int k = 0; k < 11; ++k) EXPECT_EQ(shop->ShopBoughtStatusText[size_t(k)]->activeSelf(), k == 4) << k;
}

TEST_F(ShopTest, SkinButtonsAndPricesAreWired) {
    EXPECT_EQ(TextOf(shop->ShopSkinCostText[0]), "550KM");
    // Every amount is grouped the Bosnian way, hand-written captions included.
    EXPECT_EQ(TextOf(shop->ShopSkinCostText[1]), "1.100KM");
    EXPECT_EQ(TextOf(shop->ShopSkinCostText[10]), "1.000.000KM");
    auto caption = [&](const char* button) {
        return TextOf(*game.scene->FindByName(button)->transform().GetChild(0));
    };
    EXPECT_EQ(caption("ShopLifeButton"), "+1 ŽIVOT\n1.000KM");
    EXPECT_EQ(caption("ShopX5Button"), "5X SKOR\n10.000KM");
    EXPECT_EQ(shop->GetGulpoSkinCost(9), 1000000);
    gm->SetMoney(1100);
    // Buttons are shifted by two: skin 0 is button 2, though its price is caption 1. The 1100 set
    // above is exactly that price.
    shop->ShopSkinButtons[2]->GetComponent<platform::UIButton>()->Click();  // skin 0
    EXPECT_EQ(gm->Money(), 0);
    EXPECT_TRUE(shop->IsSkinBought(0));
}

TEST_F(ShopTest, GambleNeedsElevenAndPaysTwentyTimesOrNothing) {
    gm->SetMoney(10);
    shop->GamlingButton();
    EXPECT_EQ(gm->Money(), 10);
    EXPECT_EQ(InfoMessage(), "Moras imati vise od 10 KM da bi odigro!, jbg rodjak :(");
    // One in five wins: 200 of 1000 expected, sigma about 12.6; the bounds are 4 sigma out.
    int wins = 0, losses = 0;
    for (int i = 0; i < 1000; ++i) {
        gm->SetMoney(11);
        shop->GamlingButton();
        // A stake of 11 pays 20 × 11 = 220. The sum checked after the loop shows that no round
        // ended on a third amount.
        if (gm->Money() == 220) ++wins;
        if (gm->Money() == 0) ++losses;
        ASSERT_EQ(game.prefs.GetInt("Money"), gm->Money()) << "the result is saved at once";
    }
    EXPECT_EQ(wins + losses, 1000);
    EXPECT_GT(wins, 149);
    EXPECT_LT(wins, 251);
    // A win past the 32-bit limit stops at the limit instead of wrapping to a loss.
    gm->SetMoney(200000000);
    game.scene->random().Script({0});  // the first draw: a win
    shop->GamlingButton();
    EXPECT_EQ(gm->Money(), INT_MAX);
    EXPECT_EQ(InfoMessage(), "SADA IMAS +2.147.483.647KM!!!");
}

TEST_F(ShopTest, LivesAndMultipliers) {
    gm->SetMoney(999);
    int lives = gm->GulpoExtraLives;
    shop->BuyGulpoExtraLife(1000);
    EXPECT_EQ(InfoMessage(), "Jos sakupi para rodjak!");
    gm->SetMoney(1000);
    shop->BuyGulpoExtraLife(1000);
    EXPECT_EQ(gm->GulpoExtraLives, lives + 1);
    EXPECT_EQ(gm->Money(), 0);
    EXPECT_EQ(game.prefs.GetInt("GulpoExtraLives"), lives + 1);

    // The 2X multiplier costs 2500, so 500 remain; that is too little for the 5X at 10,000 tried
    // further down.
    gm->SetMoney(3000);
    shop->ScoreMultiplier(2);
    EXPECT_EQ(gm->ScoreMultiplier, 2);
    EXPECT_EQ(gm->Money(), 500);
    shop->ScoreMultiplier(2);
    EXPECT_EQ(InfoMessage(), "Vex je kupljen 2X Score!");
    shop->ScoreMultiplier(4);
    EXPECT_EQ(gm->ScoreMultiplier, 4) << "an unlisted multiplier costs nothing";
    EXPECT_EQ(gm->Money(), 500);
    shop->ScoreMultiplier(5);
    EXPECT_EQ(InfoMessage(), "Fali Para Role!");
    gm->ScoreMultiplier = 1;
    gm->SetMoney(100);
    shop->ScoreMultiplier(2);
    EXPECT_EQ(gm->ScoreMultiplier, 2) << "a house advert showed instead of the money";
    EXPECT_EQ(InfoMessage(), "2X SCORE!") << "the message says what was bought";
}

TEST_F(ShopTest, HighScoreSkinsRaiseTheHpCapacity) {
    struct Case {
        int id, high, maxHp;
    } cases[] = {{11, 49999, 30}, {11, 50000, 45}, {10, 25000, 37}, {12, 100000, 52}};
    for (const Case& c : cases) {
        // Put back for each case, otherwise the raises would add up. Skin 11 at 49999 is one point
        // short and must leave 30.
        gm->MaxHP = 30;
        gm->HighScore = c.high;
        shop->NewGulpoSkins(c.id);
        EXPECT_EQ(gm->MaxHP, c.maxHp) << c.id << " at " << c.high;
    }
    shop->UpdateShop();
    auto colour = [](const platform::Ref<platform::GameObject>& o) {
        return o->GetComponent<platform::UIImage>()->color;
    };
    gm->HighScore = 25000;
    shop->UpdateShop();
    EXPECT_EQ(colour(shop->ShopUIGulpo25KHighScore).r, 0) << "the picture turns white one point later";
    gm->HighScore = 25001;
    shop->UpdateShop();
    EXPECT_EQ(colour(shop->ShopUIGulpo25KHighScore).r, 1);
}

TEST_F(ShopTest, AShortSkinStringFromAnOldSaveReadsAsNotOwned) {
    // Entries missing from the string count as N. Buying skin 2 writes the whole list again, with
    // the gaps filled in.
    gm->SkinData = "-1Y 0N";
    EXPECT_TRUE(shop->IsSkinBought(-1));
    EXPECT_FALSE(shop->IsSkinBought(7));
    gm->SetMoney(5000);
    shop->BuySkin(2);
    EXPECT_EQ(gm->SkinData, "-1Y 0N 1N 2Y 3N 4N 5N 6N 7N 8N 9N");
}

}  // namespace
