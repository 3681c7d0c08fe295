/*
 * Turns a folder of .ogg files into named clips and clip lists, then gets them decoded before they
 * are played. Loading goes through a queue: BeginFolder fills it with paths and LoadSome drains it
 * into the two maps that the lookups read. Preparing works from a sorted copy of the clip
 * references, either on a worker thread or step by step through PrepareNext. PrepareAhead takes
 * that copy when it is called, so loading has to come first.
 */
#include "platform/audio/ClipLibrary.hpp"

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <filesystem>
#include <system_error>

#include "platform/audio/Audio.hpp"
#include "platform/core/Log.hpp"

namespace fs = std::filesystem;

namespace platform {

namespace {
// A directory that cannot be opened gives an empty list rather than an exception. The match is
// case-sensitive, so "a.OGG" is left out.
std::vector<fs::path> OggFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".ogg") files.push_back(e.path());
    // Directory iteration has no defined order; sorting keeps each list's indices the same on
    // every run.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}
}  // namespace

bool ClipLibrary::LoadFolder(const std::string& dir) {
    if (!BeginFolder(dir)) return false;
    // One call covers the whole queue and returns false, which ends the loop.
    while (LoadSome(toRead_.size())) {
    }
    return true;
}

bool ClipLibrary::BeginFolder(const std::string& dir) {
    dir_ = dir;
    toRead_.clear();
    read_ = 0;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        Log::Error("ClipLibrary: cannot read the clip folder " + dir);
        return false;
    }
    // The empty list name sends these files to clips_ in LoadSome.
    for (const fs::path& file : OggFiles(dir)) toRead_.emplace_back(file.string(), std::string());
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_directory(ec)) continue;
        std::string list = e.path().filename().string();
        // Replaced whole, as when it is read in one go; a folder with no clips is an empty list.
        lists_[list].clear();
        for (const fs::path& file : OggFiles(e.path())) toRead_.emplace_back(file.string(), list);
    }
    return true;
}

bool ClipLibrary::LoadSome(size_t count) {
    // A file that fails to load still uses up one of `count`. With 5 files and a count of 2, the
    // calls return true, true, false.
    for (; count > 0 && read_ < toRead_.size(); --count, ++read_) {
        const auto& [path, list] = toRead_[read_];
        std::string name = fs::path(path).stem().string();
        ClipRef clip = AudioClip::LoadOgg(path, name);
        if (!clip) continue;
        if (list.empty())
            clips_[name] = std::move(clip);
        else
            lists_[list].push_back(std::move(clip));
    }
    if (read_ < toRead_.size()) return true;
    toRead_.clear();
    read_ = 0;
    return false;
}

void ClipLibrary::PrepareAhead(Audio& audio, bool withWorker) {
    // The old worker must be joined before stop_ is cleared, or it would carry on; assigning over
    // a joinable std::thread would also end the program.
    StopPreparing();
    std::vector<ClipRef> todo;
    for (const auto& [name, clip] : clips_) todo.push_back(clip);
    for (const auto& [name, list] : lists_) todo.insert(todo.end(), list.begin(), list.end());
    std::stable_sort(todo.begin(), todo.end(),
                     [](const ClipRef& a, const ClipRef& b) { return a->samples() < b->samples(); });
    stop_ = false;
    preparedAll_ = false;
    pending_.clear();
    nextPending_ = 0;
    if (!withWorker) {
        pending_ = std::move(todo);
        return;
    }
    // Kept for PrepareNext until the worker is known to run.
    pending_ = todo;
    try {
        // The worker walks its own references, so it never touches the maps that Get and GetList
        // may add to.
        worker_ = std::thread([this, &audio, todo = std::move(todo)] {
            for (const ClipRef& clip : todo) {
                // Checked between clips only, so StopPreparing waits for the clip in progress.
                if (stop_) return;
                clip->Prepare(audio);
            }
#ifdef __GLIBC__
            // The decoding buffers were this thread's; give their memory back to the system.
            malloc_trim(0);
#endif
            preparedAll_ = true;
        });
        pending_.clear();
    } catch (const std::system_error&) {
        Log::Info("ClipLibrary: no worker thread here; clips decode between frames or on first play");
    }
}

bool ClipLibrary::PrepareNext(Audio& audio) {
    while (nextPending_ < pending_.size()) {
        const ClipRef& clip = pending_[nextPending_];
        // Clips already prepared elsewhere are passed over without using up this call's step.
        if (clip->prepared()) {
            ++nextPending_;
            continue;
        }
        if (clip->PrepareSome(audio, kBytesPerStep)) ++nextPending_;
        break;
    }
    if (nextPending_ < pending_.size()) return true;
    pending_.clear();
    nextPending_ = 0;
    return false;
}

// Leaves pending_ alone, so PrepareNext can still go on afterwards.
void ClipLibrary::StopPreparing() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

ClipRef ClipLibrary::Find(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

const std::vector<ClipRef>* ClipLibrary::FindList(std::string_view name) const {
    auto it = lists_.find(name);
    return it == lists_.end() ? nullptr : &it->second;
}

ClipRef ClipLibrary::Get(std::string_view name) {
    if (ClipRef clip = Find(name)) return clip;
    Log::Error("ClipLibrary: the clip " + dir_ + "/" + std::string(name) +
               ".ogg is missing; it stays silent");
    ClipRef missing = AudioClip::Missing();
    // Stored under the name, so the next request finds it and logs nothing.
    clips_[std::string(name)] = missing;
    return missing;
}

std::vector<ClipRef> ClipLibrary::GetList(std::string_view name) {
    const std::vector<ClipRef>* list = FindList(name);
    if (list && !list->empty()) return *list;
    Log::Error("ClipLibrary: the clip folder " + dir_ + "/" + std::string(name) +
               "/ is missing or empty; it stays silent");
    std::vector<ClipRef> missing{AudioClip::Missing()};
    lists_[std::string(name)] = missing;
    return missing;
}

}  // namespace platform
