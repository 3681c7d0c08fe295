/*
 * Checks that the engine's own sine, cosine, arc tangent and exponential are accurate, treat
 * special values as the C library does, and are the ones that the program and Box2D really call.
 * Accuracy is counted in representable floats against the C library's double-precision result
 * rounded to float, and the worst input is kept for the failure message. The last test follows the
 * dynamic linker's lookups, then hands Box2D an angle at which the two implementations give
 * different bits.
 */
#include <gtest/gtest.h>

#include <box2d/box2d.h>
#include <dlfcn.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/DeterministicMath.hpp"

extern "C" {
// Gives the test the C-linkage name whose address is compared with what the dynamic lookup finds.
float sinf(float) noexcept;
}

namespace {

// How many floats lie between a and b (0: the same float; the two zeros are one apart).
int64_t UlpsApart(float a, float b) {
    // Maps the bits to integers that rise with the float's value. Negative floats have bits that
    // grow as the value falls, so they are mirrored: +0 gives 0, -0 gives -1 and the negative
    // float nearest zero gives -2. The 64-bit type keeps the difference of two far ends from
    // overflowing.
    auto ordered = [](float v) {
        int32_t i = std::bit_cast<int32_t>(v);
        return i < 0 ? int64_t(INT32_MIN) - int64_t(i) - 1 : int64_t(i);
    };
    int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

float FromBits(uint32_t b) {
    return std::bit_cast<float>(b);
}

// Every 4093rd float of both signs, and the largest ones: within 1 ulp of the double-precision
// result of the C library (itself within half an ulp), for sine and cosine, alone and together.
TEST(DeterministicMathTest, SineAndCosineAreWithinOneUlpOverTheWholeFloatRange) {
    int64_t worstSin = 0, worstCos = 0;
    uint32_t worstSinAt = 0, worstCosAt = 0;
    std::vector<uint32_t> bits;
    // 0x7f800000 is the bit pattern of infinity, so the loop stops at the finite floats. The odd
    // step makes the low mantissa bits vary too.
    for (uint64_t b = 0; b < 0x7f800000u; b += 4093) bits.push_back(uint32_t(b));
    for (uint32_t b = 0x7f7fff00u; b < 0x7f800000u; ++b) bits.push_back(b);
    // Around multiples of pi/2, where the reduction cancels most.
    for (int k = 1; k < 2000; ++k) {
        uint32_t near = std::bit_cast<uint32_t>(float(k * 1.5707963267948966));
        for (uint32_t d = 0; d < 8; ++d) bits.push_back(near - 4 + d);
    }
    for (uint32_t b : bits) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            float x = FromBits(b | sign);
            float s = platform::Sin(x), c = platform::Cos(x), s2 = 0, c2 = 0;
            platform::SinCos(x, s2, c2);
            ASSERT_EQ(std::bit_cast<uint32_t>(s), std::bit_cast<uint32_t>(s2)) << x;
            ASSERT_EQ(std::bit_cast<uint32_t>(c), std::bit_cast<uint32_t>(c2)) << x;
            int64_t ds = UlpsApart(s, float(std::sin(double(x)))), dc = UlpsApart(c, float(std::cos(double(x))));
            if (ds > worstSin) worstSin = ds, worstSinAt = b | sign;
            if (dc > worstCos) worstCos = dc, worstCosAt = b | sign;
        }
    }
    EXPECT_LE(worstSin, 1) << "sin of " << FromBits(worstSinAt);
    EXPECT_LE(worstCos, 1) << "cos of " << FromBits(worstCosAt);
}

TEST(DeterministicMathTest, ArcTangentAndExponentialAreWithinOneUlp) {
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 1e-45f, -1e-45f, 3.4028235e38f, -3.4028235e38f};
    // Growing by a factor spreads the values evenly over the exponents, from subnormals up to
    // 1e38. That makes about 1,700 values and some three million pairs below.
    for (float v = 1e-40f; v < 1e38f; v *= 1.37f) {
        values.push_back(v);
        values.push_back(-v);
        values.push_back(std::nextafter(v, 0.0f));
    }
    int64_t worst = 0;
    std::string worstAt;
    for (float y : values) {
        for (float x : values) {
            int64_t d = UlpsApart(platform::Atan2(y, x), float(std::atan2(double(y), double(x))));
            if (d > worst) worst = d, worstAt = std::to_string(y) + ", " + std::to_string(x);
        }
    }
    EXPECT_LE(worst, 1) << "atan2 of " << worstAt;

    worst = 0;
    // Every 1021st float from -104 to 89, where the result is neither 0 nor infinite.
    for (uint32_t sign : {0u, 0x80000000u}) {
        // Floats of one sign are ordered like their bits, so counting the bits up to those of 104
        // walks from -0 down to -104 once the sign is added.
        uint32_t last = std::bit_cast<uint32_t>(sign ? 104.0f : 89.0f);
        for (uint32_t b = 0; b < last; b += 1021) {
            float x = FromBits(b | sign);
            int64_t d = UlpsApart(platform::Exp(x), float(std::exp(double(x))));
            if (d > worst) worst = d, worstAt = std::to_string(x);
        }
    }
    EXPECT_LE(worst, 1) << "exp of " << worstAt;
}

