#pragma once

#include <string>

namespace leaderboard {

// Player ids and tokens. A token is "ID.SECRET" with 256 random bits of secret; the service keeps
// only the secret's SHA-256 and compares hashes in constant time.
class Credentials {
  public:
    // n random bytes from the kernel, as lowercase hex.
    static std::string RandomHex(size_t bytes);
    static std::string NewPlayerId() { return RandomHex(12); }
    static std::string NewSecret() { return RandomHex(32); }
    static std::string Hash(const std::string& secret);
    static bool SameHash(const std::string& a, const std::string& b);
    // Splits "ID.SECRET"; false when the text has not that shape.
    static bool Split(const std::string& token, std::string& id, std::string& secret);
};

}  // namespace leaderboard
