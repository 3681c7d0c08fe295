#pragma once

#include "platform/ui/UIKeys.hpp"
#include <functional>

namespace platform {
class Audio;
class GameController;
class UIFocus;
class ClipLibrary;
class Scene;
class SpriteLibrary;
class Notifications;
class Leaderboard;
}  // namespace platform

namespace gulpo {

class NotificationManager;

// The authored scene: every object, template, registry entry and wiring of the game.
class GameScene {
  public:
    // Builds the whole scene into an empty engine scene and runs the creation hooks at the end,
    // in creation order (the start-up order is written at GameSession).
    // Without clips the audio manager has no sources and stays silent.
    static void Build(platform::Scene& scene, platform::SpriteLibrary& sprites,
                      platform::ClipLibrary* clips = nullptr, platform::Audio* audio = nullptr);

    // The reminder's notification service (owned by the caller), before the first frame; without
    // one, reminders are unavailable.
    static void UseNotifications(platform::Scene& scene, platform::Notifications* service);
    // The leaderboard service the game sends its records to and loads the rows from (before the
    // first frame, which makes the start-up request).
    static void UseLeaderboard(platform::Scene& scene, platform::Leaderboard* service);
    static NotificationManager* Notifier(platform::Scene& scene);

    // Opens the game with the transition (before the first frame): the screens stay hidden until
    // its end shows the menu.
    static void StartOpeningTransition(platform::Scene& scene);
    // The object that carries the transition.
    static constexpr const char* kTransitionObject = "Transition";

    // Desktop conventions: Escape works the pause control during a run (an open settings panel
    // closes first); losing the window's focus pauses a run (it never resumes by itself).
    static void PauseKey(platform::Scene& scene);
    static void FocusLost(platform::Scene& scene);
    // Back (a phone's back key, Escape on a computer): closes the panel on top (an advert that
    // may be closed, the settings, the wheel, the shop, the leaderboard), pauses a run or resumes
    // it from the pause panel, leaves the tap-to-play and after-run screens for the menu. False
    // on the menu itself (nothing to close: the app leaves) and true elsewhere, so a back during
    // a transition is swallowed.
    static bool BackKey(platform::Scene& scene);
    // One frame of the loop's: the frames it runs (2 or 4 while a run is watched faster, each a
    // whole frame: the run is the same at any speed).
    static void Step(platform::Scene& scene);
    // Space or Enter on the tap-to-play screen starts the run as a tap does; false elsewhere.
    static bool StartKey(platform::Scene& scene);
    // A key the window saw pressed: Escape goes back, the UI takes what it can (UIKeys), then
    // Space and Enter start a run from the tap-to-play screen. True when the key was taken, so
    // that it is not also a key for flying.
    static bool KeyDown(platform::Scene& scene, platform::UIKeys& keys, platform::UIKeys::Key key);
    // What the screen shows for the phone: "run" (a run being played), "paused", "over" (the
    // after-run screen), else "other".
    static const char* PlayState(platform::Scene& scene);
    // Whether the saves hold something a player would miss: a high score, a bought skin, bought
    // extra lives or a multiplier.
    static bool WorthKeeping(platform::Scene& scene);
    // The window's full-screen switch, used by the stored setting (applied before the first
    // frame); F11 toggles the setting.
    static void ConnectFullScreen(platform::Scene& scene, std::function<void(bool)> setFullScreen);
    static void ToggleFullScreen(platform::Scene& scene);
    // A game controller's Start works the pause control as Escape does; unplugging one pauses a
    // run as losing the focus does.
    static void ConnectController(platform::Scene& scene, platform::GameController& controller,
                                  platform::UIFocus& focus);

    // The player's body, tuned with the headless runner: at the start speed a held touch lifts him
    // from the bottom border to the top in 1.03 s and letting go brings him down in 0.9 s; with all
    // force boosts at top speed it is 0.8 s and 0.63 s. No gravity: the sink force is his gravity,
    // and nothing drifts while the control law is off (tap-to-play, freeze).
    static constexpr float kPlayerMass = 4.0f;
    static constexpr float kPlayerDrag = 0.2f;
    static constexpr float kPlayerGravityScale = 0.0f;
    static constexpr float kPlayerRadius = 0.42f;
};

}  // namespace gulpo
