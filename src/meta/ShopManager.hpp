#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// The shop screen: skins bought with KM, the high-score skins, extra lives, score multipliers for
// the next run, the gamble and the special skin.
class ShopManager : public platform::Behaviour<ShopManager> {
  public:
    // The gamble draws a whole number from 1 to kGambleDraws; kGambleWins or less wins, and the
    // money is then multiplied by kGambleFactor (ten times, and that much again); else it is lost.
    static constexpr int kGambleDraws = 100;
    static constexpr int kGambleWins = 20;
    static constexpr int kGambleFactor = 20;

    std::vector<platform::Ref<platform::GameObject>> ShopSkinButtons;       // button k: skin k - 2
    std::vector<platform::Ref<platform::GameObject>> ShopBoughtStatusText;  // marker k: skin k - 1
    std::vector<platform::Ref<platform::GameObject>> ShopSkinCostText;      // price k: skin k - 1
    platform::Ref<platform::GameObject> ShopUI;
    platform::Ref<platform::GameObject> ShopUIGulpo25KHighScore;
    platform::Ref<platform::GameObject> ShopUIGulpo50KHighScore;
    platform::Ref<platform::GameObject> ShopUIGulpo100KHighScore;
    std::array<int, 11> GulpoSkinCost{};
    platform::Ref<platform::GameObject> Player;
    // Tells the gamble's chance; written at start-up.
    platform::Ref<platform::GameObject> GambleOddsText;
    // Dimmed while they cannot be bought (their press then says why).
    platform::Ref<platform::GameObject> LifeButton, X3Button, X5Button, GambleButton;
    static constexpr int kExtraLifePrice = 1000;
    static constexpr int kX2Price = 2500, kX3Price = 5000, kX5Price = 10000;
    // The least money the gamble takes.
    static constexpr int kGambleMinimum = 11;

    void Start() override;
    void Update() override;

    void OpenShop();
    void UpdateShop();
    void SetBoughtStatus();
    void BuySkin(int index);
    void GamlingButton();
    void BuyGulpoExtraLife(int cost);
    void NewGulpoSkins(int id);
    void ScoreMultiplier(int multiplier);
    void GulpoDezoriButtonClick();

    bool IsSkinBought(int index) const;
    int GetGulpoSkinCost(int index) const;
    // The gamble's chance as the player reads it, from the numbers the draw uses.
    static std::string GambleOdds();

  private:
    void Init();
    void InitShop();
    static int GetIndex(int index) { return 3 * index + 5; }
    char GetChar(int index) const;
    void SetSkinData(int index);
    void Say(const std::string& message);
};

}  // namespace gulpo
