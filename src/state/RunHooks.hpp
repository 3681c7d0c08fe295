#pragma once

#include <functional>

namespace gulpo {

// The moments of a run that reach past the game's state: the start, a pause, the way home, a
// spent life, the end and what follows it. The state and the screens only say that the moment has
// come; the scene joins each one to the subsystems that answer it (wiring/RunLifecycle), so this
// floor includes none of them. An unjoined moment does nothing.
struct RunHooks {
    // Before anything of the run draws from the random generator.
    std::function<void()> begin;
    // Each pause and each resume.
    std::function<void()> pause;
    // Leaving for the menu from the pause panel or the after-run screen.
    std::function<void()> leave;
    // HP ran out with an extra life in hand: after the life is spent and HP refilled.
    std::function<void()> extraLife;
    // HP ran out with no life left.
    std::function<void()> end;
    // The after-run score was doubled and saved.
    std::function<void()> doubled;
    // The best flown score goes to the leaderboard.
    std::function<void(int)> postScore;
    // The values shown of the state changed.
    std::function<void()> hpChanged;
    std::function<void()> scoreChanged;
    // What the save keeps of the money and lives (a daily run keeps the player's own).
    std::function<void(int& money, int& lives)> savedValues;
    // The run is one of the board's, only watched: nothing of it may reach the saves.
    std::function<bool()> watched;
};

}  // namespace gulpo
