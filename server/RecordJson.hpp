#pragma once

#include "meta/RunRecordJson.hpp"

namespace leaderboard {

// The record reader is the game's own: it reads records to watch them too.
using RecordJson = gulpo::RunRecordJson;

}  // namespace leaderboard
