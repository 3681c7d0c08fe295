#pragma once

#include <string>

#include "meta/RunRecord.hpp"

namespace leaderboard {

// What the service asks of a parsed record before it spends a replay on it: the world is the
// sending player's (its seed made again from the player's id and the record's nonce) and the run
// starts where the game can start one. Both are cheap, so they come before any replay.
class RunAdmission {
  public:
    // Empty when the record may be played for this player; else why not.
    static std::string Check(const gulpo::RunRecord& record, const std::string& playerId);
};

}  // namespace leaderboard
