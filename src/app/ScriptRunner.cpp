/*
 * Reads script lines, splits them into typed tokens and carries each out against the running
 * session. Run and RunLine share the same path, Tokenize and then Execute, which hands store edits
 * and screenshots to their own methods. Errors travel back as text, where empty means success; Run
 * turns the first one into a message and an exit code, while RunLine returns it to its caller.
 * Game time advances only through the frames command or through what a called operation does
 * itself.
 */
#include "app/ScriptRunner.hpp"

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

#include "app/GameSession.hpp"
#include "app/GameView.hpp"
#include "platform/core/FloatChars.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/store/PrefsStore.hpp"
#include "state/GameFacts.hpp"
#include "wiring/GameScene.hpp"
#include "wiring/StateReport.hpp"

namespace gulpo {

// The size is the one the target was made with, compared with the next request. The view is
// declared after the target, so it is destroyed first.
struct ScriptRunner::Offscreen {
    std::unique_ptr<platform::Renderer::Offscreen> target;
    std::unique_ptr<GameView> view;
    int width = 0, height = 0;
};

ScriptRunner::ScriptRunner(GameSession& session, std::ostream& out, std::ostream& err)
    : session_(session), ops_(session.scene()), out_(out), err_(err) {}

// Defined here because the unique_ptr can delete an Offscreen only where that type is complete.
ScriptRunner::~ScriptRunner() {
    // The view's textures belong to the offscreen target: drop it first.
    if (offscreen_) offscreen_->view.reset();
}

// Keeps one target and view between calls, so repeated screenshots of one size do not load the
// sprites again. If either side is zero or negative, both are replaced by the default.
std::string ScriptRunner::Screenshot(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) {
        // Half the canvas's size: 1110 × 540 pixels.
        width = int(GameFacts::kCanvasWidth) / 2;
        height = int(GameFacts::kCanvasHeight) / 2;
    }
    if (offscreen_ && (offscreen_->width != width || offscreen_->height != height)) {
        offscreen_->view.reset();
        offscreen_.reset();
    }
    // Built in a local and adopted only when complete: after a failure offscreen_ stays null and
    // the next screenshot tries again.
    if (!offscreen_) {
        auto o = std::make_unique<Offscreen>();
        o->target = platform::Renderer::CreateOffscreen(width, height);
        if (!o->target) return "cannot draw offscreen";
        o->width = width;
        o->height = height;
        o->view = std::make_unique<GameView>(o->target->renderer(), session_);
        offscreen_ = std::move(o);
    }
    offscreen_->view->renderer().OnDraw();
    if (!offscreen_->view->renderer().SaveScreenshot(path)) return "cannot write the screenshot " + path;
    return {};
}

// For example, call A.B 2.5 "x y" # note gives four tokens: two words, a number and a text. An
// empty or comment-only line succeeds with no tokens, which both callers check before Execute.
bool ScriptRunner::Tokenize(const std::string& line, std::vector<ScriptValue>& out, std::string& error) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        // A comment starts only where a token could: a#b stays one word.
        if (c == '#') break;
        ScriptValue v;
        if (c == '"') {
            v.kind = ScriptValue::Kind::Text;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char ch = line[i++];
                // A backslash takes the next character literally, so \" gives a quote and \n gives
                // the letter n. As the line's last character it is kept as itself, and the text is
                // then unterminated.
                if (ch == '\\' && i < line.size()) {
                    v.text += line[i++];
                } else if (ch == '"') {
                    closed = true;
                    break;
                } else {
                    v.text += ch;
                }
            }
            if (!closed) {
                error = "unterminated quoted text";
                return false;
            }
        } else {
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            v.text = line.substr(start, i - start);
            double d = 0;
            auto res = platform::FloatChars::Parse(v.text.data(), v.text.data() + v.text.size(), d);
            // The whole token must parse as a finite number, so 12abc stays a word. The typed text
            // is kept beside the number for commands that want it.
            if (res.ec == std::errc() && res.ptr == v.text.data() + v.text.size() && std::isfinite(d)) {
                v.kind = ScriptValue::Kind::Number;
                v.number = d;
            }
        }
        out.push_back(std::move(v));
    }
    return true;
}

int ScriptRunner::Run(std::istream& in) {
    std::string line;
    int lineNo = 0;
    std::vector<ScriptValue> tokens;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the script.
        ++lineNo;
        std::string error;
        bool quit = false;
        // Nothing to do here: Tokenize has already set the error reported below.
        if (!Tokenize(line, tokens, error)) {
        } else if (!tokens.empty()) {
            error = Execute(tokens, quit);
        }
        out_.flush();
        if (!error.empty()) {
            err_ << "script line " << lineNo << ": " << error << "\n";
            err_.flush();
            return 2;
        }
        if (quit) break;
    }
    return 0;
}

std::string ScriptRunner::RunLine(const std::string& line) {
    std::vector<ScriptValue> tokens;
    std::string error;
    bool quit = false;
    if (Tokenize(line, tokens, error) && !tokens.empty()) error = Execute(tokens, quit);
    out_.flush();
    return error;
}

