/*
 * Schedules reminders as transient timers of the systemd user manager, so they can fire after the
 * game has gone: each timer starts a service that runs busctl, which calls the desktop's Notify.
 * The constructor loads the stored records, then looks for the session bus, the manager and
 * busctl, leaving the reason in why_ when one is missing. Send, CheckStatus and CancelAll do no
 * bus work unless available() holds. Send and CancelAll write their changes to the records file,
 * and unit names are rebuilt from the ids found there.
 */
#ifndef __EMSCRIPTEN__

#include "platform/services/DesktopNotifications.hpp"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/core/LocalClock.hpp"
#include "platform/core/Log.hpp"

namespace platform {
namespace {

constexpr const char* kSystemd = "org.freedesktop.systemd1";
constexpr const char* kSystemdPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr uint64_t kCallTimeoutUs = 5'000'000;

// Frees an error and a reply at the end of a call's scope.
struct Call {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Both calls accept the initial values, so a Call that was never used can go out of scope too.
    ~Call() {
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    }
    // sd-bus answers failures as negative errno values, so without a message from the bus -2 reads
    // "error 2".
    std::string Why(int r) const {
        return error.message ? error.message : std::string("error ") + std::to_string(-r);
    }
};

// Gives the full path, since the service's ExecStart takes an absolute one. The first match in
// PATH order wins; empty when there is none.
std::string FindOnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/bin:/bin";
    std::stringstream in(dirs);
    std::string dir;
    while (std::getline(in, dir, ':')) {
        if (dir.empty()) continue;
        std::string candidate = dir + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Unit names take letters, digits, '-' and '_' here; anything else becomes '_'.
std::string UnitSafe(std::string s) {
    // Works byte by byte: "my game" becomes "my_game", and a two-byte UTF-8 letter becomes two
    // underscores.
    for (char& c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            c = '_';
    return s;
}

int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The whole text must be the number: "", " 12" and "12x" are refused. out may be written all the
// same, as "12x" leaves 12 in it.
bool ParseInt(std::string_view text, int64_t& out) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

DesktopNotifications::DesktopNotifications(Config config) : config_(std::move(config)) {
    config_.unitPrefix = UnitSafe(config_.unitPrefix.empty() ? "reminder" : config_.unitPrefix);
    // Comes before the bus work, whose early returns would skip it: Known answers from the records
    // even without a bus.
    Load();
    int r = 0;
    if (config_.busAddress.empty()) {
        r = sd_bus_open_user(&bus_);
    } else if ((r = sd_bus_new(&bus_)) >= 0) {
        sd_bus_set_address(bus_, config_.busAddress.c_str());
        // Makes sd_bus_start introduce this connection to the bus with Hello, which a message bus
        // wants before any other call.
        sd_bus_set_bus_client(bus_, 1);
        r = sd_bus_start(bus_);
    }
    if (r < 0) {
        why_ = "no session bus";
        // Leaves bus_ null, which the destructor's call accepts.
        bus_ = sd_bus_flush_close_unref(bus_);
        return;
    }
    Call call;
    r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &call.error, &call.reply, "s", kSystemd);
    // An int, not a bool: sd-bus writes a "b" value through an int pointer.
    int owned = 0;
    if (r < 0 || sd_bus_message_read(call.reply, "b", &owned) < 0 || !owned) {
        why_ = "no systemd user manager on the session bus";
        return;
    }
    notifier_ = FindOnPath("busctl");
    if (notifier_.empty()) why_ = "busctl, which shows the reminder, is missing";
}

DesktopNotifications::~DesktopNotifications() {
    sd_bus_flush_close_unref(bus_);
}

std::string DesktopNotifications::UnitStem(int id) const {
    // One install's reminders apart from another's on the same desktop.
    char tag[9];
    // Masked to 32 bits, the hash is eight hex digits, which with the terminator fill tag. Load
    // brings back ids only, so prefix, folder and hash must match those of the run that made a
    // timer, or CheckStatus and CancelAll ask for another name.
    std::snprintf(tag, sizeof tag, "%08zx", std::hash<std::string>{}(config_.dataDir) & 0xffffffffu);
    return config_.unitPrefix + "-" + tag + "-" + std::to_string(id);
}

std::string DesktopNotifications::TimerUnit(int id) const {
    return UnitStem(id) + ".timer";
}

void DesktopNotifications::Load() {
    std::ifstream in(RecordsPath());
    // No file yet, as on a first run, is not an error.
    if (!in) return;
    std::string line;
    bool bad = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string a, b;
        words >> a >> b;
        int64_t x = 0, y = 0;
        // Two kinds of line are read: "next 8" sets the next id, and "7 5000" is reminder 7 due at
        // Unix second 5000. The range check comes before the narrowing to int.
        if (a == "next" && ParseInt(b, x) && x > 0 && x < INT32_MAX)
            nextId_ = int(x);
        else if (ParseInt(a, x) && ParseInt(b, y) && x > 0 && x < INT32_MAX)
            reminders_.push_back({int(x), y});
        else if (!line.empty())
            bad = true;
    }
    // A missing or stale "next" line must not give out a recorded id again: with records 4 and 9
    // the next id is at least 10.
    for (const Reminder& r : reminders_)
        if (r.id >= nextId_) nextId_ = r.id + 1;
    if (bad) Log::Error("Notifications: unreadable lines in " + RecordsPath() + " were skipped");
}

void DesktopNotifications::Store() const {
    std::error_code ec;
    std::filesystem::create_directories(config_.dataDir, ec);
    // Written beside the records and then renamed over them, so an interrupted write leaves the
    // old file whole.
    std::string tmp = RecordsPath() + ".new";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << "next " << nextId_ << "\n";
        for (const Reminder& r : reminders_) out << r.id << " " << r.fireUnixSeconds << "\n";
        // A failed open or write leaves the stream in a failed state, so this one test covers them
        // all, a folder that could not be created included.
        if (!out.flush()) {
            Log::Error("Notifications: cannot write " + tmp);
            return;
        }
    }
    std::filesystem::rename(tmp, RecordsPath(), ec);
    if (ec) Log::Error("Notifications: cannot write " + RecordsPath() + ": " + ec.message());
}

// The freedesktop API closes notifications only by the identifier its Notify answered, and ours
// are shown by the timers after the game may have gone; the notification server expires them.
void DesktopNotifications::CancelAllDisplayed() {}

void DesktopNotifications::RegisterChannel(const NotificationChannel& channel) {
    // Nothing is registered with the desktop; the name only goes into the units' descriptions.
    channelName_ = channel.name;
}

int DesktopNotifications::Send(const Notification& n, const std::string& channelId) {
    if (!available()) {
        // Logged once per object, however many reminders are asked for.
        if (!told_) Log::Info("Notifications: unavailable (" + why_ + "); no reminder is scheduled");
        told_ = true;
        return -1;
    }
    // Ten ticks make a microsecond: 50,000,000 ticks ahead is 5,000,000 us, or five seconds. A
    // time already past gives 0 and fires at once.
    int64_t delayUs = std::max<int64_t>(0, (n.fireTime - LocalClock::NowTicks()) / 10);
    int id = nextId_;
    // Wraps to 1 before INT32_MAX, so ids stay positive, within what Load accepts, and apart from
    // the -1 that means failure.
    nextId_ = nextId_ >= INT32_MAX - 1 ? 1 : nextId_ + 1;
    std::string stem = UnitStem(id);
    std::string description = config_.appName + " reminder (" + (channelName_.empty() ? channelId : channelName_) + ")";
    // busctl's typed arguments are taken literally and "--" ends its options, so the texts
    // cannot change what it does (and "-1" is not read as an option).
    std::vector<std::string> argv = {notifier_,
                                     "--user",
                                     "--quiet",
                                     "--",
                                     "call",
                                     "org.freedesktop.Notifications",
                                     "/org/freedesktop/Notifications",
                                     "org.freedesktop.Notifications",
                                     "Notify",
                                     "susssasa{sv}i",
                                     config_.appName,
                                     "0",
                                     "",
                                     n.title,
                                     n.text,
                                     "0",
                                     "0",
                                     "-1"};
    // These pointers borrow argv's strings, so argv must stay unchanged until they are appended.
    // In argv the first "0" means no earlier notification is replaced, and the two before "-1" are
    // the lengths of the empty action and hint arrays.
    std::vector<const char*> args;
    for (const std::string& a : argv) args.push_back(a.c_str());
    args.push_back(nullptr);

    sd_bus_message* m = nullptr;
    // From here each step runs only if the one before succeeded, so the first error falls through
    // to the single failure branch below.
    int r = sd_bus_message_new_method_call(bus_, &m, kSystemd, kSystemdPath, kManager, "StartTransientUnit");
    std::string timer = stem + ".timer", service = stem + ".service";
    if (r >= 0) r = sd_bus_message_append(m, "ss", timer.c_str(), "fail");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sv)");
    if (r >= 0) r = sd_bus_message_append(m, "(sv)", "Description", "s", description.c_str());
    // Counted from the timer's start, not a wall-clock time, so the delay is passed as it is.
    if (r >= 0) r = sd_bus_message_append(m, "(sv)", "OnActiveUSec", "t", uint64_t(delayUs));
    // One second; systemd's default would let the timer fire up to a minute late.
    if (r >= 0) r = sd_bus_message_append(m, "(sv)", "AccuracyUSec", "t", uint64_t(1'000'000));
    // The timer unloads once it has fired, and CheckStatus reads its absence as a sign of
    // delivery.
    if (r >= 0) r = sd_bus_message_append(m, "(sv)", "RemainAfterElapse", "b", 0);
    if (r >= 0) r = sd_bus_message_close_container(m);
    // The service is created in the same call. It shares the timer's stem, which is how systemd
    // pairs the two without a Unit property.
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sa(sv))");
    if (r >= 0) r = sd_bus_message_open_container(m, 'r', "sa(sv)");
    if (r >= 0) r = sd_bus_message_append(m, "s", service.c_str());
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sv)");
    if (r >= 0) r = sd_bus_message_append(m, "(sv)", "Description", "s", description.c_str());
    if (r >= 0) r = sd_bus_message_open_container(m, 'r', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "ExecStart");
    // An ExecStart entry is the program's path, its full argument list with the program first, and
    // whether a failing exit is ignored.
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "a(sasb)");
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sasb)");
    if (r >= 0) r = sd_bus_message_open_container(m, 'r', "sasb");
    if (r >= 0) r = sd_bus_message_append(m, "s", notifier_.c_str());
    if (r >= 0) r = sd_bus_message_append_strv(m, const_cast<char**>(args.data()));
    if (r >= 0) r = sd_bus_message_append(m, "b", 0);
    // Closes the seven containers still open, from the service's array down to the ExecStart
    // entry; opening another above means changing this count.
    for (int i = 0; i < 7 && r >= 0; ++i) r = sd_bus_message_close_container(m);
    Call call;
    if (r >= 0) r = sd_bus_call(bus_, m, kCallTimeoutUs, &call.error, &call.reply);
    sd_bus_message_unref(m);
    if (r < 0) {
        Log::Error("Notifications: the reminder could not be scheduled: " + call.Why(r));
        // nextId_ has moved on, and is stored so that a later run does not reuse this id: a call
        // that timed out may still have made the timer.
        Store();
        return -1;
    }
    // Whole seconds, rounded down: a delay of 2,500,000 us is recorded as now plus 2.
    reminders_.push_back({id, UnixNow() + delayUs / 1'000'000});
    Store();
    return id;
}

