/*
 * Builds the shop as a hidden panel under the menu and connects it to the shop and UI managers.
 * Small helpers lay out the cards and the buttons, and while doing so collect each look's "worn"
 * mark in one ShopWornMarks component on the panel. Wire finds most objects again by the names
 * Build gave them and the special skin through GameObjects, so Build has to run first. The order
 * in which Wire fills the shop manager's lists is the card order.
 */
#include "wiring/ui/ShopPanel.hpp"

#include <string>

#include "meta/ShopManager.hpp"
#include "meta/ShopWornMarks.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/NumberFormat.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "wiring/ui/NamedWiring.hpp"
#include "wiring/ui/UiBuilder.hpp"
#include "wiring/ui/UiNames.hpp"

namespace gulpo {
namespace {

using platform::Color;
using platform::GameObject;
using platform::UIText;
using platform::Vec2;
using platform::Vec3;

const Color kInk = kUiInk;
// 12 dp on a phone 360 dp high.
constexpr float kSmallestText = 36;
// The lines of the two rows of cards, and of the odds and the buttons under them.
constexpr float kCardsY = 250, kCardsStep = 230, kOddsY = -150, kActionsY = -290;

// A ribbon across a card's top corner: a plain band with a bold word on it.
GameObject& Ribbon(UiBuilder& b, GameObject& parent, const std::string& name, Vec3 at, const char* word,
                   Color band, Color ink) {
    GameObject& r = b.Node(name, parent, at);
    // No sprite, so the band is a plain rectangle in the given colour.
    b.Image(r, nullptr, {104, 46}, band);
    b.Text(b.Node("Word", r, {0, 1, 0}), word, kSmallestText, ink, UIText::Align::Center, 0);
    return r;
}

// The look he wears now: a gold frame round its card and a ribbon saying so, hidden until worn.
platform::Ref<GameObject> WornMark(UiBuilder& b, GameObject& card, Vec2 size) {
    const Color gold{1, 0.74f, 0.1f, 1};
    GameObject& mark = b.Node("Worn", card);
    // `t` is the bar thickness. Each bar's centre is pulled in by half of it, so the outer edge
    // lies on the card's edge: on a 220 by 200 card the top bar is centred at y 95.5 and spans 91
    // to 100.
    const float t = 9, hw = size.x * 0.5f, hh = size.y * 0.5f;
    b.Image(b.Node("Top", mark, {0, hh - t * 0.5f, 0}), nullptr, {size.x, t}, gold);
    b.Image(b.Node("Bottom", mark, {0, -hh + t * 0.5f, 0}), nullptr, {size.x, t}, gold);
    b.Image(b.Node("Left", mark, {-hw + t * 0.5f, 0, 0}), nullptr, {t, size.y}, gold);
    b.Image(b.Node("Right", mark, {hw - t * 0.5f, 0, 0}), nullptr, {t, size.y}, gold);
    // On a 220 by 200 card this lands at (-54, 78) and spans x -106 to -2. The owned ribbon at x
    // 56 spans 4 to 108, so a card can show both side by side; widening either ribbon makes them
    // meet.
    Ribbon(b, mark, "WornRibbon", {-hw + 56, hh - 22, 0}, "NOSIŠ", gold, kInk);
    mark.SetActive(false);
    return mark.ref();
}

// Twelve cards in two rows: the two plain looks, then the eleven skins bought with money, each
// with its price and an owned ribbon.
void SkinCards(UiBuilder& b, GameObject& shop, ShopWornMarks& worn) {
    for (int k = 0; k < 12; ++k) {
        // Runs from -2 to 9. From 0 on it is in step with the high-score skins, whose ids carry on
        // at 10.
        int index = k - 2;
        // Six cards to a row, 240 apart. Card 7, for instance, is column 1 of row 1: x -660, y 20.
        float x = -900 + float(k % 6) * 240, y = kCardsY - float(k / 6) * kCardsStep;
        GameObject& card = b.Node(UiNames::ShopSkin(k), shop, {x, y, 0});
        b.Image(card, nullptr, {220, 200}, {1, 0.85f, 0.55f, 1});
        card.AddComponent<platform::UIButton>().size = {220, 200};
        // The sprite number is one above the index, padded to two digits: card 1 gives
        // GulpoSkin00, card 2 GulpoSkin01 and card 11 GulpoSkin10. Card 0 has index -2 and uses
        // GulpoSprite.
        std::string number = std::to_string(index + 1);
        std::string look =
            index == -2 ? "GulpoSprite" : "GulpoSkin" + std::string(number.size() < 2 ? "0" : "") + number;
        b.Image(b.Node("Look", card, {0, 15, 0}), look.c_str(), {196, 140});
        // The mark is kept with the sprite name of its look, so the name here must be the very one
        // drawn on the card.
        worn.Marks.push_back({WornMark(b, card, {220, 200}), look});
        if (index == -2) {
            b.Text(b.Node("Free", card, {0, -78, 0}), "Obični", kSmallestText, kInk, UIText::Align::Center, 0);
            // Card 0 has no price and no owned ribbon. That is why both are named with k - 1
            // below: cards 1 to 11 get 0 to 10, the range Wire asks for.
            continue;
        }
        b.Text(b.Node(UiNames::ShopPrice(k - 1), card, {0, -78, 0}), "", kSmallestText, kInk, UIText::Align::Center,
               0);
        GameObject& owned = Ribbon(b, card, UiNames::ShopOwned(k - 1), {56, 78, 0}, "IMAŠ",
                                   {0.18f, 0.62f, 0.24f, 1}, Color::White());
        // Hidden until the skin is owned; Wire hands the ribbon to the shop manager.
        owned.SetActive(false);
    }
}

// The three skins a high score unlocks, with the score each needs.
void HighScoreCards(UiBuilder& b, GameObject& shop, ShopWornMarks& worn) {
    // `name` goes to the picture and `id` into the name of the card around it. The sprite number
    // is again the id plus one: id 10 wears GulpoSkin11.
    struct HighSkin {
        const char* name;
        const char* look;
        const char* label;
        int id;
    } highs[] = {{UiNames::kShopGulpo25KHighScore, "GulpoSkin11", "25.000 skor", 10},
                 {UiNames::kShopGulpo50KHighScore, "GulpoSkin12", "50.000 skor", 11},
                 {UiNames::kShopGulpo100KHighScore, "GulpoSkin13", "100.000 skor", 12}};
    for (int i = 0; i < 3; ++i) {
        // The cards stand at x 530, 730 and 930 and are 196 wide, which leaves 4 between them. The
        // first begins at 432, clear of the last skin column, which ends at 410.
        GameObject& card = b.Node(UiNames::ShopHighSkin(highs[i].id), shop, {530 + float(i) * 200, kCardsY, 0});
        b.Image(card, nullptr, {196, 200}, {0.75f, 0.85f, 1, 1});
        card.AddComponent<platform::UIButton>().size = {196, 200};
        // The picture, not the card, bears the name Wire stores in the manager's high-score
        // fields; the click goes to the card, found through ShopHighSkin.
        b.Image(b.Node(highs[i].name, card, {0, 15, 0}), highs[i].look, {168, 120});
        b.Text(b.Node("Needs", card, {0, -78, 0}), highs[i].label, kSmallestText, kInk, UIText::Align::Center, 0);
        worn.Marks.push_back({WornMark(b, card, {196, 200}), highs[i].look});
    }
}

// The special skin: its song plays and the look switches on.
void SpecialCard(UiBuilder& b, GameObject& shop, GameObjects& o, ShopWornMarks& worn) {
    // The centre comes to y 250 - 230 - 10 = 10. At a height of 230 the top edge is at 125, which
    // keeps 25 free below the high-score cards, ending at 150.
    o.ShopUIGulpoDezori = b.Node("ShopUIGulpoDezori", shop, {750, kCardsY - kCardsStep - 10, 0}).ref();
    b.Image(*o.ShopUIGulpoDezori, nullptr, {560, 230}, {0.85f, 0.7f, 1, 1});
    o.ShopUIGulpoDezori->AddComponent<platform::UIButton>().size = {560, 230};
    b.Image(b.Node("DezoriLook", *o.ShopUIGulpoDezori, {-140, 10, 0}), "GulpoDezoriSprite", {224, 160});
    o.ShopUIGulpoDezoriButtonText =
        b.Node("ShopUIGulpoDezoriButtonText", *o.ShopUIGulpoDezori, {110, 20, 0}).ref();
    b.Text(*o.ShopUIGulpoDezoriButtonText, "Koristi!", 52, Color::White());
    o.ShopUIGulpoDezoriIsBougtText =
        b.Node("ShopUIGulpoDezoriIsBougtText", *o.ShopUIGulpoDezori, {110, -50, 0}).ref();
    b.Text(*o.ShopUIGulpoDezoriIsBougtText, "Sandžačka verzija", kSmallestText, kInk, UIText::Align::Center, 0);
    // Kept in a field of its own, apart from the list of marks paired with sprite names.
    worn.DezoriMark = WornMark(b, *o.ShopUIGulpoDezori, {560, 230});
}

// The row of buttons along the bottom, with the gamble's chance over its button.
void Actions(UiBuilder& b, GameObject& shop) {
    const Vec2 small{310, 120};
    // Puts the price on a second caption line. The amounts come from ShopManager's constants, so a
    // changed price shows up on the button without an edit here.
    auto price = [](int km) { return "\n" + platform::NumberFormat::Grouped(km) + "KM"; };
    struct Action {
        const char* name;
        std::string caption;
        const char* art;
        // The centres are 330 apart and the buttons 310 wide, so there is a gap of 20; the last
        // one ends at x 1015, inside the panel's edge at 1070.
        float x;
    } actions[] = {
        {UiNames::kShopLifeButton, "+1 ŽIVOT" + price(ShopManager::kExtraLifePrice), "ui_button_green", -790},
        {UiNames::kShopX2Button, "2X SKOR" + price(ShopManager::kX2Price), "ui_button", -460},
        {UiNames::kShopX3Button, "3X SKOR" + price(ShopManager::kX3Price), "ui_button", -130},
        {UiNames::kShopX5Button, "5X SKOR" + price(ShopManager::kX5Price), "ui_button", 200},
        {UiNames::kShopGambleButton,
         "KOCKAJ SE!\n" + std::to_string(ShopManager::kGambleFactor) + "X ILI NIŠTA", "ui_button", 530},
        {UiNames::kShopCloseButton, "NAZAD", "ui_button_green", 860}};
    for (const Action& a : actions) {
        GameObject& button = b.Button(a.name, shop, {a.x, kActionsY, 0}, a.caption, a.art, small);
        // Child 0 is the caption made by UiBuilder::Button. At a height of 120 it would be size
        // 48; it is reduced to 36 for the two-line captions.
        button.transform().GetChild(0)->GetComponent<UIText>()->fontSize = kSmallestText;
    }
    // Written by the shop.
    b.Text(b.Node(UiNames::kShopGambleOddsText, shop, {530, kOddsY, 0}), "", kSmallestText, kInk,
           UIText::Align::Center, 0);
}

}  // namespace

void ShopPanel::Build(UiBuilder& b, GameObject& menu, GameObjects& o) {
    GameObject& shop = b.Node(UiNames::kShopUI, menu);
    b.Blocker("ShopBlocker", shop);
    b.Image(b.Node("ShopPanel", shop), "ui_panel", {2140, 1040});
    b.Text(b.Node("ShopTitle", shop, {-700, 430, 0}), "DUĆAN", 96, {1, 0.6f, 0.2f, 1}, UIText::Align::Center,
           8);
    o.ShopUIMoneyText = b.Node("ShopUIMoneyText", shop, {650, 445, 0}).ref();
    b.Text(*o.ShopUIMoneyText, "", 64, {1, 0.85f, 0.3f, 1});
    // Has to exist before the card helpers run, as each of them adds its marks to it.
    auto& worn = shop.AddComponent<ShopWornMarks>();
    SkinCards(b, shop, worn);
    HighScoreCards(b, shop, worn);
    SpecialCard(b, shop, o, worn);
    Actions(b, shop);
    shop.SetActive(false);
}

void ShopPanel::Wire(NamedWiring& wiring, GameObjects& o, ShopManager& shopManager, UIManager& uiManager) {
    shopManager.ShopUI = wiring.Find(UiNames::kShopUI, "the shop's panel");
    // Card k must end up at position k of the list, so a failed lookup still adds its empty handle
    // and does not shift the cards after it. The lists are appended to, not cleared: a second Wire
    // on the same manager would double them.
    for (int k = 0; k < 12; ++k)
        shopManager.ShopSkinButtons.push_back(wiring.Find(UiNames::ShopSkin(k), "a skin card of the shop"));
    // Eleven and not twelve, because card 0 has neither ribbon nor price. Entry k of both lists
    // belongs to card k + 1.
    for (int k = 0; k < 11; ++k) {
        shopManager.ShopBoughtStatusText.push_back(
            wiring.Find(UiNames::ShopOwned(k), "a skin's owned ribbon"));
        shopManager.ShopSkinCostText.push_back(wiring.Find(UiNames::ShopPrice(k), "a skin's price"));
    }
    shopManager.ShopUIGulpo25KHighScore =
        wiring.Find(UiNames::kShopGulpo25KHighScore, "the 25K high-score skin");
    shopManager.ShopUIGulpo50KHighScore =
        wiring.Find(UiNames::kShopGulpo50KHighScore, "the 50K high-score skin");
    shopManager.ShopUIGulpo100KHighScore =
        wiring.Find(UiNames::kShopGulpo100KHighScore, "the 100K high-score skin");
    shopManager.GambleOddsText = wiring.Find(UiNames::kShopGambleOddsText, "the gamble's odds");

    platform::Ref<ShopManager> shop = shopManager.SelfRef<ShopManager>();
    platform::Ref<UIManager> ui = uiManager.SelfRef<UIManager>();
    wiring.OnClick(UiNames::kShopButton, "opening the shop", [shop] { shop->OpenShop(); });
    // The panel is read from the manager at the time of the press, not captured now.
    wiring.OnClick(UiNames::kShopCloseButton, "closing the shop", [shop] { shop->ShopUI->SetActive(false); });
    // Each says why when it cannot be bought, dimmed or not.
    shopManager.LifeButton = wiring.OnAnyPress(UiNames::kShopLifeButton, "buying an extra life",
                                               [shop] { shop->BuyGulpoExtraLife(ShopManager::kExtraLifePrice); });
    wiring.OnClick(UiNames::kShopX2Button, "the 2X multiplier", [shop] { shop->ScoreMultiplier(2); });
    shopManager.X3Button =
        wiring.OnAnyPress(UiNames::kShopX3Button, "the 3X multiplier", [shop] { shop->ScoreMultiplier(3); });
    shopManager.X5Button =
        wiring.OnAnyPress(UiNames::kShopX5Button, "the 5X multiplier", [shop] { shop->ScoreMultiplier(5); });
    shopManager.GambleButton =
        wiring.OnAnyPress(UiNames::kShopGambleButton, "the gamble", [shop] { shop->GamlingButton(); });
    // These ids must match the ones in HighScoreCards, since the card names are made from them.
    // Each handler captures its own copy of the id.
    for (int id : {10, 11, 12})
        wiring.OnClick(UiNames::ShopHighSkin(id), "a high-score skin",
                       [shop, id] { shop->NewGulpoSkins(id); });
    // One press runs both managers' handlers, the UI manager's first.
    wiring.OnClick(o.ShopUIGulpoDezori.Get(), "ShopUIGulpoDezori", "the special skin", [shop, ui] {
        ui->ShopUIGulpoDezoriButton();
        shop->GulpoDezoriButtonClick();
    });
}

}  // namespace gulpo
