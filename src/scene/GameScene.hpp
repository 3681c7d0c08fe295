#pragma once

namespace platform {
class Scene;
}

namespace gulpo {

// The authored scene: every object, template, registry entry and wiring of the game.
class GameScene {
public:
    // Builds the whole scene into an empty engine scene and runs the creation hooks.
    static void Build(platform::Scene& scene);
};

}  // namespace gulpo
