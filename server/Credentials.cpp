/*
 * Makes random hex strings and handles the two halves of a token. To check one, the service splits
 * it, looks the player up by id, hashes the secret and compares that with the stored hash.
 */
#include "Credentials.hpp"

#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <stdexcept>
#include <vector>

namespace leaderboard {
namespace {
std::string Hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[p[i] >> 4];
        out[2 * i + 1] = digits[p[i] & 15];
    }
    return out;
}
bool IsHex(const std::string& s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return !s.empty();
}
}  // namespace

std::string Credentials::RandomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    size_t got = 0;
    while (got < bytes) {
        // getrandom may deliver fewer bytes than asked, so each pass goes on from what has already
        // arrived.
        ssize_t n = getrandom(buf.data() + got, bytes - got, 0);
        if (n < 0) throw std::runtime_error("no randomness from the kernel");
        got += size_t(n);
    }
    return Hex(buf.data(), bytes);
}

std::string Credentials::Hash(const std::string& secret) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), d);
    return Hex(d, sizeof d);
}

bool Credentials::SameHash(const std::string& a, const std::string& b) {
    // The sizes must match first, because CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool Credentials::Split(const std::string& token, std::string& id, std::string& secret) {
    size_t dot = token.find('.');
    if (dot == std::string::npos || token.size() > 200) return false;
    id = token.substr(0, dot);
    secret = token.substr(dot + 1);
    // Both outputs are already written when this fails, so use them only on true. A second dot
    // lands in the secret and fails here, as does an empty half.
    return IsHex(id) && IsHex(secret);
}

}  // namespace leaderboard
