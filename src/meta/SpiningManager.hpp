#pragma once

#include <string>
#include <vector>

#include "platform/Component.hpp"
#include "platform/Sequence.hpp"

namespace gulpo {

// The fortune wheel: sits on the wheel object, turns it in half-section steps that slow down,
// and pays the prize of the section it stops at.
class SpiningManager : public platform::Behaviour<SpiningManager> {
  public:
    bool IsSpinning = false;
    int randVal = 0;
    float timeInterval = 0;
    int finalAngle = 0;
    int section = 8;
    float totalAngle = 45;
    std::vector<std::string> PrizeName;

    void Start() override;

    void StartSpinning();
    void Close();
    void EnableWheel(bool enable);
    // Pays a prize as a stop on its section does.
    void Award(const std::string& prize);

  private:
    platform::Sequence Spin();
};

}  // namespace gulpo
