#include "meta/RunRecordJson.hpp"

#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "meta/RunSeed.hpp"

namespace gulpo {
namespace {

using nlohmann::json;

struct Reader {
    std::string fault;
    // Refuses a key the record does not have at this level: nothing of a client's is kept unread.
    void Only(const json& o, std::initializer_list<const char*> keys, const char* where) {
        if (!fault.empty() || !o.is_object()) return;
        for (const auto& [key, value] : o.items()) {
            bool known = false;
            for (const char* k : keys) known |= key == k;
            if (!known) {
                std::string shown = key.size() > 40 ? key.substr(0, 40) + "..." : key;
                fault = "unknown field " + shown + (where[0] ? std::string(" in ") + where : "");
                return;
            }
        }
    }
    const json* Field(const json& o, const char* key) {
        if (!fault.empty()) return nullptr;
        if (!o.is_object() || !o.contains(key)) {
            fault = std::string("missing field ") + key;
            return nullptr;
        }
        return &o[key];
    }
    int64_t Int(const json& o, const char* key, int64_t lo, int64_t hi) {
        const json* v = Field(o, key);
        if (!v) return 0;
        if (!v->is_number_integer()) {
            fault = std::string(key) + " is not a whole number";
            return 0;
        }
        // Unsigned values above the signed range are out of range too.
        if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX)) {
            fault = std::string(key) + " is out of range";
            return 0;
        }
        int64_t n = v->get<int64_t>();
        if (n < lo || n > hi) fault = std::string(key) + " is out of range";
        return n;
    }
    double Number(const json& o, const char* key) {
        const json* v = Field(o, key);
        if (!v) return 0;
        if (!v->is_number()) {
            fault = std::string(key) + " is not a number";
            return 0;
        }
        double d = v->get<double>();
        if (!std::isfinite(d)) fault = std::string(key) + " is not finite";
        return d;
    }
    float Float(const json& o, const char* key) {
        double d = Number(o, key);
        if (std::fabs(d) > double(std::numeric_limits<float>::max())) fault = std::string(key) + " is out of range";
        return float(d);
    }
    bool Bool(const json& o, const char* key) {
        const json* v = Field(o, key);
        if (v && !v->is_boolean()) fault = std::string(key) + " is not true or false";
        return v && v->is_boolean() && v->get<bool>();
    }
    std::string Text(const json& o, const char* key, size_t maxLength) {
        const json* v = Field(o, key);
        if (!v) return "";
        if (!v->is_string()) {
            fault = std::string(key) + " is not text";
            return "";
        }
        std::string s = v->get<std::string>();
        if (s.size() > maxLength) fault = std::string(key) + " is too long";
        return s;
    }
};

}  // namespace

