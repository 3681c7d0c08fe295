#include "wiring/RunLifecycle.hpp"

#include <algorithm>
#include <string>

#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/ui/UIImage.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/RunWatch.hpp"
#include "world/BackgroundPlacer.hpp"
#include "world/Destroyer.hpp"
#include "world/Spawner.hpp"

namespace gulpo {

namespace {

// The after-run screen is never silent: once the run-over song (or the advert's jingle) is over,
// the menu song plays there.
platform::Sequence MenuSongAfterRunOverSong(TheGameManager& gm, int round) {
    for (;;) {
        co_await platform::EndOfFrame{};
        if (round != gm.RunOvers()) co_return;
        UIManager& ui = *Reference::Instance->UIManager;
        if (!ui.GetUIStatus("reset")) co_return;
        AudioManager& am = *Reference::Instance->AudioManager;
        AudioManager::SourceState special = am.State("special");
        if (special.playing || special.paused || am.IsPlaying("normal")) continue;
        am.PlaySong("menu");
        co_return;
    }
}

void BeginRun(TheGameManager& gm) {
    // First, before anything draws from the random generator: the run is reseeded and recorded.
    if (RunRecorder::Instance) RunRecorder::Instance->Begin();
    platform::Scene& scene = gm.scene();
    if (scene.timeScale != 1) scene.timeScale = 1;
    Reference& ref = *Reference::Instance;
    UIManager& ui = *ref.UIManager;
    PlayerMotor& player = *ref.PlayerMotor;
    // Nothing of a run that is over reaches into this one.
    ref.Event->EndTimedEffects();
    player.BackToPlain();
    player.BackToStart();
    player.SetMode("normal");
    player.SetStartSpeed();
    ref.Event->SetIsPlayAlreadyDrunk(false);
    ref.Spawner->Reset();
    ref.CameraZoomOut->Reset();
    ref.BackgroundPlacer->Reset();
    ref.AudioManager->StopAll();
    ref.AudioManager->PlaySong("game");
    GameObjects& o = *GameObjects::Instance;
    o.HPBar->Require<platform::Animator>().Play("BarGoGreenOnStart");
    o.GameUIGulpoOnHpBar->Require<platform::UIImage>().sprite = Resources::Instance->GulpoDrinkingBeerSprite;
    gm.ResetScore();
    gm.SetPower(0);
    gm.SetHP(float(gm.MaxHP));
    ref.ParticleManager->SetPlayerParticle("normal");
    ref.ParticleManager->SetPlayerVomitingAlkohol(false);
    ref.AudioManager->PlayEffect("start");
    ref.AudioManager->SetPitch("all", 1);
    ui.SetScore();
    ui.SetUltimateBar();
    ui.SetHP();
    ui.EnableUI("game");
    ui.EnablePauseButton(true);
    ui.PauseUI->SetActive(false);
    ui.EnableResetUIRewardedAddBtn(true);
    ref.Destroyer->DestroyAll();
    ui.ClearFloatingTexts();
    o.HPBar->Require<platform::UIImage>().color = platform::Color::White();
    gm.IsPlaying = true;
    o.NewHighScoreAlert->SetActive(false);
    o.SurpasingSomeonesScore->SetActive(false);
    o.GameUIHighScoreProgressContainer->SetActive(true);
}

// modeBeforePause: the player's mode when the pause panel opened, for the resume.
void PauseOrResume(TheGameManager& gm, std::string& modeBeforePause) {
    if (RunRecorder::Instance) RunRecorder::Instance->Pause();
    Reference& ref = *Reference::Instance;
    UIManager& ui = *ref.UIManager;
    ui.GameUI->SetActive(!ui.GameUI->activeSelf());
    ui.PauseUI->SetActive(!ui.PauseUI->activeSelf());
    PlayerMotor& player = *ref.PlayerMotor;
    bool locked = player.AudiMode || player.Golf2Mode || player.ProteinMode || player.UltimateMode;
    ui.EnableHomeButtonInPausePanel(!locked);
    ui.EnableResetButtonInPausePanel(!locked);
    ref.ParticleManager->SetPlayerVomitingAlkohol(false);
    if (ui.PauseUI->activeSelf()) {
        modeBeforePause = player.GetMode();
        player.SetMode("freeze");
        ref.AudioManager->PauseAll(true);
        gm.scene().timeScale = 0;
        gm.IsPlaying = false;
    } else if (ui.GameUI->activeSelf()) {
        gm.scene().timeScale = 1;
        // Every car mode drives on after a pause, also those that set no flag of their own.
        bool car = player.AudiMode || player.Golf2Mode || modeBeforePause == "car";
        player.SetMode(car ? "car" : "normal");
        ref.AudioManager->PauseAll(false);
        gm.IsPlaying = true;
    }
}

void GoHome(TheGameManager& gm) {
    if (gm.scene().timeScale != 1) gm.scene().timeScale = 1;
    // A daily run left from the pause panel gives the player's own state back.
    if (DailyChallenge::Instance) DailyChallenge::Instance->Restore();
    Reference& ref = *Reference::Instance;
    UIManager& ui = *ref.UIManager;
    gm.ResetScore();
    ref.ParticleManager->DisableAllPlayerParticles();
    ref.ParticleManager->SetPlayerParticle("normal");
    ref.ParticleManager->SetPlayerVomitingAlkohol(false);
    ref.Event->EndTimedEffects();
    ref.PlayerMotor->BackToPlain();
    ref.PlayerMotor->BackToStart();
    ref.PlayerMotor->SetMode("freeze");
    ref.AudioManager->PlaySong("menu");
    ui.SetMoney();
    ui.SetHighScore();
    ui.EnablePauseButton(false);
    ui.EnableUI("menu");
    ui.PauseUI->SetActive(false);
    ui.EnableResetUIRewardedAddBtn(true);
}

void UseExtraLife(TheGameManager& gm) {
    Reference& ref = *Reference::Instance;
    ref.Event->SoberUpOnRevive();
    gm.StartSequence(ref.PlayerMotor->EnableSaveMode());
    ref.UIManager->SetGulpoExtraLife();
    ref.PlayerMotor->SetSpeed(ref.PlayerMotor->GetSpeed() * 0.5f);
    ref.AnimationPlayer->PlayInfoMassageAnimation("EXTRA ZIVOT SE UKLJUCIO!");
    ref.AnimationPlayer->PlayUltimateGulpoOnHPBarGrowAnimation();
    platform::Vec3 p = gm.Player->transform().position();
    ref.ParticleManager->SpawnUltimateExposion(p.x, p.y, p.z);
}

void EndRun(TheGameManager& gm) {
    if (RunRecorder::Instance) RunRecorder::Instance->End(gm.Score());
    platform::GameObject* newImage = GameObjects::Instance->ResetUINewImage.Get();
    DailyChallenge* daily = DailyChallenge::Instance.Get();
    bool dailyRun = daily && daily->InRun();
    if (dailyRun) {
        // Its score is the day's, not the high score's (DailyChallenge::EndRun).
        if (newImage) newImage->SetActive(false);
        daily->EndRun(gm.Score());
    } else if (newImage) {
        newImage->SetActive(gm.Score() > gm.HighScore);
    }
    // A doubled score may stand above the best flown one: the leaderboard gets every run that
    // beats what it can rank, the "new" mark only a run that beats the high score.
    if (!dailyRun && gm.Score() > gm.FlownHighScore) {
        int score = gm.Score();
        gm.FlownHighScore = score;
        gm.HighScore = std::max(gm.HighScore, score);
        // The run that proves it goes into the leaderboard's outbox in the same transaction.
        gm.Save(CloudOneServices::Instance->QueueHighScoreRun(score));
        CloudOneServices::Instance->SubmitHighScore(score);
    }
    Reference& ref = *Reference::Instance;
    ref.PlayerMotor->PufoMode = false;
    // The modes still waiting for their end belong to this run: they end with it.
    ref.Event->EndTimedEffects();
    gm.IsPlaying = false;
    gm.ScoreMultiplier = 1;
    gm.SetHP(float(gm.MaxHP));
    gm.SetPower(0);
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
    gm.StartSequence(MenuSongAfterRunOverSong(gm, gm.NextRunOver()));
    ref.UIManager->SetUltimateBar();
    ref.UIManager->SetScoreMultiplier();
    ref.UIManager->SetScore();
    ref.UIManager->SetHighScore();
    GameObjects::Instance->PauseButton->SetActive(false);
    ref.Destroyer->DestroyFood();
    ref.CameraZoomOut->Reset();
    if (dailyRun) daily->Restore();
}

bool Watching() {
    return RunWatch::Instance && RunWatch::Instance->active();
}

}  // namespace

void RunLifecycle::Wire(TheGameManager& gm) {
    RunHooks& run = gm.Run;
    run.begin = [&gm] { BeginRun(gm); };
    run.pause = [&gm, modeBeforePause = std::string("normal")]() mutable {
        PauseOrResume(gm, modeBeforePause);
    };
    // Not while a run is watched: its own way out (RunWatch) goes home once it is over.
    run.leave = [&gm] {
        if (!Watching()) GoHome(gm);
    };
    run.extraLife = [&gm] { UseExtraLife(gm); };
    // A watched run's end is no run of the player's: no high score, no save, no outbox.
    run.end = [&gm] {
        if (!Watching()) return EndRun(gm);
        if (RunRecorder::Instance) RunRecorder::Instance->End(gm.Score());
        RunWatch::Instance->Ended(gm.Score());
    };
    // The jingle that follows pauses the menu song: it comes back once the jingle is over.
    run.doubled = [&gm] {
        Reference::Instance->UIManager->SetScore();
        gm.StartSequence(MenuSongAfterRunOverSong(gm, gm.NextRunOver()));
    };
    run.postScore = [](int score) {
        if (!Watching()) CloudOneServices::Instance->PostScore(score);
    };
    run.watched = [] { return Watching(); };
    run.hpChanged = [] { Reference::Instance->UIManager->SetHP(); };
    run.scoreChanged = [] { Reference::Instance->UIManager->SetScore(); };
    // A daily run holds the game's values for its equal start: the player's own are kept.
    run.savedValues = [](int& money, int& lives) {
        if (const DailyChallenge* daily = DailyChallenge::Instance.Get()) {
            money = daily->SavedMoney(money);
            lives = daily->SavedLives(lives);
        }
    };
}

}  // namespace gulpo
