/*
 * Sends the leaderboard's HTTP calls through the browser's fetch and passes on the page's online
 * and offline events, in Emscripten builds. Each call gets a number; its callback waits in a map
 * under that number, and the script carries only the number. When the request ends, the script
 * copies the result into the module's heap and calls back into C++, where the number finds the
 * callback, which is removed and then run. Network events go to a list of watchers filed by owner,
 * so an owner has to unwatch before it is destroyed.
 */
#ifdef __EMSCRIPTEN__

#include "platform/services/internal/FetchTransport.hpp"

#include <emscripten.h>

#include <map>
#include <utility>
#include <vector>

// The request on the page's fetch; its answer comes back through gulpo_fetch_answer. Like the
// desktop's: only http and https, 15 s at most, no cookies, nothing from the browser's cache,
// Retry-After in seconds (bounded), and a body past the limit is not read.
EM_JS(void, gulpo_fetch_start,
      (int id, const char* method, const char* url, const char* token, const char* body, int bodyLength,
       int maxBytes),
      {
          const m = UTF8ToString(method);
          const u = UTF8ToString(url);
          const t = UTF8ToString(token);
          const b = bodyLength > 0 ? UTF8ToString(body, bodyLength) : "";
          const empty = new Uint8Array(0);
          const answer = (status, bytes, retryAfter, fault) => {
              const f = new TextEncoder().encode(fault || "");
              const put = (a) => {
                  const p = _malloc(a.length + 1);
                  HEAPU8.set(a, p);
                  return p;
              };
              const bp = put(bytes);
              const fp = put(f);
              try {
                  // The C++ side copies body and fault into strings before it returns, so both
                  // heap blocks can be freed right after the call. The spare byte in each keeps an
                  // empty array from asking malloc for zero bytes.
                  _gulpo_fetch_answer(id, status, bp, bytes.length, retryAfter, fp, f.length);
              } finally {
                  _free(bp);
                  _free(fp);
              }
          };
          const tooLarge = "its answer is larger than " + (maxBytes >> 10) + " KiB";
          (async () => {
              let target = null;
              try {
                  // An address without a scheme throws here, as no base is given, and leaves
                  // target null, so the check below refuses it like a wrong scheme.
                  target = new URL(u);
              } catch (e) {
              }
              if (!target || (target.protocol !== "http:" && target.protocol !== "https:"))
                  return answer(0, empty, 0, "the address is not http or https");
              if (typeof fetch !== "function") return answer(0, empty, 0, "this browser has no fetch");
              const abort = typeof AbortController === "function" ? new AbortController() : null;
              const timer = setTimeout(() => abort && abort.abort(), 15000);
              try {
                  const headers = {};
                  // A GET without it is a simple request: no preflight.
                  if (m !== "GET") headers["Content-Type"] = "application/json";
                  // This header makes a cross-origin request need a preflight, so a call without a
                  // token goes without it.
                  if (t) headers["Authorization"] = "Bearer " + t;
                  // fetch throws only when there is no response at all or it is aborted; a 404 or
                  // 500 comes back as a normal response with its status. The timer is cleared in
                  // the finally below, so the 15 s cover reading the body too.
                  const res = await fetch(u, {
                      method: m,
                      headers: headers,
                      body: m === "GET" ? undefined : b,
                      cache: "no-store",
                      credentials: "omit",
                      signal: abort ? abort.signal : undefined,
                  });
                  // A missing header or a date gives NaN and counts as 0; "120" gives 120, "-5"
                  // gives 0 and "7200" gives 3600.
                  const ra = parseInt(res.headers.get("Retry-After") || "", 10);
                  const retryAfter = Number.isFinite(ra) ? Math.min(Math.max(ra, 0), 3600) : 0;
                  // A missing header reads as 0 and passes. This test only spares a needless
                  // download; the count of bytes below is what holds the limit.
                  if (Number(res.headers.get("Content-Length")) > maxBytes) {
                      if (abort) abort.abort();
                      return answer(0, empty, 0, tooLarge);
                  }
                  const chunks = [];
                  let size = 0;
                  // Content-Length may be absent or count compressed bytes, so the decoded bytes
                  // are added up as they arrive and reading stops at the first chunk that passes
                  // the limit.
                  if (res.body && res.body.getReader) {
                      const reader = res.body.getReader();
                      for (;;) {
                          const step = await reader.read();
                          if (step.done) break;
                          size += step.value.length;
                          if (size > maxBytes) {
                              // cancel returns a promise; its rejection is swallowed so that it
                              // does not surface as an unhandled one.
                              reader.cancel().catch(() => {});
                              return answer(0, empty, 0, tooLarge);
                          }
                          chunks.push(step.value);
                      }
                  } else {
                      // Without a stream reader the size is known only once the whole body is in
                      // memory.
                      const whole = new Uint8Array(await res.arrayBuffer());
                      if (whole.length > maxBytes) return answer(0, empty, 0, tooLarge);
                      chunks.push(whole);
                      size = whole.length;
                  }
                  // Joins the chunks in order: chunks of 3 and 5 bytes go to offsets 0 and 3 of an
                  // array of 8.
                  const all = new Uint8Array(size);
                  let at = 0;
                  for (const c of chunks) {
                      all.set(c, at);
                      at += c.length;
                  }
                  answer(res.status, all, retryAfter, "");
              } catch (e) {
                  // No answer (away, refused, cut, or not allowed to this page): status 0, as on
                  // the desktop; the browser says why in its console.
                  answer(0, empty, 0, "");
              } finally {
                  clearTimeout(timer);
              }
          })();
      });

