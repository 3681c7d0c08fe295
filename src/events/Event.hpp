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
// per-frame checks of the bars.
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
    platform::Sequence ResetProteinEffect(float s0, float time);
    platform::Sequence ResetSpecialEffect(float s0, platform::Vec3 c0);
    platform::Sequence ResetUltimateEffect(float time, platform::Vec3 c0, float s0);
    platform::Sequence ResetGulpoSlowDownEffect(float s0);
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

    void RewardPlayerIfInSpecialMode();
    void SpawnExtraScoreText(const std::string& color);
    platform::Vec3 FreeSpotForScoreText(platform::GameObject* screen, float x) const;
    void SpawnPigPoisonText(int damage);
    int GoodFoodGain(const std::string& lowerName);
    int BadFoodLoss(const std::string& lowerName);
    int Draw(int min, int max);

    platform::Ref<platform::GameObject> Player;
    int baklavaMinHP = 3, baklavaMaxHP = 5;
    int cevapiMinHP = 2, cevapiMaxHP = 6;
    int sarmaMinHP = 2, sarmaMaxHP = 5;
    int suhoMesoMinHP = 2, suhoMesoMaxHP = 6;
    int bosanskiLonacMinHP = 3, bosanskiLonacMaxHP = 7;
    int tortaMinHP = 3, tortaMaxHP = 5;
    int pitaMinHP = 3, pitaMaxHP = 6;
    int teglaMinHP = 2, teglaMaxHP = 6;
    int voceMinHp = 3, voceMaxHP = 9;
    int sendvicMinHP = 2, sendvicMaxHP = 4;
    int kolacarMinHP = 10, kolacarMaxHP = 15;
    int cakeMinHP = 4, cakeMaxHP = 15;
    int muffinMinHP = 3, muffinMaxHP = 6;
    int meatMinHP = 6, meatMaxHP = 12;
    int chickenMinHP = 6, chickenMaxHP = 11;
    int fastFoodMinHP = 4, fastFoodMaxHP = 10;
    int pivaMinHP = 3, pivaMaxHP = 6;
    int rakijaMinHP = 5, rakijaMaxHP = 10;
    int gajbaMinHP = 10, gajbaMaxHP = 15;
    int extraScoreMin = 0, extraScoreMax = 0;
    float pigPoisonTime = 0;
    float pigPoisonDuration = 3.0f;
    float pigPoisonTick = 0.2f;
    float carTime = 10.0f;
    float moneyRainSpawnCount = 0;
    float maxMoneyRainSpawnCount = 5.0f;
    bool isPlayerAlreadyInDrunkMode = false;
    // Counts EndTimedEffects calls; a timed end begun in an earlier round does nothing.
    int effectRound = 0;
    // The speed protein found, so a power mode begun during protein can end at it.
    float proteinSpeedBefore = 0;
};

}  // namespace gulpo
