/*
 * Opens the leaderboard panel over made-up rows and checks the texts it shows, the notes for a
 * missing server, and that closing hides the panel again.
 */
#include <gtest/gtest.h>

#include "TestGame.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/LeaderboardPanel.hpp"
#include "platform/ui/UIText.hpp"

namespace {

using gulpo::CloudOneServices;
using gulpo::LeaderboardPanel;
using gulpo::test::TempDir;
using gulpo::test::TextOf;
using gulpo::test::TestGame;

TEST(LeaderboardPanelTest, ShowsTheRowsTheOwnRankAndThatNoServiceIsThere) {
    TempDir dir;
    TestGame game(dir.str());
    game.Frames(1);
    LeaderboardPanel& panel = *LeaderboardPanel::Instance;
    // The rows go in before the panel opens, as its texts are read right after OpenPanel with no
    // frame between. 12500 shows as 12.500, and the third text, which has no row, stays empty.
    CloudOneServices::Instance->Rows = {{1, "Mujo", 12500, false}, {2, "Đuro", 300, true}};
    panel.OpenPanel();
    EXPECT_TRUE(panel.Panel->activeSelf());
    EXPECT_EQ(TextOf(panel.RowTexts[0]), "1. Mujo   12.500");
    EXPECT_EQ(TextOf(panel.RowTexts[1]), "2. Đuro   300  <") << "the player's own row is marked";
    EXPECT_EQ(TextOf(panel.RowTexts[2]), "");
    EXPECT_EQ(TextOf(panel.MeText), "Još nemaš ime na listi");
    EXPECT_EQ(TextOf(panel.StatusText), "Nema servera: rezultati čekaju na slanje");
    panel.NewName();
    EXPECT_EQ(TextOf(panel.StatusText), "Nema servera, ime ostaje");
    panel.ClosePanel();
    EXPECT_FALSE(panel.Panel->activeSelf());
}

}  // namespace
