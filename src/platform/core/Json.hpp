#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// A small ordered JSON value for the headless state and scripts. Object keys keep insertion order
// and floats print in their shortest exact form, so the same run always prints the same line.
class Json {
  public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;

    Json() : v_(nullptr) {}
    Json(std::nullptr_t) : v_(nullptr) {}
    Json(bool b) : v_(b) {}
    Json(int i) : v_(int64_t(i)) {}
    Json(int64_t i) : v_(i) {}
    Json(uint64_t i) : v_(int64_t(i)) {}
    Json(float f) : v_(f) {}
    Json(double d) : v_(d) {}
    Json(const char* s) : v_(std::string(s)) {}
    Json(std::string s) : v_(std::move(s)) {}
    Json(std::string_view s) : v_(std::string(s)) {}
    Json(Array a) : v_(std::move(a)) {}
    Json(Object o) : v_(std::move(o)) {}

    static Json MakeObject() { return Json(Object{}); }
    static Json MakeArray() { return Json(Array{}); }

    // Object: appends or replaces a key.
    Json& Set(std::string key, Json value);
    // Array: appends.
    Json& Push(Json value);

    std::string Dump() const;
    static std::string Quote(std::string_view s);

  private:
    void DumpTo(std::string& out) const;
    std::variant<std::nullptr_t, bool, int64_t, float, double, std::string, Array, Object> v_;
};

}  // namespace platform