namespace {
// Accepts 3 but not 2.5 or a quoted "3", and writes out only on success. The range is tested on
// the double first, since converting one that does not fit is undefined.
bool WholeNumber(const ScriptValue& v, long long lo, long long hi, long long& out) {
    if (v.kind != ScriptValue::Kind::Number || v.number != std::floor(v.number) || v.number < double(lo) ||
        v.number > double(hi))
        return false;
    out = static_cast<long long>(v.number);
    return true;
}
}  // namespace

// Needs at least one token, as it reads t[0] straight away.
std::string ScriptRunner::Execute(const std::vector<ScriptValue>& t, bool& quit) {
    const std::string& cmd = t[0].text;
    if (t[0].kind == ScriptValue::Kind::Text) return "a command cannot be quoted text";
    if (cmd == "quit") {
        if (t.size() != 1) return "quit takes no arguments";
        quit = true;
        return {};
    }
    if (cmd == "frames") {
        long long n = 0;
        // Zero is allowed and runs nothing. At one 1/60 s step per frame, the upper limit is about
        // 19 days of game time.
        if (t.size() != 2 || !WholeNumber(t[1], 0, 100'000'000, n))
            return "usage: frames N (N a whole number >= 0)";
        // As the window steps: while a run is watched, a shown frame is as many as its speed.
        for (long long i = 0; i < n; ++i) GameScene::Step(session_.scene());
        return {};
    }
    if (cmd == "touch") {
        if (t.size() != 2 || (t[1].text != "down" && t[1].text != "up"))
            return "usage: touch down | touch up";
        // Sets the count without running a frame, so a press held for ten frames is written as
        // touch down, frames 10, touch up.
        platform::Input::Of(session_.scene()).SetTouchCount(t[1].text == "down" ? 1 : 0);
        return {};
    }
    if (cmd == "state") {
        if (t.size() != 1) return "state takes no arguments";
        out_ << StateReport::Line(StateReport::Build(session_.scene())) << "\n";
        return {};
    }
    if (cmd == "prefs") {
        if (t.size() != 1) return "prefs takes no arguments";
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        // Keys come out in the store's own order, which ordered_json keeps. std::get throws for
        // anything but text, so a further kind of value needs its own branch.
        for (const auto& [key, value] : session_.prefs().values()) {
            if (auto* i = std::get_if<int64_t>(&value))
                j[key] = *i;
            else
                j[key] = std::get<std::string>(value);
        }
        out_ << StateReport::Line(j) << "\n";
        return {};
    }
    if (cmd == "set") {
        if (t.size() != 3) return "usage: set NAME VALUE";
        return ops_.Set(t[1].text, t[2]);
    }
    if (cmd == "call") {
        if (t.size() < 2) return "usage: call Component.Operation [args]";
        // The size check above keeps begin() + 2 within the vector; with no arguments the range is
        // empty.
        ScriptArgs args(t.begin() + 2, t.end());
        Operations::Result r = ops_.Call(t[1].text, args);
        if (!r.ok) return t[1].text + ": " + r.error;
        // An operation without a result prints nothing, so a program reading the output must not
        // wait for a line after each call.
        if (r.value) {
            nlohmann::ordered_json j = nlohmann::ordered_json::object();
            j["result"] = *r.value;
            out_ << StateReport::Line(j) << "\n";
        }
        return {};
    }
    if (cmd == "store") return StoreCommand(t);
    if (cmd == "screenshot") {
        long long w = 0, h = 0;
        // With a size out of range, the four tokens fall through to the usage message below.
        if (t.size() == 4 && WholeNumber(t[2], 16, 8192, w) && WholeNumber(t[3], 16, 8192, h))
            return Screenshot(t[1].text, int(w), int(h));
        if (t.size() != 2) return "usage: screenshot FILE [WIDTH HEIGHT]";
        return Screenshot(t[1].text);
    }
    return "unknown command " + cmd;
}

// Works on the store directly, not through the scene. A malformed command returns before the write
// at the end.
std::string ScriptRunner::StoreCommand(const std::vector<ScriptValue>& t) {
    platform::PrefsStore& store = session_.prefs();
    if (t.size() == 4 && t[1].text == "set-int") {
        long long n = 0;
        if (!WholeNumber(t[3], INT_MIN, INT_MAX, n)) return "store set-int needs a 32-bit whole number";
        store.SetInt(t[2].text, int(n));
    } else if (t.size() == 4 && t[1].text == "set-text") {
        // Uses the text as typed, so 007 is stored with its zeros.
        store.SetString(t[2].text, t[3].text);
    } else if (t.size() == 3 && t[1].text == "delete") {
        store.DeleteKey(t[2].text);
    } else {
        return "usage: store set-int KEY N | store set-text KEY TEXT | store delete KEY";
    }
    // The next start reads it: written before the script goes on.
    if (!store.Save() || !store.Flush()) return "the preferences store could not be written";
    return {};
}

}  // namespace gulpo
