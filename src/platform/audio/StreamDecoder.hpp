#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct OggVorbis_File;

namespace platform {

// Decodes an Ogg file ahead of a streamed source, on a worker thread where there is one, so the
// frame only copies samples that are ready. It reads the file as the source would play it when
// looping: to its end, then again from its start; whether the source loops is decided by the taker,
// so the samples never depend on when the worker ran. Without threads it decodes when asked.
class StreamDecoder {
  public:
    // Samples per channel the worker keeps decoded ahead of the taker.
    static constexpr int kAheadSamples = 65536;

    // What follows a block's samples.
    enum class Mark { kNone, kEnd, kDamaged };
    struct Block {
        std::vector<int16_t> pcm;  // interleaved
        Mark mark = Mark::kNone;
    };

    StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;
    ~StreamDecoder();

    // False when the file cannot be opened. withWorker false decodes on the taker's thread only.
    bool Open(const std::string& path, int channels, bool withWorker = true);
    // The next block, waiting for it (or decoding it here) when it is not ready; false once the
    // file has nothing more to give, also after a failed seek back to its start.
    bool Take(Block& block);
    bool hasWorker() const { return worker_.joinable(); }
    // True when the worker holds its full lead (or has finished, or there is none).
    bool ahead() const;

  private:
    // On the worker, or on the taker without one; false when decoding has finished.
    bool DecodeBlock(Block& block);
    void Work();

    std::unique_ptr<OggVorbis_File> file_;  // set once open
    int channels_ = 1;
    bool afterSeek_ = false;  // nothing decoded since the last seek to the start
    bool finished_ = false;   // worker side: no more blocks will come

    std::thread worker_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> ready_;
    int64_t readySamples_ = 0;
    bool done_ = false;  // shared: the worker has pushed its last block
    bool stop_ = false;
};

}  // namespace platform
