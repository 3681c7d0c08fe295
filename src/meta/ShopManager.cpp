/*
 * Runs the shop: prepares its buttons and price labels, keeps the buttons in step with the money
 * while it is open, and carries out purchases, the gamble and the choice of looks. Skins are
 * numbered from -2, the plain look; ownership is a Y or N inside the SkinData string, which
 * SetSkinData writes and IsSkinBought and SetBoughtStatus read. Money, lives and multiplier are
 * kept in TheGameManager, and the purchase methods test the balance there themselves. Init must
 * run before InitShop, which prints the costs Init sets.
 */
#include "meta/ShopManager.hpp"

#include "cues/AnimationPlayer.hpp"
#include "meta/AdManager.hpp"
#include "meta/RunStartBounds.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/NumberFormat.hpp"
#include "platform/core/Scene.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UIImage.hpp"
#include "platform/ui/UIText.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Registries.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

using namespace registry;

namespace {

const char* const kOwnedMessages[] = {"Dobar!",
                                      "Nije Los Role Taj",
                                      "Znas ti role sta valja",
                                      "Dobro znas probrati rodjak",
                                      "Ovakav role ima na teferic da se uzne",
                                      "Kakav ti je taj roki?",
                                      "Gulpo2D4Life rodjak",
                                      "Sta je to role",
                                      "Va'kav role na koridu ja uzo",
                                      "Jebemu znas ga prebrati roki",
                                      "Extra ti je taj rodjak"};

const char* const kNewMessages[] = {"Dobar!",
                                    "Nije Los Role Taj",
                                    "Znas ti role sta valja",
                                    "Dobro znas probrati rodjak",
                                    "Odose pare rodjacino",
                                    "Ovakav role ima na teferic da se uzne",
                                    "Kakav ti je taj roki?",
                                    "Gulpo2D4Life rodjak",
                                    "Sta je to role",
                                    "Va'kav role na koridu ja uzo",
                                    "Jebemu znas ga prebrati roki",
                                    "Extra ti je taj rodjak",
                                    "Cestitam Rodjak.. Nema kusura!",
                                    "Novi skin otlkjucan! (A gdje je kusur?)"};

void SetText(platform::GameObject& o, const std::string& text) {
    if (auto* t = o.GetComponent<platform::UIText>()) t->text = text;
}

}  // namespace

void ShopManager::Start() {
    Init();
    InitShop();
    SetBoughtStatus();
    Managers().UIManager->SetGulpoExtraLife();
}

void ShopManager::Init() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    // Entry k is the price of skin k - 1: 550 is for skin -1, 1000000 for skin 9.
    GulpoSkinCost = {550, 1100, 2400, 4800, 9600, 19200, 38400, 76400, 152800, 305600, 1000000};
}

void ShopManager::InitShop() {
    if (GambleOddsText) SetText(*GambleOddsText, GambleOdds());
    platform::Ref<ShopManager> self = SelfRef<ShopManager>();
    for (size_t k = 0; k < ShopSkinButtons.size(); ++k) {
        auto* button = ShopSkinButtons[k] ? ShopSkinButtons[k]->GetComponent<platform::UIButton>() : nullptr;
        if (!button) continue;
        // Card 0 is skin -2, card 1 is skin -1, and so on.
        int index = int(k) - 2;
        // Dimmed while unaffordable, a press still says how much is missing.
        button->onClick.push_back([self, index] { self->BuySkin(index); });
        // Copied after the push, so a refused press runs BuySkin too, which then tells the missing
        // sum.
        button->onRefused = button->onClick;
    }
    // Labels start at the first priced skin: label 0 belongs to card 1. The loop stops at the
    // shorter list.
    for (size_t k = 0; k < ShopSkinCostText.size() && k < GulpoSkinCost.size(); ++k)
        if (ShopSkinCostText[k])
            SetText(*ShopSkinCostText[k], platform::NumberFormat::Grouped(GulpoSkinCost[k]) + "KM");
}

void ShopManager::Say(const std::string& message) {
    Managers().AnimationPlayer->PlayInfoMassageAnimation(message);
}

