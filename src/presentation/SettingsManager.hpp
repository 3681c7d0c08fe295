#pragma once

#include <functional>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Ref.hpp"

namespace gulpo {

// The settings panel ("POSTAVKE") over the menu or the pause panel: music and effect volumes in
// steps of ten, the pause panel's two boxes and full screen. Applies the stored settings at start
// and saves every change at once through the game state.
class SettingsManager : public platform::Behaviour<SettingsManager> {
  public:
    platform::Ref<platform::GameObject> SettingsUI;
    platform::Ref<platform::GameObject> MusicVolumeText;
    platform::Ref<platform::GameObject> EffectVolumeText;
    platform::Ref<platform::GameObject> SpeedometerCheckbox;
    platform::Ref<platform::GameObject> MuteCheckbox;
    platform::Ref<platform::GameObject> FullScreenCheckbox;
    platform::Ref<platform::GameObject> GhostsCheckbox;
    platform::Ref<platform::GameObject> FullScreenRow;  // the box and its label; shown with a window
    // The volume rows' − and +: dimmed at 0 % and 100 %, where a press says it can go no further.
    platform::Ref<platform::GameObject> MusicDown, MusicUp, EffectDown, EffectUp;
    // Switches the window; absent where there is no window (headless, or a phone's browser).
    std::function<void(bool)> FullScreenHandler;

    void Start() override;

    // Every stored setting onto the sources, the boxes, the speedometer and the window.
    void Apply();
    void OpenSettings();
    void CloseSettings();
    bool IsOpen() const;

    // Volumes in percent; a value between steps goes to the nearest, outside 0..100 to the end.
    void SetMusicVolume(int percent);
    void SetEffectVolume(int percent);
    void MusicVolumeUp();
    void MusicVolumeDown();
    void EffectVolumeUp();
    void EffectVolumeDown();
    // A − or + pressed at its end of the scale.
    void SayVolumeLimit(bool up);
    void SetFullScreen(bool on);
    void ToggleFullScreen();

    // The panel's boxes. The speedometer and sound-effect boxes are the pause panel's own settings:
    // they set the pause panel's boxes and run its handlers.
    void SpeedometerCheckBoxClicked();
    void SoundEffectCheckBoxClicked();
    void FullScreenCheckBoxClicked();
    void GhostsCheckBoxClicked();

  private:
    void ApplyVolumes();
    void Refresh();
};

}  // namespace gulpo
