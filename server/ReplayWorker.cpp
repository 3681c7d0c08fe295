/*
 * Turns a run record read from a stream into a one-line JSON verdict by replaying it against
 * sprites and clips loaded from disk. Unreadable and malformed records take the same way out as a
 * finished replay, with return value 0, so a caller must judge the run by the JSON.
 */
#include "ReplayWorker.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "RecordJson.hpp"
#include "Verifier.hpp"
#include "platform/audio/ClipLibrary.hpp"
#include "platform/core/Log.hpp"
#include "platform/render/SpriteLibrary.hpp"
#include "wiring/AudioWiring.hpp"
#include "wiring/RunReplay.hpp"

namespace leaderboard {
namespace {
std::string AssetDir() {
    if (const char* a = std::getenv("GULPO_ASSETS"); a && *a) return a;
    return GULPO_ASSET_DIR;
}
// A scratch folder in memory where there is one: the replay's store saves often. The service
// gives one it removes itself once this process is gone; run by hand, the worker makes its own.
std::string OwnScratchDir() {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string tmpl = base + "/gulpo-replay-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so tmpl then holds the real path.
    if (!mkdtemp(tmpl.data())) return "";
    return tmpl;
}
}  // namespace

int ReplayWorker::Main(std::istream& in, std::ostream& out) {
    platform::Log::SetEcho(false);
    std::string text;
    char buf[65536];
    // The last, short read fails but still delivers bytes, hence the gcount test: 70000 bytes
    // arrive as 65536 and then 4464.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, size_t(in.gcount()));
        if (text.size() > 1024 * 1024) break;
    }
    nlohmann::json answer = {{"ended", false}, {"endFrame", 0}, {"score", 0}, {"reason", ""}};
    // With exceptions turned off, bad JSON yields a discarded value, tested below.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    gulpo::RunRecord record;
    std::string fault;
    if (j.is_discarded()) {
        answer["reason"] = "the record is not JSON";
    } else if (!RecordJson::Parse(j, record, fault)) {
        answer["reason"] = "malformed record: " + fault;
    } else {
        platform::SpriteLibrary sprites;
        sprites.LoadFolder(AssetDir() + "/sprites");
        platform::ClipLibrary clips;
        clips.LoadFolder(gulpo::AudioWiring::ClipDir());
        const char* given = std::getenv(Verifier::kScratchVariable);
        bool own = !given || !*given;
        std::string scratch = own ? OwnScratchDir() : given;
        if (scratch.empty()) {
            answer["reason"] = "the replay failed";
        } else {
            gulpo::RunReplay::Result r = gulpo::RunReplay::Play(record, sprites, &clips, scratch + "/prefs");
            std::error_code ec;
            // A folder made here goes entirely; a given one belongs to the caller, so only prefs
            // inside it is removed. The error code keeps a failed removal from throwing before the
            // answer is written.
            std::filesystem::remove_all(own ? scratch : scratch + "/prefs", ec);
            // Replaces the default answer whole; multiplier is copied from the record, not from
            // the replay's result.
            answer = {{"ended", r.ended},   {"endFrame", r.endFrame},     {"score", r.score},
                      {"reason", r.reason}, {"playedTo", r.playedTo},     {"multiplier", record.multiplier},
                      {"extraLivesUsed", r.extraLivesUsed}};
            if (!r.path.empty()) answer["path"] = r.path;
        }
    }
    out << answer.dump() << "\n";
    out.flush();
    return 0;
}

}  // namespace leaderboard
