#include "wiring/RunWatch.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "events/Event.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "meta/RunRecordJson.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/core/NumberFormat.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/ui/UIText.hpp"
#include "player/CameraZoomOut.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ParticleManager.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/BuildId.hpp"
#include "wiring/ReplayDriver.hpp"
#include "wiring/RunReplay.hpp"
#include "world/Destroyer.hpp"

namespace gulpo {

platform::Ref<RunWatch> RunWatch::Instance;

namespace {
// A watched run that should have ended by now went another way: it is not watched on for ever.
constexpr uint32_t kGraceFrames = 60;
}  // namespace

void RunWatch::Awake() {
    Instance = SelfRef<RunWatch>();
}

void RunWatch::Update() {
    // A replay's scene in the same process took the handle and is gone again.
    if (!Instance) Instance = SelfRef<RunWatch>();
    // The driver leaves the frame's systems here, never while they are being called.
    if (dropDriver_) {
        if (driver_) scene().RemoveSystem(driver_.get());
        driver_.reset();
        dropDriver_ = false;
    }
    if (state_ == State::Starting && !driver_) Begin();
    if (state_ == State::Watching) {
        RunRecorder& recorder = *RunRecorder::Instance;
        if (recorder.recording() && recorder.RunFrame() > record_.endFrame + kGraceFrames)
            Finish("Ova vožnja je otišla drugim putem, ne može se do kraja gledati.");
    }
}

void RunWatch::LateUpdate() {
    // The run's own controls stay hidden (the run's start shows them): only the record pauses it.
    if (state_ == State::Watching && GameObjects::Instance->PauseButton)
        GameObjects::Instance->PauseButton->SetActive(false);
}

void RunWatch::Say(platform::GameObject* text, const std::string& line) {
    if (auto* t = text ? text->GetComponent<platform::UIText>() : nullptr) t->text = line;
}

void RunWatch::Watch(const std::string& run, int64_t boardScore, const std::string& name) {
    LeaderboardPanel* board = LeaderboardPanel::Instance.Get();
    CloudOneServices* cloud = CloudOneServices::Instance.Get();
    platform::Leaderboard* service = cloud ? cloud->service : nullptr;
    // A press while an earlier record is still on its way asks again (the earlier answer, of
    // another run, is dropped).
    if (active()) return;
    if (!service || service->url().empty()) {
        if (board) board->SetNote("Nema servera: vožnje se ne mogu gledati.");
        return;
    }
    state_ = State::Loading;
    loadingRun_ = run;
    if (board) board->SetNote("Učitava se vožnja...");
    platform::Ref<RunWatch> self = SelfRef<RunWatch>();
    service->FetchRunRecord(run, [self, boardScore, name, run](platform::WatchedRun w) {
        if (!self || self->state_ != State::Loading || self->loadingRun_ != run) return;
        self->state_ = State::Idle;
        // A board closed meanwhile asked for nothing more.
        LeaderboardPanel* panel = LeaderboardPanel::Instance.Get();
        if (panel && panel->Panel && !panel->Panel->activeSelf()) return;
        std::string why = self->Play(w, boardScore, name);
        if (!why.empty() && LeaderboardPanel::Instance) LeaderboardPanel::Instance->SetNote(why);
    });
}

std::string RunWatch::Play(const platform::WatchedRun& w, int64_t boardScore, const std::string& name) {
    using Fault = platform::WatchedRun::Fault;
    if (active()) return "Već se gleda jedna vožnja.";
    switch (w.fault) {
        case Fault::Offline: return "Nema veze sa serverom, bolan. Vožnja se ne može gledati.";
        case Fault::NotFound: return "Te vožnje nema na serveru.";
        case Fault::StorageDown: return "Server se ne javlja kako treba, probaj malo kasnije.";
        case Fault::Broken: return "Server je poslao vožnju koja se ne da pročitati.";
        case Fault::None: break;
    }
    // Another build flies another world from the same record: nothing of it is shown.
    if (w.build != BuildId::Text()) return "Ova vožnja je iz druge verzije igre, ne može se gledati.";
    RunRecord r;
    std::string fault;
    nlohmann::json j = nlohmann::json::parse(w.record, nullptr, false);
    if (!RunRecordJson::Parse(j, r, fault)) return "Server je poslao vožnju koja se ne da pročitati.";
    if (r.build != BuildId::Text()) return "Ova vožnja je iz druge verzije igre, ne može se gledati.";
    if (!RunReplay::Check(r).empty()) return "Ova vožnja se ne može gledati.";
    record_ = std::move(r);
    boardScore_ = boardScore;
    name_ = name;
    state_ = State::Starting;
    return "";
}

// The player's state aside, the record's start armed, the record the run's only input.
void RunWatch::Begin() {
    platform::Scene& s = scene();
    TheGameManager& gm = *TheGameManager::Instance;
    Reference& ref = *Reference::Instance;
    PlayerMotor& player = *ref.PlayerMotor;
    stash_ = Stash{gm.Money(),
                   gm.GulpoExtraLives,
                   gm.ScoreMultiplier,
                   gm.MaxHP,
                   gm.HighScore,
                   gm.FlownHighScore,
                   gm.SkinData,
                   player.SkinIndex(),
                   player.DezoriMode,
                   player.RunCarry(),
                   ref.UIManager->TriggerGameUIScoreAnimation(),
                   s.clock(),
                   s.random(),
                   s.frameCount()};
    if (LeaderboardPanel::Instance) LeaderboardPanel::Instance->ClosePanel();
    driver_ = std::make_shared<ReplayDriver>(record_, s);
    // Last of the input step: its latch covers every touch of the player's.
    s.AddSystem(driver_.get());
    RunRecorder::Instance->ArmReplay(record_);
    state_ = State::Watching;
    startBetween_ = false;
    touchSet_ = false;
    using Phase = RunRecord::StartPhase;
    if (record_.phase == Phase::BetweenFrames)
        startBetween_ = true;
    else if (record_.phase == Phase::InputStep)
        driver_->startInInput = true;
    else
        ref.UIManager->TapToPlayBtn();
    if (Overlay) Overlay->SetActive(true);
    std::string who = name_.empty() ? "" : " " + name_;
    Say(NoteText.Get(), "GLEDAŠ" + who + ": " + platform::NumberFormat::Grouped(boardScore_));
    ShowSpeed();
}

void RunWatch::BeforeFrame() {
    if (dropDriver_ && driver_) {
        scene().RemoveSystem(driver_.get());
        driver_.reset();
        dropDriver_ = false;
    }
    if (state_ != State::Watching || !driver_) return;
    if (startBetween_) {
        startBetween_ = false;
        Reference::Instance->UIManager->StartPlaying();
    }
    RunRecorder& recorder = *RunRecorder::Instance;
    if (!recorder.recording()) return;
    // As a replay does: the touch the run started with, once it has started.
    if (!touchSet_) {
        touchSet_ = true;
        driver_->touching = record_.touchingAtStart;
    }
    driver_->BeforeFrame();
}

void RunWatch::Ended(int score) {
    const RunRecord& played = RunRecorder::Instance->record();
    last_ = {played.ended, played.endFrame, score, boardScore_};
    std::string line = "KRAJ! Vožnja je završila sa " + platform::NumberFormat::Grouped(score) + " (na listi " +
                       platform::NumberFormat::Grouped(boardScore_) + ")";
    Finish(line);
}

void RunWatch::Leave() {
    if (state_ == State::Loading) {
        state_ = State::Idle;
        if (LeaderboardPanel::Instance) LeaderboardPanel::Instance->SetNote("");
        return;
    }
    if (!active()) return;
    last_ = {false, RunRecorder::Instance->RunFrame(), TheGameManager::Instance->Score(), boardScore_};
    Finish("Gledanje prekinuto.");
}

// The world back at the menu and the player's own state back, exactly as it was put aside.
void RunWatch::Finish(const std::string& line) {
    state_ = State::Idle;
    dropDriver_ = true;
    startBetween_ = false;
    platform::Scene& s = scene();
    TheGameManager& gm = *TheGameManager::Instance;
    Reference& ref = *Reference::Instance;
    PlayerMotor& player = *ref.PlayerMotor;
    ref.Event->EndTimedEffects();
    player.PufoMode = false;
    gm.IsPlaying = false;
    if (stash_) {
        const Stash& k = *stash_;
        gm.SetMoney(k.money);
        gm.GulpoExtraLives = k.lives;
        gm.ScoreMultiplier = k.multiplier;
        gm.MaxHP = k.maxHp;
        gm.HighScore = k.highScore;
        gm.FlownHighScore = k.flownHighScore;
        gm.SkinData = k.skinData;
        player.SetSkin(k.skin);
        player.DezoriMode = k.dezori;
        ref.UIManager->SetTriggerGameUIScoreAnimation(k.levelUpScore);
        // The player's clock on by the frames watched, his random generator where it was.
        platform::Scene::Clock c = k.clock;
        c.gameTime += double(s.frameCount() - k.frame) * double(platform::Scene::kFrameTime);
        s.SetClock(c);
        s.random() = k.random;
    }
    gm.SetHP(float(gm.MaxHP));
    gm.SetPower(0);
    player.Reset();
    ref.Destroyer->DestroyFood();
    ref.CameraZoomOut->Reset();
    ref.UIManager->HomeBtn();
    gm.ResetScore();
    // After the resets above: what the player's next run carries is his again.
    if (stash_) player.SetRunCarry(stash_->carry);
    stash_.reset();
    UIManager& ui = *ref.UIManager;
    ui.SetUltimateBar();
    ui.SetScoreMultiplier();
    ui.SetGulpoExtraLife();
    ui.SetScore();
    ui.SetHighScore();
    ui.SetMoney();
    if (Overlay) Overlay->SetActive(false);
    if (LeaderboardPanel::Instance) {
        LeaderboardPanel::Instance->OpenPanel();
        LeaderboardPanel::Instance->SetNote(line);
    }
}

void RunWatch::NextSpeed() {
    for (size_t i = 0; i < std::size(kSpeeds); ++i)
        if (kSpeeds[i] == speed_) return SetSpeed(kSpeeds[(i + 1) % std::size(kSpeeds)]);
    SetSpeed(1);
}

void RunWatch::SetSpeed(int framesPerShown) {
    for (int k : kSpeeds)
        if (k == framesPerShown) speed_ = k;
    ShowSpeed();
}

void RunWatch::ShowSpeed() {
    if (!SpeedButton) return;
    for (int i = 0; i < SpeedButton->transform().childCount(); ++i)
        if (platform::GameObject* c = SpeedButton->transform().GetChild(i); c && c->name == "Caption")
            Say(c, std::to_string(speed_) + "X");
}

}  // namespace gulpo
