/*
 * Builds a game session piece by piece and takes it down in a fixed order. SetUpNext does the
 * piece that piecesDone_ points at and tells whether more is left, so a caller can loop to the
 * end, as two of the constructors do, or spread the calls out. Later pieces rely on earlier ones:
 * the scene borrows the opened preferences, and its build needs the sprites, clips and audio. Only
 * a session made from Options gets notifications and a leaderboard.
 */
#include "app/GameSession.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Log.hpp"
#include "platform/services/DesktopNotifications.hpp"
#include "platform/services/PageNotifications.hpp"
#include "platform/store/PrefsStore.hpp"
#include "state/GameFacts.hpp"
#include "wiring/AudioWiring.hpp"
#include "wiring/GameScene.hpp"

namespace gulpo {

GameSession::Setup GameSession::ForProgram(const Options& options) {
    Setup s;
    s.dataDir = options.dataDir;
    s.logFile = options.logFile.empty() ? options.dataDir + "/gulpo.log" : options.logFile;
    // A given seed, even 0, is used as it is; otherwise the clock's tick count makes starts
    // differ.
    s.seed = options.seed ? *options.seed : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    s.sound = options.headless ? Setup::Sound::Loopback : Setup::Sound::Device;
    s.prepareClips = true;
    s.audioOut = options.audioOut;
    s.draw = !options.headless;
    return s;
}

// Leaves options_ unset, so the services piece does nothing for such a session.
GameSession::GameSession(const Setup& setup) : setup_(setup) {
    while (SetUpNext()) {
    }
}

// Does no setup itself: the caller must call SetUpNext until it returns false.
GameSession::GameSession(const Options& options, InPieces) : setup_(ForProgram(options)), options_(options) {}

GameSession::GameSession(const Options& options) : GameSession(options, InPieces{}) {
    while (SetUpNext()) {
    }
}

// Returns true while work is left. The two loading pieces return early with true, leaving
// piecesDone_ alone, so the next call goes on with the same folder.
bool GameSession::SetUpNext() {
    const Setup& setup = setup_;
    switch (piecesDone_) {
        case 0: {
            std::error_code ec;
            // The error code keeps a failure from throwing; setup then goes on.
            std::filesystem::create_directories(setup.dataDir, ec);
            if (setup.logFile.empty()) {
                platform::Log::SetEcho(false);
                platform::Log::Clear();
            } else {
                platform::Log::OpenFile(setup.logFile);
            }
            break;
        }
        case 1:
            prefs_.Open(setup.dataDir, GameFacts::kSaveFile);
            break;
        case 2:
            scene_ = std::make_unique<platform::Scene>();
            // Seeded before the scene is built, so anything random in the build already follows
            // the seed.
            scene_->random().Seed(setup.seed);
            scene_->drawEnabled = setup.draw;
            scene_->Lend(&prefs_);
            break;
        case 3:
            // The sprites' sizes, a few dozen files a piece.
            if (!listed_) {
                // Marks the folder as begun, so later calls for this piece load on instead of
                // starting it over.
                listed_ = true;
                sprites_.BeginFolder(AssetDir() + "/sprites");
            }
            if (sprites_.LoadSome(kSpritesPerPiece)) return true;
            break;
        case 4:
            if (setup.sound == Setup::Sound::Loopback) audio_.OpenLoopback();
            // With Sound::None neither call is made and no output is opened.
            if (setup.sound == Setup::Sound::Device) audio_.OpenDefault();
            if (!setup.audioOut.empty()) audio_.StartCapture(setup.audioOut);
            break;
        case 5:
            // The real clips always (only their headers are read until one plays), a few files
            // a piece.
            if (!listed_) {
                listed_ = true;
                clips_.BeginFolder(AudioWiring::ClipDir());
            }
            if (clips_.LoadSome(kClipsPerPiece)) return true;
            if (setup.prepareClips) clips_.PrepareAhead(audio_);
            break;
        case 6:
            if (setup.sound == Setup::Sound::None) {
                // Without sound the scene gets a null audio pointer, and audio_ is not added as a
                // system.
                GameScene::Build(*scene_, sprites_, &clips_, nullptr);
            } else {
                scene_->AddSystem(&audio_);
                GameScene::Build(*scene_, sprites_, &clips_, &audio_);
            }
            break;
        case 7:
            if (options_) {
                const Options& options = *options_;
                notifications_ = MakeNotifications(options);
                GameScene::UseNotifications(*scene_, notifications_.get());
                // The leaderboard's address: the option (kept for later starts), else the stored one.
                std::string url =
                    options.leaderboard.empty() ? prefs_.GetString("LeaderboardURL") : options.leaderboard;
                // The address was read above, before the option is stored, so a new option takes
                // effect in this start as well as later ones.
                leaderboard_ = std::make_unique<platform::Leaderboard>(prefs_, url);
                scene_->AddSystem(leaderboard_.get());
                GameScene::UseLeaderboard(*scene_, leaderboard_.get());
                if (!options.leaderboard.empty()) {
                    prefs_.SetString("LeaderboardURL", options.leaderboard);
                    prefs_.Save();
                }
                if (options.transition) GameScene::StartOpeningTransition(*scene_);
            }
            break;
        default:
            // Calls after the last piece change nothing.
            return false;
    }
    // Cleared after each finished piece, so the clips begin their own folder after the sprites
    // used the flag.
    listed_ = false;
    return ++piecesDone_ < kPieces;
}

std::unique_ptr<platform::Notifications> GameSession::MakeNotifications(const Options& options) {
#ifdef __EMSCRIPTEN__
    (void)options;
    // The Android package's page has a host that schedules them; a plain browser cannot.
    if (platform::PageNotifications::Available()) return std::make_unique<platform::PageNotifications>();
    return std::make_unique<platform::UnavailableNotifications>("the browser cannot schedule them");
#else
    // Scripted runs must not leave reminders on the machine that runs them.
    if (options.headless && options.reminderBus.empty())
        return std::make_unique<platform::UnavailableNotifications>("headless run without --reminder-bus");
    platform::DesktopNotifications::Config config;
    config.busAddress = options.reminderBus;
    config.dataDir = options.dataDir;
    config.unitPrefix = GameFacts::kReminderUnitPrefix;
    config.appName = GameFacts::kReminderApp;
    return std::make_unique<platform::DesktopNotifications>(config);
#endif
}

std::string GameSession::AssetDir() {
    // An empty variable counts as unset and falls back to the folder fixed at build time.
    if (const char* a = std::getenv("GULPO_ASSETS"); a && *a) return a;
    return GULPO_ASSET_DIR;
}

// Takes things down users first: clip preparing, which works with the audio, stops before it
// closes, and the scene goes before the audio and preferences it points to. The log closes last. A
// session left half set up works too, since leaderboard_ is set only after scene_ exists.
GameSession::~GameSession() {
    clips_.StopPreparing();
    if (leaderboard_) scene_->RemoveSystem(leaderboard_.get());
    scene_.reset();
    audio_.Close();
    prefs_.Close();
    platform::Log::CloseFile();
}

}  // namespace gulpo
