/*
 * While switched on, moves its object towards the player by a fixed share per frame, regardless of
 * frame time.
 */
#include "presentation/MagnetAttractor.hpp"

#include "presentation/EaseTowards.hpp"
#include "state/GameObjects.hpp"

namespace gulpo {

void MagnetAttractor::Update() {
    if (!canAttract) return;
    platform::Vec3 q = GameObjects::Instance->Player->transform().position();
    transform().SetPosition(EaseTowards(transform().position(), q, speed));
}

}  // namespace gulpo
