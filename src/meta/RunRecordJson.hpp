#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "meta/RunRecord.hpp"

namespace gulpo {

// Reads a run record as the game writes it, walking the fields the record lists (RunRecord::Fields):
// the service checks what it is sent, the game what it is to watch. Every field must be there with
// its type and within the bounds the format allows; anything else is refused with the first fault.
class RunRecordJson {
  public:
    static constexpr size_t kMaxInputs = 100000;
    static bool Parse(const nlohmann::json& j, RunRecord& out, std::string& fault);
};

}  // namespace gulpo
