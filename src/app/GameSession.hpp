#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/Options.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/ClipLibrary.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/services/Leaderboard.hpp"
#include "platform/services/Notifications.hpp"
#include "platform/store/PrefsStore.hpp"

namespace gulpo {

// One running game: its data folder, log, preferences store, sprites, sounds and scene. The
// program, the benchmark and the tests all start the game through it (the service's replay of a
// submitted run keeps a smaller one of its own: wiring/RunReplay).
//
// How the scene starts, in this order: the data folder is made and the log opened; the store is
// opened (a damaged one is moved aside); the scene is seeded and given the store; the sprites,
// the mixer and the clips are loaded. GameScene::Build then creates every object, template and
// wiring with the creation hooks held back, and runs them (Awake) at its end, in creation order,
// for every object active in the hierarchy (templates and hidden objects wake when first
// activated): the registries, TheGameManager (which loads the stored values) and
// CloudOneServices take their static slots. The program next hands in the reminder and
// leaderboard services and may start the opening transition. No frame has run yet: the first
// Scene::Frame runs the systems' input step (the mixer, the leaderboard's answers), then every
// Start hook (the UI shows the menu, the player is frozen at his start, the intro sound plays,
// the leaderboard request goes out, the reminder is scheduled), then its physics steps and
// Update hooks.
class GameSession {
  public:
    // What one start builds. The program's choice comes from its options (ForProgram); a test
    // or a benchmark states its own.
    struct Setup {
        std::string dataDir;
        // The log file; empty: none, and the log starts empty and echoes nothing (a test reads
        // its lines).
        std::string logFile;
        uint64_t seed = 0;
        enum class Sound { None, Loopback, Device };
        // None: the clips are known but no mixer plays them.
        Sound sound = Sound::None;
        bool prepareClips = false;  // decode the clips ahead on a worker (the program)
        std::string audioOut;       // a WAV file that records what the mixer played
        bool draw = true;           // drawing is part of each frame
    };
    static Setup ForProgram(const Options& options);

    // The program: its set-up, then the reminder and leaderboard services and the opening
    // transition as the options ask.
    explicit GameSession(const Options& options);
    explicit GameSession(const Setup& setup);
    // The program's set-up in pieces, for a page that must never freeze: nothing is done here,
    // and each SetUpNext runs the next piece, in the order above. The session is complete (and
    // the same as one built whole) once SetUpNext returns false.
    struct InPieces {};
    GameSession(const Options& options, InPieces);
    bool SetUpNext();
    int piecesDone() const { return piecesDone_; }
    static constexpr int kPieces = 8;
    ~GameSession();

    platform::Scene& scene() { return *scene_; }
    platform::PrefsStore& prefs() { return prefs_; }
    platform::SpriteLibrary& sprites() { return sprites_; }
    platform::Audio& audio() { return audio_; }
    platform::ClipLibrary& clips() { return clips_; }
    // The program's leaderboard client (none in a session built from a bare Setup).
    platform::Leaderboard* leaderboard() { return leaderboard_.get(); }

    // Where the game's art and sounds are: $GULPO_ASSETS, else the source tree's assets folder.
    static std::string AssetDir();
    // The reminder's service for these options: the desktop's timers, or none (unavailable).
    static std::unique_ptr<platform::Notifications> MakeNotifications(const Options& options);

  private:
    Setup setup_;
    std::optional<Options> options_;  // the program's; none for a bare Setup
    int piecesDone_ = 0;
    bool listed_ = false;  // the files of the piece under way are listed
    static constexpr size_t kSpritesPerPiece = 25;
    static constexpr size_t kClipsPerPiece = 6;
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
