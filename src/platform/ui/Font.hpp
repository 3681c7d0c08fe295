#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// One typeface, opened on demand at each pixel size (and outline width) asked for; every opened
// size is kept until the font is destroyed.
class Font {
  public:
    // Uses the first file of the list that can be read; with none, one error line and Get gives null.
    explicit Font(const std::vector<std::string>& paths);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool ok() const { return !data_.empty(); }
    // The file in use; empty when none could be read.
    const std::string& path() const { return path_; }

    // The face at that pixel size, its glyphs grown by an outline of that many pixels; null
    // without a font or when the size cannot be opened.
    TTF_Font* Get(int pixelSize, int outline = 0);
    // True when every character of the UTF-8 text has a glyph of its own in this face.
    bool Covers(std::string_view utf8);

  private:
    std::vector<unsigned char> data_;
    std::string path_;
    std::map<std::pair<int, int>, TTF_Font*> faces_;
    bool ttfStarted_ = false;
};

}  // namespace platform
