/*
 * Turns the command line into the settings a run starts from, and works out the folders used when
 * none is named. Arguments are read once from left to right up to the first bad one, then the
 * rules that tie several options together are applied. A failure shows only in the error text, so
 * a caller has to look at it before relying on the other fields. The folder lookups read the
 * environment on each call and keep nothing.
 */
#include "app/Options.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace gulpo {

Options Options::Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Taking a value moves the loop's own index past it, so it is not read again as an option.
        auto value = [&](const char* flag) -> const char* {
            if (i + 1 >= argc) {
                o.error = std::string(flag) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--leaderboard") {
            if (const char* v = value("--leaderboard")) o.leaderboard = v;
        } else if (a == "--reminder-bus") {
            if (const char* v = value("--reminder-bus")) o.reminderBus = v;
        } else if (a == "--transition") {
            o.transition = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--data-dir") {
            if (const char* v = value("--data-dir")) o.dataDir = v;
        } else if (a == "--script") {
            if (const char* v = value("--script")) o.scriptFile = v;
        } else if (a == "--audio-out") {
            if (const char* v = value("--audio-out")) o.audioOut = v;
        } else if (a == "--seed") {
            if (const char* v = value("--seed")) {
                char* end = nullptr;
                // strtoull leaves errno alone on success, so an old ERANGE would make a good seed
                // look too large.
                errno = 0;
                unsigned long long n = std::strtoull(v, &end, 10);
                // strtoull alone would skip leading blanks and take a sign, turning -1 into
                // 18446744073709551615, so the first character must be a digit. For 12x, end stops
                // at the x and the seed is refused.
                if (!*v || *end || !std::isdigit(static_cast<unsigned char>(*v)))
                    o.error = "--seed needs a non-negative whole number";
                else if (errno == ERANGE)
                    o.error = "--seed must be at most 18446744073709551615";
                else
                    o.seed = n;
            }
        } else {
            o.error = "unknown option " + std::string(a);
        }
        if (!o.error.empty()) break;
    }
    // Checked after the loop, so --script may stand before --headless.
    if (o.error.empty() && !o.scriptFile.empty() && !o.headless) o.error = "--script needs --headless";
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    if (!o.headless) o.transition = true;
    return o;
}

const char* Options::Usage() {
    return "Usage: gulpo [--data-dir DIR] [--seed N]\n"
           "       gulpo --headless [--data-dir DIR] [--seed N] [--script FILE] [--audio-out FILE]\n"
           "                [--transition] [--reminder-bus ADDRESS] [--leaderboard URL]\n"
           "  --headless     run without a window, driven by a script (FILE or standard input)\n"
           "  --data-dir     where saves and the log live (default $XDG_DATA_HOME/gulpo)\n"
           "  --seed         seed of the random generator (same seed and script, same run)\n"
           "  --audio-out    headless: record what the game played into a WAV file\n"
           "  --transition   headless: open with the transition, as the window does\n"
           "  --reminder-bus the D-Bus address the 8-hour reminder is scheduled on (default: the\n"
           "                 session bus in a window, none headless)\n"
           "  --leaderboard  the leaderboard service, e.g. http://127.0.0.1:8700 (kept for later\n"
           "                 starts; without one, new records wait to be sent)\n";
}

// A variable set to empty text counts as unset. With neither variable the result is empty.
std::string Options::DefaultCacheDir() {
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return std::string(x) + "/gulpo";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.cache/gulpo";
    return "";
}

// The last resort is relative to the working directory, so the result is never empty and Parse
// always leaves a data folder set.
std::string Options::DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/gulpo";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/gulpo";
    return ".gulpo";
}

}  // namespace gulpo
