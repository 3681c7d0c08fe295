#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"
#include "platform/store/PrefsStore.hpp"
#include "state/GameLimits.hpp"
#include "state/RunHooks.hpp"
#include "state/Settings.hpp"

namespace gulpo {

// The single record of the game's state: the run's score, HP and power, and the money, high
// score, lives, skins and spin time that persist in the preferences store.
class TheGameManager : public platform::Behaviour<TheGameManager> {
  public:
    static platform::Ref<TheGameManager> Instance;

    static constexpr const char* kDefaultSkinData = "-1N 0N 1N 2N 3N 4N 5N 6N 7N 8N 9N";

    int ScoreMultiplier = 1;
    std::string SkinData;
    int HighScore = 0;
    // The best score flown in a run, without the advert's doubling: the one the leaderboard can
    // replay and rank (never above HighScore).
    int FlownHighScore = 0;
    int MaxPower = 30;
    int MaxHP = 30;
    int OriginalMaxHP = kBaseMaxHp;
    int HasPlayedBeforeNewUpdate = 0;
    int GulpoExtraLives = 0;
    std::string LastRewardRecivedTime;
    bool IsPlaying = false;
    platform::Ref<platform::GameObject> Player;
    // Volumes, the pause panel's boxes and full screen; saved with the rest by Save().
    gulpo::Settings Settings;
    // What the rest of the game does at each moment of a run, joined by the scene.
    RunHooks Run;

    // Clamping properties. Writes take 64-bit values so sums saturate instead of wrapping.
    int Money() const { return money; }
    void SetMoney(int64_t value);
    int Score() const { return score; }
    void SetScore(int64_t value);
    float Power() const { return power; }
    void SetPower(float value);
    float HP() const { return hp; }
    void SetHP(float value);

    // The outbox rows (the leaderboard's) commit with the values or not at all.
    void Save(platform::PrefsStore::Rows outbox = {});
    void ResetScore();
    void UpdateScoreTriggerAfterCarMode();
    void Restart();
    void PostScoreToLeaderboard();
    // The after-run score doubled by the lucky advert: shown, and kept as the high score if it
    // beats it; the leaderboard keeps the flown run.
    void DoubleScoreAfterRun();

    void Awake() override;
    void Update() override;

    int ScoreTrigger() const { return scoreTrigger; }
    // Counts the runs that ended (and the doubled scores): a wait for the menu song that belongs
    // to an earlier one gives up.
    int RunOvers() const { return runOvers; }
    int NextRunOver() { return ++runOvers; }

  private:
    void Load();
    void Init();
    void ManageScore();
    void UseExtraLife();
    int runOvers = 0;

    int money = 0;
    int score = 0;
    float power = 0;
    float hp = 0;
    int scoreTrigger = 5;
    static constexpr int scoreTriggerIncrement = 1;
    static constexpr int scoreIncrement = 1;
    int scoreTriggerCopy = 0;
};

}  // namespace gulpo
