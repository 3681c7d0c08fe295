/*
 * Builds a tree of JSON values and prints it on one line. Set and Push grow the tree in place:
 * each turns a value of another kind into an empty object or array first, then hands back a
 * reference to the stored element so that calls can nest. Dump starts with an empty string and
 * DumpTo appends to it recursively, so the nested levels share one buffer. Strings and object keys
 * both go through Quote, and both float widths through AppendNumber.
 */
#include "platform/core/Json.hpp"

#include <cmath>
#include <cstdio>

#include "platform/core/FloatChars.hpp"

namespace platform {

// A value that is not an object loses its content here. The key is searched from the front, so a
// replaced key keeps its place in the output. The returned reference points into the vector, and
// adding another key may move the elements and leave it dangling.
Json& Json::Set(std::string key, Json value) {
    if (!std::holds_alternative<Object>(v_)) v_ = Object{};
    auto& o = std::get<Object>(v_);
    for (auto& [k, v] : o)
        if (k == key) {
            v = std::move(value);
            return v;
        }
    o.emplace_back(std::move(key), std::move(value));
    return o.back().second;
}

Json& Json::Push(Json value) {
    if (!std::holds_alternative<Array>(v_)) v_ = Array{};
    auto& a = std::get<Array>(v_);
    a.push_back(std::move(value));
    return a.back();
}

std::string Json::Quote(std::string_view s) {
    std::string out = "\"";
    // Read as unsigned, bytes from 0x80 up do not fall under the 0x20 test below, so UTF-8 text
    // passes through byte for byte.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    return out + "\"";
}

namespace {
template <class F>
void AppendNumber(std::string& out, F f) {
    // JSON has no spelling for infinity or NaN, so null keeps the output parseable.
    if (!std::isfinite(f)) {
        out += "null";
        return;
    }
    char buf[64];
    out.append(buf, FloatChars::Format(buf, buf + sizeof buf, f));
}
}  // namespace

void Json::DumpTo(std::string& out) const {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, int64_t>) {
                out += std::to_string(v);
            } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
                // The value keeps its own width on the way to the formatter; widening a float to
                // double first would bring out the double's digits.
                AppendNumber(out, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += Quote(v);
            } else if constexpr (std::is_same_v<T, Array>) {
                out += '[';
                for (size_t i = 0; i < v.size(); ++i) {
                    if (i) out += ", ";
                    v[i].DumpTo(out);
                }
                out += ']';
            } else {
                out += '{';
                for (size_t i = 0; i < v.size(); ++i) {
                    if (i) out += ", ";
                    out += Quote(v[i].first);
                    out += ": ";
                    v[i].second.DumpTo(out);
                }
                out += '}';
            }
        },
        v_);
}

std::string Json::Dump() const {
    std::string out;
    DumpTo(out);
    return out;
}

}  // namespace platform
