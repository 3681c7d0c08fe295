/*
 * Turns a run record into ordered JSON by sending a Writer through RunRecord::Fields. That walk
 * decides the keys and their order, while the Writer decides how each kind of value is stored.
 */
#include "meta/RunRecord.hpp"

#include "platform/core/JsonFloat.hpp"

namespace gulpo {
namespace {

using nlohmann::ordered_json;

// Writes each field into the object it is in, in the order the fields come.
struct Writer {
    ordered_json* at;

    // The length limit and checks that Fields passes are not applied when writing.
    template <class... Check>
    void Text(const char* key, const std::string& v, size_t, Check&&...) {
        (*at)[key] = v;
    }
    template <class T>
    void Whole(const char* key, const T& v, int64_t, int64_t) {
        (*at)[key] = v;
    }
    void Number(const char* key, double v) { (*at)[key] = v; }
    void Float(const char* key, float v) { (*at)[key] = platform::JsonFloat::Of(v); }
    void Bool(const char* key, bool v) { (*at)[key] = v; }
    template <class E, size_t N, class Named>
    void Choice(const char* key, E v, const Named (&names)[N], size_t, const char*) {
        // A value with no entry in names leaves its key out.
        for (const Named& n : names)
            if (n.value == v) (*at)[key] = n.name;
    }
    template <class Body>
    void Object(const char* key, Body&& body) {
        // Members written by body land in the new object, and the old target is restored
        // afterwards, which lets "carry" nest inside "start".
        ordered_json* outer = at;
        at = &((*outer)[key] = ordered_json::object());
        body();
        at = outer;
    }
    template <class Body>
    void Together(bool written, Body&& body) {
        if (written) body();
    }
    void Scores(const char* key, const std::vector<int>& v, size_t) { (*at)[key] = v; }
    void Inputs(const char* key, const std::vector<RunRecord::Input>& v) {
        ordered_json list = ordered_json::array();
        // A touch down at frame 120 is written as [120,1].
        for (const RunRecord::Input& i : v) list.push_back(ordered_json::array({i.frame, int(i.code)}));
        (*at)[key] = std::move(list);
    }
    void Checkpoints(const char* key, const std::vector<uint32_t>& v) { (*at)[key] = v; }
};

}  // namespace

ordered_json RunRecord::ToJson() const {
    ordered_json out = ordered_json::object();
    Writer w{&out};
    Fields(*this, w);
    return out;
}

std::string RunRecord::Text() const {
    return ToJson().dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace gulpo
