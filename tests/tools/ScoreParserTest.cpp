/*
 * Checks that score text becomes the right notes and that bad text is refused with the right line
 * and cause. Two tables feed parameterized tests: a row goes through parse(), then the resulting
 * Score is compared note by note, or the thrown ScoreError by line and wording. A separate test
 * covers an odd meter, drum names, transposition and ornaments. Rows do not affect each other,
 * since parse() builds a new parser for each call.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ScoreError.hpp"
#include "ScoreParser.hpp"

using namespace gulpo::cliprender;

namespace {

// The timing rows mix fractions of Q with the plain gaps 24, 16 and 21, which fit only Q = 480. An
// eighth is then 240 ticks and loses a tenth, 24; a quarter would lose 48 but is capped at 40.
constexpr int64_t Q = kTicksPerQuarter;

Score parse(const std::string& text) {
    return ScoreParser().parse(text, "t.score");
}

// A test name from a case's words: letters and digits, the rest as single underscores.
std::string CaseName(std::string_view words, size_t index) {
    // At index 2, "'h4' is not a pitch" becomes 2_h4_is_not_a_pitch: the leading quote is dropped
    // because out is still empty, and the quote and space after h4 share one underscore. The index
    // keeps names unique, as GoogleTest requires.
    std::string out;
    for (char ch : words) {
        if (std::isalnum(static_cast<unsigned char>(ch)))
            out += ch;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return std::to_string(index) + "_" + out;
}

struct TimingCase {
    const char* name;
    const char* body;  // lines after "track m program=71"
    // start tick, sounding length, key, velocity
    std::vector<std::tuple<int64_t, int64_t, int, int>> notes;
    // The written end, last gap included: the first row ends at tick 1200 although its last note
    // falls silent at 1160.
    int64_t end;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TimingCase.
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << "\"" << c.name << "\"";
}

// Sounding length is the written length minus the articulation gap min(len/10, 40).
const TimingCase kTimingCases[] = {
    {"sticky duration, sharps and flats, octaves",
     "m: c4/8 d#5 bb3 b3/4",
     {{0, Q / 2 - 24, 60, 85},
      {Q / 2, Q / 2 - 24, 75, 85},
      {Q, Q / 2 - 24, 58, 85},
      {3 * Q / 2, Q - 40, 59, 85}},
     5 * Q / 2},
    {"dots, triplets and sums",
     "m: c4/4. d4/8t e4/2+8 f4/16..",
     {{0, 3 * Q / 2 - 40, 60, 85},
      {3 * Q / 2, Q / 3 - 16, 62, 85},
      {3 * Q / 2 + Q / 3, 5 * Q / 2 - 40, 64, 85},
      {3 * Q / 2 + Q / 3 + 5 * Q / 2, 7 * Q / 16 - 21, 65, 85}},
     3 * Q / 2 + Q / 3 + 5 * Q / 2 + 7 * Q / 16},
    {"rests, staccato, dynamics and accents",
     "m: f r/8 c4/8' p d4/4! v127 e4/4!",
     {{Q / 2, Q / 4, 60, 100}, {Q, Q - 40, 62, 75}, {2 * Q, Q - 40, 64, 127}},
     3 * Q},
    {"tie across a bar line keeps one note",
     "m: | c4/2+4 d4/4- | d4/2 e4/2 |",
     {{0, 3 * Q - 40, 60, 85}, {3 * Q, 3 * Q - 40, 62, 85}, {6 * Q, 2 * Q - 40, 64, 85}},
     8 * Q},
    {"chord strikes every member at once",
     "m: [c4 e4 g4]/2 a4/2",
     {{0, 2 * Q - 40, 60, 85}, {0, 2 * Q - 40, 64, 85}, {0, 2 * Q - 40, 67, 85}, {2 * Q, 2 * Q - 40, 69, 85}},
     4 * Q},
    {"repeat plays its body n times, count suffix repeats one note",
     "m: |: c4/2 d4/2 :|x3 e4/4*4 |",
     {{0, 2 * Q - 40, 60, 85},
      {2 * Q, 2 * Q - 40, 62, 85},
      {4 * Q, 2 * Q - 40, 60, 85},
      {6 * Q, 2 * Q - 40, 62, 85},
      {8 * Q, 2 * Q - 40, 60, 85},
      {10 * Q, 2 * Q - 40, 62, 85},
      {12 * Q, Q - 40, 64, 85},
      {13 * Q, Q - 40, 64, 85},
      {14 * Q, Q - 40, 64, 85},
      {15 * Q, Q - 40, 64, 85}},
     16 * Q},
    {"nested repeats and patterns",
     "def a\na: c4/4 d4\nm: |: $a e4/2 |: g4/1 :| :|",
     {{0, Q - 40, 60, 85},
      {Q, Q - 40, 62, 85},
      {2 * Q, 2 * Q - 40, 64, 85},
      {4 * Q, 4 * Q - 40, 67, 85},
      {8 * Q, 4 * Q - 40, 67, 85},
      {12 * Q, Q - 40, 60, 85},
      {13 * Q, Q - 40, 62, 85},
      {14 * Q, 2 * Q - 40, 64, 85},
      {16 * Q, 4 * Q - 40, 67, 85},
      {20 * Q, 4 * Q - 40, 67, 85}},
     24 * Q},
};

class ScoreTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ScoreTiming, NotesLandWhereWritten) {
    const TimingCase& c = GetParam();
    Score s = parse(std::string("tempo 120\ntrack m program=71\n") + c.body + "\n");
    ASSERT_EQ(s.tracks.size(), 1u);
    const Track& t = s.tracks[0];
    // Stops here on a wrong count, because the loop below indexes both lists with the same i.
    ASSERT_EQ(t.notes.size(), c.notes.size());
    for (size_t i = 0; i < c.notes.size(); ++i) {
        auto [start, len, key, vel] = c.notes[i];
        EXPECT_EQ(t.notes[i].startTick, start) << "note " << i;
        EXPECT_EQ(t.notes[i].lengthTicks, len) << "note " << i;
        EXPECT_EQ(t.notes[i].key, key) << "note " << i;
        EXPECT_EQ(t.notes[i].velocity, vel) << "note " << i;
    }
    EXPECT_EQ(t.endTick, c.end);
}

INSTANTIATE_TEST_SUITE_P(Cliprender, ScoreTiming, ::testing::ValuesIn(kTimingCases),
                         [](const auto& info) { return CaseName(info.param.name, info.index); });

TEST(CliprenderParser, SevenEightBarsAndDrumsAndOrnaments) {
    // Both voices fill one 7/8 bar: three quarters and an eighth for the drums, three eighths and
    // a half for the melody, where bb5 keeps the eighth of a5. The doubled backslash is a single
    // one in the score.
    Score s = parse(
        "time 7/8\n"
        "track d drums\n"
        "track m program=56 transpose=-12\n"
        "d: | [kick hhc]/4 snare/4 k42/8 tomlo/4 |\n"
        "m: | a5/8<2 bb5\\3 c#6/8~ d6/2 |\n");
    EXPECT_EQ(s.barTicks, 7 * Q / 2);
    // Channels count from 0, so 9 is General MIDI's percussion channel 10. Drums use up no melodic
    // channel: m is declared second and still gets 0.
    EXPECT_EQ(s.tracks[0].channel, 9);
    EXPECT_EQ(s.tracks[1].channel, 0);
    std::vector<int> drumKeys;
    for (const auto& n : s.tracks[0].notes) drumKeys.push_back(n.key);
    EXPECT_EQ(drumKeys, (std::vector<int>{36, 42, 38, 42, 45}));
    const auto& m = s.tracks[1].notes;
    ASSERT_EQ(m.size(), 4u);
    // a5 is 81, and transpose=-12 brings it to 69; d6 goes from 86 to 74 the same way.
    EXPECT_EQ(m[0].key, 69);
    EXPECT_DOUBLE_EQ(m[0].scoop, 2.0);
    EXPECT_DOUBLE_EQ(m[1].fall, 3.0);
    EXPECT_TRUE(m[2].vibrato);
    EXPECT_EQ(m[3].key, 74);
}

struct ErrorCase {
    const char* text;
    int line;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << "line " << c.line << ": \"" << c.message << "\"";
}

const ErrorCase kErrorCases[] = {
    {"track m program=71\nm: c4/4 d4 e4 |\n", 2, "bar holds 3/4"},
    {"time 7/8\ntrack m program=71\nm: | c4/4 d4/4 e4/4 |\n", 3, "bar holds 6/8"},
    {"track m program=71\nm: h4/4\n", 2, "'h4' is not a pitch"},
    {"track m program=71\nm: c4/3\n", 2, "duration 3 is not"},
    {"track m program=71\nm: |: c4/1 |\n", 2, "'|:' is never closed"},
    {"track m program=71\nm: c4/1 :|\n", 2, "without a matching '|:'"},
    {"track m program=71\nx: c4/1\n", 2, "'x' is neither a declared track"},
    {"track m\n", 1, "needs program=N"},
    {"track m program=200\n", 1, "program 200 is outside 0..127"},
    {"tempo fast\ntrack m program=1\nm: c4\n", 1, "tempo 'fast' is not a number"},
    {"swing 60\n", 1, "unknown directive 'swing'"},
    {"track m program=71\nm: c4/4 [e4 g4/4\n", 2, "chord '[' is not closed"},
    {"track m program=71\nm: c4/4-\nm: d4/4\n", 2, "tie from key 60 is not followed"},
    {"track m program=71\nm: a9/4\n", 2, "outside MIDI 0..127"},
    {"track m program=71\nm: kick/4\n", 2, "'kick' is not a pitch"},
    {"track d drums\nd: bongo/4\n", 2, "unknown drum 'bongo'"},
    {"def a\na: $a\ntrack m program=1\nm: $a\n", 2, "pattern 'a' uses itself"},
    {"loop\ntrack a program=1\ntrack b program=2\na: c4/1 |\nb: c4/2\n", 3, "track 'b' lasts 0 bars"},
    {"track m program=71\nm: r/4!\n", 2, "a rest cannot carry"},
    {"track m program=71\n", 1, "track 'm' has no notes"},
};

class ScoreErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScoreErrors, ReportFileLineAndCause) {
    const ErrorCase& c = GetParam();
    try {
        parse(c.text);
        FAIL() << "accepted: " << c.text;
    } catch (const ScoreError& e) {
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
        // rfind from position 0 can match only at the very start, so this checks the prefix,
        // including the file name that parse() passed in.
        EXPECT_EQ(std::string(e.what()).rfind("t.score:" + std::to_string(c.line) + ": error: ", 0), 0u)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cliprender, ScoreErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return CaseName(info.param.message, info.index); });

}  // namespace
