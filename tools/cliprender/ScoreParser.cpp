/*
 * Reads the text score language into a Score in two stages. First, Parser::run goes through the
 * lines: directives set score values or declare tracks and patterns, and "name:" lines add tokens
 * to the declared body. Then, for each track, substitute() pastes in patterns, expandRepeats()
 * unrolls repeats and interpret() turns the flat token list into timed notes. Because expansion
 * waits for the whole text, a track may use a pattern that is declared further down. Tokens carry
 * their source line throughout, and a fault is thrown as a ScoreError naming that line.
 */
#include "ScoreParser.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "ScoreError.hpp"

namespace gulpo::cliprender {

namespace {

// A whitespace-separated word, or a whole chord with its suffixes. The line stays with it through
// pattern and repeat expansion, so errors point at the text as written.
struct Token {
    std::string text;
    int line = 0;
};

// The unexpanded tokens of a track or pattern. A track is held by index because score_.tracks may
// move its elements as it grows; a pattern keeps -1.
struct Body {
    bool isPattern = false;
    int trackIndex = -1;
    int line = 0;
    std::vector<Token> tokens;
};

// Names for General MIDI percussion keys. A key without a name here can be written as k and its
// number, so k74 is key 74.
const std::map<std::string, int>& drumKeys() {
    static const std::map<std::string, int> keys = {
        {"kick2", 35},     {"kick", 36},      {"rim", 37},     {"snare", 38},     {"clap", 39},
        {"snare2", 40},    {"tomfloor", 41},  {"hhc", 42},     {"tomlow", 43},    {"hhp", 44},
        {"tomlo", 45},     {"hho", 46},       {"tommid", 47},  {"tomhimid", 48},  {"crash", 49},
        {"tomhi", 50},     {"ride", 51},      {"china", 52},   {"bell", 53},      {"tamb", 54},
        {"splash", 55},    {"cowbell", 56},   {"crash2", 57},  {"vibraslap", 58}, {"bongohi", 60},
        {"bongolo", 61},   {"congamute", 62}, {"congahi", 63}, {"congalo", 64},   {"timbhi", 65},
        {"timblo", 66},    {"agogohi", 67},   {"agogolo", 68}, {"cabasa", 69},    {"shaker", 70},
        {"whistle", 71},   {"guiro", 73},     {"clave", 75},   {"blockhi", 76},   {"blocklo", 77},
        {"trianglem", 80}, {"triangle", 81},
    };
    return keys;
}

// Velocities for the dynamic marks, rising in steps of 15 up to ff, with fff at the MIDI maximum.
const std::map<std::string, int>& dynamics() {
    static const std::map<std::string, int> levels = {
        {"ppp", 25}, {"pp", 40}, {"p", 55}, {"mp", 70}, {"mf", 85}, {"f", 100}, {"ff", 115}, {"fff", 127},
    };
    return levels;
}

// The casts to unsigned char matter here and in the helpers below: the ctype functions are
// undefined for negative values, which bytes outside ASCII can be.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

bool isIdentStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Holds the state of a single parse. score_ and bodies_ build up and are not reset, so a new
// Parser is needed for each text.
class Parser {
  public:
    explicit Parser(std::string file) : file_(std::move(file)) { score_.file = file_; }

    Score run(const std::string& text) {
        std::istringstream in(text);
        std::string raw;
        int lineNo = 0;
        while (std::getline(in, raw)) {
            ++lineNo;
            handleLine(stripComment(raw), lineNo);
        }
        if (score_.tracks.empty()) fail(lineNo, "score declares no track");
        // The map goes by name, not by order of declaration. That does not affect the result, as
        // each body fills its own track, but it decides which track's error is reported first.
        for (auto& [name, body] : bodies_) {
            if (body.isPattern) continue;
            if (body.tokens.empty()) fail(body.line, "track '" + name + "' has no notes");
            std::vector<Token> flat;
            std::vector<std::string> stack;
            // Patterns go in before repeats are unrolled, so repeat marks inside a pattern work
            // like those written in the track.
            substitute(body.tokens, flat, stack);
            size_t pos = 0;
            std::vector<Token> played = expandRepeats(flat, pos, nullptr, nullptr);
            interpret(score_.tracks[static_cast<size_t>(body.trackIndex)], played);
        }
        // This has to follow the loop, since interpret() is what sets each track's endTick.
        checkLoopLengths();
        return score_;
    }

