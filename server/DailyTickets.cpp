/*
 * Derives a daily ticket from the player id and the day, and decides whether a daily record is
 * admitted. No ticket is stored: Check computes it again from the same key and compares. Its tests
 * run in order and the first failure gives the reason, while an empty string admits the run.
 */
#include "DailyTickets.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "Credentials.hpp"
#include "meta/RunSeed.hpp"
#include "meta/RunStartBounds.hpp"
#include "wiring/RunReplay.hpp"

namespace leaderboard {
namespace {

std::string Hex(const std::array<uint8_t, 32>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

}  // namespace

std::string DailyTickets::HmacSha256Hex(const std::string& key, const std::string& message) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), mac, &length);
    std::array<uint8_t, 32> bytes{};
    for (size_t i = 0; i < bytes.size() && i < length; ++i) bytes[i] = mac[i];
    return Hex(bytes);
}

std::string DailyTickets::Ticket(const std::string& playerId, const std::string& day) const {
    // The newlines keep the fields apart; without them "ab" with "c" and "a" with "bc" would share
    // a ticket. Changing this text voids every ticket already handed out.
    return HmacSha256Hex(key_, "gulpo daily ticket\n" + playerId + "\n" + day);
}

bool DailyTickets::TicketDay(const std::string& day, int64_t now) {
    int64_t start = gulpo::RunSeed::DayStart(day);
    if (start < 0) return false;
    // From the day before it until the grace after it.
    return now >= start - 86400 && now < start + 86400 + kGraceSeconds;
}

std::string DailyTickets::Check(const gulpo::RunRecord& r, const std::string& playerId, int64_t now) const {
    if (!enabled()) return "this service holds no daily challenge";
    int64_t start = gulpo::RunSeed::DayStart(r.daily);
    if (start < 0) return "daily is not a day";
    if (r.seed != gulpo::RunSeed::Daily(r.daily)) return "the seed is not the one of its day";
    // Narrower than TicketDay, which opens a day earlier: a ticket may be fetched ahead, but its
    // run counts only from the day's start until 93600 seconds (26 hours) after it, that last
    // second excluded.
    if (now < start || now >= start + 86400 + kGraceSeconds) return "the run is not of today's challenge";
    // The ticket binds the run to the account; a copy sent by another one is not its own.
    if (!Credentials::SameHash(r.ticket, Ticket(playerId, r.daily))) {
        // The record's own player field only picks the message; the ticket has already decided the
        // refusal.
        if (!r.player.empty() && r.player != playerId) return "the record belongs to another player";
        return "the ticket is not this player's for that day";
    }
    if (r.multiplier != 1 || r.extraLives != 0 || r.maxHp != gulpo::RunStartBounds::kBaseMaxHp || r.skin != -2 ||
        r.dezori)
        return "a daily run starts equal: the plain look, no multiplier, no extra lives";
    if (std::string why = gulpo::RunStartBounds::Check(r); !why.empty()) return why;
    if (!r.ended || r.endFrame > gulpo::RunReplay::kMaxFrames) return "no end within an hour";
    return "";
}

}  // namespace leaderboard
