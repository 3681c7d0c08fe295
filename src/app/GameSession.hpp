#pragma once

#include <memory>

#include "app/Options.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/ClipLibrary.hpp"
#include "platform/store/PrefsStore.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/services/Notifications.hpp"

namespace gulpo {

// One running game: its data folder, log file, preferences store and scene.
class GameSession {
  public:
    explicit GameSession(const Options& options);
    ~GameSession();

    platform::Scene& scene() { return *scene_; }
    platform::PrefsStore& prefs() { return prefs_; }
    platform::SpriteLibrary& sprites() { return sprites_; }
    platform::Audio& audio() { return audio_; }
    platform::ClipLibrary& clips() { return clips_; }

    // Where the game's art and sounds are: $GULPO_ASSETS, else the source tree's assets folder.
    static std::string AssetDir();
    // The reminder's service for these options: the desktop's timers, or none (unavailable).
    static std::unique_ptr<platform::Notifications> MakeNotifications(const Options& options);

  private:
    platform::PrefsStore prefs_;
    platform::SpriteLibrary sprites_;
    // Before the scene: its sound sources go first.
    platform::Audio audio_;
    platform::ClipLibrary clips_;
    std::unique_ptr<platform::Notifications> notifications_;
    // Outlives the scene, whose frames it hands its answers to.
    std::unique_ptr<platform::Leaderboard> leaderboard_;
    std::unique_ptr<platform::Scene> scene_;
};

}  // namespace gulpo