// A skin-data string shorter than expected (an older or damaged save) reads as not owned there.
char ShopManager::GetChar(int index) const {
    const std::string& data = GameState().SkinData;
    int at = GetIndex(index);
    return at >= 0 && size_t(at) < data.size() ? data[size_t(at)] : 'N';
}

bool ShopManager::IsSkinBought(int index) const {
    return GetChar(index) == 'Y';
}

int ShopManager::GetGulpoSkinCost(int index) const {
    // Outside -1 to 9 the cost is 0, so a caller must check the index before charging.
    if (index < -1 || index + 1 >= int(GulpoSkinCost.size())) return 0;
    return GulpoSkinCost[size_t(index + 1)];
}

// Works on a copy and stores it only when the flag fits; an index with no place in the string
// changes and saves nothing.
void ShopManager::SetSkinData(int index) {
    std::string data = GameState().SkinData;
    int at = GetIndex(index);
    if (at < 0) return;
    // Rebuild a short string from the default labels so the flag lands where it is read.
    std::string defaults = TheGameManager::kDefaultSkinData;
    while (data.size() < defaults.size()) data += defaults[data.size()];
    // Padding took the defaults from where the data ended: a string of five characters keeps them
    // and gets the sixth onward from the defaults.
    if (size_t(at) >= data.size()) return;
    data[size_t(at)] = 'Y';
    platform::Log::Info(data);
    GameState().SkinData = data;
    GameState().Save();
}

void ShopManager::Update() {
    if (!ShopUI || !ShopUI->activeSelf()) return;
    const TheGameManager& gm = GameState();
    const int64_t money = gm.Money();
    auto show = [](const platform::Ref<platform::GameObject>& o, bool can) {
        if (auto* b = o ? o->GetComponent<platform::UIButton>() : nullptr) b->interactable = can;
    };
    // Card 0 is the plain look, always his; card 1 the first one bought.
    for (size_t k = 1; k < ShopSkinButtons.size(); ++k) {
        int index = int(k) - 2;
        // Owned skins stay pressable whatever the money, since a press then only puts the skin on.
        show(ShopSkinButtons[k], IsSkinBought(index) || money >= GetGulpoSkinCost(index));
    }
    // These flags only steer the buttons; BuyGulpoExtraLife tests the balance and the limit again.
    show(LifeButton, money >= kExtraLifePrice && gm.GulpoExtraLives < RunStartBounds::kMaxExtraLives);
    // The one bought says so when pressed; 2X is also had for an advert.
    show(X3Button, money >= kX3Price || gm.ScoreMultiplier == 3);
    show(X5Button, money >= kX5Price || gm.ScoreMultiplier == 5);
    show(GambleButton, money >= kGambleMinimum);
}

void ShopManager::OpenShop() {
    ShopUI->SetActive(true);
    UpdateShop();
    SetBoughtStatus();
}

void ShopManager::UpdateShop() {
    GameObjects& o = *GameObjects::Instance;
    SetText(*o.ShopUIGulpoDezoriButtonText, "Koristi!");
    o.ShopUIGulpoDezoriIsBougtText->SetActive(true);
    struct Picture {
        platform::Ref<platform::GameObject>* picture;
        int whiteFrom;
    } pictures[] = {{&ShopUIGulpo25KHighScore, 25001},
                    {&ShopUIGulpo50KHighScore, 50001},
                    {&ShopUIGulpo100KHighScore, 100001}};
    // A missing object or one without a UIImage is skipped; a picture not yet earned is shown as a
    // black shape.
    for (const Picture& p : pictures)
        if (auto* img = (*p.picture) ? (*p.picture)->GetComponent<platform::UIImage>() : nullptr)
            img->color =
                GameState().HighScore < p.whiteFrom ? platform::Color{0, 0, 0, 1} : platform::Color::White();
}

