/*
 * Carries one leaderboard call over HTTP with libcurl. Make returns a function that runs Perform
 * and passes the result to done on the calling thread, so that thread blocks until the transfer
 * ends. While it runs, curl feeds body bytes to Collect and header lines to Header. Status and
 * body are filled only when the transfer succeeds.
 */
#ifndef __EMSCRIPTEN__

#include "platform/services/internal/CurlTransport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// The body so far; past the limit the transfer stops (curl ends it when a callback takes less).
struct Sink {
    std::string body;
    bool tooLarge = false;
};
size_t Collect(char* data, size_t size, size_t n, void* out) {
    auto* sink = static_cast<Sink*>(out);
    // Checked before the append, so the body never passes the limit; exactly the limit still fits.
    if (sink->body.size() + size * n > Leaderboard::kMaxAnswerBytes) {
        sink->tooLarge = true;
        return 0;
    }
    sink->body.append(data, size * n);
    return size * n;
}
size_t Header(char* data, size_t size, size_t n, void* out) {
    std::string line(data, size * n);
    const std::string key = "retry-after:";
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Header names ignore case, so the lowered copy serves only for the match. "Retry-After: 120"
    // gives 120, 9000 is cut to 3600 and a date in words gives 0.
    if (lower.rfind(key, 0) == 0) {
        // Seconds; anything else (a date, garbage, a huge number) gives no or a bounded pause.
        long v = std::strtol(line.c_str() + key.size(), nullptr, 10);
        *static_cast<int*>(out) = int(std::clamp(v, 0L, 3600L));
    }
    return size * n;
}

}  // namespace

Leaderboard::Transport CurlTransport::Make() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return [](const Leaderboard::Call& call, std::function<void(Leaderboard::Http)> done) { done(Perform(call)); };
}

Leaderboard::Http CurlTransport::Perform(const Leaderboard::Call& call) {
    // One handle per thread, kept between calls so that curl can reuse its open connections.
    thread_local std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    CURL* h = handle.get();
    Leaderboard::Http out;
    if (!h) return out;
    // Drops the last call's options, which still point at that call's locals, but keeps the
    // connections.
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_URL, call.url.c_str());
    // Only the web's own protocols, whatever the address setting says.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 15L);
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, call.method.c_str());
    if (call.method != "GET") {
        // curl keeps only the pointer, so call.body must stay unchanged until the transfer ends.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, call.body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(call.body.size()));
    }
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    std::string auth = "Authorization: Bearer " + call.token;
    if (!call.token.empty()) headers = curl_slist_append(headers, auth.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    Sink sink;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // An answer that announces its size is refused before its body comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Leaderboard::kMaxAnswerBytes));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, Header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &out.retryAfter);
    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
        out.status = int(code);
        out.body = std::move(sink.body);
    } else if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        out.fault = "its answer is larger than " + std::to_string(Leaderboard::kMaxAnswerBytes >> 10) + " KiB";
    }
    // Not earlier: curl reads this list during the transfer and does not copy it.
    curl_slist_free_all(headers);
    return out;
}

}  // namespace platform

#endif
