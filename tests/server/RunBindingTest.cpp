/*
 * Checks that a run record is bound to the player who flew it, from the derivation of its seed to
 * the replay that judges it. One headless flight gives a real record, flown once and shared, which
 * the tests copy and alter; hand-built records serve where exact field values matter. A record
 * goes through parsing, then the admission check of player, seed and start state, then a replay
 * that compares the game state at checkpoints. The tests take these stages apart and expect exact
 * refusal texts, so a reworded message must be changed here too. Others cover the replay time
 * budget and the child process that plays a run.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/resource.h>

#include <climits>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "RecordJson.hpp"
#include "ReplayBudget.hpp"
#include "RunAdmission.hpp"
#include "TestGame.hpp"
#include "Verifier.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/RunRecorder.hpp"
#include "meta/RunSeed.hpp"
#include "meta/RunStartBounds.hpp"
#include "meta/ShopManager.hpp"
#include "platform/input/Input.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"
#include "wiring/BuildId.hpp"
#include "wiring/RunReplay.hpp"

namespace {

using gulpo::RunRecord;
using gulpo::RunReplay;
using gulpo::RunSeed;
using gulpo::RunStartBounds;
using gulpo::test::TempDir;
using gulpo::test::TestGame;
using leaderboard::RecordJson;
using leaderboard::ReplayBudget;
using leaderboard::RunAdmission;
using leaderboard::Verifier;
using nlohmann::json;

// Both ids have the shape the record reader accepts for a player; the parse test below shows a
// short "A1" being refused.
const std::string kPlayerA = "a1a1a1a1a1a1a1a1a1a1a1a1";
const std::string kPlayerB = "b2b2b2b2b2b2b2b2b2b2b2b2";

// One real run of player A from the headless game: one extra life, weaving through the food,
// then climbing until the top border burns Gulpo out twice.
RunRecord FlownByA() {
    // The record is returned by value, so it outlives the game and its folder, which are both
    // destroyed when this function returns.
    TempDir dir;
    TestGame game(dir.str(), gulpo::test::TestSeed(), false);
    game.Frames(1);
    // The id and the extra life must be in place before the tap: the recorder binds the seed to
    // the player and writes down the starting lives, and later tests expect to find kPlayerA and
    // one life used.
    gulpo::CloudOneServices::Instance->localPlayerId = kPlayerA;
    gulpo::TheGameManager::Instance->GulpoExtraLives = 1;
    gulpo::Reference::Instance->UIManager->TapToPlayBtn();
    gulpo::RunRecorder& recorder = *gulpo::RunRecorder::Instance;
    // Recording does not have to begin in the frame of the tap, so up to 200 frames are given to
    // it. If it never begins, the next loop is skipped and the expectation on `ended` fails.
    for (int i = 0; i < 200 && !recorder.recording(); ++i) game.Frames(1);
    for (int f = 0; recorder.recording() && f < 20000; ++f) {
        // The touch changes every 41 frames: frames 0 to 40 are up, 41 to 81 down, 82 to 122 up
        // again. From frame 1200 it is held, which makes the climb that ends the run. The cap of
        // 20000 frames keeps a run that does not end from hanging the test.
        platform::Input::Of(*game.scene).SetTouchCount(f < 1200 ? (f / 41) % 2 : 1);
        game.Frames(1);
    }
    EXPECT_TRUE(recorder.record().ended);
    return recorder.record();
}

const RunRecord& RecordOfA() {
    // The flight takes many frames, so it is made at the first call and kept for the rest of the
    // process. Callers get a const reference and must copy the record before they alter it.
    static const RunRecord run = FlownByA();
    return run;
}

// The service's replay: the real worker program in a child process.
struct Replayer {
    // The command can be replaced, so a test may put a shell script in the worker's place, and the
    // time limit can be shortened for a child that is meant to run out of it.
    explicit Replayer(std::vector<std::string> command = {GULPO_SERVER_BINARY, "--replay-worker"},
                      int secondsPerRun = 60)
        : verifier(std::move(command), 1, 4, secondsPerRun, [this](const Verifier::Job&, const Verifier::Outcome& o) {
              // The result comes in through this callback, so it is stored under the same mutex
              // that Play waits with.
              std::lock_guard lock(mutex);
              outcome = o;
              done.notify_all();
          }) {}
    // Hands over one run and blocks until its outcome arrives. There is a single outcome slot, so
    // calls must follow one another and not overlap.
    Verifier::Outcome Play(const std::string& text, uint32_t endFrame, int64_t score) {
        {
            std::lock_guard lock(mutex);
            // Without this reset the outcome of the previous run would satisfy the wait below at
            // once, and a second Play would return the first one's result.
            outcome.reset();
        }
        EXPECT_TRUE(verifier.Enqueue({"0123456789abcdef", text, endFrame, score}));
        std::unique_lock lock(mutex);
        // The predicate covers an outcome that arrives before the wait begins, as well as spurious
        // wakeups.
        done.wait(lock, [this] { return outcome.has_value(); });
        return *outcome;
    }
    Verifier::Outcome Play(const RunRecord& r) { return Play(r.ToJson().dump(), r.endFrame, r.score); }
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Verifier::Outcome> outcome;
    // Declared last so that it is built after the mutex, the condition and the slot that its
    // callback uses, and destroyed before them.
    Verifier verifier;
};

TEST(RunBindingTest, TheSeedIsSha256OfThePlayerAndTheNonceOnEveryPlatform) {
    // Our SHA-256 against the service's OpenSSL, over the lengths where the padding changes.
    for (size_t n : {0, 1, 55, 56, 63, 64, 65, 119, 120, 200}) {
        // Padding adds one byte and an eight-byte length to 64-byte blocks: 55 + 9 = 64 still fits
        // one block while 56 needs a second, and 119 + 9 = 128 fits two while 120 needs a third.
        std::string text(n, 'x');
        // Steps of 7 through 26 letters visit each letter before repeating, so neighbouring bytes
        // differ and a mix-up in byte order would change the digest.
        for (size_t i = 0; i < n; ++i) text[i] = char('a' + (i * 7) % 26);
        unsigned char want[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), want);
        std::array<uint8_t, 32> got = RunSeed::Sha256(text);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want)) << n << " bytes";
    }
    unsigned char d[SHA256_DIGEST_LENGTH];
    // The exact hashed text, newlines included, is part of the contract: any change to it gives
    // every player and nonce another seed, and records already written would no longer match
    // theirs.
    std::string input = "gulpo run seed\n" + kPlayerA + "\n" + "00000000000000ff";
    SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), d);
    uint64_t first = 0;
    // The first eight digest bytes are read with the highest byte first, whatever the machine's
    // own byte order. Dropping 11 of the 64 bits leaves 53, so the seed stays below 2^53 and
    // survives a JSON reader that holds numbers as doubles.
    for (int i = 0; i < 8; ++i) first = first << 8 | d[i];
    EXPECT_EQ(RunSeed::Derive(kPlayerA, RunSeed::Nonce(255)), first >> 11);
    EXPECT_EQ(RunSeed::Nonce(255), "00000000000000ff");
    EXPECT_NE(RunSeed::Derive(kPlayerA, "00000000000000ff"), RunSeed::Derive(kPlayerB, "00000000000000ff"));
    EXPECT_LT(RunSeed::Derive(kPlayerA, "00000000000000ff"), uint64_t(1) << 53);
}

TEST(RunBindingTest, ARecordPlaysOnlyForThePlayerWhoFlewIt) {
    const RunRecord& a = RecordOfA();
    ASSERT_EQ(a.player, kPlayerA);
    ASSERT_EQ(a.seed, RunSeed::Derive(kPlayerA, a.nonce)) << "the game binds its run to its player";
    ASSERT_EQ(a.checkpoints.size(), RunRecord::CheckpointsFor(a.endFrame));
    ASSERT_GT(a.checkpoints.size(), 3u);
    EXPECT_EQ(RunAdmission::Check(a, kPlayerA), "");

    // Player B sends A's record as it is, with B's name on it, and with a seed made for B.
    EXPECT_EQ(RunAdmission::Check(a, kPlayerB), "the record belongs to another player");
    // Each forgery mends what the one before was refused for: first the name alone, which leaves a
    // seed derived for A, then the seed as well. The last one is consistent, so admission has to
    // let it through and only the replay can tell.
    RunRecord renamed = a;
    renamed.player = kPlayerB;
    EXPECT_EQ(RunAdmission::Check(renamed, kPlayerB), "the seed is not the one of this player and nonce");
    RunRecord rebound = renamed;
    rebound.seed = RunSeed::Derive(kPlayerB, a.nonce);
    EXPECT_EQ(RunAdmission::Check(rebound, kPlayerB), "") << "a consistent record is B's to fly";
    RunRecord unbound = a;
    unbound.player = "";
    // The seed is derived for the empty player too, so the record agrees with itself and the
    // refusal can come only from the missing id, which has a message of its own.
    unbound.seed = RunSeed::Derive("", a.nonce);
    EXPECT_EQ(RunAdmission::Check(unbound, kPlayerA), "the run was flown before this install had a player id");

    // Played by the service's worker: A's record is verified with the advantage it started
    // with; B's rebound copy flies B's world, which parts from A's record at a checkpoint.
    Replayer replay;
    Verifier::Outcome mine = replay.Play(a);
    EXPECT_EQ(mine.status, "verified") << mine.reason;
    EXPECT_EQ(mine.multiplier, 1);
    EXPECT_EQ(mine.extraLivesUsed, 1);
    EXPECT_GT(mine.cpuSeconds, 0);
    // The inputs and checkpoints are still A's, but the seed now makes another world, so the same
    // touches lead to another game state.
    Verifier::Outcome copied = replay.Play(rebound);
    EXPECT_EQ(copied.status, "rejected");
    EXPECT_NE(copied.reason.find("does not match the record"), std::string::npos) << copied.reason;
}

TEST(RunBindingTest, AReplayStopsAtTheFirstCheckpointThatDiffers) {
    const RunRecord& a = RecordOfA();
    TempDir data, replayDir;
    TestGame game(data.str());
    game.Frames(1);
    // The first, a middle and the last checkpoint. Play must name the damaged one, which also
    // shows that the intact ones before it were passed.
    for (size_t k : {size_t(0), size_t(2), a.checkpoints.size() - 1}) {
        RunRecord wrong = a;
        // Flipping the lowest bit is the smallest possible difference, so the comparison has to be
        // exact.
        wrong.checkpoints[k] ^= 1;
        RunReplay::Result r = RunReplay::Play(wrong, game.sprites, &game.clips, replayDir.str() + "/r");
        // Checkpoints count from 0 but the first is made after a full interval: at one every 300
        // frames, index 0 stands for frame 300 and index 2 for frame 900.
        uint32_t frame = uint32_t(k + 1) * RunRecord::kCheckpointFrames;
        EXPECT_EQ(r.reason, "the game state at frame " + std::to_string(frame) + " does not match the record");
        EXPECT_FALSE(r.ended);
        // Stopped in the checkpoint's frame (the last one may be made at the run's end).
        if (k + 1 < a.checkpoints.size()) {
            EXPECT_EQ(r.playedTo, frame) << k;
        }
        EXPECT_LE(r.playedTo, a.endFrame);
    }
    // The untouched record is played last, in the same process and folder as the three stopped
    // replays, so it would also show anything they left behind that alters a later run.
    RunReplay::Result right = RunReplay::Play(a, game.sprites, &game.clips, replayDir.str() + "/r");
    EXPECT_EQ(right.reason, "");
    EXPECT_EQ(right.score, a.score);
    EXPECT_EQ(right.endFrame, a.endFrame);
    EXPECT_EQ(right.extraLivesUsed, 1);
}

// A record that starts at the bounds' edges, bound to player A.
RunRecord AtTheStart() {
    RunRecord r;
    r.build = gulpo::BuildId::Text();
    r.player = kPlayerA;
    r.nonce = RunSeed::Nonce(42);
    // The seed has to follow the player and nonce set above, or admission would refuse the record
    // for its seed before a start bound could be tested.
    r.seed = RunSeed::Derive(kPlayerA, r.nonce);
    r.ended = true;
    // A run of 100 frames ends before the first checkpoint is due, so the empty checkpoint list is
    // complete.
    r.endFrame = 100;
    r.skinData = gulpo::TheGameManager::kDefaultSkinData;
    return r;
}

TEST(RunBindingTest, EachStartBoundAcceptsItsEdgeAndRefusesOnePast) {
    using Edit = std::function<void(RunRecord&)>;
    // Each case changes one thing in a record that is otherwise accepted, so a refusal can be put
    // down to that edit. The HP cases set two fields because the HP allowed depends on the high
    // score.
    struct Case {
        const char* what;
        Edit edit;
        const char* reason;  // empty: accepted
    } cases[] = {
        {"no lives", [](RunRecord& r) { r.extraLives = 0; }, ""},
        {"lives held at most", [](RunRecord& r) { r.extraLives = RunStartBounds::kMaxExtraLives; }, ""},
        {"one life more", [](RunRecord& r) { r.extraLives = RunStartBounds::kMaxExtraLives + 1; },
         "more extra lives than the game holds"},
        {"lives below none", [](RunRecord& r) { r.extraLives = -1; }, "more extra lives than the game holds"},
        {"no money", [](RunRecord& r) { r.money = 0; }, ""},
        {"money at its clamp", [](RunRecord& r) { r.money = INT_MAX; }, ""},
        {"debt", [](RunRecord& r) { r.money = -1; }, "a negative value"},
        {"clock at its start", [](RunRecord& r) { r.clock.gameTime = 0; }, ""},
        {"clock at thirty days", [](RunRecord& r) { r.clock.gameTime = RunStartBounds::kMaxGameTime; }, ""},
        {"clock past thirty days",
         [](RunRecord& r) { r.clock.gameTime = std::nextafter(RunStartBounds::kMaxGameTime, 1e18); },
         "a clock out of range"},
        {"clock of 1e9", [](RunRecord& r) { r.clock.gameTime = 1e9; }, "a clock out of range"},
        {"clock before zero", [](RunRecord& r) { r.clock.gameTime = -1e-9; }, "a clock out of range"},
        {"ten rivals", [](RunRecord& r) { r.rivals.assign(RunStartBounds::kMaxRivals, INT_MAX); }, ""},
        {"eleven rivals", [](RunRecord& r) { r.rivals.assign(RunStartBounds::kMaxRivals + 1, 10); },
         "more rivals than the game loads"},
        {"rivals highest first", [](RunRecord& r) { r.rivals = {50, 40}; }, "rivals out of order"},
        {"level mark", [](RunRecord& r) { r.carry.level = '1'; }, ""},
        {"level past the mark", [](RunRecord& r) { r.carry.level = '2'; }, "a flight state the game cannot reach"},
        {"level 65535", [](RunRecord& r) { r.carry.level = 0xFFFF; }, "a flight state the game cannot reach"},
        {"first level-up", [](RunRecord& r) { r.levelUpScore = 5; }, ""},
        {"level-up one past", [](RunRecord& r) { r.levelUpScore = 6; }, "a level-up the game does not have"},
        {"last level-up", [](RunRecord& r) { r.levelUpScore = INT_MAX; }, ""},
        {"base HP", [](RunRecord& r) { r.maxHp = 30; }, ""},
        {"25% skin at its score",
         [](RunRecord& r) {
             // The base is 30 HP and fractions are cut off: 25% more is 37.5, so 37, and 75% more
             // is 52.5, so 52. The bonus counts only with the high score that opens it, 25000 for
             // the first and 100000 for the second.
             r.maxHp = 37;
             r.highScore = 25000;
         },
         ""},
        {"25% skin a point short",
         [](RunRecord& r) {
             r.maxHp = 37;
             r.highScore = 24999;
         },
         "a maximum HP no skin gives"},
        {"75% skin at its score",
         [](RunRecord& r) {
             r.maxHp = 52;
             r.highScore = 100000;
         },
         ""},
        {"HP one past the strongest skin",
         [](RunRecord& r) {
             r.maxHp = 53;
             r.highScore = INT_MAX;
         },
         "a maximum HP no skin gives"},
        {"lowest skin", [](RunRecord& r) { r.skin = RunStartBounds::kMinSkin; }, ""},
        {"below the lowest skin", [](RunRecord& r) { r.skin = RunStartBounds::kMinSkin - 1; }, "an unknown skin"},
        {"highest skin", [](RunRecord& r) { r.skin = RunStartBounds::kMaxSkin; }, ""},
        {"past the highest skin", [](RunRecord& r) { r.skin = RunStartBounds::kMaxSkin + 1; }, "an unknown skin"},
    };
    for (const Case& c : cases) {
        RunRecord r = AtTheStart();
        c.edit(r);
        EXPECT_EQ(RunAdmission::Check(r, kPlayerA), c.reason) << c.what;
        // The replay makes the same check without being told a player, and both must give the same
        // text, so a bound changed in one place only would fail here.
        EXPECT_EQ(RunReplay::Check(r), c.reason) << c.what << " (the replay's own check)";
    }
    // The multiplier: every value from -1 to 11, only the shop's and the wheel's pass.
    for (int m = -1; m <= 11; ++m) {
        RunRecord r = AtTheStart();
        r.multiplier = m;
        bool sold = m == 1 || m == 2 || m == 3 || m == 5;
        EXPECT_EQ(RunAdmission::Check(r, kPlayerA), sold ? "" : "a score multiplier the shop does not sell") << m;
    }
    // Money past its clamp does not even parse.
    json past = json::parse(AtTheStart().ToJson().dump());
    // Widened to 64 bits before the addition, since INT_MAX + 1 would overflow an int. The value
    // is put into the JSON so that the reader is what meets it.
    past["start"]["money"] = int64_t(INT_MAX) + 1;
    RunRecord parsed;
    std::string fault;
    EXPECT_FALSE(RecordJson::Parse(past, parsed, fault));
    EXPECT_EQ(fault, "money is out of range");
}

TEST(RunBindingTest, TheGameKeepsItsExtraLivesWithinTheBound) {
    TempDir dir;
    TestGame game(dir.str());
    game.Frames(1);
    gulpo::TheGameManager& gm = *gulpo::TheGameManager::Instance;
    // One below the limit, so of the three purchases the first fills the last place and the other
    // two must be turned down without taking money. If the game could hold more lives than the
    // bound, an honest run would be refused at admission.
    gm.GulpoExtraLives = RunStartBounds::kMaxExtraLives - 1;
    gm.SetMoney(1000000);
    for (int i = 0; i < 3; ++i) gulpo::Reference::Instance->ShopManager->BuyGulpoExtraLife(1000);
    EXPECT_EQ(gm.GulpoExtraLives, RunStartBounds::kMaxExtraLives);
    EXPECT_EQ(gm.Money(), 1000000 - 1000) << "only the life it could hold was paid for";
}

TEST(RunBindingTest, RecordsWithUnknownFieldsOrShortCheckpointsAreRefusedAtParse) {
    // Going through text gives the JSON a service would receive. Each case edits a fresh copy of
    // it.
    const json good = json::parse(RecordOfA().ToJson().dump());
    size_t marks = good["checkpoints"].size();
    using Edit = std::function<void(json&)>;
    struct Case {
        const char* what;
        Edit edit;
        std::string fault;
    } cases[] = {
        {"as the game wrote it", [](json&) {}, ""},
        {"with its run id", [](json& j) { j["id"] = "0123456789abcdef"; }, ""},
        {"a field at the top", [](json& j) { j["extra"] = 1; }, "unknown field extra"},
        {"a deep field at the top",
         [](json& j) {
             json deep = json::object();
             // Wraps the object in itself 200 times. The field has to be refused by its name, with
             // the same message as a plain number would get.
             for (int i = 0; i < 200; ++i) deep = json{{"x", deep}};
             j["zz"] = deep;
         },
         "unknown field zz"},
        {"a field in the start", [](json& j) { j["start"]["cheat"] = true; }, "unknown field cheat in start"},
        {"a field in the carry", [](json& j) { j["start"]["carry"]["boost"] = 2; }, "unknown field boost in carry"},
        {"a field in the end", [](json& j) { j["end"]["bonus"] = 9; }, "unknown field bonus in end"},
        {"no nonce", [](json& j) { j.erase("nonce"); }, "missing field nonce"},
        {"a short nonce", [](json& j) { j["nonce"] = "abc"; }, "nonce is not 16 hex digits"},
        {"a player that is no id", [](json& j) { j["player"] = "A1"; }, "player is not a player id"},
        {"no checkpoints", [](json& j) { j.erase("checkpoints"); }, "missing field checkpoints"},
        {"one checkpoint short", [](json& j) { j["checkpoints"].erase(j["checkpoints"].size() - 1); },
         "the checkpoints do not cover the run: " + std::to_string(marks - 1) + " for " +
             std::to_string(good["end"]["frame"].get<int>()) + " frames, one every 300 wanted"},
        {"one checkpoint over", [](json& j) { j["checkpoints"].push_back(1); },
         "the checkpoints do not cover the run: " + std::to_string(marks + 1) + " for " +
             std::to_string(good["end"]["frame"].get<int>()) + " frames, one every 300 wanted"},
        {"an hour claimed with none",
         [](json& j) {
             // 216000 frames call for 719 checkpoints. Without this rule a record could claim a
             // long run and give the replay nothing to compare on the way.
             j["end"]["frame"] = 216000;
             j["checkpoints"] = json::array();
         },
         "the checkpoints do not cover the run: 0 for 216000 frames, one every 300 wanted"},
        {"a checkpoint past 32 bits", [](json& j) { j["checkpoints"][0] = int64_t(1) << 32; },
         "a checkpoint is not a 32-bit number"},
        {"a negative checkpoint", [](json& j) { j["checkpoints"][0] = -1; }, "a checkpoint is not a 32-bit number"},
    };
    for (const Case& c : cases) {
        json j = good;
        c.edit(j);
        RunRecord r;
        std::string fault;
        // An empty fault text means the record is expected to parse, so one column gives both the
        // return value and the message.
        EXPECT_EQ(RecordJson::Parse(j, r, fault), c.fault.empty()) << c.what;
        EXPECT_EQ(fault, c.fault) << c.what;
    }
    // The edges of coverage: a checkpoint for each of the frames 300, 600, ... before the end.
    struct Cover {
        // A run ending exactly on a multiple does not count that frame: 600 frames give (600 - 1)
        // / 300 = 1, and 601 give 2. Frame 0 is its own case, since 0 - 1 would wrap around in
        // unsigned arithmetic.
        uint32_t endFrame, checkpoints;
    } covers[] = {{0, 0}, {1, 0}, {300, 0}, {301, 1}, {600, 1}, {601, 2}, {216000, 719}};
    for (Cover c : covers) EXPECT_EQ(RunRecord::CheckpointsFor(c.endFrame), c.checkpoints) << c.endFrame;
}

// Every field away from its default, so a field the writer or the reader leaves out shows.
RunRecord EveryFieldSet() {
    RunRecord r;
    r.build = "b1";
    r.player = kPlayerA;
    r.nonce = "0123456789abcdef";
    // The largest seed that fits in 53 bits, 9007199254740991, which a detour through a double
    // must not change. It is not derived from the nonce: this record is made for the reader and
    // writer, not for admission.
    r.seed = (uint64_t(1) << 53) - 1;
    r.daily = "2026-12-25";
    // The quote inside the ticket makes the writer escape it.
    r.ticket = "t\"1";
    r.phase = RunRecord::StartPhase::InputStep;
    r.clock = {1.25, 0.004, 1.0f / 60};
    r.touchingAtStart = true;
    r.maxHp = 31;
    r.multiplier = 2;
    r.extraLives = -1;
    r.highScore = 40;
    r.money = 7;
    r.skinData = "ab";
    r.skin = -2;
    r.dezori = true;
    r.carry = {0.1f, -2.5f, 5, 2700, 1e-7f, 7, 50};
    r.levelUpScore = 10;
    r.rivals = {3, 9};
    r.inputs = {
        {0, RunRecord::Code::TouchDown}, {12, RunRecord::Code::TouchUp}, {13, RunRecord::Code::PauseInFrame}};
    // A run of 650 frames needs two checkpoints, at 300 and 600, or the reader would refuse the
    // record. The second value is the largest that fits in 32 bits.
    r.checkpoints = {11, 4294967295u};
    r.ended = true;
    r.endFrame = 650;
    r.score = 42;
    return r;
}

TEST(RunBindingTest, TheRecordIsWrittenInItsOrderAndReadBackWhateverItsLayout) {
    // The game's text: the fields in their order, each float with its own digits.
    const std::string written =
        R"({"build":"b1","player":"a1a1a1a1a1a1a1a1a1a1a1a1","nonce":"0123456789abcdef","seed":9007199254740991,)"
        R"("daily":"2026-12-25","ticket":"t\"1","start":{"phase":"input","gameTime":1.25,)"
        R"("physicsAccumulator":0.004,"frameDelta":0.016666668,"touching":true,"maxHp":31,"multiplier":2,)"
        R"("extraLives":-1,"highScore":40,"money":7,"skinData":"ab","skin":-2,"dezori":true,)"
        R"("carry":{"velocityX":0.1,"velocityY":-2.5,"gravity":5.0,"forceUp":2700.0,"forceDown":1e-07,)"
        R"("nextLevelSpeed":7,"level":50},"levelUpScore":10,"rivals":[3,9]},"inputs":[[0,1],[12,0],[13,3]],)"
        R"("checkpoints":[11,4294967295],"end":{"frame":650,"score":42}})";
    // Compared as text because a comparison of parsed JSON would not notice a change in field
    // order or number format. The frame delta, for example, must show a float's digits,
    // 0.016666668, not the longer ones of the same value as a double.
    EXPECT_EQ(EveryFieldSet().Text(), written);
    RunRecord damaged = EveryFieldSet();
    damaged.skinData = "a\xff";
    // The byte 0xFF cannot occur in UTF-8 and would make the parser throw. The writer puts the
    // replacement character U+FFFD, bytes EF BF BD, in its place.
    EXPECT_EQ(json::parse(damaged.Text())["start"]["skinData"], "a\xef\xbf\xbd")
        << "a damaged save's text still goes out";
    // As older games wrote it (spaced, floats without a point), waiting in outboxes and on the
    // service; an ordinary run has no daily fields.
    const std::string older =
        R"({"build": "b1", "player": "a1a1a1a1a1a1a1a1a1a1a1a1", "nonce": "0123456789abcdef", )"
        R"("seed": 9007199254740991, "daily": "2026-12-25", "ticket": "t\"1", "start": {"phase": "input", )"
        R"("gameTime": 1.25, "physicsAccumulator": 0.004, "frameDelta": 0.016666668, "touching": true, )"
        R"("maxHp": 31, "multiplier": 2, "extraLives": -1, "highScore": 40, "money": 7, "skinData": "ab", )"
        R"("skin": -2, "dezori": true, "carry": {"velocityX": 0.1, "velocityY": -2.5, "gravity": 5, )"
        R"("forceUp": 2700, "forceDown": 1e-07, "nextLevelSpeed": 7, "level": 50}, "levelUpScore": 10, )"
        R"("rivals": [3, 9]}, "inputs": [[0, 1], [12, 0], [13, 3]], "checkpoints": [11, 4294967295], )"
        R"("end": {"frame": 650, "score": 42}})";
    RunRecord ordinary = EveryFieldSet();
    // Missing daily and ticket fields must read back as empty strings, not as a fault.
    ordinary.daily = ordinary.ticket = "";
    json plain = json::parse(written);
    plain.erase("daily");
    plain.erase("ticket");
    struct Case {
        const char* what;
        std::string text;
        RunRecord expected;
    } cases[] = {
        {"as the game writes it", written, EveryFieldSet()},
        {"as older games wrote it", older, EveryFieldSet()},
        {"an ordinary run", plain.dump(), ordinary},
    };
    for (const Case& c : cases) {
        RunRecord r;
        std::string fault;
        ASSERT_TRUE(RecordJson::Parse(json::parse(c.text), r, fault)) << c.what << ": " << fault;
        // The text holds no such flag, only the end object, so the reader has to set it.
        EXPECT_TRUE(r.ended) << c.what;
        // Exact equality is intended: a replay that starts from a slightly different float could
        // drift away from the recorded checkpoints.
        EXPECT_EQ(r.clock.frameDelta, 1.0f / 60) << c.what;
        EXPECT_EQ(r.carry.forceDown, 1e-7f) << c.what;
        EXPECT_EQ(r.ToJson(), c.expected.ToJson()) << c.what;
    }
}

TEST(RunBindingTest, TheReplayBudgetRefusesAPlayerOrAnAddressThatSpentItsHour) {
    // Limits of 10 s a player and 25 s an address; an estimate of 4 s a run (1 s to start, then
    // 3e5 frames at 1e-5).
    ReplayBudget::Limits limits{10, 25, 1, 1e-5};
    const uint32_t frames = 300000;
    struct Step {
        const char* what;
        double at;
        std::string run, player, address;
        bool admitted;
        int retryAfter;
    } steps[] = {
        {"a first run", 0, "r1", "p1", "ip1", true, 0},
        {"a second", 10, "r2", "p1", "ip1", true, 0},
        {"a third (8 s reserved: still under 10)", 20, "r3", "p1", "ip1", true, 0},
        {"a fourth: 12 s reserved, spent until the first leaves the hour", 30, "r4", "p1", "ip1", false, 3570},
        {"another player from the address", 40, "r5", "p2", "ip1", true, 0},
        {"and another: the address has 20 s reserved", 41, "r6", "p3", "ip1", true, 0},
        {"a third: 20 s reserved", 42, "r7", "p4", "ip1", true, 0},
        {"a fourth: 24 s are still under 25", 43, "r8", "p5", "ip1", true, 0},
        {"then the address has spent its hour", 44, "r9", "p6", "ip1", false, 3556},
        {"a player elsewhere is not held up", 45, "r10", "p7", "ip2", true, 0},
    };
    ReplayBudget budget(limits);
    for (const Step& s : steps) {
        // Starts at -1 so that an Admit which leaves it unwritten fails even when the run is
        // admitted, where 0 is expected.
        int retry = -1;
        EXPECT_EQ(budget.Admit(s.run, s.player, s.address, frames, retry, s.at), s.admitted) << s.what;
        EXPECT_EQ(retry, s.retryAfter) << s.what;
    }
    // The replays' real costs replace the estimates: p1's runs stopped early at a checkpoint.
    for (const char* r : {"r1", "r2", "r3"}) budget.Settle(r, 0.5);
    EXPECT_DOUBLE_EQ(budget.SpentByPlayer("p1", 50), 1.5);
    int retry = 0;
    EXPECT_TRUE(budget.Admit("r12", "p1", "ip3", frames, retry, 50));
    budget.Settle("r12", 0);
    EXPECT_DOUBLE_EQ(budget.SpentByPlayer("p1", 50), 1.5) << "a run never played is refunded";
    // An hour after a charge it is gone.
    EXPECT_DOUBLE_EQ(budget.SpentByAddress("ip1", 3600 + 41), 8);
    EXPECT_DOUBLE_EQ(budget.SpentByAddress("ip1", 3600 + 43), 0);
    EXPECT_TRUE(budget.Admit("r11", "p5", "ip1", frames, retry, 3600 + 43));
    // A run sent again is reserved once.
    EXPECT_TRUE(budget.Admit("r11", "p5", "ip1", frames, retry, 3600 + 44));
    // The second Admit of r11 carries the same run id, so p5 holds 4 s and not 8.
    EXPECT_DOUBLE_EQ(budget.SpentByPlayer("p5", 3600 + 44), 4);
}

TEST(RunBindingTest, AReplayChildHasNoCoreFileAndLeavesNoScratchFolderHoweverItEnds) {
    TempDir dir;
    std::string seen = dir.str() + "/seen";
    // The child tells its core limit and its scratch folder, writes into the folder, and either
    // answers or spins until its CPU limit kills it.
    auto child = [&](bool spin) {
        // The first redirection truncates the file and the second appends, so each run leaves
        // exactly two lines, the core limit and then the folder. The file put into the folder
        // means that removing an empty directory is not enough, and `cat` reads the input to its
        // end before the child answers or spins.
        std::string script = "ulimit -c > " + seen + "; echo \"$" + Verifier::kScratchVariable + "\" >> " + seen +
                             "; touch \"$" + Verifier::kScratchVariable + "/prefs.db\"; cat > /dev/null; " +
                             (spin ? "while :; do :; done" : "echo '{\"reason\": \"no game here\"}'");
        return std::vector<std::string>{"/bin/sh", "-c", script};
    };
    // The service may run with core files allowed: the child must not inherit that.
    rlimit before{};
    getrlimit(RLIMIT_CORE, &before);
    rlimit allowed = before;
    // The soft limit may not exceed the hard one, so the 1 MiB asked for is cut to what the
    // machine allows.
    allowed.rlim_cur = std::min<rlim_t>(before.rlim_max, 1 << 20);
    setrlimit(RLIMIT_CORE, &allowed);
    for (bool spin : {false, true}) {
        Replayer replay(child(spin), 1);
        // The script throws its input away, so the text need not be a real record.
        Verifier::Outcome o = replay.Play("{}", 100, 1);
        EXPECT_EQ(o.reason, spin ? "the replay took too long" : "no game here") << spin;
        std::ifstream in(seen);
        std::string core, scratch;
        std::getline(in, core);
        std::getline(in, scratch);
        EXPECT_EQ(core, "0") << spin;
        EXPECT_EQ(scratch.rfind("/", 0), 0u) << scratch;
        EXPECT_NE(scratch.find("gulpo-replay-"), std::string::npos) << scratch;
        // Looked at as soon as Play returns, so the folder must be removed before the outcome is
        // reported, also when the child was killed and could not clean up itself.
        EXPECT_FALSE(std::filesystem::exists(scratch)) << spin << " " << scratch;
        // Measured however it ended: at its CPU limit, or at the wall deadline on a busy machine.
        if (spin) {
            EXPECT_GT(o.cpuSeconds, 0.0);
        }
    }
    // Limits belong to the whole process and pass to its children, so the old one is put back for
    // the tests that follow.
    setrlimit(RLIMIT_CORE, &before);
}

}  // namespace
