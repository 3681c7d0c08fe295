#pragma once

namespace platform {
class SpriteLibrary;
}

namespace gulpo {

class Resources;

// Fills the sprite entries and sprite lists of the resource registry from the sprite library.
class ResourceWiring {
  public:
    static void WireSprites(Resources& resources, platform::SpriteLibrary& sprites);
};

}  // namespace gulpo
