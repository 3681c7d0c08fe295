#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.hpp"
#include "app/GameSession.hpp"
#include "app/Options.hpp"
#include "app/ScriptRunner.hpp"

namespace {

using gulpo::GameSession;
using gulpo::test::TempDir;

// What a session was built from, and a run in it: the sprites' names and sizes, the clips' names
// and lengths, and the state every half second of a run with the finger held and let go.
struct Played {
    std::vector<std::string> sprites;
    std::vector<std::string> clips;
    std::vector<std::string> states;
};

Played Play(GameSession& session) {
    Played p;
    for (const auto& s : session.sprites().All())
        p.sprites.push_back(s->name + " " + std::to_string(s->size.x) + "x" + std::to_string(s->size.y));
    for (const char* name : {"IntroSoundEffect", "MenuSong", "HereComesTheMoney"})
        if (auto clip = session.clips().Find(name))
            p.clips.push_back(name + (" " + std::to_string(clip->samples())));
    for (const char* list : {"GameSongs", "AudiSongs"})
        if (const auto* clips = session.clips().FindList(list))
            for (const auto& clip : *clips)
                p.clips.push_back(clip->name() + " " + std::to_string(clip->samples()));
    std::ostringstream out, err;
    gulpo::ScriptRunner runner(session, out, err);
    std::vector<std::string> lines = {"frames 20", "state", "call UIManager.TapToPlayBtn"};
    for (int i = 0; i < 12; ++i) {
        lines.push_back(i % 2 ? "touch up" : "touch down");
        lines.push_back("frames " + std::to_string(17 + 9 * i));
        lines.push_back("state");
    }
    for (const std::string& line : lines) {
        out.str({});
        EXPECT_EQ(runner.RunLine(line), "") << line;
        if (line != "state") continue;
        auto state = nlohmann::json::parse(out.str());
        // The local clock's time and the log are not the game's.
        state.erase("lastRewardTime");
        state.erase("log");
        p.states.push_back(state.dump());
    }
    return p;
}

gulpo::Options HeadlessIn(const TempDir& dir) {
    gulpo::Options o;
    o.headless = true;
    o.dataDir = dir.str();
    o.logFile = dir.str() + "/gulpo.log";
    o.seed = gulpo::test::TestSeed();
    return o;
}

// The page sets the game up one piece per refresh; what it gets must be the game a program
// builds in one go, down to every step of a run (the service replays browser runs natively).
TEST(GameSessionTest, SetUpInPiecesIsTheSameGameAsSetUpWhole) {
    TempDir wholeDir, piecesDir;
    Played whole;
    {
        GameSession session(HeadlessIn(wholeDir));
        whole = Play(session);
    }
    Played pieces;
    {
        GameSession session(HeadlessIn(piecesDir), GameSession::InPieces{});
        // Nothing is built until the first piece.
        EXPECT_EQ(session.piecesDone(), 0);
        EXPECT_TRUE(session.sprites().All().empty());
        int calls = 1;
        while (session.SetUpNext()) ++calls;
        EXPECT_EQ(session.piecesDone(), GameSession::kPieces);
        // The sprite and clip folders are read a few files at a time.
        EXPECT_GT(calls, GameSession::kPieces + 2);
        EXPECT_FALSE(session.SetUpNext());
        pieces = Play(session);
    }
    ASSERT_FALSE(whole.sprites.empty());
    ASSERT_FALSE(whole.clips.empty());
    EXPECT_EQ(pieces.sprites, whole.sprites);
    EXPECT_EQ(pieces.clips, whole.clips);
    ASSERT_EQ(pieces.states.size(), whole.states.size());
    for (size_t i = 0; i < whole.states.size(); ++i)
        EXPECT_EQ(pieces.states[i], whole.states[i]) << "state " << i;
}

}  // namespace
