#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gulpo {

struct Options {
    bool headless = false;
    bool help = false;
    std::string dataDir;  // empty: the user's data folder
    std::string logFile;  // empty: gulpo.log in the data folder
    std::optional<uint64_t> seed;  // none: from the steady clock (what a run repeats: ScriptRunner)
    std::string scriptFile;  // headless: empty reads standard input
    std::string audioOut;    // headless: a WAV file that records what the mixer played
    // The opening transition: always in a window; headless runs start at the menu unless asked.
    bool transition = false;
    // The D-Bus address reminders are scheduled on: a window uses the user's session bus when
    // empty; a headless run schedules none without one.
    std::string reminderBus;
    std::string leaderboard;  // the leaderboard service's address (empty: the stored one)
    std::string error;       // set when the command line is bad

    static Options Parse(int argc, char** argv);
    static const char* Usage();
    // $XDG_DATA_HOME/gulpo, else ~/.local/share/gulpo.
    static std::string DefaultDataDir();
    // $XDG_CACHE_HOME/gulpo, else ~/.cache/gulpo: rasterised sprites, safe to delete.
    static std::string DefaultCacheDir();
};

}  // namespace gulpo
