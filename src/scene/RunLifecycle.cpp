#include "scene/RunLifecycle.hpp"

#include <algorithm>

#include "core/GameObjects.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "events/Event.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/DailyChallenge.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/core/Sequence.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
#include "scene/RunWatch.hpp"
#include "world/Destroyer.hpp"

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
    // The run is reseeded and recorded first, before anything draws from the random generator.
    run.begin = [] {
        if (RunRecorder::Instance) RunRecorder::Instance->Begin();
    };
    run.pause = [] {
        if (RunRecorder::Instance) RunRecorder::Instance->Pause();
    };
    // A daily run left from the pause panel gives the player's own state back.
    run.leave = [] {
        if (Watching()) return;
        if (DailyChallenge::Instance) DailyChallenge::Instance->Restore();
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
