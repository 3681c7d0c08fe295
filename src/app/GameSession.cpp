#include "app/GameSession.hpp"

#include <chrono>
#include <filesystem>

#include "platform/Log.hpp"
#include "scene/GameScene.hpp"

namespace gulpo {

GameSession::GameSession(const Options& options) {
    std::error_code ec;
    std::filesystem::create_directories(options.dataDir, ec);
    platform::Log::OpenFile(options.dataDir + "/gulpo.log");
    prefs_.Open(options.dataDir);
    scene_ = std::make_unique<platform::Scene>();
    uint64_t seed = options.seed ? *options.seed
                                 : uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    scene_->random().Seed(seed);
    scene_->SetPrefs(&prefs_);
    GameScene::Build(*scene_);
}

GameSession::~GameSession() {
    scene_.reset();
    prefs_.Close();
    platform::Log::CloseFile();
}

}  // namespace gulpo
