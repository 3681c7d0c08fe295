#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gulpo {

// One argument of a scripted call: a number, a bare word or quoted text.
struct ScriptValue {
    enum class Kind { Number, Word, Text } kind = Kind::Word;
    std::string text;
    double number = 0;

    std::optional<double> AsNumber() const {
        if (kind == Kind::Number) return number;
        return std::nullopt;
    }
};

using ScriptArgs = std::vector<ScriptValue>;

}  // namespace gulpo
