#pragma once

#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Sequence.hpp"

namespace gulpo {

// Makes a bad-food item harder to avoid: a steady glide, a jerky hop or a pulse in size.
class EnemyMovement : public platform::Behaviour<EnemyMovement> {
  public:
    void Start() override;
    void Update() override;
    platform::Sequence Type2(float speed, float time);

    int Type() const { return type; }
    bool GoingUp() const { return type == 2 ? type2GoUp : type1GoUp; }
    // For tests and the scene: forces a pattern before the first frame.
    void ChooseType(int t) { forcedType = t; }

  private:
    int forcedType = 0;
    int type = 0;
    float type1Speed = 0;
    bool type1GoUp = true;
    bool type2GoUp = true;
    platform::Vec3 type3TargerScale{};
    float type3MinScaleValue = 0;
    float type3MaxScaleValue = 0;
    bool type3Grow = true;
    float type3Speed = 0;
};

}  // namespace gulpo
