#include "RunAdmission.hpp"

#include "meta/RunSeed.hpp"
#include "meta/RunStartBounds.hpp"
#include "wiring/RunReplay.hpp"

namespace leaderboard {

std::string RunAdmission::Check(const gulpo::RunRecord& r, const std::string& playerId) {
    // Only the authenticated id counts; the record's own "player" only picks the clearer reason.
    if (gulpo::RunSeed::Derive(playerId, r.nonce) != r.seed) {
        if (r.player.empty()) return "the run was flown before this install had a player id";
        if (r.player != playerId) return "the record belongs to another player";
        return "the seed is not the one of this player and nonce";
    }
    if (std::string why = gulpo::RunStartBounds::Check(r); !why.empty()) return why;
    if (!r.ended || r.endFrame > gulpo::RunReplay::kMaxFrames) return "no end within an hour";
    return "";
}

}  // namespace leaderboard
