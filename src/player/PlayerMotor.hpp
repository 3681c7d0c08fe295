#pragma once

#include <string>

#include "platform/Component.hpp"
#include "platform/Sequence.hpp"
#include "platform/Sprite.hpp"

namespace gulpo {

// Flies the title character: the mode, the mode flags and the control law.
class PlayerMotor : public platform::Behaviour<PlayerMotor> {
public:
    platform::SpriteRef Skin;
    float MinY = 0;
    float MaxY = 0;
    std::string Particles = "none";
    bool ProteinMode = false;
    bool UltimateMode = false;
    bool Golf2Mode = false;
    bool AudiMode = false;
    bool DezoriMode = false;
    bool PufoMode = false;
    bool SaveMode = false;
    bool KoridaMode = false;
    bool TrubaBendMod = false;
    bool LisanorMode = false;

    void SetMode(const std::string& mode);
    const std::string& GetMode() const { return mode; }
    void SetSpeed(float value);
    float GetSpeed() const { return speedX; }
    void SetStartSpeed() { speedX = startSpeedX; }
    void Reset();
    bool IsInTrueNormalMode() const;
    bool IsDead() const;
    bool IsDrunk() const;
    // The two-second protection; the caller starts it on its own component.
    platform::Sequence EnableSaveMode();

private:
    static platform::Sequence SaveModeSequence(platform::Ref<PlayerMotor> self);

    float speedX = 5;
    float startSpeedX = 5;
    float forceUp = 2700;
    float forceDown = 1400;
    float forceUpCopy = 2700;
    float forceDownCopy = 1400;
    std::string mode = "normal";
};

}  // namespace gulpo
