/*
 * Schedules reminders in the browser build by passing each request to an object the hosting page
 * puts on Module. Fire times become a delay in seconds on the way out, and the host's numbers
 * become ids and statuses on the way back. The one thing remembered here is a channel name, so ids
 * and their states are asked of the host each time.
 */
#ifdef __EMSCRIPTEN__

#include "platform/services/PageNotifications.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/LocalClock.hpp"
#include "platform/core/Log.hpp"

namespace platform {

// Every call goes through a try: a host that throws must not take the game down.
bool PageNotifications::Available() {
    return EM_ASM_INT({ return Module.gulpoReminders ? 1 : 0; }) != 0;
}

void PageNotifications::CancelAllDisplayed() {
    EM_ASM({
        try { Module.gulpoReminders.cancelShownReminders(); } catch (e) { console.warn("Gulpo: " + e); }
    });
}

void PageNotifications::RegisterChannel(const NotificationChannel& channel) {
    // Send hands this name to the host with each reminder; while it is empty, the channel id
    // stands in.
    channelName_ = channel.name;
}

int PageNotifications::Send(const Notification& n, const std::string& channelId) {
    // Whole seconds from now; the host's clock is the phone's, as the game's is.
    int64_t seconds = std::max<int64_t>(0, (n.fireTime - LocalClock::NowTicks()) / LocalClock::kTicksPerSecond);
    // A fire time already past became 0 above; the cap of 365 days, 31536000 seconds, keeps the
    // cast to int below from overflowing.
    seconds = std::min<int64_t>(seconds, 365LL * 24 * 3600);
    int id = EM_ASM_INT(
        {
            try {
                return Module.gulpoReminders.remind(UTF8ToString($0), UTF8ToString($1), $2, UTF8ToString($3),
                                                    UTF8ToString($4)) | 0;
            } catch (e) {
                console.warn("Gulpo: " + e);
                return -1;
            }
        },
        n.title.c_str(), n.text.c_str(), int(seconds), channelId.c_str(),
        (channelName_.empty() ? channelId : channelName_).c_str());
    if (id < 0) Log::Error("Notifications: the phone did not schedule the reminder");
    return id < 0 ? -1 : id;
}

NotificationStatus PageNotifications::CheckStatus(int id) {
    int status = EM_ASM_INT(
        {
            try { return Module.gulpoReminders.reminderStatus($0) | 0; } catch (e) { return 0; }
        },
        id);
    // A throwing host yields 0, so it ends as Undetermined, like any other number.
    if (status == 1) return NotificationStatus::Scheduled;
    if (status == 2) return NotificationStatus::Delivered;
    return NotificationStatus::Undetermined;
}

void PageNotifications::CancelAll() {
    EM_ASM({
        try { Module.gulpoReminders.cancelReminders(); } catch (e) { console.warn("Gulpo: " + e); }
    });
}

std::vector<int> PageNotifications::Known() const {
    // The text is copied to the C heap with room for its final zero, and freed below once parsed.
    char* list = reinterpret_cast<char*>(EM_ASM_INT({
        let text = "";
        try { text = String(Module.gulpoReminders.reminders() || ""); } catch (e) { text = ""; }
        const size = lengthBytesUTF8(text) + 1;
        const at = _malloc(size);
        if (at) stringToUTF8(text, at, size);
        return at;
    }));
    std::vector<int> ids;
    if (!list) return ids;
    // "3,4": the host's identifiers, oldest first; anything else in the text is skipped.
    for (char* p = list; *p;) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        // An overlong number saturates in strtol at the largest long, 0x7fffffff where long has 32
        // bits, so the strict bound drops it.
        if (v > 0 && v < 0x7fffffff) ids.push_back(int(v));
        p = end;
    }
    std::free(list);
    return ids;
}

}  // namespace platform

#endif
