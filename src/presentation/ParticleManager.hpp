#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// Positioned effects, the player's particle sets, the border burn and the vomiting stream.
class ParticleManager : public platform::Behaviour<ParticleManager> {
  public:
    void SpawnUltimateExposion(float, float, float) {}
    void SetPlayerVomitingAlkohol(bool) {}
    void SetPlayerParticle(const std::string&) {}
};

}  // namespace gulpo
