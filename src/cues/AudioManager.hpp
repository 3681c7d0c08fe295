#pragma once

#include <string>

#include "platform/Component.hpp"

namespace gulpo {

// Music and sound effects by key, on three sources.
class AudioManager : public platform::Behaviour<AudioManager> {
  public:
    void PlaySong(const std::string&) {}
    void Stop(const std::string&) {}
    void SetPitch(const std::string&, float) {}
};

}  // namespace gulpo
