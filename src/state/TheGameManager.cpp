#include "state/TheGameManager.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/LocalClock.hpp"
#include "platform/core/Scene.hpp"
#include "platform/store/PrefsStore.hpp"
#include "state/GameObjects.hpp"

namespace gulpo {

platform::Ref<TheGameManager> TheGameManager::Instance;

namespace {
int Saturate(int64_t v) {
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}
}  // namespace

void TheGameManager::SetMoney(int64_t value) {
    money = Saturate(std::max<int64_t>(0, value));
}
void TheGameManager::SetScore(int64_t value) {
    score = Saturate(std::max<int64_t>(0, value));
}
void TheGameManager::SetPower(float value) {
    power = std::clamp(value, 0.0f, float(MaxPower));
}

void TheGameManager::SetHP(float value) {
    hp = std::clamp(value, 0.0f, float(MaxHP));
    if (Run.hpChanged) Run.hpChanged();
}

void TheGameManager::Awake() {
    Instance = SelfRef<TheGameManager>();
    platform::PrefsStore& store = platform::PrefsStore::Of(scene());
    Settings.Load(store);
    // Only a store without a single key is new: one unreadable value must not reset the rest.
    if (!store.IsEmpty()) {
        Load();
    } else {
        HighScore = 0;
        money = 100;
        SkinData = kDefaultSkinData;
        GulpoExtraLives = 3;
        LastRewardRecivedTime = std::to_string(platform::LocalClock::NowTicks());
        // A store begun by this version carries the marker from the start, so its progress is
        // never taken for an old version's and cleared at the next start.
        HasPlayedBeforeNewUpdate = 1;
        store.SetInt("HasPlayedBeforeNewUpdate", 1);
        Save();
    }
    Init();
}

void TheGameManager::Load() {
    platform::PrefsStore& store = platform::PrefsStore::Of(scene());
    HighScore = store.GetInt("HighScore");
    // Saves made before doubled scores were kept hold only flown high scores.
    FlownHighScore = std::clamp(store.HasKey("FlownHighScore") ? store.GetInt("FlownHighScore") : HighScore, 0,
                                std::max(0, HighScore));
    money = std::max(0, store.GetInt("Money"));
    SkinData = store.GetString("SkinData");
    GulpoExtraLives = store.GetInt("GulpoExtraLives");
    LastRewardRecivedTime = store.HasKey("LastRewardRecivedTime") ? store.GetString("LastRewardRecivedTime")
                                                                  : std::to_string(INT64_MAX);
    // The marker counts by its presence, whatever type its value has.
    if (store.Contains("HasPlayedBeforeNewUpdate")) return;
    // One-time clearing of a store from an older version. Everything, the marker included, goes
    // into a single save so a crash midway cannot lose the kept values; the store keeps a copy of
    // what it clears.
    store.DeleteAll();
    HighScore = 0;
    FlownHighScore = 0;
    money = 100;
    SkinData = kDefaultSkinData;
    HasPlayedBeforeNewUpdate = 1;
    store.SetInt("HasPlayedBeforeNewUpdate", 1);
    Save();
}

void TheGameManager::Init() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    SetPower(0);
    score = 0;
    MaxHP = OriginalMaxHP;
    SetHP(float(MaxHP));
    ScoreMultiplier = 1;
    scoreTriggerCopy = scoreTrigger;
}

void TheGameManager::Save(platform::PrefsStore::Rows outbox) {
    // The player's own values are put aside meanwhile and saved again once they are back.
    if (Run.watched && Run.watched()) return;
    platform::PrefsStore& store = platform::PrefsStore::Of(scene());
    store.SetInt("HighScore", HighScore);
    store.SetInt("FlownHighScore", FlownHighScore);
    int savedMoney = money, savedLives = GulpoExtraLives;
    if (Run.savedValues) Run.savedValues(savedMoney, savedLives);
    store.SetInt("Money", savedMoney);
    store.SetInt("GulpoExtraLives", savedLives);
    store.SetString("SkinData", SkinData);
    store.SetString("LastRewardRecivedTime", LastRewardRecivedTime);
    Settings.Write(store);
    store.Save(std::move(outbox));
}

void TheGameManager::ResetScore() {
    score = 0;
    scoreTrigger = scoreTriggerCopy;
}

void TheGameManager::UpdateScoreTriggerAfterCarMode() {
    scoreTrigger =
        Saturate(int64_t(platform::TruncateToInt(Player->transform().position().x)) + scoreTriggerIncrement);
}

void TheGameManager::Update() {
    if (!Instance) Instance = SelfRef<TheGameManager>();
    if (hp <= 0) {
        if (GulpoExtraLives <= 0)
            Restart();
        else
            UseExtraLife();
    }
    if (IsPlaying) ManageScore();
}

void TheGameManager::UseExtraLife() {
    GulpoExtraLives -= 1;
    SetHP(float(MaxHP));
    if (Run.extraLife) Run.extraLife();
    Save();
}

void TheGameManager::ManageScore() {
    float x = Player->transform().position().x;
    if (x <= 0) return;
    if (x <= float(scoreTrigger)) return;
    scoreTrigger = Saturate(int64_t(scoreTrigger) + scoreTriggerIncrement);
    SetScore(int64_t(score) + int64_t(ScoreMultiplier) * scoreIncrement);
    if (Run.scoreChanged) Run.scoreChanged();
}

void TheGameManager::Restart() {
    if (Run.end) Run.end();
}

void TheGameManager::PostScoreToLeaderboard() {
    // The board ranks only what a replay proves: the flown best, not a doubled one.
    if (Run.postScore) Run.postScore(FlownHighScore);
}

void TheGameManager::DoubleScoreAfterRun() {
    // Widened first: doubling a score near the top of the range saturates instead of overflowing.
    SetScore(int64_t(score) * 2);
    if (score > HighScore) {
        HighScore = score;
        if (platform::GameObject* newImage = GameObjects::Instance->ResetUINewImage.Get()) newImage->SetActive(true);
    }
    Save();
    if (Run.doubled) Run.doubled();
}

}  // namespace gulpo
