/*
 * Turns a JSON object into a run record by walking the record's own field list twice with one
 * Reader. The first walk only gathers key names, so an unlisted key is refused before the values
 * are read; the second walk checks the values and stores them. Reader keeps the message of the
 * first faulty field: once it is set, Field hands out null and the later fields have nothing to
 * read. The checkpoints wait until the end, because their number depends on the end frame.
 */
#include "meta/RunRecordJson.hpp"

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace gulpo {
namespace {

using nlohmann::json;

// The walker that RunRecord::Fields is given. What a call does depends on at and collecting, so
// whoever changes them must put them back before returning.
struct Reader {
    std::string fault;
    const json* at = nullptr;  // the object the fields are read from
    // While collecting, the fields only name themselves (an object's keys, before it is read).
    bool collecting = false;
    std::vector<std::string> keys;
    const json* checkpointsIn = nullptr;  // where the checkpoints are, checked once the end is read
    std::vector<uint32_t>* checkpoints = nullptr;

    // Refuses a key the record does not have at this level: nothing of a client's is kept unread.
    void Only(const json& o, const std::vector<std::string>& known, const char* where) {
        if (!fault.empty() || !o.is_object()) return;
        for (const auto& [key, value] : o.items()) {
            bool ok = false;
            for (const std::string& k : known) ok |= key == k;
            if (!ok) {
                std::string shown = key.size() > 40 ? key.substr(0, 40) + "..." : key;
                fault = "unknown field " + shown + (where[0] ? std::string(" in ") + where : "");
                return;
            }
        }
    }
    // Runs the body in collecting mode and gives back the names it listed. A nested Object adds
    // just its own key, so the list holds one level. The mode and the list in hand are saved and
    // restored, which lets Object and Together call this in the middle of a read.
    template <class Body>
    std::vector<std::string> KeysOf(Body& body) {
        std::vector<std::string> outer = std::move(keys);
        keys.clear();
        bool was = collecting;
        collecting = true;
        body();
        collecting = was;
        // After the swap, keys holds the caller's list again and outer the names just gathered.
        std::swap(keys, outer);
        return outer;
    }
    bool Collecting(const char* key) {
        if (collecting) keys.emplace_back(key);
        return collecting;
    }
    const json* Field(const json& o, const char* key) {
        if (!fault.empty()) return nullptr;
        if (!o.is_object() || !o.contains(key)) {
            fault = std::string("missing field ") + key;
            return nullptr;
        }
        // The const operator[] must not be asked for an absent key, hence the contains test above.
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
        // Cannot wrap here: without the test above, 18446744073709551615 would read as -1 and pass
        // a range that holds -1.
        int64_t n = v->get<int64_t>();
        if (n < lo || n > hi) fault = std::string(key) + " is out of range";
        return n;
    }
    double AnyNumber(const json& o, const char* key) {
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
    std::string AnyText(const json& o, const char* key, size_t maxLength) {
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

    // The walker of RunRecord::Fields.
    void Text(const char* key, std::string& out, size_t maxLength,
              bool (*valid)(const std::string&) = nullptr, const char* invalid = nullptr) {
        if (Collecting(key)) return;
        out = AnyText(*at, key, maxLength);
        if (valid && fault.empty() && !valid(out)) fault = invalid;
    }
    template <class T>
    void Whole(const char* key, T& out, int64_t lo, int64_t hi) {
        if (Collecting(key)) return;
        // lo and hi must fit in T, because the cast does not check.
        out = T(Int(*at, key, lo, hi));
    }
    void Number(const char* key, double& out) {
        if (Collecting(key)) return;
        out = AnyNumber(*at, key);
    }
    void Float(const char* key, float& out) {
        if (Collecting(key)) return;
        // Compared as a double: 1e39 is finite there but above the float maximum of about 3.4e38.
        double d = AnyNumber(*at, key);
        if (std::fabs(d) > double(std::numeric_limits<float>::max()))
            fault = std::string(key) + " is out of range";
        out = float(d);
    }
    void Bool(const char* key, bool& out) {
        if (Collecting(key)) return;
        const json* v = Field(*at, key);
        if (v && !v->is_boolean()) fault = std::string(key) + " is not true or false";
        out = v && v->is_boolean() && v->get<bool>();
    }
    template <class E, size_t N, class Named>
    void Choice(const char* key, E& out, const Named (&names)[N], size_t maxLength, const char* unknown) {
        if (Collecting(key)) return;
        std::string name = AnyText(*at, key, maxLength);
        for (const Named& n : names)
            if (name == n.name) {
                out = n.value;
                return;
            }
        if (fault.empty()) fault = unknown;
    }
    // The body runs twice: KeysOf lists the keys this object may have, then, with at moved to the
    // object, the same body reads them. at goes back afterwards, so the fields that follow are
    // read from the outer object.
    template <class Body>
    void Object(const char* key, Body&& body) {
        if (Collecting(key)) return;
        const json* o = Field(*at, key);
        if (!o) return;
        Only(*o, KeysOf(body), key);
        const json* outer = at;
        at = o;
        body();
        at = outer;
    }
    // Read when any of its fields is there; then all of them must be.
    template <class Body>
    void Together(bool, Body&& body) {
        // While collecting, the group adds its names to the level around it, so Only knows them
        // even when the group is absent. The unnamed bool is not used when reading: the keys in
        // the JSON decide.
        if (collecting) return body();
        bool any = false;
        for (const std::string& k : KeysOf(body)) any |= at->is_object() && at->contains(k);
        if (any) body();
    }
    void Scores(const char* key, std::vector<int>& out, size_t maxCount) {
        if (Collecting(key)) return;
        const json* rv = Field(*at, key);
        if (!rv) return;
        if (!rv->is_array() || rv->size() > maxCount) {
            fault = std::string(key) + " is not a short list";
            return;
        }
        out.clear();
        for (const json& s : *rv) {
            // An unsigned value above INT64_MAX turns negative when read as int64_t and fails the
            // test below zero; the upper bound makes the later read as int exact.
            if (!s.is_number_integer() || s.get<int64_t>() < 0 || s.get<int64_t>() > INT_MAX) {
                fault = "a rival's score is not a whole number";
                return;
            }
            out.push_back(s.get<int>());
        }
    }
    void Inputs(const char* key, std::vector<gulpo::RunRecord::Input>& out) {
        if (Collecting(key)) return;
        const json* inputs = Field(*at, key);
        if (!inputs) return;
        if (!inputs->is_array() || inputs->size() > RunRecordJson::kMaxInputs) {
            fault = std::string(key) + " is not a list of at most " + std::to_string(RunRecordJson::kMaxInputs);
            return;
        }
        out.clear();
        out.reserve(inputs->size());
        for (const json& pair : *inputs) {
            // Size and types are tested before the values, since the chain stops at the first
            // failure and pair[1] exists only in a long enough list.
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() ||
                !pair[1].is_number_integer() || pair[0].get<int64_t>() < 0 ||
                pair[0].get<int64_t>() > UINT32_MAX || pair[1].get<int64_t>() < 0 ||
                pair[1].get<int64_t>() > 3) {
                fault = "an input is not [frame, code]";
                return;
            }
            out.push_back({uint32_t(pair[0].get<int64_t>()), gulpo::RunRecord::Code(pair[1].get<int>())});
        }
    }
    // Only notes where to read and where to write, as the end frame may come later in the field
    // list. Both pointers must stay valid until CheckCheckpoints.
    void Checkpoints(const char* key, std::vector<uint32_t>& out) {
        if (Collecting(key)) return;
        checkpointsIn = at;
        checkpoints = &out;
    }
    // One checkpoint for every stretch of the claimed length, refused before anything is played.
    void CheckCheckpoints(uint32_t endFrame) {
        if (!checkpointsIn) return;
        // Null after any earlier fault, so the end frame is used only when it was read and in
        // range.
        const json* marks = Field(*checkpointsIn, "checkpoints");
        if (!marks) return;
        size_t wanted = gulpo::RunRecord::CheckpointsFor(endFrame);
        if (!marks->is_array()) {
            fault = "checkpoints is not a list";
        } else if (marks->size() != wanted) {
            fault = "the checkpoints do not cover the run: " + std::to_string(marks->size()) + " for " +
                    std::to_string(endFrame) + " frames, one every " +
                    std::to_string(gulpo::RunRecord::kCheckpointFrames) + " wanted";
        } else {
            checkpoints->clear();
            checkpoints->reserve(wanted);
            for (const json& c : *marks) {
                // The JSON parser stores a whole number without a minus sign as unsigned, so a
                // negative or fractional mark fails the type test.
                if (!c.is_number_unsigned() || c.get<uint64_t>() > UINT32_MAX) {
                    fault = "a checkpoint is not a 32-bit number";
                    break;
                }
                checkpoints->push_back(uint32_t(c.get<uint64_t>()));
            }
        }
    }
};

}  // namespace

// Gives true with the record filled, or false with the first fault. On false the record may be
// half written and must not be used.
bool RunRecordJson::Parse(const json& j, gulpo::RunRecord& r, std::string& fault) {
    Reader in;
    if (!j.is_object()) {
        fault = "the record is not an object";
        return false;
    }
    in.at = &j;
    auto fields = [&] { gulpo::RunRecord::Fields(r, in); };
    std::vector<std::string> known = in.KeysOf(fields);
    // "id" is the run's id, sent inside the record object (the route reads it).
    known.emplace_back("id");
    in.Only(j, known, "");
    if (j.contains("id") && !j["id"].is_string() && in.fault.empty()) in.fault = "id is not text";
    fields();
    in.CheckCheckpoints(r.endFrame);
    r.ended = in.fault.empty();
    fault = in.fault;
    return fault.empty();
}

}  // namespace gulpo
