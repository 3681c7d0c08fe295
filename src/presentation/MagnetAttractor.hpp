#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace platform {
class Rigidbody2D;
}

namespace gulpo {

// Good food pulled towards the player once a magnet was picked up.
class MagnetAttractor : public platform::Behaviour<MagnetAttractor> {
  public:
    bool canAttract = false;
    float speed = 0.15f;

    void SetAttraction(bool attraction) { canAttract = attraction; }
    void Update() override;
};

}  // namespace gulpo
