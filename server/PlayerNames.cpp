/*
 * Builds random nicknames and decides which picked names are acceptable and which count as the
 * same. The functions keep no changing state and walk UTF-8 bytes, taking ten two-byte Bosnian
 * letters as single characters. Folded copies bytes it does not know unchanged, so it also works
 * on names that never went through Valid.
 */
#include "PlayerNames.hpp"

#include <cstdint>
#include <iterator>

#include "Credentials.hpp"

namespace leaderboard {

std::string PlayerNames::Generate() {
    static const char* first[] = {"Gladni", "Ljuti", "Brzi", "Pijani", "Sretni", "Lijeni", "Mahniti",
                                  "Ćoravi", "Debeli", "Šašavi", "Divlji", "Pospani", "Žestoki", "Đavolji"};
    static const char* second[] = {"Ćevap", "Burek", "Somun", "Jaran", "Raja", "Baja", "Mrgud",
                                   "Šljivo", "Keko", "Dizdar", "Žgadija", "Hadžija", "Čvarak", "Ćufta"};
    std::string r = Credentials::RandomHex(4);
    // One number picks all three parts: 0x1234 (4660) gives first[12], second[291 % 14 = 11] and
    // 10 + 18, so "Žestoki Hadžija 28". Different numbers can give the same name, so a clash is
    // still possible.
    uint32_t v = uint32_t(std::stoul(r, nullptr, 16));
    std::string name = std::string(first[v % std::size(first)]) + " " + second[(v / 16) % std::size(second)];
    return name + " " + std::to_string(10 + (v >> 8) % 90);
}

bool PlayerNames::Valid(const std::string& s) {
    // The Bosnian letters beyond ASCII, as UTF-8: Č č Ć ć Đ đ Š š Ž ž.
    static const char* extra[] = {"\xC4\x8C", "\xC4\x8D", "\xC4\x86", "\xC4\x87", "\xC4\x90",
                                  "\xC4\x91", "\xC5\xA0", "\xC5\xA1", "\xC5\xBD", "\xC5\xBE"};
    // Counts characters, not bytes: twenty "š" take 40 bytes and still pass.
    size_t count = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
            c == '-' || c == '.') {
            ++i;
        } else {
            // At the last byte compare sees only one byte, so a letter cut in half matches nothing
            // and the name is refused.
            bool found = false;
            for (const char* e : extra)
                if (s.compare(i, 2, e) == 0) found = true;
            if (!found) return false;
            i += 2;
        }
        if (++count > 20) return false;
    }
    // Not blank: at least one character that is not a space.
    return count >= 1 && s.find_first_not_of(' ') != std::string::npos;
}

std::string PlayerNames::Trimmed(const std::string& s) {
    // Only the plain space is trimmed; an all-space name becomes empty, which Valid refuses.
    size_t from = s.find_first_not_of(' ');
    if (from == std::string::npos) return "";
    return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

std::string PlayerNames::Folded(const std::string& s) {
    // Č č Ć ć Đ đ Š š Ž ž as UTF-8, and the letter each folds to.
    static const struct {
        const char* utf8;
        char plain;
    } marked[] = {{"\xC4\x8C", 'c'}, {"\xC4\x8D", 'c'}, {"\xC4\x86", 'c'}, {"\xC4\x87", 'c'}, {"\xC4\x90", 'd'},
                  {"\xC4\x91", 'd'}, {"\xC5\xA0", 's'}, {"\xC5\xA1", 's'}, {"\xC5\xBD", 'z'}, {"\xC5\xBE", 'z'}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        char folded = 0;
        for (const auto& m : marked)
            if (s.compare(i, 2, m.utf8) == 0) folded = m.plain;
        if (folded) {
            out += folded;
            i += 2;
            continue;
        }
        // Only ASCII capitals are lowered, whatever the locale.
        char c = s[i++];
        out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return out;
}

}  // namespace leaderboard
