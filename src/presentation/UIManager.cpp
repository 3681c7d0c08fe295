/*
 * Switches the screens, answers their buttons and boxes, and passes display calls on to
 * UIDisplays. Start looks up the player and the five screens, fills the displays and opens the
 * menu. After that EnableUI changes between the menu, game, reset and tap-to-play screens, while
 * the pause panel is handled apart from them. Update drives the score colour and its level-ups,
 * FixedUpdate the high-score progress. Run start, pause and leaving are handed to the hooks in the
 * game state, and the pause panel's boxes write straight to the settings and save.
 */
#include "presentation/UIManager.hpp"

#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "platform/animation/Animator.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Text.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "player/CameraMotor.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/ExtraScoreMotor.hpp"
#include "presentation/PigPoisonMotor.hpp"
#include "presentation/PlayerBurningTextMotor.hpp"
#include "presentation/Screen.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Registries.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

using namespace registry;

namespace {

using platform::GameObject;

}  // namespace

void UIManager::Start() {
    // A missing player leaves the handle empty and Start goes on, whereas a missing canvas throws
    // because no screen could be found without it.
    if (GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    GameObject* canvas = scene().FindWithTag("Canvas");
    if (!canvas) throw platform::NullReference("NullReferenceException: no object tagged Canvas");
    // The screens are the canvas's first five children, in the order of Screen.hpp; a missing one
    // is left an empty handle, and one that is not where the table says is named in the log.
    auto child = [&](Screen s) {
        GameObject* c = canvas->transform().GetChild(ScreenIndex(s));
        if (!c || c->name != ScreenName(s))
            platform::Log::Error("UI: canvas child " + std::to_string(ScreenIndex(s)) +
                                 " is not the screen " + ScreenName(s));
        // A child with the wrong name is still used after the log entry; only an absent one gives
        // an empty handle.
        return c ? c->ref() : platform::Ref<GameObject>();
    };
    MenuUI = child(Screen::Menu);
    GameUI = child(Screen::Game);
    ResetUI = child(Screen::Reset);
    PauseUI = child(Screen::Pause);
    TapToPlayUI = child(Screen::TapToPlay);
    // Loads the band bounds that UpdateScoreColor needs from the first frame on. The calls after
    // it write the current state once, since those displays otherwise change only when told to.
    displays.Start();
    SetScore();
    SetHighScore();
    SetHP();
    SetMoney();
    SetScoreMultiplier();
    // The lives count is shown from the start, not only once a life is spent.
    SetGulpoExtraLife();
    EnableUI("menu");
    EnablePauseButton(false);
    // EnableUI does not touch the pause panel, so it has to be hidden separately.
    PauseUI->SetActive(false);
}

void UIManager::Update() {
    displays.UpdateScoreColor(*this, Player);
}
void UIManager::FixedUpdate() {
    displays.UpdateScoreProgress();
}

// --- screens

void UIManager::EnableUI(const std::string& name) {
    platform::Log::Info("name : " + name);
    // The transition plays on each call, also for "none" and for a name that matches no screen.
    Managers().AnimationPlayer->PlayTransitionImageAnimation();
    // Names match in either case, so "Menu" and "menu" open the same screen.
    std::string n = platform::ToLower(name);
    // Each known name sets all four screens, so whatever was open before, at most one of them is
    // left active.
    if (n == "menu") {
        MenuUI->SetActive(true);
        GameUI->SetActive(false);
        ResetUI->SetActive(false);
        TapToPlayUI->SetActive(false);
    } else if (n == "game") {
        GameUI->SetActive(true);
        MenuUI->SetActive(false);
        ResetUI->SetActive(false);
        TapToPlayUI->SetActive(false);
    } else if (n == "reset") {
        ResetUI->SetActive(true);
        GameUI->SetActive(false);
        MenuUI->SetActive(false);
        TapToPlayUI->SetActive(false);
    } else if (n == "taptoplayui") {
        TapToPlayUI->SetActive(true);
        ResetUI->SetActive(false);
        GameUI->SetActive(false);
        MenuUI->SetActive(false);
    } else if (n == "none") {
        TapToPlayUI->SetActive(false);
        ResetUI->SetActive(false);
        GameUI->SetActive(false);
        MenuUI->SetActive(false);
    } else {
        // An unknown name leaves the screens as they were.
        platform::Log::Error("VURKO EROOR YOU FUCKED UP");
    }
}

// The names are not shared between the methods: tap-to-play is "tap_to_play_ui" here,
// "taptoplayui" in EnableUI and "taptoplay" in GetUIStatus. Callers must be ready for null, which
// comes back for an unknown name or an empty handle.
GameObject* UIManager::GetUI(const std::string& name) {
    std::string n = platform::ToLower(name);
    if (n == "menu") return MenuUI.Get();
    if (n == "game") return GameUI.Get();
    if (n == "reset") return ResetUI.Get();
    if (n == "pause") return PauseUI.Get();
    if (n == "tap_to_play_ui") return TapToPlayUI.Get();
    platform::Log::Error("VURKO! YOU FUCKED UP");
    return nullptr;
}

// False can mean an inactive screen or an unknown name; only the log tells them apart. "pause"
// asks about the pause button, whereas GetUI returns the pause panel for it.
bool UIManager::GetUIStatus(const std::string& ui) {
    std::string n = platform::ToLower(ui);
    if (n == "menu") return MenuUI->activeSelf();
    if (n == "game") return GameUI->activeSelf();
    if (n == "reset") return ResetUI->activeSelf();
    // Two more names for the scene: the in-game pause control, and the tap-to-play screen.
    if (n == "pause") return Objects().PauseButton->activeSelf();
    if (n == "taptoplay") return TapToPlayUI->activeSelf();
    platform::Log::Error("Vurko! Greskaaa sjebo sam nesto");
    return false;
}

// --- control handlers

void UIManager::TapToPlayBtn() {
    // Clears the four screens, then sets the player to zig-zag and the camera to horizontal
    // following.
    EnableUI("none");
    Managers().PlayerMotor->SetMode("zig_zag");
    platform::Camera* cam = platform::Camera::Main(scene());
    CameraMotor* motor = cam ? cam->gameObject().GetComponent<CameraMotor>() : nullptr;
    // By now the screens are hidden and the player's mode has changed, and neither is undone by
    // the throw.
    if (!motor) throw platform::NullReference("NullReferenceException: no camera motor");
    motor->SetCameraFollowMode("horizontal");
    motor->StopInHorizontalMode(false);
}

// The run's start, pause and way home are the run's life (wiring/RunLifecycle).
void UIManager::StartPlaying() {
    // Does nothing while no hook is set; the pause and home buttons follow the same rule.
    if (GameState().Run.begin) GameState().Run.begin();
}

void UIManager::PauseBtn() {
    if (GameState().Run.pause) GameState().Run.pause();
}

void UIManager::HomeBtn() {
    if (GameState().Run.leave) GameState().Run.leave();
}

void UIManager::ClearFloatingTexts() {
    // A "+N" or "-1" dropped in the last frames of a run never got to drift off while the in-game
    // screen was hidden; it would start doing so now, in the new run, and is removed instead.
    platform::Transform& screen = GameUI->transform();
    for (int i = 0; i < screen.childCount(); ++i) {
        platform::GameObject* c = screen.GetChild(i);
        // These three components mark the floating texts. Only direct children of the game screen
        // are looked at, and its other children stay.
        if (c && (c->GetComponent<ExtraScoreMotor>() || c->GetComponent<PlayerBurningTextMotor>() ||
                  c->GetComponent<PigPoisonMotor>()))
            scene().Destroy(*c);
    }
}

void UIManager::SayWhyNotNow() {
    Managers().AnimationPlayer->PlayInfoMassageAnimation("Ne moze sad rodjak! Sacekaj da se mod zavrsi.");
}

void UIManager::ShopUIGulpoDezoriButton() {
    Managers().AudioManager->PlaySong("dezori");
    Managers().AudioManager->Stop("normal");
    // The menu song was replaced, so a sequence watches for the end of this one to bring it back.
    StartSequence(ContinuePlayingMenuAfterGulpoDezoriSong());
}

platform::Sequence UIManager::ContinuePlayingMenuAfterGulpoDezoriSong() {
    // Checks once per run. When nothing plays under "special" any more the menu song returns, but
    // only if the menu is still open; otherwise the watch ends without starting a song.
    if (!Managers().AudioManager->IsPlaying("special")) {
        if (GetUIStatus("menu")) Managers().AudioManager->PlaySong("menu");
        co_return;
    }
    co_await platform::EndOfFrame{};
    // Each run waits out one frame and starts the next, so the check repeats every frame until the
    // song is over.
    StartSequence(ContinuePlayingMenuAfterGulpoDezoriSong());
}

void UIManager::PauseUISpeedmoterCheckBoxClicked() {
    // The box itself is the input, so it must hold the new value before this runs; SettingsManager
    // sets it first for that reason.
    bool on = Objects().PauseUISpeedomterCheckbox->Require<platform::UICheckbox>().isOn;
    Objects().GameUISpeedometer->SetActive(on);
    GameState().Settings.ShowSpeedometer = on;
    GameState().Save();
}

void UIManager::PauseUISoundEffectCheckBoxClicked() {
    bool on = Objects().PauseUIMuteCheckbox->Require<platform::UICheckbox>().isOn;
    // Mutes at once, then stores the same value so that it is applied again at the next start.
    Managers().AudioManager->Mute("effect", on);
    platform::Log::Info(std::string("PAUSE : ") + (on ? "True" : "False"));
    GameState().Settings.MuteEffects = on;
    GameState().Save();
}

void UIManager::EnablePauseButton(bool enable) {
    Objects().PauseButton->SetActive(enable);
}
void UIManager::EnableResetUIRewardedAddBtn(bool enable) {
    // Changes only whether the button can be pressed; its object stays active, unlike the pause
    // button, which is hidden. The two methods below work the same way.
    Objects().RestartUIRewardAddButton->Require<platform::UIButton>().interactable = enable;
}
void UIManager::EnableHomeButtonInPausePanel(bool enable) {
    Objects().PauseUIHomeButton->Require<platform::UIButton>().interactable = enable;
}
void UIManager::EnableResetButtonInPausePanel(bool enable) {
    Objects().PauseUIResetButtom->Require<platform::UIButton>().interactable = enable;
}

// --- displays, kept by UIDisplays

void UIManager::SetScore() {
    displays.SetScore();
}
void UIManager::SetHighScore() {
    displays.SetHighScore();
}
void UIManager::SetMoney() {
    displays.SetMoney();
}
void UIManager::SetHP() {
    displays.SetHP();
}
void UIManager::SetUltimateBar() {
    displays.SetUltimateBar();
}
void UIManager::SetScoreMultiplier() {
    displays.SetScoreMultiplier();
}
void UIManager::SetGulpoExtraLife() {
    displays.SetGulpoExtraLife();
}
void UIManager::SetFortuneWheelWinningText(const std::string& prize) {
    displays.SetFortuneWheelWinningText(prize);
}
void UIManager::UpdateScoreColor() {
    // Runs the same check as Update, at once. This component owns the protection sequence that a
    // level-up may start, and Player marks where the explosion goes.
    displays.UpdateScoreColor(*this, Player);
}

}  // namespace gulpo
