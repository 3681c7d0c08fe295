/*
 * Finds SVG files in a folder and works out each one's world size without drawing it. BeginFolder
 * lists and sorts the files, LoadSome reads them in portions, and LoadFolder does both in one go.
 * Each file's text goes through ReadSize, which finds the root svg tag, picks out its size
 * attributes and converts SVG units to world units. Results are kept by name for Find and Get,
 * while the list behind All is rebuilt only once the last file has been read. The parsing helpers
 * work on views into the text, so that text must outlive their results.
 */
#include "platform/render/SpriteLibrary.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "platform/core/FloatChars.hpp"
#include "platform/core/Log.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Art files are small; anything far larger is not one of ours.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
// Sizes beyond this many SVG units are treated as broken rather than drawn absurdly large.
constexpr float kMaxUnits = 100000;

// The four characters XML counts as white space, compared directly so that neither the locale nor
// a negative char matters.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Parses a leading number; advances s past it.
std::optional<float> TakeNumber(std::string_view& s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float v = 0;
    auto [end, ec] = FloatChars::Parse(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    s.remove_prefix(size_t(end - s.data()));
    return v;
}

// Accepts "120" and "120px", but gives nothing for "50%" or "10mm", so ReadSize can fall back to
// the viewBox.
std::optional<float> ParseLength(std::string_view s) {
    s = Trim(s);
    auto v = TakeNumber(s);
    if (!v) return std::nullopt;
    s = Trim(s);
    if (!s.empty() && s != "px") return std::nullopt;
    if (*v <= 0 || *v > kMaxUnits) return std::nullopt;
    return v;
}

// Numbers may be separated by spaces or commas. The first two are the origin and are read only to
// get past them: "0 0 200 100" gives 200 x 100.
std::optional<Vec2> ParseViewBox(std::string_view s) {
    float n[4];
    for (float& v : n) {
        while (!s.empty() && (IsSpace(s.front()) || s.front() == ',')) s.remove_prefix(1);
        auto got = TakeNumber(s);
        if (!got) return std::nullopt;
        v = *got;
    }
    if (n[2] <= 0 || n[3] <= 0 || n[2] > kMaxUnits || n[3] > kMaxUnits) return std::nullopt;
    return Vec2{n[2], n[3]};
}

// Skips the prolog (BOM, declarations, comments, doctype) and returns the root start tag's
// contents after its name, or nothing when the root is not an svg element.
std::optional<std::string_view> RootSvgAttributes(std::string_view t) {
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    for (;;) {
        size_t lt = t.find('<');
        if (lt == std::string_view::npos) return std::nullopt;
        t.remove_prefix(lt);
        // Comments are tested before the general "<!" case, because a comment may hold brackets or
        // '>' that would mislead the doctype scan.
        if (t.substr(0, 4) == "<!--") {
            size_t end = t.find("-->");
            if (end == std::string_view::npos) return std::nullopt;
            t.remove_prefix(end + 3);
        } else if (t.substr(0, 2) == "<?") {
            size_t end = t.find("?>");
            if (end == std::string_view::npos) return std::nullopt;
            t.remove_prefix(end + 2);
        } else if (t.substr(0, 2) == "<!") {
            // A doctype may hold an internal subset in brackets.
            int depth = 0;
            size_t i = 2;
            for (; i < t.size(); ++i) {
                if (t[i] == '[') ++depth;
                if (t[i] == ']') --depth;
                // A '>' inside the brackets ends one of the inner declarations, not the doctype
                // itself.
                if (t[i] == '>' && depth <= 0) break;
            }
            if (i >= t.size()) return std::nullopt;
            t.remove_prefix(i + 1);
        } else {
            break;
        }
    }
    t.remove_prefix(1);
    size_t nameEnd = 0;
    while (nameEnd < t.size() && !IsSpace(t[nameEnd]) && t[nameEnd] != '>' && t[nameEnd] != '/') ++nameEnd;
    std::string_view name = t.substr(0, nameEnd);
    // A namespace prefix is dropped, so a root written as svg:svg is accepted too.
    if (size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    if (name != "svg") return std::nullopt;
    t.remove_prefix(nameEnd);
    // The tag ends at the first '>' outside quotes.
    char quote = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return t.substr(0, i);
        }
    }
    return std::nullopt;
}

// Steps over whole name and value pairs, so text inside another attribute's value is never taken
// for a name, and "width" does not match "stroke-width". The value is returned as written, without
// its quotes and with entities left undecoded.
std::optional<std::string_view> Attribute(std::string_view attrs, std::string_view wanted) {
    while (true) {
        while (!attrs.empty() && (IsSpace(attrs.front()) || attrs.front() == '/')) attrs.remove_prefix(1);
        if (attrs.empty()) return std::nullopt;
        size_t n = 0;
        while (n < attrs.size() && !IsSpace(attrs[n]) && attrs[n] != '=') ++n;
        std::string_view name = attrs.substr(0, n);
        attrs = Trim(attrs.substr(n));
        if (attrs.empty() || attrs.front() != '=') {
            if (n == 0) return std::nullopt;  // stray character: malformed tag
            continue;                         // attribute without a value
        }
        attrs = Trim(attrs.substr(1));
        if (attrs.empty() || (attrs.front() != '"' && attrs.front() != '\'')) return std::nullopt;
        char quote = attrs.front();
        size_t close = attrs.find(quote, 1);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view value = attrs.substr(1, close - 1);
        attrs.remove_prefix(close + 1);
        if (name == wanted) return value;
    }
}

