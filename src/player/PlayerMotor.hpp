#pragma once

#include <string>

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"
#include "platform/physics/Rigidbody2D.hpp"
#include "platform/render/Sprite.hpp"

namespace platform {
class SpriteRenderer;
}

namespace gulpo {

// Flies the title character: the mode, the mode flags, the control law and his looks.
class PlayerMotor : public platform::Behaviour<PlayerMotor> {
  public:
    platform::SpriteRef Skin;
    float MinY = 0;  // lowest height he flies at, world units (the screen's bottom, every frame)
    float MaxY = 0;  // highest height he flies at, world units (the screen's top, every frame)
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
    // How far the borders moved out since the last frame while the view widens: a player held at
    // a border can be a frame or two of it inside (the burn counts him as at the border).
    float BorderSlack() const { return borderSlack; }
    bool IsDead() const;
    bool IsDrunk() const;
    int GetHpPercantage() const;
    int GetUltimateHpPercantage() const;
    // The two-second protection; the caller starts it on its own component.
    platform::Sequence EnableSaveMode();
    // His ordinary look, size, speed, lift and sink and flags (the special skin stays his choice);
    // a save mode still pending from before changes nothing afterwards.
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
    float speedX = 5;               // forward speed the body is drawn to, world units per second
    float rotationSpeedX = 20;      // nose-up turn while touching, degrees per second
    float rotationSpeedY = 15;      // nose-down turn while released, degrees per second
    float maxAngle = 45;            // largest tilt either way, degrees
    float topSpeedX = 35;           // cap of speedX, world units per second (cut to whole once passed)
    float topSpeedY = 15;           // vertical speed past which no more lift or sink is added, units/s
    float acceleration = 0.0018f;   // added to speedX per frame, not per second: frame time is ignored
    float startSpeedX = 5;          // speedX at the start of a run, world units per second
    // Lift while touching: every frame a force of forceUp × frame time (Box2D force, mass ×
    // units/s²), along both body axes in normal flight; grows at speed levels.
    float forceUp = 2700;
    // Sink while released: forceDown × frame time forward and gravity × that downward (Box2D force);
    // grows at speed levels.
    float forceDown = 1400;
    float gravity = 5;              // factor on the sink's downward part, no unit; not world gravity
    float gravityCopy = 5;          // gravity's first value, restored at every touch
    char16_t level = u'1';          // the speed level's mark, carried from run to run; flight ignores it
    int skinIndex = -2;
    std::string mode = "normal";
    int nextYSpeedIncreaseFromSpeedX = 0;  // whole speed (units/s) the next lift and sink rise waits for
    int nextYSpeedIncreaseRate = 5;        // lift and sink rise at every multiple of this speed, units/s
    float forceUpCopy = 2700;              // forceUp's first value, restored by Reset
    float forceDownCopy = 1400;            // forceDown's first value, restored by Reset
    // How far the borders moved out since the last frame (the view widening), and the view's size
    // then.
    float borderSlack = 0;
    float lastViewSize = 0;
    // Counts BackToPlain calls; a save mode begun before the last one leaves the flag alone.
    int saveModeRound = 0;
};

}  // namespace gulpo
