/*
 * Runs the game binary headless as a child process on small scripts and checks its exit code, its
 * standard output and its error text. A test owns a temporary folder for the script, the error
 * file and the game's data, so a save passes from one run to the next when a test starts the game
 * twice on the same folder. Exit code 0 means the script ran through, 2 a bad line, option or
 * output path, 1 a recording that failed while being written, and 3 a data folder already in use.
 * The line layout and the tokenizer are checked in-process, without starting the game.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TestGame.hpp"
#include "app/ScriptRunner.hpp"
#include "platform/core/JsonFloat.hpp"
#include "wiring/StateReport.hpp"

namespace {

using gulpo::test::ReadFile;
using gulpo::test::TempDir;

// What a finished run leaves behind. The exit code is -1 when the process did not exit normally,
// which matches none of the codes the tests expect.
struct RunResult {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the real game binary headless on a script.
RunResult RunGulpo(const TempDir& dir, const std::string& script,
                   const std::string& extra = "--seed " + std::to_string(gulpo::test::TestSeed())) {
    // Script and error file lie beside the data folder, not in it. A second run on the same folder
    // overwrites both but finds the saved data as the first run left it.
    std::string scriptPath = dir.str() + "/script.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the game starts reading it.
    std::ofstream(scriptPath) << script;
    std::string errPath = dir.str() + "/stderr.txt";
    // The shell splits this line into words, so extra may carry several options, as "--seed 5
    // --transition" does. A caller that passes its own extra replaces the default seed as well.
    std::string cmd = std::string(GULPO_BINARY) + " --headless --data-dir " + dir.str() + "/data " + extra +
                      " --script " + scriptPath + " 2>" + errPath;
    RunResult r{};
    // The pipe carries standard output alone. Errors go to their own file, so a test can demand an
    // empty output or count its lines without messages mixed in.
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Waits for the process to end. The error file is complete from here on, so it must not be
    // read earlier.
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadFile(errPath);
    return r;
}

TEST(HeadlessTest, StatePrintsOneJsonLineWithTheGameState) {
    TempDir dir;
    // The comment, the empty line and the frames command print nothing, so the one newline counted
    // below belongs to the state line.
    RunResult r = RunGulpo(dir, "# a comment\n\nframes 3\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    for (const char* key :
         {"\"frame\": 3", "\"timeScale\": 1", "\"score\": 0", "\"highScore\": 0", "\"money\": 100",
          "\"hp\": 30", "\"maxHp\": 30", "\"power\": 0", "\"maxPower\": 30", "\"extraLives\": 3",
          "\"multiplier\": 1", "\"isPlaying\": false", "\"skinData\": ", "\"lastRewardTime\": "})
        EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
}

// The layout every line a script prints has always had: ", " and ": ", keys in the order set
// (a key set again keeps its place), numbers in their shortest form, text escaped byte by byte.
TEST(HeadlessTest, ScriptLinesKeepTheirLayout) {
    using nlohmann::ordered_json;
    // An ordered object, because the default json type sorts its keys and would put "a" before
    // "b".
    ordered_json keys = ordered_json::object();
    keys["b"] = 1;
    keys["a"] = ordered_json::array({true, nullptr, "x"});
    keys["b"] = 2;
    struct Case {
        ordered_json value;
        std::string line;
    } cases[] = {
        {keys, R"({"b": 2, "a": [true, null, "x"]})"},
        {ordered_json::object(), "{}"},
        {ordered_json::array(), "[]"},
        {ordered_json::array({1.0, 0.5, 1e20, 1e-7, -0.0, platform::JsonFloat::Of(0.1f)}),
         "[1, 0.5, 1e+20, 1e-07, -0, 0.1]"},
        {ordered_json::array({std::nan(""), INFINITY}), "[null, null]"},
        {ordered_json::array({INT64_MIN, UINT64_MAX}), "[-9223372036854775808, 18446744073709551615]"},
        {"q\"b\\n\n\r\t\x01\x08\x1f\x7f\xc3\xa9\xff",
         "\"q\\\"b\\\\n\\n\\r\\t\\u0001\\u0008\\u001f\x7f\xc3\xa9\xff\""},
    };
    for (const Case& c : cases) EXPECT_EQ(gulpo::StateReport::Line(c.value), c.line);
}

TEST(HeadlessTest, StoreCommandsPrepareTheNextStart) {
    TempDir dir;
    // The two values are written by one process and read by the next, so they can arrive only
    // through the data folder. The state after quit must stay unprinted, which the empty output
    // proves.
    RunResult first =
        RunGulpo(dir, "store set-int HighScore 1234\nstore set-text SkinData \"-1N 0S\"\nquit\nstate\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "") << "nothing after quit runs";
    // The state is printed before the delete and the prefs after it, so one run shows both the
    // values kept and the key gone.
    RunResult second = RunGulpo(dir, "state\nstore delete Money\nprefs\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("\"highScore\": 1234"), std::string::npos);
    EXPECT_NE(second.out.find("\"skinData\": \"-1N 0S\""), std::string::npos);
    // The search is for the stored key with its capital M. The state line spells its own key
    // "money", so it cannot be mistaken for the deleted one.
    EXPECT_EQ(second.out.find("\"Money\""), std::string::npos);
}

TEST(HeadlessTest, SetAndCallGoThroughTheGame) {
    TempDir dir;
    // Some values come back changed: money set to -5 reads 0, and the mode "ZIG_zag" is answered
    // in lower case. Others are kept as given, such as the speed of -1 and the hp of 12.5.
    RunResult r = RunGulpo(
        dir,
        "set money -5\nset hp 12.5\ncall PlayerMotor.SetMode \"ZIG_zag\"\n"
        "call PlayerMotor.GetMode\ncall PlayerMotor.SetSpeed -1\ncall PlayerMotor.GetSpeed\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("{\"result\": \"zig_zag\"}"), std::string::npos);
    EXPECT_NE(r.out.find("{\"result\": -1}"), std::string::npos);
    EXPECT_NE(r.out.find("\"money\": 0"), std::string::npos);
    EXPECT_NE(r.out.find("\"hp\": 12.5"), std::string::npos);
}

TEST(HeadlessTest, SettingsAreReachedByCallAndShownInTheStateAcrossStarts) {
    TempDir dir;
    // Opens the panel and changes three settings, then ends without an explicit save command. The
    // second start must find the changes in the data folder.
    RunResult first = RunGulpo(dir,
                               "frames 1\ncall SettingsManager.OpenSettings\ncall SettingsManager.MusicVolumeDown\n"
                               "call SettingsManager.SetEffectVolume 30\ncall Settings.ClickMuteCheckbox\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    RunResult second = RunGulpo(dir, "frames 1\nstate\n");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // Matched as one string, so the order of the keys is fixed too. The panel was open when the
    // first run ended, yet panelShown is false: being open does not outlast a start.
    EXPECT_NE(second.out.find("\"settings\": {\"musicVolume\": 90, \"effectVolume\": 30, "
                              "\"showSpeedometer\": true, \"muteEffects\": true, \"fullScreen\": false, "
                              "\"panelShown\": false}"),
              std::string::npos)
        << second.out;
}

// Each bad line is its own case, so the program's starts run side by side.
struct BadLine {
    // Must end in a newline, because the test appends a further command to it.
    const char* script;
    const char* message;
};
// The script's lines joined by " | ": a case's name stays on one line.
void PrintTo(const BadLine& c, std::ostream* os) {
    // GoogleTest finds this function through the namespace of BadLine, so the two must stay
    // together. The newlines at the end go first, or the name would end in a separator: "frames
    // 1\nfly away\n" becomes "frames 1 | fly away".
    std::string lines = c.script;
    while (!lines.empty() && lines.back() == '\n') lines.pop_back();
    // Ends because the text put in holds no newline, so each pass leaves one fewer.
    for (size_t at; (at = lines.find('\n')) != std::string::npos;) lines.replace(at, 1, " | ");
    *os << lines;
}
class HeadlessBadLineTest : public ::testing::TestWithParam<BadLine> {};

// The state command added after the bad line is the probe: had the run gone on, its line with
// "frame" would be in the output.
TEST_P(HeadlessBadLineTest, StopsWithItsLineNumber) {
    const BadLine& c = GetParam();
    TempDir dir;
    RunResult r = RunGulpo(dir, std::string(c.script) + "state\n");
    EXPECT_EQ(r.exitCode, 2) << c.script;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " -> " << r.err;
    EXPECT_EQ(r.out.find("\"frame\""), std::string::npos) << "the run stops at the bad line";
}

// The refused numbers fail for different reasons. 1e999 is too large even for a double, while
// 1e300 is a valid double but too large for a float. 1e30 would fit a float and is refused all the
// same, as is a position of -1e7, so the game's limit is far below what the type could hold.
INSTANTIATE_TEST_SUITE_P(EachBadLine, HeadlessBadLineTest, ::testing::ValuesIn(std::vector<BadLine>{
        {"frames 1\nfly away\n", "script line 2: unknown command fly"},
        {"frames -3\n", "script line 1: usage: frames N"},
        {"call PlayerMotor.Nope\n", "script line 1: PlayerMotor.Nope: unknown operation"},
        {"call PlayerMotor.SetSpeed fast\n", "expected a number"},
        {"call PlayerMotor.SetSpeed 1 2\n", "expects 1 argument"},
        {"set nothing 1\n", "unknown value nothing"},
        {"set money lots\n", "expected a whole number"},
        {"store set-int Money 99999999999\n", "32-bit"},
        {"call PlayerMotor.SetMode \"open\n", "unterminated"},
        {"touch sideways\n", "usage: touch"},
        // Numbers the engine cannot hold are refused before they reach it.
        {"frames 1\ncall PlayerMotor.SetRotation 1e300\n",
         "script line 2: PlayerMotor.SetRotation: the number 1e300 is past what the game can hold"},
        {"call PlayerMotor.SetSize 1e30 1 1\n", "the number 1e30 is past"},
        {"call PlayerMotor.SetPosition 0 -1e7 0\n", "the number -1e7 is past"},
        {"call PlayerMotor.SetSpeed 1e300\n", "the number 1e300 is past"},
        {"call PlayerMotor.SetSize inf 1 1\n", "expected a number, got inf"},
        {"call PlayerMotor.SetRotation nan\n", "expected a number, got nan"},
        {"call CameraMotor.SetExtraHorizontalOffset 1e999\n", "expected a number"},
        {"call LeaderboardPanel.WatchRow -1\n", "a row is 0 or more"},
        {"set timeScale 1e7\n", "script line 1: timeScale must be from 0 to 100"},
        {"set timeScale 100.5\n", "timeScale must be from 0 to 100"},
        {"frames 1\nscreenshot /no-such-folder/shot.png\n", "script line 2: cannot write the screenshot"},
        {"screenshot shot.png 800\n", "usage: screenshot FILE [WIDTH HEIGHT]"},
        {"screenshot shot.png 8 360\n", "usage: screenshot FILE [WIDTH HEIGHT]"},
}));

// A screenshot is half the canvas unless it is given the size of a screen, which then shows the
// canvas letterboxed as that screen would.
TEST(HeadlessTest, ScreenshotsTakeTheSizeOfTheScreenAskedFor) {
    TempDir dir;
    // The first file is asked for with a size and the second without, from the same frame, so the
    // size given must not carry over to the next screenshot.
    const std::string phone = (dir.path() / "phone.png").string(), half = (dir.path() / "half.png").string();
    RunResult r = RunGulpo(dir, "frames 1\nscreenshot " + phone + " 640 360\nscreenshot " + half + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The width and height in a PNG's header.
    auto size = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A PNG starts with 8 signature bytes, then the 4-byte length and 4-byte type of its
        // header chunk. The width follows at byte 16 and the height at byte 20, so 24 bytes are
        // enough. The buffer starts zeroed, so a file that cannot be read gives 0 by 0 and fails
        // the comparison.
        unsigned char h[24] = {};
        in.read(reinterpret_cast<char*>(h), sizeof h);
        // PNG stores its numbers with the highest byte first: the bytes 0, 0, 2, 128 give 2 * 256
        // + 128 = 640.
        auto word = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
        return std::make_pair(word(16), word(20));
    };
    EXPECT_EQ(size(phone), std::make_pair(640, 360));
    // Half of a canvas of 2220 by 1080.
    EXPECT_EQ(size(half), std::make_pair(1110, 540));
}

TEST(HeadlessTest, SameSeedAndScriptGiveTheSameOutput) {
    TempDir a, b;
    // The second half runs with time stopped, so the comparison also covers frames that pass at
    // time scale 0.
    const char* script = "frames 30\nstate\nset timeScale 0\nframes 30\nstate\n";
    // Separate folders, so neither run sees a save of the other; the seed and the script are all
    // they share.
    RunResult ra = RunGulpo(a, script, "--seed 42");
    RunResult rb = RunGulpo(b, script, "--seed 42");
    ASSERT_EQ(ra.exitCode, 0);
    // The spin time is the wall clock at the first start; everything else must match.
    auto strip = [](std::string s) {
        // The searched text is 19 characters long, so p + 19 is where the time itself begins. The
        // cut runs from the key through the quote that closes the value, which also ends the loop
        // once no such key is left.
        size_t p;
        while ((p = s.find("\"lastRewardTime\": \"")) != std::string::npos)
            s.erase(p, s.find('"', p + 19) - p + 1);
        return s;
    };
    EXPECT_EQ(strip(ra.out), strip(rb.out));
}

TEST(HeadlessTest, OpensWithTheTransitionOnlyWhenAsked) {
    // The second run needs a folder of its own, so that it does not start from data the first one
    // saved.
    TempDir plain, opening;
    RunResult a = RunGulpo(plain, "frames 1\nstate\n");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_NE(a.out.find("\"transition\": {\"phase\": \"idle\""), std::string::npos) << a.out;
    EXPECT_NE(a.out.find("\"menu\": true"), std::string::npos);
    RunResult b = RunGulpo(opening, "frames 1\nstate\nframes 600\nstate\n", "--seed 5 --transition");
    ASSERT_EQ(b.exitCode, 0) << b.err;
    // The end of the first state line, printed after frame 1; the second comes after frame 601. A
    // search that starts here sees only the second line.
    size_t second = b.out.find('\n');
    EXPECT_NE(b.out.find("\"phase\": \"building\""), std::string::npos) << b.out;
    // A position before that newline puts the match in the first line. If the text is missing,
    // find returns npos, the largest value, and the check fails as well.
    EXPECT_LT(b.out.find("\"menu\": false"), second) << "the menu waits under the figures";
    EXPECT_NE(b.out.find("\"transition\": {\"phase\": \"done\", \"spawnCount\": 528, \"figuresAlive\": 0, \"skipped\": false}",
                         second),
              std::string::npos)
        << b.out;
    EXPECT_NE(b.out.find("\"menu\": true", second), std::string::npos);
}

// A touch in a scripted run skips the transition as a player's does: the menu a second later.
TEST(HeadlessTest, ATouchSkipsTheOpeningTransition) {
    TempDir dir;
    // The finger goes down for frame 100, and the first state shows 100 figures spawned. The
    // second state comes 59 frames later with the menu still hidden, the third one frame after
    // that with the menu shown, so the wait is exactly 60 frames.
    RunResult r = RunGulpo(dir, "frames 99\ntouch down\nframes 1\ntouch up\nstate\nframes 59\nstate\nframes 1\nstate\n",
                           "--transition");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> states;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"transition\"") != std::string::npos) states.push_back(line);
    // Must stop the test on a mismatch, because the three lines are indexed below.
    ASSERT_EQ(states.size(), 3u) << r.out;
    EXPECT_NE(states[0].find("\"transition\": {\"phase\": \"scattering\", \"spawnCount\": 100, \"figuresAlive\": 100, "
                             "\"skipped\": true}"),
              std::string::npos)
        << states[0];
    EXPECT_NE(states[1].find("\"menu\": false"), std::string::npos) << states[1];
    EXPECT_NE(states[2].find("\"menu\": true"), std::string::npos) << states[2];
    EXPECT_NE(states[2].find("\"phase\": \"done\", \"spawnCount\": 100"), std::string::npos) << states[2];
}

// The largest numbers the engine takes keep the game's numbers finite through a run.
TEST(HeadlessTest, TheLargestNumbersAcceptedKeepTheRunFinite) {
    // These sit at 1e6, while the bad-line cases have the same kind of values refused at 1e7 and
    // above. Time scale 100 is the top of its accepted range.
    const char* lines[] = {
        "call PlayerMotor.SetSize 1e6 1e6 1e6",
        "call PlayerMotor.SetRotation -1e6",
        "call PlayerMotor.SetPosition 1e6 -1e6 1e6",
        "call PlayerMotor.SetSpeed 1e6",
        "call PlayerMotor.SetSpeed -1e6",
        "set timeScale 100",
    };
    for (const char* line : lines) {
        // A new folder for every number, so an extreme value saved by one run cannot reach the
        // next.
        TempDir dir;
        // The number is set two frames after the run starts. The player is then lifted for 60
        // frames and let go for 60, so it takes part in movement both ways before the state is
        // printed.
        RunResult r = RunGulpo(dir, std::string("frames 1\ncall UIManager.TapToPlayBtn\nframes 30\n"
                                                "call UIManager.StartPlaying\nframes 2\n") +
                                        line + "\ntouch down\nframes 60\ntouch up\nframes 60\nstate\n");
        ASSERT_EQ(r.exitCode, 0) << line << ": " << r.err;
        // Without this, a state that lacks the player would pass the search for nulls below.
        ASSERT_NE(r.out.find("\"player\": {"), std::string::npos) << r.out;
        // A number that is NaN or infinite is printed as null, so a null here means the value was
        // lost.
        for (const char* lost : {"\"x\": null", "\"y\": null", "\"rotation\": null", "\"size\": null"})
            EXPECT_EQ(r.out.find(lost), std::string::npos) << line << ": " << lost;
    }
}

// Outputs that cannot be written are errors with a message, not silent successes.
TEST(HeadlessTest, OutputsThatCannotBeWrittenAndSeedsPast64BitsAreErrors) {
    // The seed is 2^64, one more than 64 bits can hold. A missing folder fails when the file is
    // opened, but /dev/full opens normally and refuses the data written to it, so those cases
    // reach the errors that come after opening.
    struct Case {
        const char* name;
        std::string script;
        std::string options;
        int exitCode;
        const char* message;
    } cases[] = {
        {"seed", "state\n", "--seed 18446744073709551616", 2, "--seed must be at most 18446744073709551615"},
        {"recording folder", "frames 5\n", "--audio-out /no-such-folder/sound.wav", 2,
         "cannot write the sound recording /no-such-folder/sound.wav"},
        {"recording on a full disk", "frames 5\n", "--audio-out /dev/full", 1,
         "could not be written completely"},
        {"screenshot on a full disk", "frames 1\nscreenshot /dev/full\nstate\n", "", 2,
         "script line 2: cannot write the screenshot /dev/full"},
    };
    for (const Case& c : cases) {
        // Only the cases that name /dev/full depend on the device; the others run on any machine.
        if (c.options.find("/dev/full") != std::string::npos || c.script.find("/dev/full") != std::string::npos) {
            if (!std::filesystem::is_character_file("/dev/full")) {
                std::printf("skipping %s: /dev/full is missing on this machine\n", c.name);
                continue;
            }
        }
        TempDir dir;
        RunResult r = RunGulpo(dir, c.script, c.options);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out.find("\"frame\""), std::string::npos) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "a failed write never removes a device";
}

// One game per data folder: a second start on it is refused and changes nothing.
TEST(HeadlessTest, ASecondGameOnTheSameFolderIsRefusedWithExitCodeThree) {
    TempDir dir;
    const std::string data = dir.str() + "/data";
    const std::string firstOut = dir.str() + "/first.txt";
    // Without --script the game takes its commands from standard input, here the pipe. The pipe
    // runs one way, so the answers go to a file, whose name differs from the files RunGulpo writes
    // in the same folder.
    std::string cmd = std::string(GULPO_BINARY) + " --headless --data-dir " + data + " >" + firstOut + " 2>&1";
    FILE* first = popen(cmd.c_str(), "w");
    ASSERT_NE(first, nullptr);
    // The store command waits for the writer: the file holds the save before the answer comes.
    std::fputs("set money 555\ncall TheGameManager.Save\nstore set-int Ready 1\nprefs\n", first);
    // The commands would otherwise stay in this process's buffer, and the loop below would wait
    // for answers to lines the game never got.
    std::fflush(first);
    // The first game is up once it has answered; it then waits for more input.
    for (int i = 0; i < 3000; ++i) {
        // Polls every 10 ms for at most 3000 rounds, about 30 seconds, so a game that never
        // answers cannot hang the test.
        if (ReadFile(firstOut).find("\"Money\": 555") != std::string::npos) break;
        usleep(10000);
    }
    // The raw bytes of the store and the log, so even a single log line added by the second start
    // would show.
    auto snapshot = [&] {
        std::string all;
        for (const char* name : {"/prefs.db", "/gulpo.log"}) all += ReadFile(data + name) + "|";
        return all;
    };
    const std::string before = snapshot();
    // Shows that the snapshot holds the save; two empty snapshots would compare equal and prove
    // nothing.
    ASSERT_NE(before.find("Money"), std::string::npos);
    // RunGulpo puts its data in the same "/data" subfolder, so this start meets the one still
    // running.
    RunResult second = RunGulpo(dir, "set money 1\ncall TheGameManager.Save\nstate\n");
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_NE(second.err.find("in use by another running game"), std::string::npos) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(snapshot(), before) << "the second start touched neither the store nor the log";
    // The first game must have ended before the third start, and pclose waits for that.
    std::fputs("quit\n", first);
    EXPECT_EQ(pclose(first), 0);
    RunResult third = RunGulpo(dir, "prefs\n");
    EXPECT_EQ(third.exitCode, 0) << "the folder is free again once the first game ends: " << third.err;
    EXPECT_NE(third.out.find("\"Money\": 555"), std::string::npos);
}

TEST(ScriptRunnerTest, TokenizerKeepsQuotedTextAndEscapes) {
    std::vector<gulpo::ScriptValue> t;
    std::string err;
    // Five tokens: the two words, the number, 50KM1 and the quoted text; the tail after # is
    // dropped. 50KM1 begins with digits but stays a word, because a number must fill its whole
    // token.
    ASSERT_TRUE(gulpo::ScriptRunner::Tokenize(R"(call X.Y 12.5 50KM1 "a \"b\" c" # tail)", t, err));
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[2].kind, gulpo::ScriptValue::Kind::Number);
    EXPECT_EQ(t[2].number, 12.5);
    EXPECT_EQ(t[3].kind, gulpo::ScriptValue::Kind::Word);
    EXPECT_EQ(t[4].kind, gulpo::ScriptValue::Kind::Text);
    EXPECT_EQ(t[4].text, "a \"b\" c");
}

}  // namespace
