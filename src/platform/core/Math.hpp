#pragma once

#include <climits>
#include <cmath>

#include "platform/core/DeterministicMath.hpp"

namespace platform {

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3, Vec3) = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color, Color) = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
};

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Rotates v by deg degrees counter-clockwise.
inline Vec2 Rotate(Vec2 v, float deg) {
    float r = deg * kDegToRad;
    float s = 0, c = 0;
    SinCos(r, s, c);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// The largest magnitude the engine takes from outside for a coordinate, size, angle or speed: far
// inside float range, so sums, squares and the physics engine's bounding boxes stay finite.
constexpr float kMaxMagnitude = 1e6f;

// Float to int toward zero without leaving the int range (a plain cast of an out-of-range float is
// undefined); NaN gives 0.
inline int TruncateToInt(float v) {
    if (std::isnan(v)) return 0;
    if (v >= float(INT_MAX)) return INT_MAX;
    if (v <= float(INT_MIN)) return INT_MIN;
    return int(v);
}

}  // namespace platform
