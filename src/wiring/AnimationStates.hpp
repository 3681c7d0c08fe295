#pragma once

#include <initializer_list>
#include <memory>
#include <string>

namespace platform {
class GameObject;
struct AnimationClip;
}  // namespace platform

namespace gulpo {

// Every named animation state of the game, as short timelines.
class AnimationStates {
  public:
    // The state of that name; an unknown name gives null.
    static std::shared_ptr<const platform::AnimationClip> Make(const std::string& name);
    // Gives the object an animator with the named states.
    static void Add(platform::GameObject& object, std::initializer_list<const char*> states);
};

}  // namespace gulpo
