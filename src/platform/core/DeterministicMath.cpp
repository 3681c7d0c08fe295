#include "platform/core/DeterministicMath.hpp"

#include <cstdint>
#include <limits>

// No <cmath> here: it would declare the C names below with the library's own attributes.

namespace platform {
namespace {

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 in three parts: the first two have 28 significant bits, so k times them is exact for
// every k below 2^24 (all floats below 2^24 reduce this way).
constexpr double kPiOver2Hi = 0x1.921fb54p+0;
constexpr double kPiOver2Mid = 0x1.10b4612p-30;
constexpr double kPiOver2Lo = -0x1.676733ae8fe48p-60;
// And in two parts for |x| < 2^12, the common case: 40 bits, so k times it is exact for k < 2^12.
constexpr double kPiOver2Hi40 = 0x1.921fb54442p+0;
constexpr double kPiOver2Lo40 = 0x1.a308d313198a3p-41;
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double kPiOver6 = 0x1.0c152382d7366p-1;
constexpr double kSqrt3 = 0x1.bb67ae8584caap+0;
constexpr double kTanPiOver12 = 0x1.126145e9ecd58p-2;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kLn2Hi = 0x1.62e42fefa3ap-1;  // 44 bits: n * kLn2Hi is exact for |n| < 2^9
constexpr double kLn2Lo = -0x1.0ca86c3898dp-49;
// Adding and taking away 1.5 * 2^52 rounds a double below 2^51 to the nearest integer.
constexpr double kRoundShift = 0x1.8p52;

// The bits of 2/pi after the point, behind one word of zeros (the bits before it): for the
// reduction of floats at 2^24 and above.
constexpr uint32_t kTwoOverPiBits[] = {0x00000000, 0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0,
                                       0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561, 0xb7246e3a};

// std::bit_cast, which the web build's libc++ lacks.
template <class To, class From>
To BitCast(From v) {
    static_assert(sizeof(To) == sizeof(From));
    To out;
    __builtin_memcpy(&out, &v, sizeof out);
    return out;
}

uint32_t BitsOf(float x) {
    return BitCast<uint32_t>(x);
}

// Word i of the table shifted left by `shift` bits (0..31), topped up from word i + 1.
uint32_t TableWord(int i, int shift) {
    uint32_t a = kTwoOverPiBits[i];
    if (shift == 0) return a;
    return (a << shift) | (kTwoOverPiBits[i + 1] >> (32 - shift));
}

// x = k * pi/2 + r with |r| <= pi/4 for 2^-12 <= |x| < 2^12; returns r and the quadrant k mod 4.
inline double ReduceSmall(float x, int& quadrant) {
    double d = double(x);
    double k = (d * kTwoOverPi + kRoundShift) - kRoundShift;
    quadrant = int(k) & 3;
    return (d - k * kPiOver2Hi40) - k * kPiOver2Lo40;
}

// The same for any finite x (a little more than pi/4 above 2^24).
double Reduce(float x, int& quadrant) {
    uint32_t bits = BitsOf(x) & 0x7fffffffu;
    double d = double(x);
    if (bits < 0x3f490fdbu) {  // |x| < pi/4
        quadrant = 0;
        return d;
    }
    if (bits < 0x4b800000u) {  // |x| < 2^24
        double k = (d * kTwoOverPi + kRoundShift) - kRoundShift;
        quadrant = int(int64_t(k) & 3);
        return ((d - k * kPiOver2Hi) - k * kPiOver2Mid) - k * kPiOver2Lo;
    }
    // Larger: x = m * 2^e with e >= 1, so x * 2/pi mod 4 needs the table's bits from e - 1 on
    // (the earlier ones make multiples of 4). 96 of them times m leave 94 bits after the point.
    int e = int(bits >> 23) - 150;
    uint64_t m = (bits & 0x7fffffu) | 0x800000u;
    int at = e + 30;  // the window's first bit in the table (its first word is the zeros)
    int word = at / 32, shift = at % 32;
    uint64_t w0 = TableWord(word, shift), w1 = TableWord(word + 1, shift), w2 = TableWord(word + 2, shift);
    // m * (w0 w1 w2) modulo 2^96, in three 32-bit digits.
    uint64_t p2 = m * w2;
    uint64_t p1 = m * w1 + (p2 >> 32);
    uint64_t p0 = m * w0 + (p1 >> 32);
    uint32_t d0 = uint32_t(p0), d1 = uint32_t(p1), d2 = uint32_t(p2);
    // d0 holds 2 bits before the point and 30 after: the quadrant, then the fraction.
    int q = int(d0 >> 30);
    uint64_t frac = (uint64_t(d0 & 0x3fffffffu) << 32) | d1;  // 62 bits after the point
    double f = double(frac) * 0x1p-62 + double(d2) * 0x1p-94;
    if (f >= 0.5) {
        f -= 1.0;
        q = (q + 1) & 3;
    }
    double r = f * kPiOver2;
    if (BitsOf(x) >> 31) {
        r = -r;
        q = (4 - q) & 3;
    }
    quadrant = q;
    return r;
}

// Taylor polynomials on |r| <= pi/4, to r^9 and r^10: the first neglected term is below
// 2^-28 of the result, an eighth of the half ulp of a float (2^-25).
double SinPoly(double r) {
    double z = r * r;
    double p = 1.0 / 362880.0;  // 1/9!
    p = p * z - 1.0 / 5040.0;
    p = p * z + 1.0 / 120.0;
    p = p * z - 1.0 / 6.0;
    return r + r * z * p;
}
double CosPoly(double r) {
    double z = r * r;
    double p = -1.0 / 3628800.0;  // -1/10!
    p = p * z + 1.0 / 40320.0;
    p = p * z - 1.0 / 720.0;
    p = p * z + 1.0 / 24.0;
    return 1.0 - 0.5 * z + z * z * p;
}

// The signs of sine and cosine by quadrant, as factors: no branch that angles would mispredict.
constexpr double kSinSign[4] = {1, 1, -1, -1};
constexpr double kCosSign[4] = {1, -1, -1, 1};

// Below 2^-12, sin x rounds to x and cos x to 1 (and the sign of a zero stays).
constexpr uint32_t kTinyBits = 0x39800000u;
constexpr uint32_t kSmallBits = 0x45800000u;  // 2^12
constexpr uint32_t kInfBits = 0x7f800000u;

// The reduced angle of x for the three functions below, or false with their answer for the
// edges (tiny: sin x = x, cos x = 1; inf and NaN: NaN). One branch for the common case.
inline bool Reduced(float x, double& r, int& q) {
    uint32_t a = BitsOf(x) & 0x7fffffffu;
    if (a - kTinyBits < kSmallBits - kTinyBits) {
        r = ReduceSmall(x, q);
        return true;
    }
    if (a < kTinyBits || a >= kInfBits) return false;
    r = Reduce(x, q);
    return true;
}

}  // namespace

float Sin(float x) {
    double r = 0;
    int q = 0;
    if (!Reduced(x, r, q)) return (BitsOf(x) & 0x7fffffffu) < kTinyBits ? x : x - x;
    return float(((q & 1) ? CosPoly(r) : SinPoly(r)) * kSinSign[q]);
}

float Cos(float x) {
    double r = 0;
    int q = 0;
    if (!Reduced(x, r, q)) return (BitsOf(x) & 0x7fffffffu) < kTinyBits ? 1.0f : x - x;
    return float(((q & 1) ? SinPoly(r) : CosPoly(r)) * kCosSign[q]);
}

void SinCos(float x, float& sin, float& cos) {
    double r = 0;
    int q = 0;
    if (!Reduced(x, r, q)) {
        bool tiny = (BitsOf(x) & 0x7fffffffu) < kTinyBits;
        sin = tiny ? x : x - x;
        cos = tiny ? 1.0f : x - x;
        return;
    }
    const double v[2] = {SinPoly(r), CosPoly(r)};
    sin = float(v[q & 1] * kSinSign[q]);
    cos = float(v[(q & 1) ^ 1] * kCosSign[q]);
}

namespace {

// atan(t) for 0 <= t <= 1: past tan(pi/12) through atan(t) = pi/6 + atan((t*sqrt3 - 1) / (t + sqrt3)),
// then the series to u^21 (|u| <= tan(pi/12): the first neglected term is below 2^-46 of it).
double AtanUnit(double t) {
    double base = 0;
    if (t > kTanPiOver12) {
        t = (t * kSqrt3 - 1.0) / (t + kSqrt3);
        base = kPiOver6;
    }
    double z = t * t;
    double p = 1.0 / 21.0;
    p = -p * z + 1.0 / 19.0;
    p = -p * z + 1.0 / 17.0;
    p = -p * z + 1.0 / 15.0;
    p = -p * z + 1.0 / 13.0;
    p = -p * z + 1.0 / 11.0;
    p = -p * z + 1.0 / 9.0;
    p = -p * z + 1.0 / 7.0;
    p = -p * z + 1.0 / 5.0;
    p = -p * z + 1.0 / 3.0;
    return base + (t - t * z * p);
}

bool IsNan(float x) {
    return (BitsOf(x) & 0x7fffffffu) > 0x7f800000u;
}
bool IsInf(double x) {
    return x == std::numeric_limits<double>::infinity() || x == -std::numeric_limits<double>::infinity();
}

}  // namespace

float Atan2(float y, float x) {
    if (IsNan(x) || IsNan(y)) return x + y;
    const bool xNegative = BitsOf(x) >> 31, yNegative = BitsOf(y) >> 31;
    double ax = xNegative ? -double(x) : double(x), ay = yNegative ? -double(y) : double(y);
    double a;  // the angle of (|x|, |y|), 0 to pi/2
    if (ay == 0 && ax == 0)
        a = 0;
    else if (IsInf(ax) && IsInf(ay))
        a = kPiOver4;
    else if (ay <= ax)
        a = AtanUnit(ay / ax);
    else
        a = kPiOver2 - AtanUnit(ax / ay);
    if (xNegative) a = kPi - a;
    return float(yNegative ? -a : a);
}

float Exp(float x) {
    if (IsNan(x)) return x + x;
    if (x > 88.72284f) return std::numeric_limits<float>::infinity();
    if (x < -104.0f) return 0.0f;                     // below half the least subnormal
    double d = double(x);
    double n = (d * kInvLn2 + kRoundShift) - kRoundShift;
    double r = (d - n * kLn2Hi) - n * kLn2Lo;  // |r| <= ln2/2 (a hair more)
    // Taylor to r^13 / 13!: the first neglected term is below 2^-57 of the result.
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // Times 2^n, exact in double for -151 <= n <= 128; one rounding to float at the end.
    double scale = BitCast<double>(uint64_t(int64_t(n) + 1023) << 52);
    return float(p * scale);
}

}  // namespace platform

// The C library's names, for every caller in the process (see the header).
extern "C" {
float sinf(float x) {
    return platform::Sin(x);
}
float cosf(float x) {
    return platform::Cos(x);
}
void sincosf(float x, float* s, float* c) {
    platform::SinCos(x, *s, *c);
}
float atan2f(float y, float x) {
    return platform::Atan2(y, x);
}
float expf(float x) {
    return platform::Exp(x);
}
}
