#pragma once

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "wiring/Operations.hpp"
#include "wiring/ScriptValue.hpp"

namespace platform {
class Renderer;
}

namespace gulpo {

class GameSession;

// Drives a headless game from a scenario script, one line at a time. Output of each line is
// flushed before the next is read, so another program can steer the game through a pipe.
//
// Determinism: the same binary, --seed, script and an empty data folder give the same standard
// output, byte for byte, on any machine and at any speed. Every frame is the fixed 1/60 s step
// (headless runs never pace by the wall clock); the one random generator is seeded before the
// scene is built; the mixer runs on the loopback device; reminders stay off (no --reminder-bus);
// drawing, only for a screenshot, changes no state. Not covered: what is read from the local
// clock (lastRewardTime, and the wheel, timed-reward and reminder waits computed from it); the
// log's timestamps; a store an earlier run left; a run without --seed (seeded from the steady
// clock); and the leaderboard, whose answers come back from a worker thread (in the browser, from
// the page's fetch) and are handed in at the first frame after they arrive, so what shows of them
// can land a frame apart (even without an address, where each answer is an immediate failure).
class ScriptRunner {
  public:
    ScriptRunner(GameSession& session, std::ostream& out, std::ostream& err);
    ~ScriptRunner();

    // Runs to the end of input or "quit": 0; a bad line: 2.
    int Run(std::istream& in);
    // Runs one line and returns an error text, or empty; the run goes on after an error, and
    // "quit" does nothing (the browser page's command hook).
    std::string RunLine(const std::string& line);

    // Splits a line into words, numbers and quoted texts; false with a message on bad quoting.
    static bool Tokenize(const std::string& line, std::vector<ScriptValue>& out, std::string& error);

  private:
    // Executes one tokenized line; returns an error text or empty.
    std::string Execute(const std::vector<ScriptValue>& tokens, bool& quit);
    std::string StoreCommand(const std::vector<ScriptValue>& tokens);
    // At that output size in pixels (0, 0: half the canvas), letterboxed as a screen of it shows it.
    std::string Screenshot(const std::string& path, int width = 0, int height = 0);

    // Made on the first screenshot: drawing in memory, no window.
    struct Offscreen;
    std::unique_ptr<Offscreen> offscreen_;

    GameSession& session_;
    Operations ops_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace gulpo
