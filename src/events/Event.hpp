#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace gulpo {

class PlayerMotor;

// The gameplay event handlers: what touching food, money and encounters does, and the
// per-frame checks of the bars. One component; its definitions sit in one file per concern
// (Event.cpp for the lifecycle, then EventBars, EventFood, EventScore, EventEncounters and
// EventTimedEnds). The food's HP ranges are EventFood's tables.
class Event : public platform::Behaviour<Event> {
  public:
    void Start() override;
    void Update() override;

    // Food and money.
    void GoodFoodOnTriggerEnter(const std::string& foodName, const std::string& col);
    void BadFoodOnTriggerEnter(const std::string& name);
    void MoneyOnTriggerEnter(const std::string& name);

    // Encounters.
    void ProteinOnTriggerEnter();
    void Golf2OnTriggerEnter();
    void AudiOnTriggerEnter();
    void TarmunOnTriggerEnter();
    void GulpoCurrencyOnTriggerEnter();
    void PoliceTapeOnTriggerEnter();
    void RaceCarTapeOnTriggerEnter();
    void MagnetOnTriggerEnter();
    void LadaOnTriggerEnter();
    void PufoOnTriggerEnter();
    void PoliceOnTriggerEnter();
    void GulpoHodzaOnTriggerEnter();
    void KamionOnTriggerEnter();
    void LisanorOnTriggerEnter();
    void KoridaOnTriggerEnter();
    void GulpoSlowDownOnTriggerEnter();
    void GulpoBMWOnTriggerEnter();

    // Timed ends of the modes and the money rain.
    // A mode's end gets its base speed: the one before the mode, without the slow-downs.
    platform::Sequence ResetProteinEffect(float base, float time);
    platform::Sequence ResetSpecialEffect(float base, platform::Vec3 c0);
    platform::Sequence ResetUltimateEffect(float time, platform::Vec3 c0, float base);
    // Gives back the speed its slow-down took.
    platform::Sequence ResetGulpoSlowDownEffect(float taken);
    platform::Sequence ResetGulpoCurrencyOnTriggerEnter();
    platform::Sequence SpawnMoneyRain();
    float MoneyRainSpawnCount() const { return moneyRainSpawnCount; }
    float MaxMoneyRainSpawnCount() const { return maxMoneyRainSpawnCount; }

    // The run's timed effects are over: their ends, still waiting, will change nothing that
    // belongs to the next screen or run. Takes the power mode's gun and the pig's poison off
    // the player; his look is BackToPlain's.
    void EndTimedEffects();

    void ChangeTheBackground();
    void SetIsPlayAlreadyDrunk(bool set) { isPlayerAlreadyInDrunkMode = set; }
    // An extra life sobers him up: his look, the stars and the game music come back.
    void SoberUpOnRevive();
    bool IsPlayerAlreadyInDrunkMode() const { return isPlayerAlreadyInDrunkMode; }
    float PigPoisonTime() const { return pigPoisonTime; }

    platform::Sequence PoisonedByBig(float tick);

  private:
    // The per-frame checks, in this order.
    void UpdateHpBar();
    void UpdateBlurEffect();
    void UpdateUltimateBar();
    void AlertWhenSurpasingNewHighscore();
    void UltimateEffect();
    // One of the vehicle and character modes: the sprite key, the scale factor, the flag to set,
    // the song key, the white flash and the explosion.
    enum class Blast { None, Audi, VW };
    void SpecialMode(const char* key, float factor, bool PlayerMotor::*flag, bool flash, Blast blast);
    void RepalceAllSpritesWithPufoSprites();

    void SoberUp();
    void RewardPlayerIfInSpecialMode();
    void SpawnExtraScoreText(const std::string& color);
    platform::Vec3 FreeSpotForScoreText(platform::GameObject* screen, float x) const;
    void SpawnPigPoisonText(int damage);
    int GoodFoodGain(const std::string& lowerName);
    int BadFoodLoss(const std::string& lowerName);
    int RandomHalfOpen(int min, int max);

    platform::Ref<platform::GameObject> Player;
    // The latest "+N" text's range, drawn from min to max - 1; each colour sets both.
    int extraScoreMin = 0, extraScoreMax = 0;
    float pigPoisonTime = 0;         // seconds of poison so far
    float pigPoisonDuration = 3.0f;  // seconds
    float pigPoisonTick = 0.2f;      // seconds between two ticks of 1 HP
    float carTime = 10.0f;           // seconds a vehicle or character mode lasts
    float moneyRainSpawnCount = 0;   // coins the running rain has dropped
    float maxMoneyRainSpawnCount = 5.0f;
    bool isPlayerAlreadyInDrunkMode = false;
    // Counts EndTimedEffects calls; a timed end begun in an earlier round does nothing.
    int effectRound = 0;
    // The speed protein found (its base), so a power mode begun during protein can end at it.
    float proteinSpeedBefore = 0;
    // The speed the slow-downs still running hold back, in ordinary flight, and how many run.
    float slowDebt = 0;
    int slowDowns = 0;
    float ModeSpeedFactor() const;
};

}  // namespace gulpo