  private:
    [[noreturn]] void fail(int line, const std::string& msg) const { throw ScoreError(file_, line, msg); }

    static std::string stripComment(const std::string& raw) {
        // '#' starts a comment only at the start of a word, so d#5 stays a note.
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1]))))
                return raw.substr(0, i);
        }
        return raw;
    }

    // A line is either "name: tokens" for a declared body or a directive with its arguments. Blank
    // lines, including those that held just a comment, are skipped.
    void handleLine(const std::string& raw, int line) {
        std::string s = trim(raw);
        if (s.empty()) return;
        size_t p = 0;
        if (isIdentStart(s[0])) {
            while (p < s.size() && isIdentChar(s[p])) ++p;
            size_t q = p;
            while (q < s.size() && s[q] == ' ') ++q;
            // A colon directly followed by a bar is read as a repeat end, not as a name separator.
            // A body line that opens with a repeat therefore needs a space, as in "bass: |: c4
            // :|".
            if (q < s.size() && s[q] == ':' && (q + 1 == s.size() || s[q + 1] != '|')) {
                std::string name = s.substr(0, p);
                auto it = bodies_.find(name);
                if (it == bodies_.end())
                    fail(line, "'" + name + "' is neither a declared track nor a pattern (declare it first)");
                // Tokens are appended, so a track or pattern can be spread over several lines with
                // the same name.
                tokenize(s.substr(q + 1), line, it->second.tokens);
                return;
            }
        }
        std::istringstream words(s);
        std::string keyword;
        words >> keyword;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        directive(keyword, args, s, line);
    }

    void needArgs(const std::vector<std::string>& args, size_t n, const std::string& keyword,
                  int line) const {
        if (args.size() != n)
            fail(line, "'" + keyword + "' takes " + std::to_string(n) + " value" + (n == 1 ? "" : "s"));
    }

    // Reads the complete string as an integer within lo..hi. Trailing characters, as in "12x", and
    // values too large for int both end in the "not a whole number" error.
    int toInt(const std::string& s, int lo, int hi, const std::string& what, int line) const {
        int v = 0;
        const char* end = s.data() + s.size();
        const char* b = s.data();
        // std::from_chars does not accept a leading plus, so it is skipped by hand to allow
        // "pan=+20".
        if (b != end && *b == '+') ++b;
        auto [ptr, ec] = std::from_chars(b, end, v);
        if (ec != std::errc() || ptr != end || s.empty())
            fail(line, what + " '" + s + "' is not a whole number");
        if (v < lo || v > hi)
            fail(line, what + " " + s + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
        return v;
    }

    double toReal(const std::string& s, double lo, double hi, const std::string& what, int line) const {
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        // strtod stops at the first character it cannot use, so the end pointer must reach the end
        // of the string. It also accepts "inf" and "nan"; a nan would slip through the range test
        // below.
        if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v))
            fail(line, what + " '" + s + "' is not a number");
        if (v < lo || v > hi) {
            std::ostringstream m;
            m << what << " " << s << " is outside " << lo << ".." << hi;
            fail(line, m.str());
        }
        return v;
    }

    void directive(const std::string& keyword, const std::vector<std::string>& args, const std::string& whole,
                   int line) {
        if (keyword == "title") {
            // The title is cut from the whole line after the 5 letters of the keyword, which keeps
            // its inner spacing; args would have lost it.
            score_.title = trim(whole.substr(5));
        } else if (keyword == "tempo") {
            needArgs(args, 1, keyword, line);
            score_.tempo = toReal(args[0], 20, 400, "tempo", line);
        } else if (keyword == "time") {
            needArgs(args, 1, keyword, line);
            size_t slash = args[0].find('/');
            if (slash == std::string::npos) fail(line, "time wants N/D, e.g. 7/8");
            int num = toInt(args[0].substr(0, slash), 1, 32, "beats per bar", line);
            int den = toInt(args[0].substr(slash + 1), 1, 16, "beat unit", line);
            // These units divide the 1920 ticks of a whole note evenly, so a bar length is exact:
            // 7/8 gives 7 * 1920 / 8 = 1680 ticks.
            if (den != 1 && den != 2 && den != 4 && den != 8 && den != 16)
                fail(line, "beat unit must be 1, 2, 4, 8 or 16");
            // bodies_ holds patterns as well as tracks, so a "def" before "time" is refused too.
            if (!bodies_.empty()) fail(line, "'time' must come before the first track");
            score_.timeNum = num;
            score_.timeDen = den;
            score_.barTicks = static_cast<int64_t>(num) * 4 * kTicksPerQuarter / den;
        } else if (keyword == "loop") {
            needArgs(args, 0, keyword, line);
            score_.loop = true;
        } else if (keyword == "tail") {
            needArgs(args, 1, keyword, line);
            score_.tail = toReal(args[0], 0, 10, "tail", line);
        } else if (keyword == "peak") {
            needArgs(args, 1, keyword, line);
            score_.peakDb = toReal(args[0], -30, 0, "peak", line);
        } else if (keyword == "track" || keyword == "def") {
            if (args.empty()) fail(line, "'" + keyword + "' needs a name");
            const std::string& name = args[0];
            if (!isIdentStart(name[0])) fail(line, "bad name '" + name + "'");
            for (char c : name)
                if (!isIdentChar(c)) fail(line, "bad name '" + name + "'");
            // Tracks and patterns share one set of names, because "name:" lines find their body by
            // name alone.
            if (bodies_.count(name)) fail(line, "'" + name + "' is declared twice");
            Body body;
            body.line = line;
            if (keyword == "def") {
                needArgs(args, 1, keyword, line);
                body.isPattern = true;
            } else {
                // The index is taken before push_back, when the size equals the position the new
                // track will get.
                body.trackIndex = static_cast<int>(score_.tracks.size());
                score_.tracks.push_back(makeTrack(name, args, line));
            }
            bodies_[name] = body;
        } else {
            fail(line, "unknown directive '" + keyword + "'");
        }
    }

    // Reads the options after the name, which is args[0]. They may come in any order, so whether a
    // program is needed is decided after the loop.
    Track makeTrack(const std::string& name, const std::vector<std::string>& args, int line) {
        Track t;
        t.name = name;
        t.line = line;
        bool haveProgram = false;
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "drums") {
                t.drums = true;
                continue;
            }
            size_t eq = a.find('=');
            if (eq == std::string::npos) fail(line, "track option '" + a + "' wants key=value");
            std::string k = a.substr(0, eq), v = a.substr(eq + 1);
            if (k == "program") {
                t.program = toInt(v, 0, 127, "program", line);
                haveProgram = true;
            } else if (k == "vol") {
                t.volume = toInt(v, 0, 127, "vol", line);
            } else if (k == "pan") {
                t.pan = toInt(v, -64, 63, "pan", line);
            } else if (k == "reverb") {
                t.reverb = toInt(v, 0, 127, "reverb", line);
            } else if (k == "chorus") {
                t.chorus = toInt(v, 0, 127, "chorus", line);
            } else if (k == "transpose") {
                t.transpose = toInt(v, -48, 48, "transpose", line);
            } else if (k == "wobble") {
                t.wobble = toReal(v, 0, 2, "wobble", line);
            } else if (k == "human") {
                t.humanize = toInt(v, 0, 30, "human", line);
            } else {
                fail(line, "unknown track option '" + k + "'");
            }
        }
        if (t.drums) {
            t.channel = kDrumChannel;
        } else {
            if (!haveProgram) fail(line, "track '" + name + "' needs program=N (General MIDI) or drums");
            // The new track is not in score_.tracks yet, so this counts the melodic tracks before
            // it and gives the next free slot.
            int used = 0;
            for (const auto& o : score_.tracks)
                if (!o.drums) ++used;
            if (used >= 15) fail(line, "too many melodic tracks (15 channels)");
            // Skips the drum channel: the ninth melodic track gets channel 8, the tenth gets 10
            // and the fifteenth gets 15.
            t.channel = used < kDrumChannel ? used : used + 1;
        }
        return t;
    }

    // Splits at whitespace outside brackets, so "[c4 e4 g4]/4 d4" yields two tokens. The brackets
    // stay in the text for parseEvent, which relies on the closing one being present. Empty tokens
    // are not stored, so later code may read text[0].
    void tokenize(const std::string& s, int line, std::vector<Token>& out) const {
        std::string cur;
        bool inChord = false;
        for (char c : s) {
            if (c == '[') {
                if (inChord) fail(line, "'[' inside a chord");
                inChord = true;
            } else if (c == ']') {
                if (!inChord) fail(line, "']' without '['");
                inChord = false;
            }
            if (!inChord && std::isspace(static_cast<unsigned char>(c))) {
                if (!cur.empty()) out.push_back({cur, line});
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (inChord) fail(line, "chord '[' is not closed on this line");
        if (!cur.empty()) out.push_back({cur, line});
    }

    // Copies tokens to out and replaces "$name" or "$name*N" with the pattern's content. Patterns
    // may use other patterns and the counts multiply: $a*4 with $b*2 inside plays b eight times.
    // Copied tokens keep the line of the pattern's own text.
    void substitute(const std::vector<Token>& in, std::vector<Token>& out,
                    std::vector<std::string>& stack) const {
        for (const Token& t : in) {
            if (t.text[0] != '$') {
                out.push_back(t);
                continue;
            }
            std::string name = t.text.substr(1);
            int times = 1;
            size_t star = name.find('*');
            if (star != std::string::npos) {
                times = toInt(name.substr(star + 1), 1, 256, "repeat count", t.line);
                name = name.substr(0, star);
            }
            auto it = bodies_.find(name);
            if (it == bodies_.end() || !it->second.isPattern) fail(t.line, "no pattern named '" + name + "'");
            // The stack holds the patterns being expanded right now. Finding the name there means
            // a cycle, direct or through others, which would recurse without end.
            for (const auto& s : stack)
                if (s == name) fail(t.line, "pattern '" + name + "' uses itself");
            stack.push_back(name);
            for (int k = 0; k < times; ++k) substitute(it->second.tokens, out, stack);
            // Popping lets the same pattern be used again later on; just nesting it in itself is
            // an error.
            stack.pop_back();
        }
    }

    // Unrolls |: ... :|xN; each repeat boundary becomes a bar line so bar checks still apply.
    std::vector<Token> expandRepeats(const std::vector<Token>& in, size_t& pos, const Token* opener,
                                     int* times) const {
        // pos is shared with the nested calls, so each level goes on where the inner one stopped.
        // opener is the "|:" being closed, or null at the outermost level. "|: c4 :|x3" becomes "|
        // c4 | c4 | c4 |".
        std::vector<Token> out;
        while (pos < in.size()) {
            const Token& t = in[pos];
            if (t.text == "|:") {
                ++pos;
                out.push_back({"|", t.line});
                // A plain ":|" plays the passage twice; the nested call overwrites n when it finds
                // an xN.
                int n = 2;
                std::vector<Token> inner = expandRepeats(in, pos, &t, &n);
                for (int k = 0; k < n; ++k) {
                    out.insert(out.end(), inner.begin(), inner.end());
                    // The nested call has stepped past its ":|", so pos - 1 is that token and the
                    // bar line takes its line number.
                    out.push_back({"|", in[pos - 1].line});
                }
            } else if (t.text.rfind(":|", 0) == 0) {
                if (!opener) fail(t.line, "':|' without a matching '|:'");
                std::string rest = t.text.substr(2);
                if (!rest.empty()) {
                    if (rest[0] != 'x') fail(t.line, "repeat end wants ':|' or ':|xN', got '" + t.text + "'");
                    *times = toInt(rest.substr(1), 1, 64, "repeat count", t.line);
                }
                ++pos;
                return out;
            } else {
                out.push_back(t);
                ++pos;
            }
        }
        if (opener) fail(opener->line, "'|:' is never closed by ':|'");
        return out;
    }

    // One parsed note, chord or rest with its marks. The keys of a chord share the duration and
    // marks.
    struct Event {
        std::vector<int> keys;  // empty: rest
        int64_t duration = 0;
        bool accent = false, staccato = false, tie = false, vibrato = false;
        double scoop = 0.0, fall = 0.0;
        int count = 1;
    };

    // Parses a pitch or drum name at s[p]; returns the MIDI key, or -1 for a rest.
    int parseHead(const std::string& s, size_t& p, const Track& track, int line) const {
        size_t start = p;
        // The letter r is a rest just when no letter or digit follows, so "rim" and "ride" still
        // reach the drum names.
        if (s[p] == 'r' && (p + 1 == s.size() || !std::isalnum(static_cast<unsigned char>(s[p + 1])))) {
            ++p;
            return -1;
        }
        // Semitones above c, indexed by letter from a, which is why the list starts with 9 and 11.
        static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
        if (s[p] >= 'a' && s[p] <= 'g') {
            size_t q = p + 1;
            int acc = 0;
            while (q < s.size() && (s[q] == '#' || s[q] == 'b')) acc += s[q++] == '#' ? 1 : -1;
            bool neg = q < s.size() && s[q] == '-';
            size_t d = neg ? q + 1 : q;
            // Octave digits are what make a word a pitch. Without them p has not moved and the
            // word is read again below, so "clap" and "bell" are found as drums. A minus before
            // the digits belongs to the octave; one after them is left for parseEvent as a tie.
            if (d < s.size() && std::isdigit(static_cast<unsigned char>(s[d]))) {
                int oct = 0;
                while (d < s.size() && std::isdigit(static_cast<unsigned char>(s[d])))
                    oct = oct * 10 + (s[d++] - '0');
                if (neg) oct = -oct;
                p = d;
                // c4 gives 12 * 5 + 0 = 60, and bb3 gives 12 * 4 + 11 - 1 = 58. Drum tracks are
                // not transposed, as their keys select instruments.
                int key = 12 * (oct + 1) + base[s[start] - 'a'] + acc + (track.drums ? 0 : track.transpose);
                if (key < 0 || key > 127)
                    fail(line, "pitch '" + s.substr(start, p - start) + "' is outside MIDI 0..127");
                return key;
            }
        }
        while (p < s.size() && std::isalnum(static_cast<unsigned char>(s[p]))) ++p;
        std::string word = s.substr(start, p - start);
        if (word.empty()) fail(line, "expected a note, rest or drum in '" + s + "'");
        if (!track.drums) fail(line, "'" + word + "' is not a pitch (write e.g. c4, d#5, bb3)");
        if (word.size() > 1 && word[0] == 'k' && std::isdigit(static_cast<unsigned char>(word[1])))
            return toInt(word.substr(1), 0, 127, "drum key", line);
        auto it = drumKeys().find(word);
        if (it == drumKeys().end()) fail(line, "unknown drum '" + word + "'");
        return it->second;
    }

    // Reads the part after "/" and leaves p behind it. Values joined by "+" are added, so "2+8" is
    // 960 + 240 = 1200 ticks.
    int64_t parseDuration(const std::string& s, size_t& p, int line) const {
        int64_t total = 0;
        while (true) {
            size_t start = p;
            int n = 0;
            while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])))
                n = n * 10 + (s[p++] - '0');
            if (p == start) fail(line, "expected a duration (1 2 4 8 16 32 64) in '" + s + "'");
            if (n != 1 && n != 2 && n != 4 && n != 8 && n != 16 && n != 32 && n != 64)
                fail(line, "duration " + std::to_string(n) + " is not 1, 2, 4, 8, 16, 32 or 64");
            int64_t part = 4 * kTicksPerQuarter / n, add = part;
            // Each dot adds half of what was added before: "4." is 480 + 240 = 720 ticks and "4.."
            // is 840.
            while (p < s.size() && s[p] == '.') {
                add /= 2;
                part += add;
                ++p;
            }
            if (p < s.size() && s[p] == 't') {
                // A triplet takes two thirds of the value, dots included, so "8t" is 160 ticks and
                // three of them fill a quarter.
                part = part * 2 / 3;
                ++p;
            }
            total += part;
            if (p < s.size() && s[p] == '+') {
                ++p;
                continue;
            }
            return total;
        }
    }

    // Reads the number after a bend mark, or returns the fallback if there is none: "c4<" scoops
    // by 1 semitone, "c4<2" by 2. The upper limit of 12 equals the range of the pitch wheel.
    double optionalAmount(const std::string& s, size_t& p, double fallback, int line) const {
        size_t start = p;
        while (p < s.size() && (std::isdigit(static_cast<unsigned char>(s[p])) || s[p] == '.')) ++p;
        if (p == start) return fallback;
        return toReal(s.substr(start, p - start), 0.1, 12, "bend amount", line);
    }

    // Reads a token from left to right: head, optional "/duration", then marks in any order.
    // Without a duration it takes stickyDuration, the one used by the event before it.
    Event parseEvent(const Token& t, const Track& track, int64_t stickyDuration) const {
        const std::string& s = t.text;
        Event e;
        e.duration = stickyDuration;
        size_t p = 0;
        if (s[0] == '[') {
            size_t close = s.find(']');
            std::istringstream inner(s.substr(1, close - 1));
            for (std::string h; inner >> h;) {
                size_t q = 0;
                int key = parseHead(h, q, track, t.line);
                // Marks and durations belong after the closing bracket, so a member has to be used
                // up entirely by its pitch; -1 means a rest, which a chord cannot hold.
                if (key < 0 || q != h.size())
                    fail(t.line, "chord member '" + h + "' must be a plain pitch or drum");
                e.keys.push_back(key);
            }
            if (e.keys.empty()) fail(t.line, "empty chord");
            p = close + 1;
        } else {
            int key = parseHead(s, p, track, t.line);
            if (key >= 0) e.keys.push_back(key);
        }
        if (p < s.size() && s[p] == '/') {
            ++p;
            e.duration = parseDuration(s, p, t.line);
        }
        while (p < s.size()) {
            char c = s[p++];
            switch (c) {
                case '!':
                    e.accent = true;
                    break;
                case '\'':
                    e.staccato = true;
                    break;
                case '-':
                    e.tie = true;
                    break;
                case '~':
                    e.vibrato = true;
                    break;
                case '<':
                    e.scoop = optionalAmount(s, p, 1.0, t.line);
                    break;
                case '\\':
                    e.fall = optionalAmount(s, p, 2.0, t.line);
                    break;
                case '*': {
                    // The count takes the rest of the token, so it must come last: "c4/8*4" is
                    // four eighths, while "c4*4!" is an error.
                    e.count = toInt(s.substr(p), 1, 256, "repeat count", t.line);
                    p = s.size();
                    break;
                }
                default:
                    fail(t.line, std::string("unexpected '") + c + "' in '" + s + "'");
            }
        }
        if (e.keys.empty() && (e.accent || e.tie || e.vibrato || e.scoop > 0 || e.fall > 0))
            fail(t.line, "a rest cannot carry accents, ties or bends: '" + s + "'");
        return e;
    }

    // Shows ticks in the score's beat unit for error messages: 1440 ticks read as 3/4 in 4/4 time
    // and as 6/8 in 7/8.
    std::string beatsText(int64_t ticks) const {
        std::ostringstream m;
        m << static_cast<double>(ticks) * score_.timeDen / (4.0 * kTicksPerQuarter) << "/" << score_.timeDen;
        return m.str();
    }

    // Walks the flat tokens with a running clock in ticks. Duration and velocity stay in force
    // until changed, also across pattern borders, because patterns are already pasted in.
    void interpret(Track& track, const std::vector<Token>& tokens) {
        int64_t now = 0, lastBar = 0, duration = kTicksPerQuarter;
        int velocity = 85;
        // The fixed seed makes a score render with the same jitter on every run. It includes the
        // line of the track's declaration, so moving that line changes the humanized velocities.
        uint32_t rng = 0x9e3779b9u ^ static_cast<uint32_t>(track.channel * 7919 + track.line);
        std::map<int, size_t> ties;  // key -> note index still held by a tie
        int tieLine = 0;
        for (const Token& t : tokens) {
            const std::string& s = t.text;
            if (s == "|" || s == "||") {
                int64_t len = now - lastBar;
                // Zero and several whole bars pass as well, so the extra bar lines added around
                // repeats do no harm.
                if (len % score_.barTicks != 0)
                    fail(t.line, "track '" + track.name + "': bar holds " + beatsText(len) + ", time " +
                                     std::to_string(score_.timeNum) + "/" + std::to_string(score_.timeDen) +
                                     " wants whole bars");
                lastBar = now;
                continue;
            }
            // Marks are tested before notes, so a lone "f" or "p" is a dynamic; the note f needs
            // its octave.
            if (auto d = dynamics().find(s); d != dynamics().end()) {
                velocity = d->second;
                continue;
            }
            if (s.size() > 1 && s[0] == 'v' && std::isdigit(static_cast<unsigned char>(s[1]))) {
                velocity = toInt(s.substr(1), 1, 127, "velocity", t.line);
                continue;
            }
            Event e = parseEvent(t, track, duration);
            duration = e.duration;
            for (int k = 0; k < e.count; ++k) {
                std::map<int, size_t> held;
                // Every key held by a tie must occur in the next event. A rest has no keys, so it
                // fails here too.
                for (const auto& [key, idx] : ties) {
                    bool continued = false;
                    for (int nk : e.keys) continued = continued || nk == key;
                    if (!continued)
                        fail(tieLine,
                             "tie from key " + std::to_string(key) + " is not followed by the same pitch");
                }
                for (int key : e.keys) {
                    // The gap shortens the sound but not the clock, so a repeated key is released
                    // before it is struck again. A quarter of 480 ticks gives up 40 (a tenth is
                    // 48, capped), an eighth 24, and staccato half. Drums and tied notes keep
                    // their full length.
                    int64_t gap = track.drums || e.tie ? 0
                                  : e.staccato         ? e.duration / 2
                                                       : std::min<int64_t>(e.duration / 10, 40);
                    if (auto it = ties.find(key); it != ties.end()) {
                        Note& n = track.notes[it->second];
                        // A tied continuation lengthens the first note instead of adding one:
                        // "c4/4- c4/4" gives a single note of 960 - 40 = 920 ticks. Its velocity
                        // and bends stay those of the first.
                        n.lengthTicks = now + e.duration - gap - n.startTick;
                        if (e.tie) held[key] = it->second;
                        continue;
                    }
                    Note n;
                    n.startTick = now;
                    n.lengthTicks = std::max<int64_t>(e.duration - gap, 1);
                    n.key = key;
                    int v = velocity + (e.accent ? 20 : 0);
                    if (track.humanize > 0) {
                        rng = rng * 1664525u + 1013904223u;
                        // For humanize 5 the remainder is 0..10, so the jitter is -5..5. The upper
                        // bits are used because the low bits of such a generator repeat quickly.
                        v += static_cast<int>((rng >> 16) % static_cast<uint32_t>(2 * track.humanize + 1)) -
                             track.humanize;
                    }
                    // The lower bound is 1 because MIDI treats a NoteOn with velocity 0 as a
                    // release; an accented fff would reach 147 and is cut to 127.
                    n.velocity = std::clamp(v, 1, 127);
                    n.scoop = e.scoop;
                    n.fall = e.fall;
                    n.vibrato = e.vibrato;
                    n.line = t.line;
                    track.notes.push_back(n);
                    // Ties remember an index, not a pointer, since push_back can move the notes.
                    if (e.tie) held[key] = track.notes.size() - 1;
                }
                // Replacing the whole map closes the notes this event did not tie on.
                ties = held;
                if (!ties.empty()) tieLine = t.line;
                // The clock moves once per repetition, after the chord's keys have all started at
                // the same tick.
                now += e.duration;
            }
        }
        if (!ties.empty()) fail(tieLine, "track '" + track.name + "' ends inside a tie");
        // The end includes trailing rests and the gap of the last note, which is what lets a loop
        // last whole bars.
        track.endTick = now;
    }

    // A looping score needs tracks of equal length that fill whole bars; otherwise parts would
    // stop early or the beat would shift at the seam. len is the longest track, so a track that
    // differs is shorter.
    void checkLoopLengths() const {
        if (!score_.loop) return;
        int64_t len = score_.lengthTicks();
        if (len % score_.barTicks != 0) fail(score_.tracks.front().line, "a loop must last whole bars");
        for (const auto& t : score_.tracks) {
            if (t.endTick != len)
                fail(t.line, "loop: track '" + t.name + "' lasts " +
                                 std::to_string(t.endTick / score_.barTicks) + " bars and " +
                                 beatsText(t.endTick % score_.barTicks) + ", the longest lasts " +
                                 std::to_string(len / score_.barTicks) + " bars");
        }
    }

    std::string file_;
    Score score_;
    std::map<std::string, Body> bodies_;
};

}  // namespace

// Builds a new Parser for each call, so no state passes from one score to the next. fileName
// serves error messages and Score::file; nothing is opened.
Score ScoreParser::parse(const std::string& text, const std::string& fileName) const {
    return Parser(fileName).run(text);
}

Score ScoreParser::parseFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScoreError(path, 0, "cannot open score");
    std::ostringstream all;
    // The bytes are read unchanged; a carriage return at a line end counts as whitespace and is
    // trimmed in handleLine.
    all << in.rdbuf();
    return parse(all.str(), path);
}

}  // namespace gulpo::cliprender
