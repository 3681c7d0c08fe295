#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AudioClip.hpp"

namespace platform {

// The game's rendered clips, read from a folder: NAME.ogg is the single clip NAME, and a folder
// NAME/ holds the clip list NAME, in file name order. Only headers are read here.
class ClipLibrary {
  public:
    // False when the folder cannot be read.
    bool LoadFolder(const std::string& dir);

    // The clip of that name; a missing one logs one error line and gives a silent "missing" clip.
    ClipRef Get(std::string_view name);
    // The clip list of that name; a missing or empty one logs one error line and gives a list
    // holding one silent "missing" clip.
    std::vector<ClipRef> GetList(std::string_view name);

    // Without logging; null or empty when absent.
    ClipRef Find(std::string_view name) const;
    const std::vector<ClipRef>* FindList(std::string_view name) const;

  private:
    std::string dir_;
    std::map<std::string, ClipRef, std::less<>> clips_;
    std::map<std::string, std::vector<ClipRef>, std::less<>> lists_;
};

}  // namespace platform
