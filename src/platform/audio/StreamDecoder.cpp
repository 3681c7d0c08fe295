/*
 * Decodes an Ogg Vorbis file into blocks of 16-bit PCM and hands them over in order. With a
 * worker, Work decodes outside the lock, queues blocks in ready_ and sleeps while the lead is
 * full; Take pops them and wakes it. Without one, Take runs DecodeBlock itself. The mutex guards
 * the queue, readySamples_, done_ and stop_, while the file and finished_ are used only by the
 * decoding thread until it is joined. Open must succeed before the first Take.
 */
#include "platform/audio/StreamDecoder.hpp"

#include <vorbis/vorbisfile.h>

#include <system_error>
#include <utility>

namespace platform {

namespace {
// Small blocks, so a taker that has to wait waits for little.
constexpr int kBlockSamples = 4096;
}  // namespace

StreamDecoder::StreamDecoder() = default;

StreamDecoder::~StreamDecoder() {
    if (worker_.joinable()) {
        {
            // Set under the lock, so the worker cannot miss the wake-up between testing its
            // condition and going to sleep.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    // Only after the join, as the worker may still be reading the file until then.
    if (file_) ov_clear(file_.get());
}

bool StreamDecoder::Open(const std::string& path, int channels, bool withWorker) {
    auto file = std::make_unique<OggVorbis_File>();
    if (ov_fopen(path.c_str(), file.get()) != 0) return false;
    file_ = std::move(file);
    channels_ = channels;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    withWorker = false;
#endif
    if (!withWorker) return true;
    try {
        // file_ and channels_ are set before the thread starts, so it can read them without the
        // lock.
        worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // No threads here: Take decodes.
    }
    return true;
}

bool StreamDecoder::DecodeBlock(Block& block) {
    if (finished_) return false;
    block.mark = Mark::kNone;
    block.pcm.resize(size_t(kBlockSamples) * size_t(channels_));
    char* out = reinterpret_cast<char*>(block.pcm.data());
    const size_t room = block.pcm.size() * sizeof(int16_t);
    size_t done = 0;
    int section = 0;
    while (done < room) {
        long got = ov_read(file_.get(), out + done, int(room - done), 0, 2, 1, &section);
        // A hole is a gap in the data that reading can continue past, so it does not end the
        // block.
        if (got == OV_HOLE) continue;
        if (got <= 0) {
            block.mark = got < 0 ? Mark::kDamaged : Mark::kEnd;
            // Read on from the start in case the taker loops; a file that gives nothing right
            // after that seek would loop for ever.
            if (afterSeek_ || ov_pcm_seek(file_.get(), 0) != 0) finished_ = true;
            // A file without samples, if it can seek, gives two empty kEnd blocks: the first seeks
            // back, the second sets finished_, and the next call returns false.
            afterSeek_ = !finished_;
            break;
        }
        afterSeek_ = false;
        done += size_t(got);
    }
    // Whole sample frames only: a damaged read may stop inside one.
    const size_t frame = sizeof(int16_t) * size_t(channels_);
    // In stereo a frame is 4 bytes, so 10 decoded bytes keep 2 frames, or 4 values.
    block.pcm.resize(done / frame * size_t(channels_));
    return true;
}

void StreamDecoder::Work() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Sixteen full blocks of 4096 make up the lead of 65536. The test comes before
            // decoding, so the lead can overshoot by less than one block.
            changed_.wait(lock, [this] { return stop_ || readySamples_ < kAheadSamples; });
            if (stop_) return;
        }
        Block block;
        const bool more = DecodeBlock(block);
        {
            std::lock_guard lock(mutex_);
            if (more) {
                readySamples_ += int64_t(block.pcm.size() / size_t(channels_));
                ready_.push_back(std::move(block));
            }
            // finished_ can turn true along with a last valid block, so that block is queued under
            // the same lock that sets done_.
            done_ = !more || finished_;
        }
        changed_.notify_all();
        if (!more || finished_) return;
    }
}

bool StreamDecoder::ahead() const {
    if (!worker_.joinable()) return true;
    std::lock_guard lock(mutex_);
    return done_ || readySamples_ >= kAheadSamples;
}

bool StreamDecoder::Take(Block& block) {
    if (!worker_.joinable()) return DecodeBlock(block);
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || done_; });
        // done_ alone does not end the stream: blocks still queued are handed out first.
        if (ready_.empty()) return false;
        block = std::move(ready_.front());
        ready_.pop_front();
        readySamples_ -= int64_t(block.pcm.size() / size_t(channels_));
    }
    changed_.notify_all();
    return true;
}

}  // namespace platform
