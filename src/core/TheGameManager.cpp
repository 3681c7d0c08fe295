#include "core/TheGameManager.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/core/LocalClock.hpp"
#include "platform/core/Scene.hpp"
#include "platform/store/PrefsStore.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
#include "world/Destroyer.hpp"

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
    Reference::Instance->UIManager->SetHP();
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
    platform::PrefsStore& store = platform::PrefsStore::Of(scene());
    store.SetInt("HighScore", HighScore);
    store.SetInt("FlownHighScore", FlownHighScore);
    // A daily run holds the game's values for its equal start: the player's own are kept.
    const DailyChallenge* daily = DailyChallenge::Instance.Get();
    store.SetInt("Money", daily ? daily->SavedMoney(money) : money);
    store.SetInt("GulpoExtraLives", daily ? daily->SavedLives(GulpoExtraLives) : GulpoExtraLives);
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
    Reference& ref = *Reference::Instance;
    ref.Event->SoberUpOnRevive();
    StartSequence(ref.PlayerMotor->EnableSaveMode());
    ref.UIManager->SetGulpoExtraLife();
    ref.PlayerMotor->SetSpeed(ref.PlayerMotor->GetSpeed() * 0.5f);
    ref.AnimationPlayer->PlayInfoMassageAnimation("EXTRA ZIVOT SE UKLJUCIO!");
    ref.AnimationPlayer->PlayUltimateGulpoOnHPBarGrowAnimation();
    platform::Vec3 p = Player->transform().position();
    ref.ParticleManager->SpawnUltimateExposion(p.x, p.y, p.z);
    Save();
}

void TheGameManager::ManageScore() {
    float x = Player->transform().position().x;
    if (x <= 0) return;
    if (x <= float(scoreTrigger)) return;
    scoreTrigger = Saturate(int64_t(scoreTrigger) + scoreTriggerIncrement);
    SetScore(int64_t(score) + int64_t(ScoreMultiplier) * scoreIncrement);
    Reference::Instance->UIManager->SetScore();
}

void TheGameManager::Restart() {
    if (RunRecorder::Instance) RunRecorder::Instance->End(score);
    platform::GameObject* newImage = GameObjects::Instance->ResetUINewImage.Get();
    DailyChallenge* daily = DailyChallenge::Instance.Get();
    bool dailyRun = daily && daily->InRun();
    if (dailyRun) {
        // Its score is the day's, not the high score's (DailyChallenge::EndRun).
        if (newImage) newImage->SetActive(false);
        daily->EndRun(score);
    } else if (newImage) {
        newImage->SetActive(score > HighScore);
    }
    // A doubled score may stand above the best flown one: the leaderboard gets every run that
    // beats what it can rank, the "new" mark only a run that beats the high score.
    if (!dailyRun && score > FlownHighScore) {
        FlownHighScore = score;
        HighScore = std::max(HighScore, score);
        // The run that proves it goes into the leaderboard's outbox in the same transaction.
        Save(CloudOneServices::Instance->QueueHighScoreRun(score));
        CloudOneServices::Instance->SubmitHighScore(score);
    }
    Reference& ref = *Reference::Instance;
    ref.PlayerMotor->PufoMode = false;
    // The modes still waiting for their end belong to this run: they end with it.
    ref.Event->EndTimedEffects();
    IsPlaying = false;
    ScoreMultiplier = 1;
    SetHP(float(MaxHP));
    SetPower(0);
    ref.Event->ChangeTheBackground();
    ref.ParticleManager->SetPlayerVomitingAlkohol(true);
    ref.ParticleManager->SetPlayerParticle("none");
    ref.PlayerMotor->Reset();
    ref.PlayerMotor->SetMode("dead_falling");
    ref.AudioManager->Stop("normal");
    ref.AudioManager->Stop("effect");
    ref.AudioManager->PlaySong("jebiga");
    ref.AudioManager->SetPitch("all", 1);
    ref.UIManager->EnableUI("reset");
    StartSequence(MenuSongAfterRunOverSong(++runOvers));
    ref.UIManager->SetUltimateBar();
    ref.UIManager->SetScoreMultiplier();
    ref.UIManager->SetScore();
    ref.UIManager->SetHighScore();
    GameObjects::Instance->PauseButton->SetActive(false);
    ref.Destroyer->DestroyFood();
    ref.CameraZoomOut->Reset();
    if (dailyRun) daily->Restore();
}

// The after-run screen is never silent: once the run-over song (or the advert's jingle) is over,
// the menu song plays there.
platform::Sequence TheGameManager::MenuSongAfterRunOverSong(int round) {
    for (;;) {
        co_await platform::EndOfFrame{};
        if (round != runOvers) co_return;
        UIManager& ui = *Reference::Instance->UIManager;
        if (!ui.GetUIStatus("reset")) co_return;
        AudioManager& am = *Reference::Instance->AudioManager;
        AudioManager::SourceState special = am.State("special");
        if (special.playing || special.paused || am.IsPlaying("normal")) continue;
        am.PlaySong("menu");
        co_return;
    }
}

void TheGameManager::PostScoreToLeaderboard() {
    // The board ranks only what a replay proves: the flown best, not a doubled one.
    CloudOneServices::Instance->PostScore(FlownHighScore);
}

void TheGameManager::DoubleScoreAfterRun() {
    // Widened first: doubling a score near the top of the range saturates instead of overflowing.
    SetScore(int64_t(score) * 2);
    if (score > HighScore) {
        HighScore = score;
        if (platform::GameObject* newImage = GameObjects::Instance->ResetUINewImage.Get()) newImage->SetActive(true);
    }
    Save();
    Reference::Instance->UIManager->SetScore();
    // The jingle that follows pauses the menu song: it comes back once the jingle is over.
    StartSequence(MenuSongAfterRunOverSong(++runOvers));
}

}  // namespace gulpo