void ShopManager::SetBoughtStatus() {
    const std::string& data = GameState().SkinData;
    for (size_t k = 0; k < 11 && k < ShopBoughtStatusText.size(); ++k) {
        // The flags sit at every third character: label 0 reads position 2, label 10 position 32.
        // A character other than Y or N leaves the label as it is.
        size_t at = 3 * k + 2;
        if (at >= data.size() || !ShopBoughtStatusText[k]) continue;
        if (data[at] == 'N') ShopBoughtStatusText[k]->SetActive(false);
        if (data[at] == 'Y') ShopBoughtStatusText[k]->SetActive(true);
    }
}

// Puts on the plain look or an owned skin for free, else sells the skin. In this method only the
// plain look also turns DezoriMode off.
void ShopManager::BuySkin(int index) {
    platform::Log::Info(std::to_string(index));
    PlayerMotor& player = *Managers().PlayerMotor;
    if (index == -2) {
        player.SetSkin(-2);
        platform::Vec3 p = Player->transform().position();
        Managers().ParticleManager->SpawnMoneyExposion(p.x, p.y, p.z);
        player.DezoriMode = false;
        return;
    }
    // Needed before the price lookup, which gives 0 for an unknown skin and would make it free.
    if (index < -1 || index > 9) {
        platform::Log::Error("Shop: no skin " + std::to_string(index));
        return;
    }
    // The message is drawn from the same scene generator that RunRecorder::Begin seeds, so each
    // draw moves that sequence on.
    platform::Random& rng = scene().random();
    if (IsSkinBought(index)) {
        Say(kOwnedMessages[rng.Index(int(std::size(kOwnedMessages)))]);
        player.SetSkin(index);
        return;
    }
    TheGameManager& gm = GameState();
    int cost = GetGulpoSkinCost(index);
    if (gm.Money() >= cost) {
        // The money goes before SetSkinData, because that call saves: payment and skin reach the
        // save together.
        gm.SetMoney(int64_t(gm.Money()) - cost);
        Managers().UIManager->SetMoney();
        player.SetSkin(index);
        SetSkinData(index);
        SetBoughtStatus();
        gm.Save();
        Say(kNewMessages[rng.Index(int(std::size(kNewMessages)))]);
        platform::Vec3 start = GameObjects::Instance->PlayerStartPosition;
        Managers().ParticleManager->SpawnMoneyExposion(start.x, start.y, start.z);
    } else {
        Say("Fali ti jos : " + platform::NumberFormat::Grouped(int64_t(cost) - gm.Money()) + "KM! rodjacino");
    }
}

void ShopManager::GamlingButton() {
    TheGameManager& gm = GameState();
    if (gm.Money() < kGambleMinimum) {
        Say("Moras imati vise od 10 KM da bi odigro!, jbg rodjak :(");
        return;
    }
    // The same two constants feed GambleOdds, so the odds shown follow the odds drawn.
    if (scene().random().Range(1, kGambleDraws) <= kGambleWins) {
        static_assert(kGambleFactor % 2 == 0, "the win is a multiple, then that much again");
        // Two steps reach the full factor: with a factor of 4, 100 would become 200, then 400. The
        // int64_t keeps the product from overflowing an int before SetMoney takes it.
        gm.SetMoney(int64_t(gm.Money()) * (kGambleFactor / 2));
        gm.SetMoney(int64_t(gm.Money()) * 2);
        Managers().UIManager->SetMoney();
        Say("SADA IMAS +" + platform::NumberFormat::Grouped(gm.Money()) + "KM!!!");
    } else {
        // Said before the money is cleared, or the loss would read 0.
        Say("-" + platform::NumberFormat::Grouped(gm.Money()) + "KM");
        gm.SetMoney(0);
        Managers().UIManager->SetMoney();
    }
    // Won or lost, the result is kept at once: closing the game must not undo it.
    gm.Save();
}

std::string ShopManager::GambleOdds() {
    static_assert(100 % kGambleDraws == 0, "each draw is a whole percent");
    // One win in four draws would give 25% here and 75% for the loss. The assertion keeps the
    // division free of a remainder, so the two printed numbers are exact.
    int win = kGambleWins * (100 / kGambleDraws);
    return "Šansa " + std::to_string(win) + "%: pare ti se " + std::to_string(kGambleFactor) +
           "x uvećaju.\nInače ode sve (" + std::to_string(100 - win) + "%)!";
}

