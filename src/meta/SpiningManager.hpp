#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace gulpo {

// The fortune wheel: sits on the wheel object, turns it in half-section steps that slow down,
// and pays the prize of the section it stops at. The prize is decided and saved when the spin
// starts, so closing the game mid-spin loses nothing; the turning only shows it.
class SpiningManager : public platform::Behaviour<SpiningManager> {
  public:
    // Every spin draws its number of half-section steps uniformly from this range, both ends in.
    static constexpr int kMinSteps = 200;
    static constexpr int kMaxSteps = 299;

    // Where a spin of a given number of half-section steps stops, from the wheel's angle now.
    struct SpinPlan {
        int steps = 0;        // half-section steps turned, the snap not included
        bool snap = false;    // one more half step to land on a section's edge
        float endAngle = 0;   // the wheel's rotation at the stop, in [0, 360)
        int finalAngle = 0;   // endAngle to the nearest degree, halves to even
        int prizeIndex = -1;  // the section whose prize the stop pays; -1 for none
    };

    // One prize's share of the next spin's draws (kDraws of them, equally likely).
    struct Chance {
        std::string prize;  // the prize text; empty for stops that pay nothing
        int draws = 0;
    };
    static constexpr int kDraws = kMaxSteps - kMinSteps + 1;

    bool IsSpinning = false;
    int randVal = 0;
    float timeInterval = 0;
    int finalAngle = 0;
    int section = 8;
    float totalAngle = 45;
    std::vector<std::string> PrizeName;
    // Shows the chances of the next spin; refreshed at start and after every spin.
    platform::Ref<platform::GameObject> OddsText;
    // ZAVRTI! and ZATVORI: dimmed while they would refuse (their press then says why).
    platform::Ref<platform::GameObject> SpinButton, CloseButton;

    void Start() override;
    void Update() override;

    void StartSpinning();
    void Close();
    void EnableWheel(bool enable);
    // Pays, shows and saves a prize as a stop on its section does.
    void Award(const std::string& prize);

    // The one draw a spin makes; it reads the wheel's current angle and changes nothing.
    SpinPlan PlanSpin(int steps) const;
    // The prize the running spin will show; empty when none is pending.
    const std::string& DecidedPrize() const { return decidedPrize; }
    // Every possible draw of the next spin walked through PlanSpin: the draws that pay each prize,
    // in section order (a prize on several sections counted once), then those that pay nothing.
    std::vector<Chance> NextSpinOdds() const;
    // The same as the player reads it: one line per prize with its share in percent.
    std::string OddsDescription() const;
    // A prize as the wheel's labels name it ("1.000 KM", "5X SKOR", "+1 ŽIVOT").
    static std::string PrizeLabel(const std::string& prize);

  private:
    platform::Sequence Spin(SpinPlan plan);
    // The prize's effect on the game state, without a word or a sound.
    void Pay(const std::string& prize);
    // The messages, sounds and displays of a paid prize.
    void Show(const std::string& prize);
    void ShowOdds();

    std::string decidedPrize;
};

}  // namespace gulpo
