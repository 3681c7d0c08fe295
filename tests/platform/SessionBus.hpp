/*
 * Gives a test its own D-Bus daemon, simulated desktop services on it, and a way to run programs
 * against both. A SessionBus comes first, since its address() is what a FakeDesktop connects to,
 * and it should outlive that object. FakeDesktop answers calls on its own thread and stores what
 * it was asked in public containers guarded by mu. A test reads those records and can hand a
 * stored command to RunProgram to do what the timer would have done.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace gulpo::test {

// Runs a program with an argument vector and extra environment entries; answers its exit code.
inline int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {}) {
    // Extra entries go in front and duplicates are kept. glibc's getenv takes the first match, so
    // an extra LANG=C hides an inherited LANG.
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e; ++e) env.push_back(*e);
    // Both arrays hold bare pointers into the strings, so env must be complete before en is
    // filled: a later push_back could move them.
    std::vector<char*> a, en;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const auto& s : env) en.push_back(const_cast<char*>(s.c_str()));
    en.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), en.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Exit code 3 comes back as 3; a child ended by a signal gives -1, the same answer as a failed
    // start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private session bus of our own (dbus-daemon from Debian), gone with the object.
class SessionBus {
  public:
    SessionBus() {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // It complains that it cannot raise its file limit when not run as a system service.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end has to be closed before reading. With it open, a daemon that
        // exits without printing a line would never bring the read to end of file, and the loop
        // would hang.
        close(out[1]);
        char c;
        while (pid_ && read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(out[0]);
    }
    ~SessionBus() {
        // Zero means nothing was started, and kill with pid 0 would signal the test's own process
        // group. The wait reaps the child.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }
    bool ok() const { return !address_.empty(); }

  private:
    pid_t pid_ = 0;
    std::string address_;
};

// The two desktop services a reminder needs, on a test bus: a systemd user manager that keeps
// transient timers (never running them: the test runs their commands itself) and a
// notification server that records what it is asked to show.
class FakeDesktop {
  public:
    struct Shown {
        std::string app, summary, body;
    };

    // All setup happens before the loop thread starts, because an sd_bus connection must not be
    // used by two threads at once. sd-bus keeps `this` as userdata, so the object has to stay
    // where it was built. If connecting fails, there is no thread and nothing is answered.
    FakeDesktop(const std::string& address, bool withSystemd) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0) return;
        if (withSystemd) {
            sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager",
                                     kManager, this);
            sd_bus_request_name(bus_, "org.freedesktop.systemd1", 0);
        }
        sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                 kNotifications, this);
        sd_bus_request_name(bus_, "org.freedesktop.Notifications", 0);
        thread_ = std::thread([this] {
            // A positive result means there may be more to handle, so process runs again at once.
            // The idle wait is capped at 20,000 microseconds, so stop_ is noticed within about 20
            // ms on a quiet bus.
            while (!stop_) {
                int r = sd_bus_process(bus_, nullptr);
                if (r > 0) continue;
                if (r < 0) break;
                sd_bus_wait(bus_, 20'000);
            }
        });
    }
    ~FakeDesktop() {
        // The thread uses bus_ until its loop ends, so it is joined before the connection is
        // closed.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        sd_bus_flush_close_unref(bus_);
    }

    // What ListUnitsByNames reports for a timer it keeps.
    std::string activeState = "active";
    // Refuses every new timer, as a user manager short of rights or memory would.
    bool refuse = false;

    std::mutex mu;
    // started and stopped keep call order and repeats, while timers holds what is running now.
    // Stopping a timer leaves its delayUs and command entries in place.
    std::vector<std::string> started, stopped;
    std::set<std::string> timers;
    std::map<std::string, uint64_t> delayUs;
    std::map<std::string, std::vector<std::string>> command;  // timer -> its service's ExecStart argv
    std::vector<Shown> shown;

  private:
    // Messages are read front to back: name, mode, the timer's properties, then the auxiliary
    // units. Containers that were entered must be left again, and unwanted values skipped, or the
    // next read fails to line up.
    static int StartTransientUnit(sd_bus_message* m, void* self, sd_bus_error* error) {
        auto& d = *static_cast<FakeDesktop*>(self);
        if (d.refuse) return sd_bus_error_set(error, "org.freedesktop.DBus.Error.AccessDenied", "refused");
        const char *name = nullptr, *mode = nullptr;
        sd_bus_message_read(m, "ss", &name, &mode);
        uint64_t delay = 0;
        sd_bus_message_enter_container(m, 'a', "(sv)");
        while (sd_bus_message_enter_container(m, 'r', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(m, "s", &key);
            if (std::strcmp(key, "OnActiveUSec") == 0) {
                sd_bus_message_enter_container(m, 'v', "t");
                sd_bus_message_read(m, "t", &delay);
                sd_bus_message_exit_container(m);
            } else {
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
        // Arguments from all ExecStart entries of all auxiliary units end up in this one list, so
        // it equals one command when a single entry is sent.
        std::vector<std::string> argv;
        sd_bus_message_enter_container(m, 'a', "(sa(sv))");
        while (sd_bus_message_enter_container(m, 'r', "sa(sv)") > 0) {
            const char* service = nullptr;
            sd_bus_message_read(m, "s", &service);
            sd_bus_message_enter_container(m, 'a', "(sv)");
            while (sd_bus_message_enter_container(m, 'r', "sv") > 0) {
                const char* key = nullptr;
                sd_bus_message_read(m, "s", &key);
                if (std::strcmp(key, "ExecStart") == 0) {
                    sd_bus_message_enter_container(m, 'v', "a(sasb)");
                    sd_bus_message_enter_container(m, 'a', "(sasb)");
                    while (sd_bus_message_enter_container(m, 'r', "sasb") > 0) {
                        // path and ignoreFailure are read just to move past them; the program name
                        // that is kept is the array's first element. read_strv hands over an
                        // allocated array of allocated strings, hence both frees.
                        const char* path = nullptr;
                        char** strv = nullptr;
                        int ignoreFailure = 0;
                        sd_bus_message_read(m, "s", &path);
                        sd_bus_message_read_strv(m, &strv);
                        sd_bus_message_read(m, "b", &ignoreFailure);
                        for (char** s = strv; s && *s; ++s) {
                            argv.push_back(*s);
                            free(*s);
                        }
                        free(strv);
                        sd_bus_message_exit_container(m);
                    }
                    sd_bus_message_exit_container(m);
                    sd_bus_message_exit_container(m);
                } else {
                    sd_bus_message_skip(m, "v");
                }
                sd_bus_message_exit_container(m);
            }
            sd_bus_message_exit_container(m);
            sd_bus_message_exit_container(m);
        }
        sd_bus_message_exit_container(m);
        {
            // Recorded before the reply goes out, so a caller that has its answer finds the timer
            // here. Starting a name again adds to started and replaces its delay and command.
            std::lock_guard<std::mutex> lock(d.mu);
            d.started.push_back(name);
            d.timers.insert(name);
            d.delayUs[name] = delay;
            d.command[name] = argv;
        }
        return sd_bus_reply_method_return(m, "o", "/org/freedesktop/systemd1/job/1");
    }
    static int ListUnitsByNames(sd_bus_message* m, void* self, sd_bus_error*) {
        auto& d = *static_cast<FakeDesktop*>(self);
        char** names = nullptr;
        sd_bus_message_read_strv(m, &names);
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(m, &reply);
        sd_bus_message_open_container(reply, 'a', "(ssssssouso)");
        // Names that are not kept get a row too, reading not-found, inactive, dead. The null test
        // covers an empty request.
        for (char** n = names; n && *n; ++n) {
            std::lock_guard<std::mutex> lock(d.mu);
            bool kept = d.timers.count(*n) != 0;
            sd_bus_message_append(reply, "(ssssssouso)", *n, "", kept ? "loaded" : "not-found",
                                  kept ? d.activeState.c_str() : "inactive", kept ? "waiting" : "dead", "",
                                  "/org/freedesktop/systemd1/unit/x", 0u, "", "/");
            free(*n);
        }
        free(names);
        sd_bus_message_close_container(reply);
        int r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r;
    }
    static int StopUnit(sd_bus_message* m, void* self, sd_bus_error* error) {
        auto& d = *static_cast<FakeDesktop*>(self);
        const char *name = nullptr, *mode = nullptr;
        sd_bus_message_read(m, "ss", &name, &mode);
        std::lock_guard<std::mutex> lock(d.mu);
        // erase gives 0 for a name that is not kept, so stopping a timer twice answers NoSuchUnit
        // the second time and adds nothing to stopped.
        if (!d.timers.erase(name))
            return sd_bus_error_set(error, "org.freedesktop.systemd1.NoSuchUnit", "Unit not loaded.");
        d.stopped.push_back(name);
        return sd_bus_reply_method_return(m, "o", "/org/freedesktop/systemd1/job/2");
    }
    static int Notify(sd_bus_message* m, void* self, sd_bus_error*) {
        auto& d = *static_cast<FakeDesktop*>(self);
        const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        uint32_t replaces = 0;
        // Reads the first five of eight arguments and leaves actions, hints and timeout alone.
        // replaces has no effect: an update is appended like a new notification.
        sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body);
        {
            std::lock_guard<std::mutex> lock(d.mu);
            d.shown.push_back({app, summary, body});
        }
        return sd_bus_reply_method_return(m, "u", uint32_t(d.shown.size()));
    }

    // sd-bus keeps a pointer to this table, so it needs static storage. Calls are checked against
    // these signatures before a handler runs, so a signature and its handler's reads must change
    // together.
    static constexpr sd_bus_vtable kManager[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("StartTransientUnit", "ssa(sv)a(sa(sv))", "o", StartTransientUnit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("ListUnitsByNames", "as", "a(ssssssouso)", ListUnitsByNames, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("StopUnit", "ss", "o", StopUnit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    static constexpr sd_bus_vtable kNotifications[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", Notify, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    sd_bus* bus_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace gulpo::test
