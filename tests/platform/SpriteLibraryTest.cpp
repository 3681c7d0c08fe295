/*
 * Checks how sprites get their size and how a library is filled from a folder. The first test
 * feeds SVG text straight to ReadSize. The others share a fixture that writes a small folder, load
 * it, and look at the listed sprites, the placeholders given for names without a usable file, and
 * the errors left in the log.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "TestSupport.hpp"
#include "platform/core/Log.hpp"
#include "platform/render/SpriteLibrary.hpp"

namespace {

using gulpo::test::WriteFile;
using platform::Log;
using platform::SpriteLibrary;

// size is in units of 100 pixels, so a width of 140 is 1.4; nullopt means that no size can be
// read.
struct SizeCase {
    const char* what;
    const char* svg;
    std::optional<platform::Vec2> size;
};

TEST(SpriteLibrarySize, ReadsTheRootElement) {
    // With one side given, the other follows the viewBox: width 50 with a 200 x 100 box gives
    // height 25, so 0.5 x 0.25. A percentage falls back to the viewBox, while "10abc" has none to
    // fall back to and gives nothing.
    const SizeCase cases[] = {
        {"plain numbers",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="140" height="100">)",
         {{1.4f, 1.0f}}},
        {"px, single quotes, spaces", "<svg height = '65px'\n width='130px' >", {{1.3f, 0.65f}}},
        {"size wins over viewBox", R"(<svg width="90" height="90" viewBox="0 0 100 100">)", {{0.9f, 0.9f}}},
        {"viewBox when no size",
         R"(<svg viewBox="0,0 250,100"><rect width="9" height="9"/></svg>)",
         {{2.5f, 1.0f}}},
        {"one side keeps the viewBox shape", R"(<svg width="50" viewBox="0 0 200 100">)", {{0.5f, 0.25f}}},
        {"unusable unit falls back", R"(<svg width="50%" height="50%" viewBox="0 0 30 60">)", {{0.3f, 0.6f}}},
        {"longer names are other attributes",
         R"(<svg data-width="7" width="20" stroke-height="3" height="40">)",
         {{0.2f, 0.4f}}},
        {"prolog, comment and doctype",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- <svg width=\"1\" height=\"1\"> -->\n"
         "<!DOCTYPE svg [<!ENTITY a \"b\">]>\n<svg width=\"300\" height=\"200\">",
         {{3.0f, 2.0f}}},
        {"a quoted '>' does not end the tag", R"(<svg id="a>b" width="100" height="100">)", {{1.0f, 1.0f}}},
        {"empty", "", std::nullopt},
        {"garbage", "\x01\x02garbage<<<>>>\"", std::nullopt},
        {"not svg", R"(<html width="100" height="100">)", std::nullopt},
        {"only inner elements sized", R"(<svg><rect width="100" height="100"/></svg>)", std::nullopt},
        {"zero size", R"(<svg width="0" height="0">)", std::nullopt},
        {"negative viewBox", R"(<svg viewBox="0 0 -10 10">)", std::nullopt},
        {"tag never closed", R"(<svg width="100" height="100")", std::nullopt},
        {"number with junk", R"(<svg width="10abc" height="10">)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = SpriteLibrary::ReadSize(c.svg);
        // Must hold before either value is dereferenced. It ends the whole test on failure, and
        // the trace names the case.
        ASSERT_EQ(got.has_value(), c.size.has_value());
        if (!got) continue;
        EXPECT_FLOAT_EQ(got->x, c.size->x);
        EXPECT_FLOAT_EQ(got->y, c.size->y);
    }
}

// googletest builds a new fixture object for each test, so folder and library start fresh; the log
// is shared and has to be cleared.
class SpriteLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
        WriteFile(dir.path() / "Wide.svg", R"(<svg width="140" height="100"><rect width="9" height="9"/></svg>)");
        // The upper-case extension must be accepted, while notes.txt must be skipped although it
        // contains SVG text.
        WriteFile(dir.path() / "Coin.SVG", R"(<svg viewBox="0 0 50 50"/>)");
        WriteFile(dir.path() / "Broken.svg", "\x89PNG not an svg at all");
        WriteFile(dir.path() / "notes.txt", R"(<svg width="1" height="1">)");
    }
    gulpo::test::TempDir dir;
    SpriteLibrary lib;
};

TEST_F(SpriteLibraryTest, LoadsEverySvgByStemAndKeepsBrokenOnesDrawable) {
    ASSERT_TRUE(lib.LoadFolder(dir.str()));
    // Sorted by name, not by the order of writing, which began with Wide. The unreadable file is
    // still listed and does not make LoadFolder fail.
    ASSERT_EQ(lib.All().size(), 3u);
    EXPECT_EQ(lib.All()[0]->name, "Broken");
    EXPECT_EQ(lib.All()[1]->name, "Coin");
    EXPECT_EQ(lib.All()[2]->name, "Wide");

    auto wide = lib.Get("Wide");
    EXPECT_EQ(wide, lib.All()[2]);
    EXPECT_FLOAT_EQ(wide->size.x, 1.4f);
    EXPECT_FLOAT_EQ(wide->size.y, 1.0f);
    EXPECT_EQ(wide->path, (dir.path() / "Wide.svg").string());
    EXPECT_FLOAT_EQ(lib.Get("Coin")->size.x, 0.5f);

    auto broken = lib.Get("Broken");
    // An empty path marks a sprite with no usable file; it gets a size of 1 x 1 so that it can
    // still be drawn.
    EXPECT_TRUE(broken->path.empty());
    EXPECT_EQ(broken->size, (platform::Vec2{1, 1}));
    auto errors = Log::Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Broken.svg"), std::string::npos);
}

TEST_F(SpriteLibraryTest, UnknownNameLogsOnceAndGivesANamedPlaceholder) {
    ASSERT_TRUE(lib.LoadFolder(dir.str()));
    // Loading already logged an error for Broken.svg, which would upset the exact comparison
    // below.
    Log::Clear();
    auto first = lib.Get("Nope");
    auto again = lib.Get("Nope");
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->name, "Nope");
    EXPECT_TRUE(first->path.empty());
    EXPECT_EQ(first->size, (platform::Vec2{1, 1}));
    EXPECT_EQ(Log::Errors(), std::vector<std::string>{"Missing sprite Nope"});
    // The placeholder is kept for later Get calls, yet it stays out of Find and All.
    EXPECT_EQ(lib.Find("Nope"), nullptr);
    EXPECT_EQ(lib.All().size(), 3u);
}

TEST_F(SpriteLibraryTest, ReloadingPicksUpFilesThatArrivedLater) {
    ASSERT_TRUE(lib.LoadFolder(dir.str()));
    // Asking early creates a placeholder under this name, and the second load must put the real
    // sprite in its place.
    EXPECT_TRUE(lib.Get("Late")->path.empty());
    WriteFile(dir.path() / "Late.svg", R"(<svg width="200" height="50"/>)");
    ASSERT_TRUE(lib.LoadFolder(dir.str()));
    // Three from the first load plus Late: loading again adds no duplicates.
    EXPECT_EQ(lib.All().size(), 4u);
    EXPECT_FLOAT_EQ(lib.Get("Late")->size.x, 2.0f);
    EXPECT_FALSE(lib.Get("Late")->path.empty());
}

TEST_F(SpriteLibraryTest, MissingFolderFailsWithOneError) {
    Log::Clear();
    EXPECT_FALSE(lib.LoadFolder((dir.path() / "absent").string()));
    EXPECT_EQ(Log::Errors().size(), 1u);
    EXPECT_TRUE(lib.All().empty());
}

}  // namespace
