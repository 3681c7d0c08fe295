#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "meta/RunRecord.hpp"

namespace leaderboard {

// Reads a run record as the game writes it, walking the fields the record lists (RunRecord::Fields).
// Every field must be there with its type and within the bounds the format allows; anything else
// is refused with the first fault found.
class RecordJson {
  public:
    static constexpr size_t kMaxInputs = 100000;
    static bool Parse(const nlohmann::json& j, gulpo::RunRecord& out, std::string& fault);
};

}  // namespace leaderboard
