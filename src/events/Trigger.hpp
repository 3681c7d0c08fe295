#pragma once

#include "platform/core/Component.hpp"

namespace gulpo {

// On every pickup and encounter: hands a contact to the event handler by the two tags, then
// removes its own object (all kinds but the tapes).
class Trigger : public platform::Behaviour<Trigger> {
  public:
    void OnTriggerEnter(platform::GameObject& other) override;
};

}  // namespace gulpo
