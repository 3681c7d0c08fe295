/*
 * Encodes a clip by pushing it through libvorbis and libogg: samples become blocks, blocks become
 * packets, packets become pages, and pages go to a temporary file beside the target. The three
 * header packets must go out first, then audio in chunks, then a zero-length write that ends the
 * stream. The rename at the end publishes the file once the stream has closed without an error.
 */
#include "OggWriter.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace gulpo::cliprender {

void OggWriter::write(const AudioClip& clip, const std::string& path, float quality,
                      const std::string& title) {
    // An empty clip is refused before a directory or file is created.
    if (clip.frames() == 0) throw std::runtime_error("nothing to encode");
    std::string temp = path + ".part";
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent);
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + temp);

    vorbis_info vi;
    vorbis_info_init(&vi);
    // This fails if the encoder has no mode for the given rate and quality; the info struct has to
    // be cleared then as well.
    if (vorbis_encode_init_vbr(&vi, 2, clip.sampleRate, quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("vorbis encoder refused the settings");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    if (!title.empty()) vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A serial from the file name keeps rebuilt clips byte-identical.
    ogg_stream_init(
        &os, static_cast<int>(std::hash<std::string>{}(std::filesystem::path(path).filename().string()) &
                              0x7fffffff));

    // Without force, libogg hands out a page once enough data has gathered; with force it also
    // emits a partly filled one. A page points into the stream's own memory, so it is written
    // before the next libogg call.
    auto flushPages = [&](bool force) {
        ogg_page og;
        while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.write(reinterpret_cast<const char*>(og.header), og.header_len);
            out.write(reinterpret_cast<const char*>(og.body), og.body_len);
        }
    };

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Vorbis requires audio to begin on a fresh page, so the headers are flushed out by force.
    flushPages(true);

    // Pulls out the blocks the encoder has ready. Packets go through the bitrate calls, which is
    // why vorbis_analysis gets no packet of its own. It has to run after each
    // vorbis_analysis_wrote.
    auto drain = [&]() {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flushPages(false);
            }
        }
    };

    const int64_t chunk = 4096;
    // Feeding in pieces keeps the encoder's buffer small; 10000 frames go in as 4096, 4096 and
    // 1808.
    for (int64_t at = 0; at < clip.frames(); at += chunk) {
        int n = static_cast<int>(std::min(chunk, clip.frames() - at));
        float** buf = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i) {
            size_t s = static_cast<size_t>(at + i) * 2;
            // libvorbis wants one array per channel, so the interleaved pairs are split here, and
            // peaks beyond full scale are clipped.
            buf[0][i] = std::clamp(clip.samples[s], -1.0f, 1.0f);
            buf[1][i] = std::clamp(clip.samples[s + 1], -1.0f, 1.0f);
        }
        vorbis_analysis_wrote(&vd, n);
        drain();
    }
    // A count of zero tells the encoder that the input has ended; the drain after it collects the
    // remaining blocks, the last marked as end of stream.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    flushPages(true);

    // The block and the DSP state depend on the info struct, so that one is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);

    // Closing pushes out buffered bytes, and stream errors stick, so the one test below catches a
    // failed write from anywhere above.
    out.close();
    if (!out) throw std::runtime_error("writing " + temp + " failed");
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) throw std::runtime_error("cannot move " + temp + " to " + path + ": " + ec.message());
}

}  // namespace gulpo::cliprender
