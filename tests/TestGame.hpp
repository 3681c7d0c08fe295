#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "TestSupport.hpp"
#include "app/GameSession.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/ClipLibrary.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "platform/store/PrefsStore.hpp"
#include "platform/ui/UIText.hpp"
#include "presentation/UIManager.hpp"
#include "state/GameFacts.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/GameScene.hpp"

namespace gulpo::test {

// What an object's text element shows.
inline const std::string& TextOf(const platform::GameObject& o) {
    return o.Require<platform::UIText>().text;
}
inline const std::string& TextOf(const platform::Ref<platform::GameObject>& o) {
    return TextOf(*o);
}
// The latest info message: the one channel through which the game tells the player something.
inline const std::string& InfoMessage() {
    return TextOf(GameObjects::Instance->InfoMessage);
}

// Writes values into the game's store in that folder, as an earlier start would have left them.
inline void StoreBeforeStart(const std::string& dataDir,
                             const std::vector<std::pair<std::string, std::variant<int, std::string>>>& values) {
    platform::PrefsStore s;
    s.Open(dataDir, GameFacts::kSaveFile);
    for (const auto& [key, value] : values) {
        if (const int* n = std::get_if<int>(&value))
            s.SetInt(key, *n);
        else
            s.SetString(key, std::get<std::string>(value));
    }
    s.Save();
}

// The whole game scene on a real preferences database in a temporary folder, started as the
// program starts it (GameSession) but quiet: no log file or echo, no drawing, a given seed.
class TestGame {
  public:
    // With sound the real mixer runs on the loopback device and plays the game's rendered clips.
    // Error lines the test did not ask for (ExpectErrors) fail it.
    explicit TestGame(const std::string& dataDir, uint64_t seed = TestSeed(), bool withSound = false)
        : session_(std::make_unique<GameSession>(SetupFor(dataDir, seed, withSound))),
          prefs(session_->prefs()),
          sprites(session_->sprites()),
          audio(session_->audio()),
          clips(session_->clips()),
          scene(&session_->scene()) {}
    ~TestGame() {
        session_.reset();
        // A fault the test did not ask for shows up as an error line: that fails the test.
        if (!errorsExpected)
            for (const std::string& line : platform::Log::Errors()) ADD_FAILURE() << "unexpected error line: " << line;
    }
    TestGame(const TestGame&) = delete;
    TestGame& operator=(const TestGame&) = delete;

    static GameSession::Setup SetupFor(const std::string& dataDir, uint64_t seed, bool withSound) {
        GameSession::Setup s;
        s.dataDir = dataDir;
        s.seed = seed;
        // The real clips always; without sound no mixer plays them.
        s.sound = withSound ? GameSession::Setup::Sound::Loopback : GameSession::Setup::Sound::None;
        s.draw = false;
        return s;
    }

    // The test provokes error lines on purpose (and checks them itself).
    void ExpectErrors() { errorsExpected = true; }
    bool errorsExpected = false;

    // The program's session, for what drives it as the program does (a script's runner).
    GameSession& session() { return *session_; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame();
    }

    // A run started and then kept still for a test: past the first score level-up and its two
    // seconds of protection, no score by distance, and the in-game screen hidden so the borders
    // do not burn. Only what the test does changes the state.
    void StartQuietRun() {
        Frames(1);
        Reference::Instance->UIManager->StartPlaying();
        TheGameManager& gm = *TheGameManager::Instance;
        gm.IsPlaying = false;
        gm.SetScore(5);
        Frames(131);
        Reference::Instance->UIManager->EnableUI("menu");
        gm.SetScore(0);
        Frames(1);
    }

  private:
    // First: the references below point into it.
    std::unique_ptr<GameSession> session_;

  public:
    platform::PrefsStore& prefs;
    platform::SpriteLibrary& sprites;
    platform::Audio& audio;
    platform::ClipLibrary& clips;
    platform::Scene* const scene;
};

// The preamble most game tests share: the whole game in a fresh folder, its first frame run (or a
// quiet run started), and the two components they reach for most. Base is the GoogleTest fixture
// kind (TestWithParam for parameterised cases).
template <typename Base = ::testing::Test>
class StartedGameOn : public Base {
  protected:
    enum class Start { FirstFrame, QuietRun };
    explicit StartedGameOn(Start start = Start::FirstFrame, bool withSound = false, uint64_t seed = TestSeed())
        : game(dir.str(), seed, withSound) {
        if (start == Start::QuietRun)
            game.StartQuietRun();
        else
            game.Frames(1);
        gm = TheGameManager::Instance.Get();
        ui = Reference::Instance->UIManager.Get();
    }
    // First: the game keeps its files in it.
    TempDir dir;
    TestGame game;
    TheGameManager* gm = nullptr;
    UIManager* ui = nullptr;
};
using StartedGame = StartedGameOn<>;

}  // namespace gulpo::test
