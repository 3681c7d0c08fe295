/*
 * Loads one font file whole into memory and opens SDL_ttf faces from those bytes, one for each
 * pair of pixel size and outline width, at the first request. Measuring goes through Faces::Get,
 * which keeps what it opened, and gives an empty result when no face is there. The byte buffer
 * doubles as the ok() state: the constructor clears it when the library cannot start, so later
 * requests stop early.
 */
#include "platform/ui/Font.hpp"

#include <fstream>
#include <iterator>

#include "platform/core/Log.hpp"
#include "platform/ui/internal/FontFaces.hpp"

namespace platform {
namespace {

// Decodes one UTF-8 sequence at i and moves past it; a broken byte gives U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && extra == 0) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask
    // 0x0F, so cp starts at 2 and the loop makes it 0x82, then 0x20AC.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call starts decoding at it.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

Font::Font(const std::vector<std::string>& paths) : faces_(std::make_unique<Faces>(*this)) {
    // Kept in memory so each further size opens without touching the disk.
    for (const std::string& p : paths) {
        std::ifstream in(p, std::ios::binary);
        if (!in) continue;
        data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // An empty file is passed over like an unreadable one, since empty data_ means no font.
        if (data_.empty()) continue;
        path_ = p;
        break;
    }
    if (data_.empty()) {
        std::string tried;
        for (const std::string& p : paths) tried += (tried.empty() ? "" : ", ") + p;
        Log::Error("Cannot read a font (tried " + tried + "): texts are not drawn");
        return;
    }
    // TTF_Init counts its callers, so every font starts and stops it once.
    if (TTF_Init() != 0) {
        Log::Error(std::string("Cannot start the font library: ") + TTF_GetError() + "; texts are not drawn");
        data_.clear();
        path_.clear();
        return;
    }
    ttfStarted_ = true;
}

Font::~Font() {
    // Faces must close before TTF_Quit and while data_, which they read from, still exists. Null
    // entries are sizes that failed to open.
    for (auto& [key, face] : faces_->open)
        if (face) TTF_CloseFont(face);
    if (ttfStarted_) TTF_Quit();
}

TTF_Font* Font::Faces::Get(int pixelSize, int outline) {
    if (!font.ok() || pixelSize <= 0) return nullptr;
    auto [it, added] = open.try_emplace({pixelSize, outline}, nullptr);
    // A failed open stays in the map as null, so its error is logged once and not at each request.
    if (!added) return it->second;
    // The stream reads data_ in place, so the buffer must not change while a face is open. The 1
    // below hands the stream to SDL_ttf to close.
    SDL_RWops* rw = SDL_RWFromConstMem(font.data_.data(), int(font.data_.size()));
    TTF_Font* face = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!face) {
        Log::Error("Cannot open the font " + font.path_ + " at " + std::to_string(pixelSize) +
                   " px: " + TTF_GetError());
    } else {
        TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
        if (outline > 0) TTF_SetFontOutline(face, outline);
    }
    return it->second = face;
}

std::optional<Font::TextSize> Font::Measure(int pixelSize, std::string_view utf8, int outline) {
    TTF_Font* face = faces_->Get(pixelSize, outline);
    TextSize size;
    // A string_view need not end in a null byte, which TTF_SizeUTF8 needs.
    std::string text(utf8);
    if (!face || TTF_SizeUTF8(face, text.c_str(), &size.width, &size.height) != 0) return std::nullopt;
    return size;
}

std::optional<Font::FaceMetrics> Font::Metrics(int pixelSize) {
    TTF_Font* face = faces_->Get(pixelSize);
    if (!face) return std::nullopt;
    return FaceMetrics{TTF_FontLineSkip(face), TTF_FontAscent(face), TTF_FontHeight(face)};
}

std::optional<Font::GlyphBox> Font::Glyph(int pixelSize, char32_t codePoint) {
    TTF_Font* face = faces_->Get(pixelSize);
    GlyphBox g;
    if (!face ||
        TTF_GlyphMetrics32(face, Uint32(codePoint), &g.minX, &g.maxX, &g.minY, &g.maxY, &g.advance) != 0)
        return std::nullopt;
    return g;
}

bool Font::Covers(std::string_view utf8) {
    TTF_Font* face = faces_->Get(32);
    if (!face) return false;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = NextCodePoint(utf8, i);
        if (cp == '\n') continue;
        if (!TTF_GlyphIsProvided32(face, Uint32(cp))) return false;
    }
    return true;
}

}  // namespace platform
