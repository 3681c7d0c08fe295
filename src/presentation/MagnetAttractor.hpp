#pragma once

#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"
#include "platform/Sequence.hpp"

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
