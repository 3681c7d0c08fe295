/*
 * Picks a random height and speed once, then eases there, slowing as the gap closes.
 */
#include "presentation/MoneyMotor.hpp"

#include "platform/core/Scene.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/EaseTowards.hpp"
#include "state/Reference.hpp"

namespace gulpo {

void MoneyMotor::Start() {
    const PlayerMotor& player = *Reference::Instance->PlayerMotor;
    // PlayerMotor::Update fills these borders; before its first run both are 0 by default.
    targetPositionY = scene().random().Range(player.MinY, player.MaxY);
    platform::Vec3 p = transform().position();
    targetPosition = {p.x, targetPositionY, p.z};
    speed = float(scene().random().Range(5, 14));
}

void MoneyMotor::Update() {
    transform().SetPosition(EaseTowards(transform().position(), targetPosition, speed * scene().deltaTime()));
}

}  // namespace gulpo
