/*
 * Keeps the stored settings, the running game and the panel's controls in agreement. The settings
 * in the game state are the one source: Apply pushes them out at start and Refresh redraws the
 * panel from them. A volume or full-screen change is stored, applied, redrawn and then saved. The
 * speedometer and mute boxes instead go through the pause panel's box and UIManager's handler,
 * which stores and saves. Reference::Instance and GameObjects::Instance must be set before Start,
 * since Apply goes through both.
 */
#include "presentation/SettingsManager.hpp"

#include <string>

#include "cues/AnimationPlayer.hpp"
#include "cues/AudioManager.hpp"
#include "platform/ui/UIButton.hpp"
#include "platform/ui/UICheckbox.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Registries.hpp"
#include "state/Settings.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

using namespace registry;

namespace {

Settings& Stored() {
    return GameState().Settings;
}

// Null for an empty handle as well as for an object without a checkbox, so callers need one check.
platform::UICheckbox* Box(const platform::Ref<platform::GameObject>& o) {
    return o ? o->GetComponent<platform::UICheckbox>() : nullptr;
}
void SetBox(const platform::Ref<platform::GameObject>& o, bool on) {
    if (auto* b = Box(o)) b->isOn = on;
}
void SetText(const platform::Ref<platform::GameObject>& o, const std::string& text) {
    if (auto* t = o ? o->GetComponent<platform::UIText>() : nullptr) t->text = text;
}

}  // namespace

void SettingsManager::Start() {
    Apply();
}

void SettingsManager::Apply() {
    const Settings& s = Stored();
    ApplyVolumes();
    Reference::Instance->AudioManager->Mute("effect", s.MuteEffects);
    GameObjects& o = *GameObjects::Instance;
    SetBox(o.PauseUISpeedomterCheckbox, s.ShowSpeedometer);
    SetBox(o.PauseUIMuteCheckbox, s.MuteEffects);
    o.GameUISpeedometer->SetActive(s.ShowSpeedometer);
    // Without a window the handler is empty, and calling an empty std::function would throw.
    if (FullScreenHandler) FullScreenHandler(s.FullScreen);
    Refresh();
}

void SettingsManager::ApplyVolumes() {
    AudioManager& audio = *Reference::Instance->AudioManager;
    audio.SetVolume("all", Settings::VolumeGain(Stored().MusicVolume));
    audio.SetVolume("effect", Settings::VolumeGain(Stored().EffectVolume));
}

void SettingsManager::Refresh() {
    const Settings& s = Stored();
    SetText(MusicVolumeText, std::to_string(s.MusicVolume) + "%");
    SetText(EffectVolumeText, std::to_string(s.EffectVolume) + "%");
    auto show = [](const platform::Ref<platform::GameObject>& o, bool can) {
        if (auto* b = o ? o->GetComponent<platform::UIButton>() : nullptr) b->interactable = can;
    };
    // At 0 the minus stops being interactable while the plus stays so; at the maximum it is the
    // other way round.
    show(MusicDown, s.MusicVolume > 0);
    show(MusicUp, s.MusicVolume < Settings::kMaxVolume);
    show(EffectDown, s.EffectVolume > 0);
    show(EffectUp, s.EffectVolume < Settings::kMaxVolume);
    SetBox(SpeedometerCheckbox, s.ShowSpeedometer);
    SetBox(MuteCheckbox, s.MuteEffects);
    SetBox(FullScreenCheckbox, s.FullScreen);
    SetBox(GhostsCheckbox, s.Ghosts);
    if (FullScreenRow) FullScreenRow->SetActive(bool(FullScreenHandler));
}

void SettingsManager::OpenSettings() {
    // The pause panel's handlers change the stored settings without redrawing this panel, so it is
    // brought up to date before it shows.
    Refresh();
    SettingsUI->SetActive(true);
}

void SettingsManager::CloseSettings() {
    SettingsUI->SetActive(false);
}

bool SettingsManager::IsOpen() const {
    return SettingsUI && SettingsUI->activeSelf();
}

void SettingsManager::SetMusicVolume(int percent) {
    // Rounded before it is stored, so the sources, the text and the save all get the same value.
    Stored().MusicVolume = Settings::ToStep(percent);
    ApplyVolumes();
    Refresh();
    GameState().Save();
}

void SettingsManager::SetEffectVolume(int percent) {
    Stored().EffectVolume = Settings::ToStep(percent);
    ApplyVolumes();
    Refresh();
    GameState().Save();
}

void SettingsManager::MusicVolumeUp() {
    // May ask for more than the maximum: 100 plus a step of ten is 110, which ToStep brings back
    // to 100.
    SetMusicVolume(Stored().MusicVolume + Settings::kVolumeStep);
}
void SettingsManager::MusicVolumeDown() {
    SetMusicVolume(Stored().MusicVolume - Settings::kVolumeStep);
}
void SettingsManager::EffectVolumeUp() {
    SetEffectVolume(Stored().EffectVolume + Settings::kVolumeStep);
}
void SettingsManager::EffectVolumeDown() {
    SetEffectVolume(Stored().EffectVolume - Settings::kVolumeStep);
}

void SettingsManager::SayVolumeLimit(bool up) {
    Managers().AnimationPlayer->PlayInfoMassageAnimation(up ? "Jace ne moze rodjak, vec je do daske!"
                                                            : "Tise ne moze, vec je sve utihlo!");
}

void SettingsManager::SetFullScreen(bool on) {
    // Stored even when there is no window to switch.
    Stored().FullScreen = on;
    if (FullScreenHandler) FullScreenHandler(on);
    Refresh();
    GameState().Save();
}

void SettingsManager::ToggleFullScreen() {
    SetFullScreen(!Stored().FullScreen);
}

void SettingsManager::SpeedometerCheckBoxClicked() {
    auto* mine = Box(SpeedometerCheckbox);
    if (!mine) return;
    // Must come before the handler call: the handler reads the pause panel's box, not this one,
    // and would otherwise store the old value.
    SetBox(GameObjects::Instance->PauseUISpeedomterCheckbox, mine->isOn);
    Reference::Instance->UIManager->PauseUISpeedmoterCheckBoxClicked();
}

void SettingsManager::SoundEffectCheckBoxClicked() {
    auto* mine = Box(MuteCheckbox);
    if (!mine) return;
    // Same order as for the speedometer: first the pause panel's box, then the handler that reads
    // it, mutes and saves.
    SetBox(GameObjects::Instance->PauseUIMuteCheckbox, mine->isOn);
    Reference::Instance->UIManager->PauseUISoundEffectCheckBoxClicked();
}

void SettingsManager::FullScreenCheckBoxClicked() {
    if (auto* mine = Box(FullScreenCheckbox)) SetFullScreen(mine->isOn);
}

void SettingsManager::GhostsCheckBoxClicked() {
    auto* mine = Box(GhostsCheckbox);
    if (!mine) return;
    // Only stored and saved; no other object is told of the change here.
    Stored().Ghosts = mine->isOn;
    GameState().Save();
}

}  // namespace gulpo
