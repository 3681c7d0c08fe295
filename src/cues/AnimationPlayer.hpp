#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// Named on-screen animation cues and the shared info message.
class AnimationPlayer : public platform::Behaviour<AnimationPlayer> {
  public:
    void PlayInfoMassageAnimation(const std::string&) {}
    void PlayUltimateGulpoOnHPBarGrowAnimation() {}
    void PlayPlayerWhiteAnimation() {}
};

}  // namespace gulpo
