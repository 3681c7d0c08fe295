#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/render/Sprite.hpp"

namespace platform {
class SpriteRenderer;
}

namespace gulpo {

// Flies the title character: the mode, the mode flags, the control law and his looks.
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

    void Start() override;
    void Update() override;

    // Motion and modes.
    void SetMode(const std::string& mode);
    const std::string& GetMode() const { return mode; }
    void SetSpeed(float value);
    float GetSpeed() const { return speedX; }
    void SetStartSpeed() { speedX = startSpeedX; }
    void SetPosition(platform::Vec3 position);
    void SetRotation(float degrees);
    void BackToStart();
    void Reset();
    void Fall();
    bool IsToucingBorder(const std::string& whatIsTouching) const;
    bool IsToucingBorder(const std::string& whatIsTouching, float top, float bottom) const;
    bool IsInTrueNormalMode() const;
    bool IsDead() const;
    bool IsDrunk() const;
    int GetHpPercantage() const;
    int GetUltimateHpPercantage() const;
    // The two-second protection; the caller starts it on its own component.
    platform::Sequence EnableSaveMode();
    // His ordinary look, size, speed and flags (the special skin stays his choice); a save mode
    // still pending from before changes nothing afterwards.
    void BackToPlain();

    // Looks.
    void SetSprite(const std::string& spriteName);
    void SetSkin(int index);
    // The index SetSkin last took; -2 (the plain look) until a skin is chosen.
    int SkinIndex() const { return skinIndex; }
    void SetNormalColor();
    void SetSize(platform::Vec3 size);
    void Grow();
    void Shrink();

    // What a run takes over from the one before: a new run resets position, mode and speed but
    // keeps the body's velocity and the lift and sink earned at speed levels (once per launch).
    struct Carry {
        float velocityX = 0, velocityY = 0;
        float gravity = 5;
        float forceUp = 2700, forceDown = 1400;
        int nextYSpeedIncreaseFromSpeedX = 0;
        int level = '1';
    };
    Carry RunCarry() const;
    void SetRunCarry(const Carry& c);

    float ForceUp() const { return forceUp; }
    float ForceDown() const { return forceDown; }

  private:
    static platform::Sequence SaveModeSequence(platform::Ref<PlayerMotor> self, int round);
    void NormalFlight(bool touching);
    void CarDrive(bool touching);
    void DeadFall();
    void KeepOnScreen(bool touching);
    platform::SpriteRenderer* Renderer() const;

    platform::Ref<platform::Rigidbody2D> rb;
    float speedX = 5;
    float rotationSpeedX = 20;
    float rotationSpeedY = 15;
    float maxAngle = 45;
    float topSpeedX = 35;
    float topSpeedY = 15;
    float acceleration = 0.0018f;
    float startSpeedX = 5;
    float forceUp = 2700;
    float forceDown = 1400;
    float gravity = 5;
    float gravityCopy = 5;
    char16_t level = u'1';
    int skinIndex = -2;
    std::string mode = "normal";
    int nextYSpeedIncreaseFromSpeedX = 0;
    int nextYSpeedIncreaseRate = 5;
    float forceUpCopy = 2700;
    float forceDownCopy = 1400;
    // Counts BackToPlain calls; a save mode begun before the last one leaves the flag alone.
    int saveModeRound = 0;
};

}  // namespace gulpo