// The empty path marks a sprite as a placeholder; SpriteAtlas::WriteFolder skips sprites by it.
SpriteRef MakePlaceholder(std::string name) {
    return std::make_shared<const Sprite>(Sprite{std::move(name), {1, 1}, {}});
}

}  // namespace

// Width 200 and height 100 give 2 x 1 world units. A length that cannot be used counts as absent:
// width 50 with a viewBox of 200 x 100 and no height gives 50 x 25 units, so 0.5 x 0.25.
std::optional<Vec2> SpriteLibrary::ReadSize(std::string_view svgText) {
    auto attrs = RootSvgAttributes(svgText);
    if (!attrs) return std::nullopt;
    std::optional<float> w, h;
    if (auto a = Attribute(*attrs, "width")) w = ParseLength(*a);
    if (auto a = Attribute(*attrs, "height")) h = ParseLength(*a);
    std::optional<Vec2> box;
    // ParseViewBox returns only positive sides, so the divisions below never divide by zero.
    if (auto a = Attribute(*attrs, "viewBox")) box = ParseViewBox(*a);
    Vec2 units;
    if (w && h) {
        units = {*w, *h};
    } else if (box) {
        // With one side given, the other follows the viewBox's shape.
        if (w)
            units = {*w, *w * box->y / box->x};
        else if (h)
            units = {*h * box->x / box->y, *h};
        else
            units = *box;
    } else {
        return std::nullopt;
    }
    return Vec2{units.x / kUnitsPerWorldUnit, units.y / kUnitsPerWorldUnit};
}

bool SpriteLibrary::LoadFolder(const std::string& dir) {
    if (!BeginFolder(dir)) return false;
    // One call with the full count reads everything and returns false. With no files the count is
    // 0, and the call still rebuilds all_.
    while (LoadSome(toRead_.size())) {
    }
    return true;
}

// Drops a listing that was not finished, but keeps the sprites already loaded, so several folders
// can be loaded one after another.
bool SpriteLibrary::BeginFolder(const std::string& dir) {
    toRead_.clear();
    read_ = 0;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        Log::Error("Cannot read the sprite folder " + dir + ": " + ec.message());
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        std::string ext = p.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        std::error_code fileEc;
        if (ext == ".svg" && it->is_regular_file(fileEc)) toRead_.push_back(p);
    }
    // Directories are listed in no fixed order. Sorting makes loading repeatable, and of two files
    // with the same stem the later one in this order wins.
    std::sort(toRead_.begin(), toRead_.end());
    return true;
}

bool SpriteLibrary::LoadSome(size_t count) {
    for (; count > 0 && read_ < toRead_.size(); --count, ++read_) {
        const fs::path& p = toRead_[read_];
        std::string name = p.stem().string();
        std::optional<Vec2> size;
        std::error_code sizeEc;
        auto bytes = fs::file_size(p, sizeEc);
        // A file over the limit is not opened; size stays empty and the sprite becomes a
        // placeholder.
        if (!sizeEc && bytes <= kMaxFileBytes) {
            // One read, not a character at a time: at a phone's start every file is read.
            std::ifstream in(p, std::ios::binary);
            std::string text(size_t(bytes), '\0');
            in.read(text.data(), std::streamsize(bytes));
            // Cuts the text to what was really read, in case the file became shorter after its
            // size was taken.
            text.resize(size_t(in.gcount()));
            if (!in.bad()) size = ReadSize(text);
        }
        SpriteRef sprite;
        if (size) {
            sprite = std::make_shared<const Sprite>(Sprite{name, *size, p.string()});
        } else {
            Log::Error("Cannot read the size of sprite file " + p.string() + ": drawn as a placeholder");
            sprite = MakePlaceholder(name);
        }
        // SpriteRefs handed out earlier, placeholders included, keep pointing to the old sprite;
        // only later lookups give this one.
        byName_[name] = sprite;
        missing_.erase(name);
    }
    if (read_ < toRead_.size()) return true;
    toRead_.clear();
    read_ = 0;
    // Until this point All still returns the previous list, while Find already sees the files read
    // so far. The map is ordered by name, which gives all_ its order.
    all_.clear();
    all_.reserve(byName_.size());
    for (const auto& [name, sprite] : byName_) all_.push_back(sprite);
    return false;
}

// The map compares with std::less<>, so the view is looked up without building a string.
SpriteRef SpriteLibrary::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

SpriteRef SpriteLibrary::Get(std::string_view name) {
    if (SpriteRef s = Find(name)) return s;
    auto it = missing_.find(name);
    if (it != missing_.end()) return it->second;
    Log::Error("Missing sprite " + std::string(name));
    SpriteRef placeholder = MakePlaceholder(std::string(name));
    // Remembering the placeholder is what limits the error to one line per name and gives repeated
    // calls the same sprite. It stays out of byName_, so Find and All do not report it as loaded.
    missing_.emplace(std::string(name), placeholder);
    return placeholder;
}

}  // namespace platform
