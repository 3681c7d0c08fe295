#pragma once

#include <atomic>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/AudioClip.hpp"

namespace platform {

class Audio;

// The game's rendered clips, read from a folder: NAME.ogg is the single clip NAME, and a folder
// NAME/ holds the clip list NAME, in file name order. Only headers are read here.
class ClipLibrary {
  public:
    ClipLibrary() = default;
    ClipLibrary(const ClipLibrary&) = delete;
    ClipLibrary& operator=(const ClipLibrary&) = delete;
    ~ClipLibrary() { StopPreparing(); }

    // False when the folder cannot be read.
    bool LoadFolder(const std::string& dir);
    // The same in pieces, for a page that must not freeze: BeginFolder lists the files, and each
    // LoadSome reads up to `count` headers; false once every file is read. The clips are known,
    // and the same as after LoadFolder, only then.
    bool BeginFolder(const std::string& dir);
    bool LoadSome(size_t count);

    // Decodes every clip and hands it to the mixer on a worker thread, shortest first (the effects
    // a start-up plays, then the songs), so no frame waits for a decode. A clip played before its
    // turn is decoded by the player, as without this. Where threads are not available, clips
    // decode on first play, or one at a time through PrepareNext. Stop it before the mixer closes.
    // Without a worker (withWorker false, or no threads) the clips wait for PrepareNext.
    void PrepareAhead(Audio& audio, bool withWorker = true);
    // On the calling thread: a step of preparing the next clip that waits for it, up to
    // kBytesPerStep of decoded samples (the browser build calls this once per displayed frame, so
    // no frame waits long). False when none is left.
    bool PrepareNext(Audio& audio);
    static constexpr size_t kBytesPerStep = 256 * 1024;
    void StopPreparing();
    // True once the worker has gone through every clip (or when none runs).
    bool preparedAll() const { return (!worker_.joinable() || preparedAll_) && pending_.empty(); }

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
    // The files BeginFolder found, each with its list's name (empty: a clip of its own).
    std::vector<std::pair<std::string, std::string>> toRead_;
    size_t read_ = 0;
    std::map<std::string, ClipRef, std::less<>> clips_;
    std::map<std::string, std::vector<ClipRef>, std::less<>> lists_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> preparedAll_{false};
    std::vector<ClipRef> pending_;  // for PrepareNext, shortest first
    size_t nextPending_ = 0;
};

}  // namespace platform
