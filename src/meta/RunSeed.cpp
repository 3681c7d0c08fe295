/*
 * Makes run seeds from text: SHA-256 of a labelled string, cut to its first 53 bits, gives the
 * seed of an ordinary run or of a day's run. Beside it stand the checks of the nonce, id and day
 * texts, and the conversion between Unix time and UTC days through two calendar helpers. The
 * functions keep no state, so equal input gives equal output. The hashed strings are a fixed
 * format: a changed prefix or separator changes the seeds made from it.
 */
#include "meta/RunSeed.hpp"

#include <algorithm>
#include <cstdio>

namespace gulpo {
namespace {

// The constants of SHA-256, one for each of its 64 rounds; a single changed digit would change the
// seeds.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31, as a shift by 32 is undefined; the calls here use 2 to 25.
uint32_t Rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian, any year of int range).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, which puts the leap day last: January 1970 belongs to year
    // 1969.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // The day within that year: 1 March gives 0, 1 January 306.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The same steps backwards. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of it,
// day 306 of the year, so 1 January, and the last line moves the year from 1969 to 1970.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

bool Hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::array<uint8_t, 32> RunSeed::Sha256(const std::string& bytes) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::string m = bytes;
    uint64_t bits = uint64_t(bytes.size()) * 8;
    // Padding fills whole 64-byte blocks: a 3-byte text takes 0x80, 52 zeros and the 8-byte bit
    // length, 64 in all, while a 56-byte text needs a second block.
    m.push_back(char(0x80));
    while (m.size() % 64 != 56) m.push_back('\0');
    for (int i = 7; i >= 0; --i) m.push_back(char(uint8_t(bits >> (8 * i))));
    for (size_t block = 0; block < m.size(); block += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(m.data() + block + 4 * size_t(i));
            w[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        }
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t t1 = k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
    }
    std::array<uint8_t, 32> out{};
    for (int i = 0; i < 32; ++i) out[size_t(i)] = uint8_t(h[i / 4] >> (24 - 8 * (i % 4)));
    return out;
}

uint64_t RunSeed::Derive(const std::string& playerId, const std::string& nonce) {
    // The separators keep ("ab", "c") and ("a", "bc") apart.
    std::array<uint8_t, 32> d = Sha256("gulpo run seed\n" + playerId + "\n" + nonce);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | d[size_t(i)];
    // A double holds every whole number up to 2^53 exactly; dropping 11 of the 64 bits keeps the
    // seed below that.
    return v >> 11;
}

std::string RunSeed::Nonce(uint64_t bits) {
    static const char* digits = "0123456789abcdef";
    std::string s(kNonceLength, '0');
    for (size_t i = 0; i < kNonceLength; ++i) s[i] = digits[(bits >> (60 - 4 * i)) & 15];
    return s;
}

// Capitals are refused: the hash is taken of the text, so AB and ab would give different seeds.
bool RunSeed::ValidNonce(const std::string& nonce) {
    if (nonce.size() != kNonceLength) return false;
    for (char c : nonce)
        if (!Hex(c)) return false;
    return true;
}

bool RunSeed::ValidPlayerId(const std::string& id) {
    if (id.size() > kMaxPlayerIdLength) return false;
    for (char c : id)
        if (!Hex(c)) return false;
    return true;
}

uint64_t RunSeed::Daily(const std::string& day) {
    std::array<uint8_t, 32> d = Sha256("gulpo-daily-" + day);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | d[size_t(i)];
    return v >> 11;
}

std::string RunSeed::DayOf(int64_t unixSeconds) {
    // Rounds down before 1970 too: second -1 gives day -1, 1969-12-31, where plain division would
    // give day 0.
    int64_t days = unixSeconds >= 0 ? unixSeconds / 86400 : -((-unixSeconds + 86399) / 86400);
    int64_t y, m, d;
    CivilFromDays(days, y, m, d);
    // Four-digit years only: a clock that far off names no challenge anyone else flies.
    y = std::clamp<int64_t>(y, 0, 9999);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", int(y), int(m), int(d));
    return text;
}

// The -1 cannot be mistaken for a day's start, which is a multiple of 86400.
int64_t RunSeed::DayStart(const std::string& day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return -1;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (day[i] < '0' || day[i] > '9') return -1;
    int64_t y = std::stoi(day.substr(0, 4)), m = std::stoi(day.substr(5, 2)), d = std::stoi(day.substr(8, 2));
    if (m < 1 || m > 12 || d < 1) return -1;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return -1;
    return DaysFromCivil(y, m, d) * 86400;
}

bool RunSeed::ValidDay(const std::string& day) {
    // Days before 1970 start at a negative second and are not accepted: 1969-12-31 gives -86400.
    return DayStart(day) >= 0;
}

}  // namespace gulpo
