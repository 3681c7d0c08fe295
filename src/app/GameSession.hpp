#pragma once

#include <memory>

#include "app/Options.hpp"
#include "platform/PrefsStore.hpp"
#include "platform/Scene.hpp"

namespace gulpo {

// One running game: its data folder, log file, preferences store and scene.
class GameSession {
public:
    explicit GameSession(const Options& options);
    ~GameSession();

    platform::Scene& scene() { return *scene_; }
    platform::PrefsStore& prefs() { return prefs_; }

private:
    platform::PrefsStore prefs_;
    std::unique_ptr<platform::Scene> scene_;
};

}  // namespace gulpo
