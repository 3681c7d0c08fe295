#pragma once

#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace gulpo {

// The leaderboard wrapper: reports new high scores.
class CloudOneServices : public platform::Behaviour<CloudOneServices> {
  public:
    static platform::Ref<CloudOneServices> Instance;

    void Awake() override;
    void SubmitHighScore(int score);
    int lastSubmitted = -1;
};

}  // namespace gulpo