TEST(DeterministicMathTest, EdgesAreTheCLibrarysOwn) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Two NaNs match whatever their bits; other values must agree bit for bit, which tells -0 from
    // +0.
    auto same = [](float a, float b) {
        return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    };
    struct Case {
        const char* what;
        float got, want;
    };
    const float pi = 3.14159265f, halfPi = 1.57079633f;
    // The exp rows sit at the ends of the float range: e^89 is past the largest float, e^-103.5 is
    // about 2^-149.3 and rounds to the least subnormal, 2^-149, and e^-105 is about 2^-151.5 and
    // rounds to 0.
    const Case cases[] = {
        {"sin +0", platform::Sin(0.0f), 0.0f},
        {"sin -0", platform::Sin(-0.0f), -0.0f},
        {"sin inf", platform::Sin(inf), nan},
        {"sin -inf", platform::Sin(-inf), nan},
        {"sin nan", platform::Sin(nan), nan},
        {"cos 0", platform::Cos(-0.0f), 1.0f},
        {"cos inf", platform::Cos(inf), nan},
        {"sin tiny", platform::Sin(1e-30f), 1e-30f},
        {"sin least", platform::Sin(1e-45f), 1e-45f},
        {"atan2 +0 +0", platform::Atan2(0.0f, 0.0f), 0.0f},
        {"atan2 -0 +0", platform::Atan2(-0.0f, 0.0f), -0.0f},
        {"atan2 +0 -0", platform::Atan2(0.0f, -0.0f), pi},
        {"atan2 -0 -0", platform::Atan2(-0.0f, -0.0f), -pi},
        {"atan2 +0 -1", platform::Atan2(0.0f, -1.0f), pi},
        {"atan2 1 0", platform::Atan2(1.0f, 0.0f), halfPi},
        {"atan2 -1 -0", platform::Atan2(-1.0f, -0.0f), -halfPi},
        {"atan2 inf inf", platform::Atan2(inf, inf), 0.785398163f},
        {"atan2 inf -inf", platform::Atan2(inf, -inf), 2.35619449f},
        {"atan2 -1 inf", platform::Atan2(-1.0f, inf), -0.0f},
        {"atan2 1 -inf", platform::Atan2(1.0f, -inf), pi},
        {"atan2 nan 1", platform::Atan2(nan, 1.0f), nan},
        {"atan2 1 nan", platform::Atan2(1.0f, nan), nan},
        {"exp 0", platform::Exp(0.0f), 1.0f},
        {"exp -0", platform::Exp(-0.0f), 1.0f},
        {"exp inf", platform::Exp(inf), inf},
        {"exp -inf", platform::Exp(-inf), 0.0f},
        {"exp nan", platform::Exp(nan), nan},
        {"exp 89", platform::Exp(89.0f), inf},
        {"exp -105", platform::Exp(-105.0f), 0.0f},
        {"exp -103.5", platform::Exp(-103.5f), 1e-45f},
    };
    for (const Case& c : cases) EXPECT_TRUE(same(c.got, c.want)) << c.what << ": " << c.got << ", not " << c.want;
}

// The program's sinf is the engine's, for the game and for Box2D's own library alike: the
// executable's definition comes before the C library's in every lookup.
TEST(DeterministicMathTest, TheProgramAndBox2DCallTheEnginesFunctions) {
    for (const char* name : {"sinf", "cosf", "sincosf", "atan2f", "expf"}) {
        void* resolved = dlsym(RTLD_DEFAULT, name);
        ASSERT_NE(resolved, nullptr) << name;
        Dl_info info{};
        ASSERT_NE(dladdr(resolved, &info), 0) << name;
        EXPECT_EQ(std::string(info.dli_fname).find("libm"), std::string::npos)
            << name << " resolves into " << info.dli_fname;
        // A null name yields a handle for the program itself, whose lookup starts at the
        // executable.
        void* self = dlopen(nullptr, RTLD_NOW);
        EXPECT_EQ(dlsym(self, name), resolved) << name << " is not the program's own";
        dlclose(self);
    }
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "sinf"), reinterpret_cast<void*>(&sinf));

    // An angle where the C library's sine and ours part, handed to Box2D's compiled code.
    void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD only finds a library that is already loaded, so a null here means no libm is in
    // the process.
    ASSERT_NE(libm, nullptr);
    using SinCosF = void (*)(float, float*, float*);
    auto theirs = reinterpret_cast<SinCosF>(dlsym(libm, "sincosf"));
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(reinterpret_cast<void*>(theirs), dlsym(RTLD_DEFAULT, "sincosf"));
    float angle = 0;
    bool found = false;
    // 0x3f800000 is 1.0 and floats there are 2^-23 apart, so two million steps reach about 1.238.
    // The search ends at the first angle where sine or cosine differs.
    for (uint32_t b = 0x3f800000u; b < 0x3f800000u + 2000000u && !found; ++b) {
        float x = FromBits(b), s = 0, c = 0, ts = 0, tc = 0;
        platform::SinCos(x, s, c);
        theirs(x, &ts, &tc);
        if (s != ts || c != tc) angle = x, found = true;
    }
    dlclose(libm);
    ASSERT_TRUE(found) << "no angle from 1 to 1.24 where the C library and the engine part";
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    b2Body* body = world.CreateBody(&def);
    // Had Box2D called the C library, at least one of the two comparisons below would fail,
    // because this angle was picked for that difference.
    body->SetTransform(b2Vec2(0, 0), angle);  // b2Body::SetTransform lives in libbox2d
    float s = 0, c = 0;
    platform::SinCos(angle, s, c);
    EXPECT_EQ(std::bit_cast<uint32_t>(body->GetTransform().q.s), std::bit_cast<uint32_t>(s)) << angle;
    EXPECT_EQ(std::bit_cast<uint32_t>(body->GetTransform().q.c), std::bit_cast<uint32_t>(c)) << angle;
}

}  // namespace
