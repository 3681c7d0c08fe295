#include "player/PlayerMotor.hpp"

#include "core/Reference.hpp"
#include "core/TheGameManager.hpp"
#include "cues/AnimationPlayer.hpp"
#include "platform/Log.hpp"
#include "platform/Text.hpp"

namespace gulpo {
void PlayerMotor::SetMode(const std::string& m) { mode = platform::ToLower(m); }

void PlayerMotor::SetSpeed(float value) {
    if (value < 0) platform::Log::Error("Sjebo si nesto konju!");
    speedX = value;
}

void PlayerMotor::Reset() {
    speedX = startSpeedX;
    forceUp = forceUpCopy;
    forceDown = forceDownCopy;
}

bool PlayerMotor::IsInTrueNormalMode() const {
    return mode == "normal" && !ProteinMode && !UltimateMode && !AudiMode && !Golf2Mode && !SaveMode && !PufoMode;
}

bool PlayerMotor::IsDead() const { return TheGameManager::Instance->HP() <= 0; }
bool PlayerMotor::IsDrunk() const { return TheGameManager::Instance->HP() < 5; }

platform::Sequence PlayerMotor::EnableSaveMode() { return SaveModeSequence(SelfRef<PlayerMotor>()); }

// Holds a reference rather than `this`: the sequence runs on the caller's component and may
// outlive the player.
platform::Sequence PlayerMotor::SaveModeSequence(platform::Ref<PlayerMotor> self) {
    self->SaveMode = true;
    Reference::Instance->AnimationPlayer->PlayPlayerWhiteAnimation();
    co_await platform::WaitSeconds{2};
    if (PlayerMotor* p = self.Get()) p->SaveMode = false;
}

}  // namespace gulpo
