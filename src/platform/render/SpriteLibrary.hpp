#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.hpp"
#include "platform/render/Sprite.hpp"

namespace platform {

// The game's sprites by asset name, read from a folder of SVG files. Only the sizes are read here;
// the renderer rasterises the files.
class SpriteLibrary {
  public:
    // SVG user units per world unit.
    static constexpr float kUnitsPerWorldUnit = 100;

    // Adds (or replaces) a sprite for every *.svg in dir, named after the file stem. A file whose
    // size cannot be read is named in one error line and kept as a placeholder (empty path).
    // False when the folder cannot be read.
    bool LoadFolder(const std::string& dir);
    // The same in pieces, for a page that must not freeze: BeginFolder lists the files, and each
    // LoadSome reads up to `count` of them; false once every file is read, and only then is the
    // library the same as after LoadFolder.
    bool BeginFolder(const std::string& dir);
    bool LoadSome(size_t count);

    // The sprite of that name; an unknown name logs one error line (once per name) and gives a
    // 1 × 1 placeholder with an empty path, which the renderer draws as a checker square.
    SpriteRef Get(std::string_view name);
    // The sprite of that name, or null; never logs.
    SpriteRef Find(std::string_view name) const;
    // Loaded sprites, sorted by name.
    const std::vector<SpriteRef>& All() const { return all_; }

    // World size of an SVG document from its root element's width and height (plain or "px"),
    // else its viewBox; empty when neither gives a positive size.
    static std::optional<Vec2> ReadSize(std::string_view svgText);

  private:
    std::vector<std::filesystem::path> toRead_;  // what BeginFolder listed
    size_t read_ = 0;
    std::map<std::string, SpriteRef, std::less<>> byName_;
    std::map<std::string, SpriteRef, std::less<>> missing_;
    std::vector<SpriteRef> all_;
};

}  // namespace platform
