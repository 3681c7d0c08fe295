#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One typeface, opened on demand at each pixel size (and outline width) asked for; every opened
// size is kept until the font is destroyed.
class Font {
  public:
    // A line's size, a face's vertical measures and one glyph's box, in pixels at that size.
    struct TextSize {
        int width = 0, height = 0;
    };
    struct FaceMetrics {
        int lineSkip = 0, ascent = 0, height = 0;
    };
    struct GlyphBox {
        int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    };
    // The opened faces; what they are is the UI drawer's business (ui/internal/FontFaces.hpp).
    struct Faces;

    // Uses the first file of the list that can be read; with none, one error line and nothing
    // is measured or drawn.
    explicit Font(const std::vector<std::string>& paths);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool ok() const { return !data_.empty(); }
    // The file in use; empty when none could be read.
    const std::string& path() const { return path_; }

    // The same texts measured as the UI drawer lays them out; empty without a font, when the size
    // cannot be opened, or (for a glyph) when the face has none for it.
    std::optional<TextSize> Measure(int pixelSize, std::string_view utf8, int outline = 0);
    std::optional<FaceMetrics> Metrics(int pixelSize);
    std::optional<GlyphBox> Glyph(int pixelSize, char32_t codePoint);
    // True when every character of the UTF-8 text has a glyph of its own in this face.
    bool Covers(std::string_view utf8);
    Faces& faces() { return *faces_; }

  private:
    std::vector<unsigned char> data_;
    std::string path_;
    bool ttfStarted_ = false;
    std::unique_ptr<Faces> faces_;
};

}  // namespace platform
