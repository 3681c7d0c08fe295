/*
 * Builds the 2D interface under one canvas and then connects its buttons to the managers. Build
 * creates the five screens, the wheel and shop panels over the menu, and the message and
 * transition layers, and stores handles to the nodes other code needs in GameObjects. Wire,
 * WireShop and WireWheel run after it: they find nodes by the names given here or through those
 * handles, and append click handlers or fill the managers' lists. Node names are therefore a
 * contract between the building half and the wiring half. Handlers are appended, so wiring the
 * same scene twice makes one press act twice.
 */
#include "scene/UiLayout.hpp"

#include <cmath>
#include <string>

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "cues/AnimationPlayer.hpp"
#include "meta/ShopManager.hpp"
#include "meta/ShopWornMarks.hpp"
#include "meta/SpiningManager.hpp"
#include "meta/TimedReward.hpp"
#include "platform/render/Animator.hpp"
#include "platform/core/NumberFormat.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "player/Speedometer.hpp"
#include "presentation/HudFade.hpp"
#include "presentation/UIManager.hpp"
#include "scene/AnimationStates.hpp"
#include "scene/SettingsPanel.hpp"
#include "scene/UiBuilder.hpp"

namespace gulpo {
namespace {

using platform::Color;
using platform::GameObject;
using platform::UIText;
using platform::Vec2;
using platform::Vec3;

const Color kInk = kUiInk;
// Where the info message sits: its line and the width it wraps to.
constexpr float kInfoMessageY = -490;
// Leaves 200 units of the 1500-wide wheel panel free, 100 on either side when the line is centred.
constexpr float kInfoMessageWidth = 1300;
// The price bound to the shop's extra-life button, shown on it too.
constexpr int kExtraLifePrice = 1000;
const Color kCream = kUiCream;

using Builder = UiBuilder;

// Keeps a handle to the node in its GameObjects slot. Much of the later code reads the slot
// straight back with *o.Name, so the slot has to be filled before the node gets its text, image or
// animation.
void Assign(platform::Ref<GameObject>& slot, GameObject& o) {
    slot = o.ref();
}

// The fortune wheel: a panel over the menu with the wheel, its pointer, and the spin and close
// buttons. Section j (its prize under the pointer when the wheel has turned j sections) sits at
// 90 - 45 j degrees on the wheel.
const char* const kWheelPrizes[8] = {"100", "5x", "250", "extra zivot", "500", "50", "1000", "300"};
// Painted on the wheel, while the strings in kWheelPrizes are what WireWheel hands to the wheel's
// logic. The two arrays pair up by index, so an entry changed or moved in one has to follow in the
// other: index 3 is "extra zivot" there and "+1 ŽIVOT" here.
const char* const kWheelLabels[8] = {"100 KM", "5X",    "250 KM",  "+1 ŽIVOT",
                                     "500 KM", "50 KM", "1.000 KM", "300 KM"};

// Leaves the panel inactive, with its odds and winning texts empty and its buttons without
// handlers; WireWheel adds the handlers and hands over the odds text.
void BuildWheel(Builder& b, GameObject& menu, GameObjects& o) {
    GameObject& panel = b.Node("MenuUIWhellOfFortune", menu);
    Assign(o.MenuUIWhellOfFortune, panel);
    // Covers the full 2220 x 1080 area and gets no click handler, so a press beside the panel is
    // swallowed instead of reaching the menu. It is made first, which puts the spin and close
    // buttons after it among the children.
    b.Node("WheelBlocker", panel).AddComponent<platform::UIButton>().size = {2220, 1080};
    b.Image(b.Node("WheelPanel", panel), "ui_panel", {1500, 1040});
    b.Text(b.Node("WheelTitle", panel, {0, 450, 0}), "KOLO SREĆE", 84, {1, 0.6f, 0.2f, 1},
           UIText::Align::Center, 8);
    // The labels are children of this node and turn with it; the pointer is a child of the panel
    // and stays still.
    GameObject& wheel = b.Node("Wheel", panel, {-180, -50, 0});
    b.Image(wheel, "ui_wheel", {700, 700});
    for (int j = 0; j < 8; ++j) {
        // Converts the section's angle to radians for a label 225 units from the hub. Section 0 is
        // at 90 degrees, so (0, 225); section 2 is at 0 degrees, so (225, 0); section 3 is at -45
        // degrees, about (159, -159).
        float a = (90.0f - 45.0f * float(j)) * 3.14159265f / 180.0f;
        GameObject& label = b.Node(("WheelLabel" + std::to_string(j)).c_str(), wheel,
                                   {225 * std::cos(a), 225 * std::sin(a), 0});
        // Comes to -45 j degrees: 0 for the top label, -90 for section 2. Once the wheel has
        // turned by +45 j, the two rotations cancel and the label under the pointer reads upright.
        label.transform().SetLocalRotation(90.0f - 45.0f * float(j) - 90.0f);
        b.Text(label, kWheelLabels[j], 36, Color::White(), UIText::Align::Center, 5);
    }
    // Shares the wheel's x of -180. The wheel's top edge is at -50 + 350 = 300 and the pointer
    // spans 285 to 385, so its lower end overlaps the rim by 15. Moving or resizing the wheel
    // means moving this too.
    b.Image(b.Node("WheelPointer", panel, {-180, 335, 0}), "ui_pointer", {80, 100});
    Assign(o.MenuUIWheelOfFortuneWinningText,
           b.Node("MenuUIWheelOfFortuneWinningText", panel, {500, 330, 0}));
    b.Text(*o.MenuUIWheelOfFortuneWinningText, "", 56, {1, 0.6f, 0.2f, 1}, UIText::Align::Center, 6);
    AnimationStates::Add(*o.MenuUIWheelOfFortuneWinningText, {"WinningTextAnimation"});
    b.Button("WheelSpinButton", panel, {500, 180, 0}, "ZAVRTI!", "ui_button_green", {380, 130});
    b.Button("WheelCloseButton", panel, {500, 30, 0}, "ZATVORI", "ui_button", {380, 130});
    // The chances of the next spin, written by the wheel itself.
    b.Text(b.Node("WheelOddsText", panel, {500, -255, 0}), "", 28, kInk, UIText::Align::Center, 0);
    // Hidden only after its nodes are complete. WireWheel later looks up buttons inside this
    // inactive panel, so it depends on FindByName reaching inactive objects; the same goes for the
    // shop.
    panel.SetActive(false);
}

// The shop: a panel over the menu with the twelve skin cards, the three high-score skins, the
// special skin, and the buttons for a life, the multipliers, the gamble and the way back.
void BuildShop(Builder& b, GameObject& menu, GameObjects& o) {
    // Node names with a number in them, such as ShopSkin3 or ShopPrice3, are composed again in
    // WireShop, so a change in numbering here has to be made there as well.
    GameObject& shop = b.Node("ShopUI", menu);
    // Takes every press on the panel, so nothing of the menu below reacts.
    b.Node("ShopBlocker", shop).AddComponent<platform::UIButton>().size = {2220, 1080};
    b.Image(b.Node("ShopPanel", shop), "ui_panel", {2140, 1040});
    b.Text(b.Node("ShopTitle", shop, {-700, 445, 0}), "DUĆAN", 96, {1, 0.6f, 0.2f, 1}, UIText::Align::Center,
           8);
    Assign(o.ShopUIMoneyText, b.Node("ShopUIMoneyText", shop, {650, 445, 0}));
    b.Text(*o.ShopUIMoneyText, "", 64, {1, 0.85f, 0.3f, 1});
    // Collects one pair per card, the hidden mark and the sprite name of the look it stands for:
    // first the twelve skins, then the three high-score skins. The special skin has its own field,
    // DezoriMark, instead of an entry in the list.
    auto& worn = shop.AddComponent<ShopWornMarks>();
    // A ribbon across a card's top corner: a plain band with a bold word on it.
    auto ribbon = [&](GameObject& parent, const char* name, Vec3 at, const char* word, Color band,
                      Color ink) {
        GameObject& r = b.Node(name, parent, at);
        b.Image(r, nullptr, {104, 40}, band);
        b.Text(b.Node("Word", r, {0, 1, 0}), word, 27, ink, UIText::Align::Center, 0);
        // The lambda's return type is deduced, so a plain "return r" would yield a GameObject by
        // value. The reference wrapper keeps it the node in the scene, and converts back to
        // GameObject& where the caller binds it.
        return std::ref(r);
    };
    // The look he wears now: a gold frame round its card and a ribbon saying so.
    auto wornMark = [&](GameObject& card, Vec2 size) {
        const Color gold{1, 0.74f, 0.1f, 1};
        GameObject& mark = b.Node("Worn", card);
        // Bar thickness and half the card's size. Each bar is moved inwards by half its thickness
        // so that the frame stays within the card: on a 220 x 200 card the top bar is centred at y
        // = 100 - 4.5 = 95.5 and ends at 100.
        const float t = 9, hw = size.x * 0.5f, hh = size.y * 0.5f;
        b.Image(b.Node("Top", mark, {0, hh - t * 0.5f, 0}), nullptr, {size.x, t}, gold);
        b.Image(b.Node("Bottom", mark, {0, -hh + t * 0.5f, 0}), nullptr, {size.x, t}, gold);
        b.Image(b.Node("Left", mark, {-hw + t * 0.5f, 0, 0}), nullptr, {t, size.y}, gold);
        b.Image(b.Node("Right", mark, {hw - t * 0.5f, 0, 0}), nullptr, {t, size.y}, gold);
        // On a 220-wide card this lands at x = -54 and covers -106 to -2, while the "IMAŠ" ribbon
        // at x = 56 covers 4 to 108. A card that is both owned and worn shows the two side by
        // side, so widening the 104-unit band makes them collide.
        ribbon(mark, "WornRibbon", {-hw + 56, hh - 22, 0}, "NOSIŠ", gold, kInk);
        mark.SetActive(false);
        return mark.ref();
    };
    for (int k = 0; k < 12; ++k) {
        // Runs from -2 to 9, and the sprite number is index + 1. Card 0 is the free look without a
        // number, card 1 uses GulpoSkin00, card 2 GulpoSkin01 and card 11 GulpoSkin10. The
        // high-score cards carry on from GulpoSkin11.
        int index = k - 2;
        // Two rows of six; the integer division picks the row. Card 7 is column 1 of row 1, so x =
        // -900 + 240 = -660 and y = 230 - 280 = -50. The 240 step leaves 20 units between cards.
        float x = -900 + float(k % 6) * 240, y = 230 - float(k / 6) * 280;
        GameObject& card = b.Node(("ShopSkin" + std::to_string(k)).c_str(), shop, {x, y, 0});
        b.Image(card, nullptr, {220, 200}, {1, 0.85f, 0.55f, 1});
        // WireShop adds no handler to these twelve cards; it passes them to ShopManager in
        // ShopSkinButtons, in this order.
        card.AddComponent<platform::UIButton>().size = {220, 200};
        std::string number = std::to_string(index + 1);
        // Pads a one-digit number with a zero, since the result has to match a sprite name: 9
        // gives GulpoSkin09, 10 gives GulpoSkin10.
        std::string look =
            index == -2 ? "GulpoSprite" : "GulpoSkin" + std::string(number.size() < 2 ? "0" : "") + number;
        b.Image(b.Node("Look", card, {0, 15, 0}), look.c_str(), {196, 140});
        worn.Marks.push_back({wornMark(card, {220, 200}), look});
        // The free look has neither a price nor an owned ribbon. Skipping them here is why those
        // two names count from k - 1: card 1 has ShopPrice0 and ShopOwned0, card 11 has
        // ShopPrice10 and ShopOwned10.
        if (index == -2) {
            b.Text(b.Node("Free", card, {0, -80, 0}), "Obični", 34, kInk, UIText::Align::Center, 0);
            continue;
        }
        b.Text(b.Node(("ShopPrice" + std::to_string(k - 1)).c_str(), card, {0, -80, 0}), "", 34, kInk,
               UIText::Align::Center, 0);
        GameObject& owned = ribbon(card, ("ShopOwned" + std::to_string(k - 1)).c_str(), {56, 78, 0}, "IMAŠ",
                                   {0.18f, 0.62f, 0.24f, 1}, Color::White());
        // Starts hidden; WireShop passes the ribbon to ShopManager in ShopBoughtStatusText.
        owned.SetActive(false);
    }
    // The id goes into the card's name, and WireShop uses the same 10, 11 and 12 both to find the
    // card and as the argument to NewGulpoSkins. The sprite number is one higher than the id, as
    // with the bought skins.
    struct HighSkin {
        const char* name;
        const char* look;
        const char* label;
        int id;
    } highs[] = {{"ShopUIGulpo25KHighScore", "GulpoSkin11", "25.000 skor", 10},
                 {"ShopUIGulpo50KHighScore", "GulpoSkin12", "50.000 skor", 11},
                 {"ShopUIGulpo100KHighScore", "GulpoSkin13", "100.000 skor", 12}};
    for (int i = 0; i < 3; ++i) {
        GameObject& card = b.Node(("ShopHighSkin" + std::to_string(highs[i].id)).c_str(), shop,
                                  {560 + float(i) * 190, 230, 0});
        b.Image(card, nullptr, {180, 200}, {0.75f, 0.85f, 1, 1});
        card.AddComponent<platform::UIButton>().size = {180, 200};
        // The high-score name belongs to the picture inside the card, not to the card itself.
        // ShopManager therefore gets the picture through ShopUIGulpo25KHighScore and its siblings,
        // while the press is taken by the ShopHighSkin card around it.
        b.Image(b.Node(highs[i].name, card, {0, 15, 0}), highs[i].look, {168, 120});
        b.Text(b.Node("Needs", card, {0, -80, 0}), highs[i].label, 28, kInk, UIText::Align::Center, 0);
        worn.Marks.push_back({wornMark(card, {180, 200}), highs[i].look});
    }
    // The special skin: its song plays and the look switches on.
    Assign(o.ShopUIGulpoDezori, b.Node("ShopUIGulpoDezori", shop, {750, -50, 0}));
    b.Image(*o.ShopUIGulpoDezori, nullptr, {560, 230}, {0.85f, 0.7f, 1, 1});
    o.ShopUIGulpoDezori->AddComponent<platform::UIButton>().size = {560, 230};
    b.Image(b.Node("DezoriLook", *o.ShopUIGulpoDezori, {-140, 10, 0}), "GulpoDezoriSprite", {224, 160});
    Assign(o.ShopUIGulpoDezoriButtonText,
           b.Node("ShopUIGulpoDezoriButtonText", *o.ShopUIGulpoDezori, {110, 20, 0}));
    b.Text(*o.ShopUIGulpoDezoriButtonText, "Koristi!", 52, Color::White());
    Assign(o.ShopUIGulpoDezoriIsBougtText,
           b.Node("ShopUIGulpoDezoriIsBougtText", *o.ShopUIGulpoDezori, {110, -50, 0}));
    b.Text(*o.ShopUIGulpoDezoriIsBougtText, "Sandžačka verzija", 30, kInk, UIText::Align::Center, 0);
    worn.DezoriMark = wornMark(*o.ShopUIGulpoDezori, {560, 230});

    const Vec2 small{310, 120};
    // Puts the amount on a second line of the caption. Only the extra life shares its constant
    // with the purchase call; 2500, 5000 and 10000 are just caption text here, because WireShop
    // passes ScoreMultiplier the factor and not a price.
    auto price = [](int km) { return "\n" + platform::NumberFormat::Grouped(km) + "KM"; };
    struct Action {
        const char* name;
        std::string caption;
        const char* art;
        float x;
    } actions[] = {{"ShopLifeButton", "+1 ŽIVOT" + price(kExtraLifePrice), "ui_button_green", -790},
                   {"ShopX2Button", "2X SKOR" + price(2500), "ui_button", -460},
                   {"ShopX3Button", "3X SKOR" + price(5000), "ui_button", -130},
                   {"ShopX5Button", "5X SKOR" + price(10000), "ui_button", 200},
                   {"ShopGambleButton", "KOCKAJ SE!\n" + std::to_string(ShopManager::kGambleFactor) + "X ILI NIŠTA",
                    "ui_button", 530},
                   {"ShopCloseButton", "NAZAD", "ui_button_green", 860}};
    for (const Action& a : actions) {
        GameObject& button = b.Button(a.name, shop, {a.x, -380, 0}, a.caption, a.art, small);
        // Child 0 of a button made by the builder is its caption, and it is used here without a
        // check. The smaller size is for captions of two lines on a button 120 high. WireWheel
        // relies on the same child order.
        button.transform().GetChild(0)->GetComponent<UIText>()->fontSize = 34;
    }
    // The gamble's chance over its button, written by the shop.
    b.Text(b.Node("ShopUIGambleOddsText", shop, {530, -278, 0}), "", 26, kInk, UIText::Align::Center, 0);
    // OpenShop is wired to the menu's shop button; the close button's handler simply makes this
    // node inactive again.
    shop.SetActive(false);
}

}  // namespace

// Fills the GameObjects slots as it goes, and has to finish before any of the Wire functions runs.
// Several sections read slots set a few lines earlier, so blocks can't be reordered freely.
void UiLayout::Build(platform::Scene& scene, platform::SpriteLibrary& sprites, GameObject& canvas,
                     GameObjects& o) {
    Builder b{scene, sprites};
    // UIManager::Start takes the screens by child index: they come first, in this order.
    GameObject& menu = b.Node("MenuUI", canvas);
    // The five screens take child indices 0 to 4, which holds only if the canvas has no children
    // before this call. The settings panel, the message and the transition image are therefore
    // added at the end.
    GameObject& game = b.Node("GameUI", canvas);
    GameObject& reset = b.Node("ResetUI", canvas);
    GameObject& pause = b.Node("PauseUI", canvas);
    GameObject& tap = b.Node("TapToPlayUI", canvas);

    // --- menu
    {
        GameObject& title = b.Node("MenuUIEpicTitleTextAnimation", menu, {0, 300, 0});
        b.Text(title, "GULPO", 230, {1, 0.85f, 0.3f, 1}, UIText::Align::Center, 10);
        AnimationStates::Add(title, {"EpicTitleAnimation"});
        // Needs the Animator, so it has to follow AnimationStates::Add. The title is animated from
        // the start, without waiting for a manager.
        title.GetComponent<platform::Animator>()->Play("EpicTitleAnimation");
        Assign(o.MenuUIEpicTitleTextAnimation, title);
        Assign(o.MenuUITitleText, b.Node("MenuUITitleText", menu, {0, 160, 0}));
        b.Text(*o.MenuUITitleText, "Leti, žderi i ne pij previše!", 50, kCream);
        Assign(o.MenuUIHighScoreText, b.Node("MenuUIHighScoreText", menu, {0, 60, 0}));
        b.Text(*o.MenuUIHighScoreText, "", 56, {1, 0.9f, 0.4f, 1});
        GameObject& coin = b.Node("MenuMoneyIcon", menu, {-120, -20, 0});
        b.Image(coin, "1KM1", {70, 70});
        Assign(o.MenuUIMoneyText, b.Node("MenuUIMoneyText", menu, {-70, -20, 0}));
        b.Text(*o.MenuUIMoneyText, "", 56, Color::White(), UIText::Align::Left);
        b.Button("PlayButton", menu, {0, -190, 0}, "IGRAJ!", "ui_button_green", {460, 150});
        b.Button("ShopButton", menu, {-700, -380, 0}, "DUĆAN", "ui_button", {340, 120});
        b.Text(b.Node("WheelButtonTitle", menu, {700, -290, 0}), "KOLO SREĆE", 40, {1, 0.85f, 0.3f, 1});
        // Built with an empty caption: WireWheel hands that caption to TimedReward as its Text.
        // The fixed name "KOLO SREĆE" is a separate text above the button.
        b.Button("WheelButton", menu, {700, -380, 0}, "", "ui_button", {340, 120});
        // Under the wheel and the shop, which cover it when open.
        SettingsPanel::BuildMenuButton(scene, sprites, menu);
        BuildWheel(b, menu, o);
        BuildShop(b, menu, o);
    }

    // --- in-game screen
    {
        // barX is the left edge of both bars, because their images use the pivot {0, 0.5}. The
        // 520-wide frame holds a 500-wide fill starting 10 in, the percentage sits at the frame's
        // middle (+260), and the extra info starts 10 past its end (+530).
        const float barX = -975, hpY = 480, powerY = 405;
        GameObject& hpFrame = b.Node("HpBarFrame", game, {barX, hpY, 0});
        b.Image(hpFrame, "ui_bar_frame", {520, 50}, Color::White(), {0, 0.5f});
        Assign(o.HPBar, b.Node("HPBar", game, {barX + 10, hpY, 0}));
        b.Image(*o.HPBar, "ui_hpbar", {500, 34}, Color::White(), {0, 0.5f});
        AnimationStates::Add(*o.HPBar, {"BarGoGreenOnStart", "HpBarGoodFood", "HpBarBadFood",
                                        "HpBarPigEffect", "HpBarBurningAnimation", "HpBarLowHp"});
        Assign(o.GameUIHpPercantage, b.Node("GameUIHpPercantage", game, {barX + 260, hpY + 2, 0}));
        b.Text(*o.GameUIHpPercantage, "", 30);
        Assign(o.GameUIGulpoBarExtraInfo, b.Node("GameUIGulpoBarExtraInfo", game, {barX + 530, hpY, 0}));
        b.Text(*o.GameUIGulpoBarExtraInfo, "", 30, Color::White(), UIText::Align::Left);
        Assign(o.GameUIGulpoOnHpBar, b.Node("GameUIGulpoOnHpBar", game, {-1040, hpY - 10, 0}));
        b.Image(*o.GameUIGulpoOnHpBar, "GulpoDrinkingBeerSprite", {120, 120});
        AnimationStates::Add(*o.GameUIGulpoOnHpBar, {"GulpoOnHpBarAnimation"});

        // The power bar's frame is its parent: the bar is shown and hidden through it.
        GameObject& powerFrame = b.Node("UltimateBarFrame", game, {barX, powerY, 0});
        b.Image(powerFrame, "ui_bar_frame", {520, 50}, Color::White(), {0, 0.5f});
        // Positions from here on are relative to the frame, so barX drops out: 10, 260 and 530 are
        // the same offsets as on the HP bar.
        Assign(o.UltimateBar, b.Node("UltimateBar", powerFrame, {10, 0, 0}));
        b.Image(*o.UltimateBar, "ui_powerbar", {500, 34}, Color::White(), {0, 0.5f});
        Assign(o.GameUIUltimateHpPercentage, b.Node("GameUIUltimateHpPercentage", powerFrame, {260, 2, 0}));
        b.Text(*o.GameUIUltimateHpPercentage, "", 30);
        Assign(o.GameUIGulpoUltimateBarExtraInfo,
               b.Node("GameUIGulpoUltimateBarExtraInfo", powerFrame, {530, 0, 0}));
        b.Text(*o.GameUIGulpoUltimateBarExtraInfo, "", 30, Color::White(), UIText::Align::Left);
        Assign(o.GameUIGulpoOnUltimateBar, b.Node("GameUIGulpoOnUltimateBar", powerFrame, {-45, 0, 0}));
        b.Image(*o.GameUIGulpoOnUltimateBar, "particle_flame", {70, 70}, {1, 0.75f, 0.2f, 1});
        AnimationStates::Add(*o.GameUIGulpoOnUltimateBar, {"GameUIGulpoOnUltimateBar"});
        // Switching off the frame hides the fill, both texts and the flame with it.
        powerFrame.SetActive(false);

        Assign(o.GameUIScoreText, b.Node("GameUIScoreText", game, {0, 470, 0}));
        b.Text(*o.GameUIScoreText, "0", 96, Color::White(), UIText::Align::Center, 7);
        AnimationStates::Add(*o.GameUIScoreText, {"ScoreNewStageAnimation"});
        Assign(o.GameUIScoreMultiplier, b.Node("GameUIScoreMultiplier", game, {0, 395, 0}));
        b.Text(*o.GameUIScoreMultiplier, "", 40, {1, 0.85f, 0.3f, 1});
        // With a left pivot, x = -160 and a width of 320 centre the strip under the score. The
        // fill inside it starts from the same left edge, so it can be shortened without drifting
        // from that end.
        Assign(o.GameUIHighScoreProgressContainer,
               b.Node("GameUIHighScoreProgressContainer", game, {-160, 355, 0}));
        b.Image(*o.GameUIHighScoreProgressContainer, nullptr, {320, 14}, {0.1f, 0.05f, 0.15f, 0.6f},
                {0, 0.5f});
        Assign(o.GameUIHighScoreProgress,
               b.Node("GameUIHighScoreProgress", *o.GameUIHighScoreProgressContainer));
        b.Image(*o.GameUIHighScoreProgress, nullptr, {320, 10}, {1, 0.8f, 0.2f, 1}, {0, 0.5f});

        // Money at the bottom right, where the burn texts rise; it hides while the player burns there.
        Assign(o.GameUIMoneyItem, b.Node("GameUIMoneyItem", game, {830, -470, 0}));
        b.Image(*o.GameUIMoneyItem, "1KM1", {80, 80});
        // A child of the coin, so it goes wherever the coin goes and disappears with it; that is
        // also why the money region of HudFade names just the coin.
        Assign(o.GameUIMoneyText, b.Node("GameUIMoneyText", *o.GameUIMoneyItem, {55, 0, 0}));
        b.Text(*o.GameUIMoneyText, "", 56, Color::White(), UIText::Align::Left);
        AnimationStates::Add(*o.GameUIMoneyText, {"GameUIMoneyTextAnimation"});

        GameObject& heart = b.Node("ExtraLifeIcon", game, {820, 480, 0});
        b.Image(heart, "particle_heart", {64, 64}, {1, 0.3f, 0.35f, 1});
        Assign(o.GameUIGulpoExtraLifeText, b.Node("GameUIGulpoExtraLifeText", game, {865, 480, 0}));
        b.Text(*o.GameUIGulpoExtraLifeText, "", 52, Color::White(), UIText::Align::Left);

        Assign(o.PauseButton, b.Node("PauseButton", game, {1040, 470, 0}));
        b.Image(*o.PauseButton, "ui_pause", {100, 100});
        {
            // This name hides the outer pause, the pause screen, and the braces keep that to this
            // block. The press area is 120 units wide around a picture of 100, which gives a
            // finger some margin.
            auto& pause = o.PauseButton->AddComponent<platform::UIButton>();
            pause.size = {120, 120};
            // A controller pauses with Start; its A button is the finger throughout a run.
            pause.navigable = false;
        }

        // The speedometer dial (its label and needle are made with the player).
        Assign(o.GameUISpeedometer, b.Node("GameUISpeedometer", game, {-920, -390, 0}));
        b.Image(*o.GameUISpeedometer, "ui_dial", {220, 220});

        Assign(o.Kazna, b.Node("Kazna", game, {0, 150, 0}));
        {
            GameObject& k = b.Node("KaznaTitle", *o.Kazna, {0, 60, 0});
            b.Text(k, "KAZNA!", 110, {1, 0.25f, 0.2f, 1});
            Assign(o.KaznaText, b.Node("KaznaText", *o.Kazna, {0, -50, 0}));
            b.Text(*o.KaznaText, "", 70, Color::White());
            // The title and the text are switched off one by one while their parent, which carries
            // the animation state, stays active.
            k.SetActive(false);
            o.KaznaText->SetActive(false);
        }
        AnimationStates::Add(*o.Kazna, {"KaznaAnimation"});

        Assign(o.AnimationUINewHpText, b.Node("AnimationUINewHpText", game, {-715, 330, 0}));
        b.Hidden(*o.AnimationUINewHpText, 60, Color::White());
        AnimationStates::Add(*o.AnimationUINewHpText, {"NewHpTextAnimation"});
        // Two slots one letter apart, with the same place and style: the "Ne" one gets no
        // animation state, the "New" one below gets NewUltimateHpText. Check the spelling when
        // using either.
        Assign(o.AnimationUINeUltimateHpText, b.Node("AnimationUINeUltimateHpText", game, {-560, 330, 0}));
        b.Hidden(*o.AnimationUINeUltimateHpText, 50, {1, 0.8f, 0.3f, 1});
        Assign(o.AnimationUINewUltimateHpText, b.Node("AnimationUINewUltimateHpText", game, {-560, 330, 0}));
        b.Hidden(*o.AnimationUINewUltimateHpText, 50, {1, 0.8f, 0.3f, 1});
        AnimationStates::Add(*o.AnimationUINewUltimateHpText, {"NewUltimateHpText"});
        Assign(o.AnimationUIUltimateScore, b.Node("AnimationUIUltimateScore", game, {0, 280, 0}));
        b.Hidden(*o.AnimationUIUltimateScore, 64, {1, 0.9f, 0.3f, 1});
        AnimationStates::Add(*o.AnimationUIUltimateScore, {"UltimateBarScoreAnimation"});
        Assign(o.AnimationUITarmunTextAnimation,
               b.Node("AnimationUITarmunTextAnimation", game, {760, 300, 0}));
        // The text is a child of the animated node instead of being on it, so the text can be off
        // while the node with the animation state stays active. ZumbarText and NewRecordText are
        // built the same way, each as child 0.
        b.Text(b.Node("TarmunText", *o.AnimationUITarmunTextAnimation), "", 64, {1, 0.3f, 0.25f, 1});
        o.AnimationUITarmunTextAnimation->transform().GetChild(0)->SetActive(false);
        AnimationStates::Add(*o.AnimationUITarmunTextAnimation, {"TarmunTextAnimation"});
        Assign(o.AnimationUIZumbarTextAnimation,
               b.Node("AnimationUIZumbarTextAnimation", game, {860, -380, 0}));
        b.Text(b.Node("ZumbarText", *o.AnimationUIZumbarTextAnimation), "", 60, {0.6f, 1, 0.4f, 1});
        o.AnimationUIZumbarTextAnimation->transform().GetChild(0)->SetActive(false);
        AnimationStates::Add(*o.AnimationUIZumbarTextAnimation, {"ZumbarAnimation"});
        Assign(o.AnimationUINewHighScore, b.Node("AnimationUINewHighScore", game, {0, 200, 0}));
        b.Text(b.Node("NewRecordText", *o.AnimationUINewHighScore), "NOVI REKORD!", 96, {1, 0.85f, 0.2f, 1});
        o.AnimationUINewHighScore->transform().GetChild(0)->SetActive(false);
        AnimationStates::Add(*o.AnimationUINewHighScore, {"NewRecordTextAnimation"});

        Assign(o.GameUIBlurImage, b.Node("GameUIBlurImage", game));
        // Tints the whole 2220 x 1080 area at an alpha of 0.22. It is made after the in-game
        // displays and starts switched off.
        b.Image(*o.GameUIBlurImage, nullptr, {2220, 1080}, {0.55f, 0.2f, 0.6f, 0.22f});
        AnimationStates::Add(*o.GameUIBlurImage, {"GameUIBlurEffectAnimation"});
        o.GameUIBlurImage->SetActive(false);
        Assign(o.GameUIToxicFlashing, b.Node("GameUIToxicFlashing", game));
        b.Image(*o.GameUIToxicFlashing, nullptr, {2220, 1080}, {0.3f, 0.9f, 0.2f, 0.2f});
        AnimationStates::Add(*o.GameUIToxicFlashing, {"GameUIToxicFlashing"});
        o.GameUIToxicFlashing->GetComponent<platform::Animator>()->Play("GameUIToxicFlashing");
        o.GameUIToxicFlashing->SetActive(false);
        // A separate slot from GameUIToxicFlashing, despite the similar name: an inactive node
        // without an image or an animation state.
        Assign(o.GawmeUIToxicFlashing, b.Node("GawmeUIToxicFlashing", game));
        o.GawmeUIToxicFlashing->SetActive(false);

        // The displays fade while the player flies under them.
        auto& fade = game.AddComponent<HudFade>();
        // Adds a rectangle and the displays that belong to it. The corners are in the same
        // coordinates as the nodes placed under the game screen. Each pointer is dereferenced
        // unchecked, so the regions have to come after the nodes they name.
        auto region = [&](Vec2 min, Vec2 max, std::initializer_list<GameObject*> members) {
            HudFade::Region r{min, max, {}};
            for (GameObject* m : members) r.members.push_back(m->ref());
            fade.Regions.push_back(std::move(r));
        };
        // The HP bar's parts are siblings of its frame, so each is listed; the power bar needs
        // just its frame. With the current values this region covers y 440 to 540 and the power
        // bar's 370 to 440, so they meet without overlapping.
        region({barX - 130, hpY - 40}, {barX + 680, hpY + 60},
               {&hpFrame, o.HPBar.Get(), o.GameUIHpPercantage.Get(), o.GameUIGulpoBarExtraInfo.Get(),
                o.GameUIGulpoOnHpBar.Get()});
        region({barX - 90, powerY - 35}, {barX + 680, powerY + 35}, {&powerFrame});
        // The lower limit of 340 takes in the progress strip, which is centred at y = 355 and 14
        // high.
        region({-220, 340}, {220, 540},
               {o.GameUIScoreText.Get(), o.GameUIScoreMultiplier.Get(),
                o.GameUIHighScoreProgressContainer.Get()});
        region({780, 440}, {960, 520}, {&heart, o.GameUIGulpoExtraLifeText.Get()});
        region({980, 410}, {1110, 540}, {o.PauseButton.Get()});
        region({780, -520}, {1040, -420}, {o.GameUIMoneyItem.Get()});
        region({-1040, -510}, {-800, -270}, {o.GameUISpeedometer.Get()});
    }

    // --- after the run
    {
        b.Text(b.Node("ResetTitle", reset, {0, 390, 0}), "ODE GULPO...", 110, {1, 0.5f, 0.3f, 1});
        Assign(o.ResetUIScoreText, b.Node("ResetUIScoreText", reset, {0, 240, 0}));
        b.Text(*o.ResetUIScoreText, "", 150, Color::White(), UIText::Align::Center, 8);
        Assign(o.ResetUIHighScoreText, b.Node("ResetUIHighScoreText", reset, {0, 120, 0}));
        b.Text(*o.ResetUIHighScoreText, "", 56, {1, 0.9f, 0.4f, 1});
        Assign(o.ResetUINewImage, b.Node("ResetUINewImage", reset, {420, 250, 0}));
        b.Image(*o.ResetUINewImage, "ui_badge", {220, 220});
        b.Text(b.Node("NewRecordCaption", *o.ResetUINewImage, {0, -130, 0}), "NOVI REKORD!", 44,
               {1, 0.85f, 0.2f, 1});
        // Hides the badge together with its caption, which is a child of it.
        o.ResetUINewImage->SetActive(false);
        b.Button("PlayAgainButton", reset, {-290, -150, 0}, "JOŠ JEDNOM!", "ui_button_green");
        b.Button("ResetHomeButton", reset, {290, -150, 0}, "KUĆI");
        Assign(o.RestartUIRewardAddButton, b.Button("RestartUIRewardAddButton", reset, {0, -360, 0},
                                                    "REKLAMA ZA NAGRADU", "ui_button", {520, 120}));
    }

    // --- pause panel
    {
        // A sibling of the title and buttons, not their parent. It is made first so that they come
        // after it among the pause screen's children.
        GameObject& panel = b.Node("PausePanel", pause);
        b.Image(panel, "ui_panel", {1000, 760});
        b.Text(b.Node("PauseTitle", pause, {0, 290, 0}), "PAUZA", 110, {1, 0.6f, 0.2f, 1},
               UIText::Align::Center, 8);
        b.Button("ResumeButton", pause, {0, 130, 0}, "NASTAVI", "ui_button_green");
        Assign(o.PauseUIResetButtom,
               b.Button("PauseUIResetButtom", pause, {-230, -60, 0}, "ISPOČETKA", "ui_button", {380, 130}));
        Assign(o.PauseUIHomeButton,
               b.Button("PauseUIHomeButton", pause, {230, -60, 0}, "KUĆI", "ui_button", {380, 130}));
        Assign(o.PauseUISpeedomterCheckbox,
               b.Checkbox("PauseUISpeedomterCheckbox", pause, {-380, -230, 0}, "Brzinomjer", true));
        Assign(o.PauseUIMuteCheckbox,
               b.Checkbox("PauseUIMuteCheckbox", pause, {60, -230, 0}, "Bez efekata", false));
    }

    // --- tap to play
    {
        GameObject& area = b.Node("TapArea", tap);
        // The whole screen is the button; the three texts have none of their own, so a press
        // anywhere goes to the handler Wire gives TapArea.
        area.AddComponent<platform::UIButton>().size = {2220, 1080};
        b.Text(b.Node("TapTitle", tap, {0, 120, 0}), "DRŽI PRST DA LETIŠ!", 100, Color::White(),
               UIText::Align::Center, 8);
        b.Text(b.Node("TapHint", tap, {0, 0, 0}), "Pusti i Gulpo pada. Jedi, skupljaj pare, ne pij!", 52,
               kCream);
        b.Text(b.Node("TapGo", tap, {0, -160, 0}), "TAPNI ZA START", 70, {1, 0.85f, 0.3f, 1});
    }

    // --- panels over the screens
    SettingsPanel::Build(scene, sprites, canvas, pause);

    // --- over every screen
    // Along the bottom edge, below every control of every screen, and wrapped to stay inside the
    // narrowest panel it speaks for (the wheel's, 1500 wide).
    Assign(o.InfoMessage, b.Node("InfoMessage", canvas, {0, kInfoMessageY, 0}));
    b.Hidden(*o.InfoMessage, 46, Color::White()).wrapWidth = kInfoMessageWidth;
    AnimationStates::Add(*o.InfoMessage, {"ShopSkinBoughtMessage"});
    // Added last in this function, after the info message, so the full-screen image comes after
    // the other layers built here.
    Assign(o.TransitionImage, b.Node("TransitionImage", canvas));
    b.Image(*o.TransitionImage, nullptr, {2220, 1080}, {1, 0.97f, 0.9f, 1});
    AnimationStates::Add(*o.TransitionImage, {"TransitionImageAnimation"});

    (void)kInk;
}

// Connects the screens' own controls to UIManager; the shop and the wheel have their own functions
// below. Call it once, after Build.
void UiLayout::Wire(platform::Scene& scene, GameObjects& o, UIManager& uiManager) {
    // The handlers copy this handle because they outlive the call. They use it without a check, so
    // the UIManager has to exist for as long as these buttons can be pressed.
    platform::Ref<UIManager> ui = uiManager.SelfRef<UIManager>();
    // Skips a node or button component that isn't found, without any message. Renaming a node in
    // Build and not here leaves a button that does nothing when pressed.
    auto button = [&](GameObject* obj, std::function<void()> fn) {
        if (!obj) return;
        if (auto* btn = obj->GetComponent<platform::UIButton>()) btn->onClick.push_back(std::move(fn));
    };
    auto named = [&](const char* name) { return scene.FindByName(name); };
    button(named("PlayButton"), [ui] { ui->EnableUI("taptoplayui"); });
    button(named("TapArea"), [ui] { ui->TapToPlayBtn(); });
    button(o.PauseButton.Get(), [ui] { ui->PauseBtn(); });
    // Resuming calls the same PauseBtn as the pause button, so that one method has to handle both
    // directions.
    button(named("ResumeButton"), [ui] { ui->PauseBtn(); });
    button(o.PauseUIResetButtom.Get(), [ui] { ui->StartPlaying(); });
    button(o.PauseUIHomeButton.Get(), [ui] { ui->HomeBtn(); });
    button(named("PlayAgainButton"), [ui] { ui->TapToPlayBtn(); });
    button(named("ResetHomeButton"), [ui] { ui->HomeBtn(); });
    // Unlike the buttons, the two checkbox slots are dereferenced directly and must have been
    // filled by Build; only the component itself may be absent.
    if (auto* box = o.PauseUISpeedomterCheckbox->GetComponent<platform::UICheckbox>())
        box->onValueChanged.push_back([ui] { ui->PauseUISpeedmoterCheckBoxClicked(); });
    if (auto* box = o.PauseUIMuteCheckbox->GetComponent<platform::UICheckbox>())
        box->onValueChanged.push_back([ui] { ui->PauseUISoundEffectCheckBoxClicked(); });
}

void UiLayout::WireShop(platform::Scene& scene, GameObjects& o, ShopManager& shopManager,
                        UIManager& uiManager) {
    // Returns an empty handle for a missing node, so the lists below still get an entry for it and
    // the later entries keep their index.
    auto named = [&](const std::string& name) {
        GameObject* found = scene.FindByName(name);
        return found ? found->ref() : platform::Ref<GameObject>();
    };
    shopManager.ShopUI = named("ShopUI");
    // Entry k is card k, with the free look at 0. The lists are appended to, so they must be empty
    // beforehand for the indices to hold.
    for (int k = 0; k < 12; ++k) shopManager.ShopSkinButtons.push_back(named("ShopSkin" + std::to_string(k)));
    // Eleven entries, shifted by one against the cards: entry k belongs to card k + 1, because the
    // free look has no price and no owned ribbon.
    for (int k = 0; k < 11; ++k) {
        shopManager.ShopBoughtStatusText.push_back(named("ShopOwned" + std::to_string(k)));
        shopManager.ShopSkinCostText.push_back(named("ShopPrice" + std::to_string(k)));
    }
    shopManager.ShopUIGulpo25KHighScore = named("ShopUIGulpo25KHighScore");
    shopManager.ShopUIGulpo50KHighScore = named("ShopUIGulpo50KHighScore");
    shopManager.ShopUIGulpo100KHighScore = named("ShopUIGulpo100KHighScore");
    shopManager.GambleOddsText = named("ShopUIGambleOddsText");

    platform::Ref<ShopManager> shop = shopManager.SelfRef<ShopManager>();
    platform::Ref<UIManager> ui = uiManager.SelfRef<UIManager>();
    auto button = [&](const platform::Ref<GameObject>& obj, std::function<void()> fn) {
        if (auto* btn = obj ? obj->GetComponent<platform::UIButton>() : nullptr)
            btn->onClick.push_back(std::move(fn));
    };
    button(named("ShopButton"), [shop] { shop->OpenShop(); });
    button(named("ShopCloseButton"), [shop] { shop->ShopUI->SetActive(false); });
    // Passes the constant that is also printed on the button, so the caption and the amount given
    // to ShopManager can't drift apart.
    button(named("ShopLifeButton"), [shop] { shop->BuyGulpoExtraLife(kExtraLifePrice); });
    button(named("ShopX2Button"), [shop] { shop->ScoreMultiplier(2); });
    button(named("ShopX3Button"), [shop] { shop->ScoreMultiplier(3); });
    button(named("ShopX5Button"), [shop] { shop->ScoreMultiplier(5); });
    button(named("ShopGambleButton"), [shop] { shop->GamlingButton(); });
    // Each handler copies its own id. A captured reference would point to a loop variable that is
    // gone by the time the card is pressed.
    for (int id : {10, 11, 12})
        button(named("ShopHighSkin" + std::to_string(id)), [shop, id] { shop->NewGulpoSkins(id); });
    // One press runs both managers in this order, UIManager first and then ShopManager. Keeping
    // them in a single handler fixes that order.
    button(o.ShopUIGulpoDezori, [shop, ui] {
        ui->ShopUIGulpoDezoriButton();
        shop->GulpoDezoriButtonClick();
    });
}

// Splits the wheel between two objects: TimedReward gets the menu button, its caption and the
// opening, SpiningManager gets the prizes, the odds text, the spin and the closing.
void UiLayout::WireWheel(platform::Scene& scene, TimedReward& timed, SpiningManager& wheel) {
    GameObject* button = scene.FindByName("WheelButton");
    if (button) {
        timed.Button = button->ref();
        // Child 0 is the button's caption, the one built empty in the menu.
        if (GameObject* caption = button->transform().GetChild(0)) timed.Text = caption->ref();
    }
    // Has to match the length of both label arrays and the 45-degree step in BuildWheel, as 8 x 45
    // = 360.
    wheel.section = 8;
    // Replaces the list instead of adding to it, so the prizes stay at eight even if this runs
    // again. The order gives the prize index its meaning: index 0 is the section at the top of the
    // unturned wheel.
    wheel.PrizeName.assign(std::begin(kWheelPrizes), std::end(kWheelPrizes));
    if (GameObject* odds = scene.FindByName("WheelOddsText")) wheel.OddsText = odds->ref();
    platform::Ref<TimedReward> t = timed.SelfRef<TimedReward>();
    platform::Ref<SpiningManager> w = wheel.SelfRef<SpiningManager>();
    // As in Wire, a name that isn't found is skipped silently.
    auto onClick = [&](const char* name, std::function<void()> fn) {
        if (GameObject* o = scene.FindByName(name))
            if (auto* btn = o->GetComponent<platform::UIButton>()) btn->onClick.push_back(std::move(fn));
    };
    onClick("WheelButton", [t] { t->Open(); });
    onClick("WheelSpinButton", [w] { w->StartSpinning(); });
    onClick("WheelCloseButton", [w] { w->Close(); });
}

}  // namespace gulpo
