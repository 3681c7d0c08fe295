#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/GameFacts.hpp"
#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/audio/ClipLibrary.hpp"
#include "platform/core/Log.hpp"
#include "platform/store/PrefsStore.hpp"
#include "platform/core/Scene.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "presentation/UIManager.hpp"
#include "scene/AudioWiring.hpp"
#include "scene/GameScene.hpp"

namespace gulpo::test {

// A fresh temporary folder, removed afterwards.
class TempDir {
  public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("gulpo-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string str() const { return path_.string(); }
    std::filesystem::path path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The seed of every test scene: $GULPO_TEST_SEED when set, else 7. The suite runs for several
// seeds, so no test may hold only by the luck of one.
inline uint64_t TestSeed() {
    const char* s = std::getenv("GULPO_TEST_SEED");
    if (!s || !*s) return 7;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s, &end, 10);
    return end && *end == '\0' ? uint64_t(v) : 7;
}

// The whole game scene on a real preferences database in a temporary folder.
class TestGame {
  public:
    // With sound the real mixer runs on the loopback device and plays the game's rendered clips.
    // Error lines the test did not ask for (ExpectErrors) fail it.
    explicit TestGame(const std::string& dataDir, uint64_t seed = TestSeed(), bool withSound = false) {
        platform::Log::SetEcho(false);
        platform::Log::Clear();
        prefs.Open(dataDir, gulpo::GameFacts::kSaveFile);
        scene = std::make_unique<platform::Scene>();
        scene->random().Seed(seed);
        scene->drawEnabled = false;
        scene->SetPrefs(&prefs);
        sprites.LoadFolder(std::string(GULPO_ASSET_DIR) + "/sprites");
        // The real clips always (only their headers are read); without sound no mixer plays them.
        clips.LoadFolder(AudioWiring::ClipDir());
        if (withSound) {
            audio.OpenLoopback();
            scene->AddSystem(&audio);
            GameScene::Build(*scene, sprites, &clips, &audio);
        } else {
            GameScene::Build(*scene, sprites, &clips, nullptr);
        }
    }
    ~TestGame() {
        scene.reset();
        audio.Close();
        // A fault the test did not ask for shows up as an error line: that fails the test.
        if (!errorsExpected)
            for (const std::string& line : platform::Log::Errors()) ADD_FAILURE() << "unexpected error line: " << line;
    }
    // The test provokes error lines on purpose (and checks them itself).
    void ExpectErrors() { errorsExpected = true; }
    bool errorsExpected = false;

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

    platform::PrefsStore prefs;
    platform::SpriteLibrary sprites;
    platform::Audio audio;
    platform::ClipLibrary clips;
    std::unique_ptr<platform::Scene> scene;
};

}  // namespace gulpo::test