bool RunRecordJson::Parse(const json& j, gulpo::RunRecord& r, std::string& fault) {
    Reader in;
    using gulpo::RunRecord;
    if (!j.is_object()) {
        fault = "the record is not an object";
        return false;
    }
    // "id" is the run's id, sent inside the record object (the route reads it).
    in.Only(j, {"id", "build", "player", "nonce", "seed", "daily", "ticket", "start", "inputs", "checkpoints", "end"},
            "");
    if (j.contains("id") && !j["id"].is_string() && in.fault.empty()) in.fault = "id is not text";
    r.build = in.Text(j, "build", 64);
    r.player = in.Text(j, "player", gulpo::RunSeed::kMaxPlayerIdLength);
    if (in.fault.empty() && !gulpo::RunSeed::ValidPlayerId(r.player)) in.fault = "player is not a player id";
    r.nonce = in.Text(j, "nonce", gulpo::RunSeed::kNonceLength);
    if (in.fault.empty() && !gulpo::RunSeed::ValidNonce(r.nonce)) in.fault = "nonce is not 16 hex digits";
    r.seed = uint64_t(in.Int(j, "seed", 0, (int64_t(1) << 53) - 1));
    // A daily run names its day and carries its ticket; the two come together or not at all.
    if (j.contains("daily") || j.contains("ticket")) {
        r.daily = in.Text(j, "daily", 10);
        if (in.fault.empty() && !gulpo::RunSeed::ValidDay(r.daily)) in.fault = "daily is not a day (YYYY-MM-DD)";
        r.ticket = in.Text(j, "ticket", 128);
    }
    const json* start = in.Field(j, "start");
    if (start) {
        in.Only(*start,
                {"phase", "gameTime", "physicsAccumulator", "frameDelta", "touching", "maxHp", "multiplier",
                 "extraLives", "highScore", "money", "skinData", "skin", "dezori", "carry", "levelUpScore", "rivals"},
                "start");
        std::string phase = in.Text(*start, "phase", 16);
        if (phase == "between")
            r.phase = RunRecord::StartPhase::BetweenFrames;
        else if (phase == "input")
            r.phase = RunRecord::StartPhase::InputStep;
        else if (phase == "runin")
            r.phase = RunRecord::StartPhase::RunIn;
        else if (in.fault.empty())
            in.fault = "unknown start phase";
        r.clock.gameTime = in.Number(*start, "gameTime");
        r.clock.physicsAccumulator = in.Number(*start, "physicsAccumulator");
        r.clock.frameDelta = in.Float(*start, "frameDelta");
        r.touchingAtStart = in.Bool(*start, "touching");
        r.maxHp = int(in.Int(*start, "maxHp", 0, INT_MAX));
        r.multiplier = int(in.Int(*start, "multiplier", 0, INT_MAX));
        r.extraLives = int(in.Int(*start, "extraLives", INT_MIN, INT_MAX));
        r.highScore = int(in.Int(*start, "highScore", 0, INT_MAX));
        r.money = int(in.Int(*start, "money", 0, INT_MAX));
        r.skinData = in.Text(*start, "skinData", 64);
        r.skin = int(in.Int(*start, "skin", -2, 12));
        r.dezori = in.Bool(*start, "dezori");
        r.levelUpScore = int(in.Int(*start, "levelUpScore", 0, INT_MAX));
        if (const json* c = in.Field(*start, "carry")) {
            in.Only(*c, {"velocityX", "velocityY", "gravity", "forceUp", "forceDown", "nextLevelSpeed", "level"},
                    "carry");
            r.carry.velocityX = in.Float(*c, "velocityX");
            r.carry.velocityY = in.Float(*c, "velocityY");
            r.carry.gravity = in.Float(*c, "gravity");
            r.carry.forceUp = in.Float(*c, "forceUp");
            r.carry.forceDown = in.Float(*c, "forceDown");
            r.carry.nextYSpeedIncreaseFromSpeedX = int(in.Int(*c, "nextLevelSpeed", 0, 1000));
            r.carry.level = int(in.Int(*c, "level", 0, 0xFFFF));
        }
        if (const json* rv = in.Field(*start, "rivals")) {
            // The format's own bound; how many a run can start with is the start bounds' to say.
            if (!rv->is_array() || rv->size() > 100) {
                if (in.fault.empty()) in.fault = "rivals is not a short list";
            } else {
                r.rivals.clear();
                for (const json& s : *rv) {
                    if (!s.is_number_integer() || s.get<int64_t>() < 0 || s.get<int64_t>() > INT_MAX) {
                        if (in.fault.empty()) in.fault = "a rival's score is not a whole number";
                        break;
                    }
                    r.rivals.push_back(s.get<int>());
                }
            }
        }
    }
    if (const json* inputs = in.Field(j, "inputs")) {
        if (!inputs->is_array() || inputs->size() > kMaxInputs) {
            if (in.fault.empty()) in.fault = "inputs is not a list of at most 100000";
        } else {
            r.inputs.clear();
            r.inputs.reserve(inputs->size());
            for (const json& pair : *inputs) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() ||
                    !pair[1].is_number_integer() || pair[0].get<int64_t>() < 0 ||
                    pair[0].get<int64_t>() > UINT32_MAX || pair[1].get<int64_t>() < 0 ||
                    pair[1].get<int64_t>() > 3) {
                    if (in.fault.empty()) in.fault = "an input is not [frame, code]";
                    break;
                }
                r.inputs.push_back({uint32_t(pair[0].get<int64_t>()), RunRecord::Code(pair[1].get<int>())});
            }
        }
    }
    if (const json* end = in.Field(j, "end")) {
        in.Only(*end, {"frame", "score"}, "end");
        r.ended = true;
        r.endFrame = uint32_t(in.Int(*end, "frame", 0, UINT32_MAX));
        r.score = int(in.Int(*end, "score", 0, INT_MAX));
    }
    // One checkpoint for every stretch of the claimed length, refused before anything is played.
    if (const json* marks = in.Field(j, "checkpoints"); marks && in.fault.empty()) {
        size_t wanted = gulpo::RunRecord::CheckpointsFor(r.endFrame);
        if (!marks->is_array()) {
            in.fault = "checkpoints is not a list";
        } else if (marks->size() != wanted) {
            in.fault = "the checkpoints do not cover the run: " + std::to_string(marks->size()) + " for " +
                       std::to_string(r.endFrame) + " frames, one every " +
                       std::to_string(gulpo::RunRecord::kCheckpointFrames) + " wanted";
        } else {
            r.checkpoints.clear();
            r.checkpoints.reserve(wanted);
            for (const json& c : *marks) {
                if (!c.is_number_unsigned() || c.get<uint64_t>() > UINT32_MAX) {
                    in.fault = "a checkpoint is not a 32-bit number";
                    break;
                }
                r.checkpoints.push_back(uint32_t(c.get<uint64_t>()));
            }
        }
    }
    fault = in.fault;
    return fault.empty();
}

}  // namespace gulpo
