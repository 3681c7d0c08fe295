#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gulpo {

// The seed of an ordinary run, made from the player's id and a value of the run's own (its nonce),
// so the world a run flies belongs to its player: the service makes it again from the id of the
// account that sends the run, and another account's copy of a record plays another world. The
// hash is SHA-256, computed here byte for byte, so every platform and the service agree.
class RunSeed {
  public:
    // A nonce is 16 lowercase hex digits; a player id up to 64 (empty before registration).
    static constexpr size_t kNonceLength = 16;
    static constexpr size_t kMaxPlayerIdLength = 64;

    // The first 53 bits of SHA-256 of the two values (the record keeps its seed as a JSON number).
    static uint64_t Derive(const std::string& playerId, const std::string& nonce);
    // 64 random bits as a nonce.
    static std::string Nonce(uint64_t bits);
    static bool ValidNonce(const std::string& nonce);
    static bool ValidPlayerId(const std::string& id);

    // The daily challenge: one world for everyone on a UTC day, the first 53 bits of SHA-256 of
    // "gulpo-daily-YYYY-MM-DD", so it needs no service and anyone can check it.
    static uint64_t Daily(const std::string& day);
    // The UTC day of a moment ("2026-12-25"), and whether a text is one such day.
    static std::string DayOf(int64_t unixSeconds);
    static bool ValidDay(const std::string& day);
    // The day's first second (UTC); -1 when the text is no day.
    static int64_t DayStart(const std::string& day);

    static std::array<uint8_t, 32> Sha256(const std::string& bytes);
};

}  // namespace gulpo
