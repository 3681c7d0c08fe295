#include "wiring/RunInFlight.hpp"

#include <cmath>

#include "platform/core/DeterministicMath.hpp"
#include "platform/core/Scene.hpp"
#include "player/PlayerMotor.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"

namespace gulpo {

void RunInFlight::Update() {
    PlayerMotor& player = *Reference::Instance->PlayerMotor;
    if (player.GetMode() != "zig_zag") {
        running = false;
        return;
    }
    if (!running) {
        running = true;
        elapsed = 0;
        player.SetPosition({-30, -100, 1});
    }
    elapsed += scene().deltaTime();
    // The camera stands at y = -100 meanwhile and follows x; starting far left keeps him short of
    // the spawn triggers, so nothing is laid in that empty sky.
    platform::Vec3 p = player.transform().position();
    float y = -100 + 2.5f * platform::Sin(elapsed * 9);
    player.SetPosition({p.x + 14 * scene().deltaTime(), y, 1});
    player.SetRotation(25 * platform::Cos(elapsed * 9));
    if (elapsed >= kLength) {
        running = false;
        Reference::Instance->UIManager->StartPlaying();
    }
}

}  // namespace gulpo
