#pragma once

#include <vector>

#include "platform/core/Component.hpp"
#include "platform/core/GameObject.hpp"
#include "platform/core/Math.hpp"
#include "platform/core/Ref.hpp"
#include "platform/core/Sequence.hpp"

namespace gulpo {

// The opening transition: a grid of small Gulpos, one new figure per frame, each in its own colour;
// once the grid is full they are thrown apart and the menu opens with its music. Nothing in the
// game starts it: the scene does, once, at launch.
class GulpoTransition : public platform::Behaviour<GulpoTransition> {
  public:
    // The phases a player can see; the transition runs once for the life of the component.
    enum class Phase { Idle, Building, Scattering, Done };

    platform::Vec3 spawnPosition{};
    int rows = 33;     // figures per line (see the line rule in Spawn)
    int collums = 16;  // with rows: rows × collums figures in all
    int spawnCount = 0;
    float offsetX = 0.7f;  // world units between figures
    float offsetY = 0.7f;  // world units between lines
    float startX = -12.5f;
    float startY = 7;
    std::vector<platform::Ref<platform::GameObject>> gulpos;

    // One link of the grid: makes one figure, waits for the end of the frame, then starts the
    // next link or, with the grid complete, ClearGulpos.
    platform::Sequence Spawn();
    // Throws every figure apart, removes them a second later and opens the menu.
    platform::Sequence ClearGulpos();

    // Starts the first link (what the scene calls at launch).
    void Begin() { StartSequence(Spawn()); }
    // Ends the building at once and scatters the figures made so far, so the menu opens a second
    // later; true when it did (only while the grid is being built).
    bool Skip();
    bool skipped() const { return skipped_; }

    Phase phase() const { return phase_; }
    // Figures still in the world.
    int FiguresAlive() const;

  private:
    Phase phase_ = Phase::Idle;
    bool skipped_ = false;
    // Set by Skip: the link waiting for the end of the frame starts nothing.
    bool linkCancelled_ = false;
};

}  // namespace gulpo
