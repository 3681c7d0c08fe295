#include "meta/CloudOneServices.hpp"

#include <string>

#include "platform/Log.hpp"

namespace gulpo {

platform::Ref<CloudOneServices> CloudOneServices::Instance;

void CloudOneServices::Awake() {
    Instance = SelfRef<CloudOneServices>();
}

void CloudOneServices::SubmitHighScore(int score) {
    lastSubmitted = score;
    platform::Log::Info("Leaderboard: high score " + std::to_string(score) + " queued");
}

}  // namespace gulpo