// Adds the page's listeners once, however many watchers ask, and returns the state now: 0 only
// when the browser says outright that it is offline. Without a window it answers 1 and no events
// will follow.
EM_JS(int, gulpo_network_watch, (), {
    if (typeof window === "undefined" || !window.addEventListener) return 1;
    if (!Module.gulpoNetworkWatched) {
        Module.gulpoNetworkWatched = true;
        window.addEventListener("online", () => _gulpo_network_changed(1));
        window.addEventListener("offline", () => _gulpo_network_changed(0));
    }
    return typeof navigator === "undefined" || navigator.onLine !== false ? 1 : 0;
});

namespace platform {
namespace {

// A static inside the function is built on first use, so the order in which source files set up
// their globals does not matter.
std::map<int, std::function<void(Leaderboard::Http)>>& Pending() {
    static std::map<int, std::function<void(Leaderboard::Http)>> pending;
    return pending;
}
int nextCall = 0;

std::vector<std::pair<const void*, std::function<void(bool)>>>& Watchers() {
    static std::vector<std::pair<const void*, std::function<void(bool)>>> watchers;
    return watchers;
}

}  // namespace

Leaderboard::Transport FetchTransport::Make() {
    return [](const Leaderboard::Call& call, std::function<void(Leaderboard::Http)> done) {
        const int id = ++nextCall;
        Pending()[id] = std::move(done);
        // The script turns these pointers into its own strings before its first await, so the
        // call's text need only live until this returns. The callback is filed first, so that an
        // answer can find it.
        gulpo_fetch_start(id, call.method.c_str(), call.url.c_str(), call.token.c_str(), call.body.c_str(),
                          int(call.body.size()), int(Leaderboard::kMaxAnswerBytes));
    };
}

// The return value is the state at this moment; later changes come through the callback.
bool FetchTransport::WatchNetwork(const void* owner, std::function<void(bool)> changed) {
    Watchers().emplace_back(owner, std::move(changed));
    return gulpo_network_watch() != 0;
}

// Removes every entry of the owner, and does nothing for an owner that has none.
void FetchTransport::Unwatch(const void* owner) {
    auto& w = Watchers();
    std::erase_if(w, [owner](const auto& entry) { return entry.first == owner; });
}

}  // namespace platform

extern "C" {

// KEEPALIVE stops the linker from dropping a function that only the script calls.
EMSCRIPTEN_KEEPALIVE void gulpo_fetch_answer(int id, int status, const char* body, int bodyLength, int retryAfter,
                                             const char* fault, int faultLength) {
    auto& pending = platform::Pending();
    auto it = pending.find(id);
    // A number without a callback has been answered already.
    if (it == pending.end()) return;
    // The callback leaves the map before it runs, because it may start another call and so change
    // the map.
    std::function<void(platform::Leaderboard::Http)> done = std::move(it->second);
    pending.erase(it);
    platform::Leaderboard::Http r;
    r.status = status;
    if (body && bodyLength > 0) r.body.assign(body, size_t(bodyLength));
    r.retryAfter = retryAfter;
    if (fault && faultLength > 0) r.fault.assign(fault, size_t(faultLength));
    done(std::move(r));
}

EMSCRIPTEN_KEEPALIVE void gulpo_network_changed(int up) {
    // A copy: a watcher may stop watching while it is told.
    auto watchers = platform::Watchers();
    for (auto& w : watchers) w.second(up != 0);
}
}

#endif