// The caller names the price, while Update dims the button by kExtraLifePrice, so the two must
// agree.
void ShopManager::BuyGulpoExtraLife(int cost) {
    TheGameManager& gm = GameState();
    // Tested before paying, so nothing is charged at the limit; RunStartBounds::Check holds a
    // record to the same number.
    if (gm.GulpoExtraLives >= RunStartBounds::kMaxExtraLives) {
        Say("Vise zivota ne mozes imat rodjak!");
        return;
    }
    if (gm.Money() < cost) {
        Say("Jos sakupi para rodjak!");
        return;
    }
    gm.SetMoney(int64_t(gm.Money()) - cost);
    gm.GulpoExtraLives += 1;
    Say("Dodatni zivot je dodan!");
    Managers().UIManager->SetGulpoExtraLife();
    Managers().UIManager->SetMoney();
    gm.Save();
}

// Gives skins 10, 11 and 12, which are earned by high score and not bought. Other ids do nothing.
void ShopManager::NewGulpoSkins(int id) {
    // The skins and their HP are the run's start bounds' (the leaderboard checks them).
    const char* messages[] = {"Sada je gulpo 25% jaci!!!", "Sada je gulpo 50% jaci!!!", "Sada je gulpo 75% jaci!!!"};
    static_assert(std::size(RunStartBounds::kHpSkins) == std::size(messages));
    TheGameManager& gm = GameState();
    for (size_t i = 0; i < std::size(messages); ++i) {
        const RunStartBounds::HpSkin& r = RunStartBounds::kHpSkins[i];
        if (r.skin != id) continue;
        if (gm.HighScore >= r.highScore) {
            Managers().PlayerMotor->SetSkin(id);
            // RunStartBounds::Check compares with MaxHpOf as well, so both cut the fraction in the
            // same way.
            gm.MaxHP = RunStartBounds::MaxHpOf(r);
            Say(messages[i]);
        } else {
            Managers().AdManager->PlayAdd(AdManager::AddType::Reward);
        }
        return;
    }
}

// Sets one multiplier in place of the last: taking 2X while holding 5X leaves 2X.
void ShopManager::ScoreMultiplier(int multiplier) {
    TheGameManager& gm = GameState();
    UIManager& ui = *Managers().UIManager;
    if (multiplier == gm.ScoreMultiplier) {
        Say("Vex je kupljen " + std::to_string(multiplier) + "X Score!");
        return;
    }
    if (multiplier == 2) {
        // 2X can also be had without the money: short of the price, a PlayAdd that returns true
        // earns it and the balance stays as it was.
        if (gm.Money() >= kX2Price) {
            gm.SetMoney(int64_t(gm.Money()) - kX2Price);
            gm.ScoreMultiplier = 2;
            Say("2X SCORE!");
            ui.SetScoreMultiplier();
        } else {
            // Paid with an advert: the message says what was bought, the refusal only when nothing was.
            if (Managers().AdManager->PlayAdd(AdManager::AddType::Reward)) {
                gm.ScoreMultiplier = 2;
                Say("2X SCORE!");
                ui.SetScoreMultiplier();
            } else {
                Say("Fali Para Rodjak!");
            }
        }
        ui.SetMoney();
        return;
    }
    int price = multiplier == 3 ? kX3Price : multiplier == 5 ? kX5Price : 0;
    if (gm.Money() >= price) {
        gm.SetMoney(int64_t(gm.Money()) - price);
        gm.ScoreMultiplier = multiplier;
        ui.SetMoney();
        Say(std::to_string(multiplier) + "X SCORE!");
        ui.SetScoreMultiplier();
    } else {
        Say("Fali Para Role!");
    }
    ui.SetMoney();
}

// BuySkin(-2) is the way back to the plain look; no money is taken here and no skin is set.
void ShopManager::GulpoDezoriButtonClick() {
    Managers().PlayerMotor->DezoriMode = true;
    Say("Sada koristis sandzacku verzije gulpe!");
}

}  // namespace gulpo
