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
    // The text colour presets: eight score bands, the gain and loss colours.
    static void WireGradients(Resources& resources);
};

}  // namespace gulpo
