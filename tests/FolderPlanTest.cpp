#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The folder plan: which folder of src/ (and server/) may include which. Every #include "..." of
// the sources is read and checked against it, so the plan stays true without anyone minding it.
// Beside it: the engine's public headers hand out engine types only, the libraries' own staying
// in the domains' internal/ headers.

namespace {

namespace fs = std::filesystem;

// "platform/*": every engine domain; "subsystems": the game's folders between state/ and wiring/.
// A folder always includes itself; platform/X/internal counts as platform/X, wiring/ui as wiring.
struct Rule {
    std::string folder;
    std::vector<std::string> mayInclude;
};
const std::vector<Rule> kPlan = {
    // The engine: core is the ground floor and stands on nothing; domains stand on it, a few on
    // one another in one direction. None includes the game.
    {"platform/core", {}},
    {"platform/audio", {"platform/core"}},
    {"platform/input", {"platform/core"}},
    {"platform/physics", {"platform/core"}},
    {"platform/store", {"platform/core"}},
    {"platform/render", {"platform/core", "platform/input"}},
    {"platform/ui", {"platform/core", "platform/render", "platform/input"}},
    {"platform/animation", {"platform/core", "platform/render", "platform/ui"}},
    {"platform/services", {"platform/core", "platform/store", "platform/ui"}},
    // The game: state/ (the registries and the game state) at the bottom and on nothing of the game; the
    // subsystems in layers above it (player and cues beside each other); wiring/ wires them all and
    // app/ runs the wired game.
    {"state", {"platform/*"}},
    {"player", {"platform/*", "state", "cues"}},
    {"cues", {"platform/*", "state", "player"}},
    {"world", {"platform/*", "state", "player"}},
    {"presentation", {"platform/*", "state", "player", "cues"}},
    {"events", {"platform/*", "state", "player", "cues", "world", "presentation"}},
    {"meta", {"platform/*", "state", "player", "cues", "presentation"}},
    {"wiring", {"platform/*", "state", "subsystems"}},
    {"app", {"platform/*", "state", "wiring"}},
    // The service replays runs with the game's wiring and reads records with meta/.
    {"server", {"platform/audio", "platform/core", "platform/render", "meta", "wiring"}},
};
const std::set<std::string> kSubsystems = {"player", "world", "events", "presentation", "cues", "meta"};

// The plan's folder of a path inside src/ (or "server/..."): platform/X, else the first folder.
std::string FolderOf(const std::string& path) {
    size_t first = path.find('/');
    if (first == std::string::npos) return "";
    std::string top = path.substr(0, first);
    if (top != "platform") return top;
    size_t second = path.find('/', first + 1);
    return second == std::string::npos ? "" : path.substr(0, second);
}

bool Allowed(const Rule& rule, const std::string& to) {
    if (to == rule.folder) return true;
    for (const std::string& may : rule.mayInclude) {
        if (may == to) return true;
        if (may == "platform/*" && to.starts_with("platform/")) return true;
        if (may == "subsystems" && kSubsystems.count(to)) return true;
    }
    return false;
}

struct Include {
    std::string file;  // relative to src/, or server/...
    int line;
    std::string target;
};

std::vector<Include> ReadIncludes(const fs::path& root, const std::string& prefix) {
    static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
        std::string file = prefix + fs::relative(e.path(), root).generic_string();
        std::ifstream in(e.path());
        std::string text;
        std::smatch m;
        for (int n = 1; std::getline(in, text); ++n)
            if (std::regex_search(text, m, kInclude)) out.push_back({file, n, m[1]});
    }
    return out;
}

TEST(FolderPlan, EveryIncludeFollowsThePlan) {
    const fs::path tree = GULPO_SOURCE_TREE;
    std::vector<Include> includes = ReadIncludes(tree / "src", "");
    std::vector<Include> server = ReadIncludes(tree / "server", "server/");
    includes.insert(includes.end(), server.begin(), server.end());
    ASSERT_GT(includes.size(), 500u) << "the sources were not found under " << tree;

    for (const Include& inc : includes) {
        std::string from = FolderOf(inc.file);
        // A bare name is a header beside the file (or one the build writes there).
        if (inc.target.find('/') == std::string::npos) continue;
        std::string to = FolderOf(inc.target);
        auto rule = std::find_if(kPlan.begin(), kPlan.end(), [&](const Rule& r) { return r.folder == from; });
        if (rule == kPlan.end()) {
            ADD_FAILURE() << inc.file << ": the folder " << from << " is not in the plan";
            continue;
        }
        if (Allowed(*rule, to)) continue;
        ADD_FAILURE() << inc.file << ":" << inc.line << ": " << from << " may not include " << inc.target;
    }
}

// A library's type or header named outside a comment: SDL's, SDL_ttf's, SQLite's, Box2D's.
TEST(FolderPlan, PublicEngineHeadersNameNoLibraryType) {
    static const std::regex kLibrary(
        R"re(\b(SDL_\w+|TTF_\w+|sqlite3\w*|b2[A-Z_]\w*)\b|#\s*include\s*<(SDL|sqlite3|box2d)[^>]*>)re");
    const fs::path engine = fs::path(GULPO_SOURCE_TREE) / "src" / "platform";
    size_t headers = 0;
    for (const auto& e : fs::recursive_directory_iterator(engine)) {
        const std::string rel = fs::relative(e.path(), engine).generic_string();
        if (!e.is_regular_file() || e.path().extension() != ".hpp" ||
            rel.find("internal/") != std::string::npos)
            continue;
        ++headers;
        std::ifstream in(e.path());
        std::string text;
        std::smatch m;
        for (int n = 1; std::getline(in, text); ++n) {
            const std::string code = text.substr(0, text.find("//"));
            if (std::regex_search(code, m, kLibrary))
                ADD_FAILURE() << "platform/" << rel << ":" << n << ": names " << m[0]
                              << " in a public header";
        }
    }
    EXPECT_GT(headers, 50u) << "the engine's headers were not found under " << engine;
}

}  // namespace