NotificationStatus DesktopNotifications::CheckStatus(int id) {
    if (!available()) return NotificationStatus::Unavailable;
    auto it = std::find_if(reminders_.begin(), reminders_.end(), [id](const Reminder& r) { return r.id == id; });
    if (it == reminders_.end()) return NotificationStatus::Undetermined;
    std::string timer = TimerUnit(id);
    const char* names[] = {timer.c_str(), nullptr};
    sd_bus_message* m = nullptr;
    Call call;
    int r = sd_bus_message_new_method_call(bus_, &m, kSystemd, kSystemdPath, kManager, "ListUnitsByNames");
    if (r >= 0) r = sd_bus_message_append_strv(m, const_cast<char**>(names));
    if (r >= 0) r = sd_bus_call(bus_, m, kCallTimeoutUs, &call.error, &call.reply);
    sd_bus_message_unref(m);
    if (r < 0) {
        Log::Info("Notifications: the reminder's state is not known: " + call.Why(r));
        return NotificationStatus::Undetermined;
    }
    // The signature makes every field be read, though only active is used. The strings belong to
    // the reply, which call keeps until the method returns.
    const char *name = nullptr, *description = nullptr, *load = nullptr, *active = nullptr, *sub = nullptr,
               *following = nullptr, *path = nullptr, *jobType = nullptr, *jobPath = nullptr;
    uint32_t jobId = 0;
    std::string state;
    if (sd_bus_message_enter_container(call.reply, 'a', "(ssssssouso)") > 0 &&
        sd_bus_message_read(call.reply, "(ssssssouso)", &name, &description, &load, &active, &sub, &following,
                            &path, &jobId, &jobType, &jobPath) > 0 && active)
        state = active;
    if (state == "active" || state == "activating") return NotificationStatus::Scheduled;
    // The timer is no longer active. If its time has passed it counts as delivered, though nothing
    // here confirms that it was seen; if not, it went early and its fate is unknown.
    return it->fireUnixSeconds <= UnixNow() ? NotificationStatus::Delivered : NotificationStatus::Undetermined;
}

void DesktopNotifications::CancelAll() {
    // Keeps the records when the manager cannot be reached, so a later run can still stop their
    // timers.
    if (!available()) return;
    for (const Reminder& rem : reminders_) {
        // A fresh one each turn, so every error and reply is freed and the next call starts with
        // an empty error.
        Call call;
        std::string timer = TimerUnit(rem.id);
        int r = sd_bus_call_method(bus_, kSystemd, kSystemdPath, kManager, "StopUnit", &call.error, &call.reply, "ss",
                                   timer.c_str(), "replace");
        // A timer that has already fired and gone is fine.
        if (r < 0 && !sd_bus_error_has_name(&call.error, "org.freedesktop.systemd1.NoSuchUnit"))
            Log::Info("Notifications: " + timer + " could not be stopped: " + call.Why(r));
    }
    // Records go even where a stop failed. nextId_ is left alone, so cancelled ids are not used
    // again at once.
    reminders_.clear();
    Store();
}

// Reminders that have already fired are included, as only CancelAll drops records.
std::vector<int> DesktopNotifications::Known() const {
    std::vector<int> ids;
    for (const Reminder& r : reminders_) ids.push_back(r.id);
    return ids;
}

}  // namespace platform

#endif
