/*
 * Turns SDL controller events into focus moves, UI presses and a held finger on the scene's Input.
 * Events arrive through HandleEvent or straight from SDL's queue, wait in pending_, and are
 * handled in order by BeforeInput. What a press of A means is settled when it goes down and kept
 * in the pad until it is let go; the finger is then worked out again over all pads. The callbacks
 * are optional, so each is tested before it is called.
 */
#include "platform/input/GameController.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/core/Log.hpp"
#include "platform/input/Input.hpp"
#include "platform/input/internal/DeviceEvent.hpp"

namespace platform {

// One entry per opened controller. The id is SDL's instance id, which stays the same while the
// controller is plugged in, unlike the device index used to open it.
struct GameController::Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    bool southIsFinger = false;  // A went down as a finger, not as a press on the UI
    bool southDown = false;
    int stickX = 0, stickY = 0;  // -1, 0 or 1: the stick's last counted push
};

GameController::GameController(Scene& scene) : scene_(scene) {
    scene_.AddSystem(this);
}

// Close comes first because letting go of the finger still goes through the scene's Input. It does
// nothing if Open never succeeded.
GameController::~GameController() {
    Close();
    scene_.RemoveSystem(this);
}

// SDL counts the starts of a subsystem, so open_ keeps one start matched by the one quit in Close;
// a second call just returns true.
bool GameController::Open() {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Error(std::string("Cannot start game controller support: ") + SDL_GetError());
        return false;
    }
    open_ = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) Add(i);
    return true;
}

// The order matters: the finger is let go while the pads are still listed, and the controllers are
// closed before their subsystem quits. Waiting events are dropped so that a later Open does not
// handle input from before it.
void GameController::Close() {
    if (!open_) return;
    ReleaseAll();
    for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
    pads_.clear();
    pending_.clear();
    ShowFocus(false);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    open_ = false;
}

// The range test relies on SDL numbering its controller events in one run, from axis motion to
// sensor update. While closed, a controller event is still claimed with true but not kept.
bool GameController::HandleEvent(const DeviceEvent& event) {
    const SDL_Event& e = event.sdl;
    if (e.type < SDL_CONTROLLERAXISMOTION || e.type > SDL_CONTROLLERSENSORUPDATE) return false;
    if (open_) pending_.push_back(event);
    return true;
}

// The real release of A that follows later changes nothing, because southDown is already false. A
// stick still pushed counts as a new push at its next motion event.
void GameController::ReleaseAll() {
    for (Pad& p : pads_) {
        p.southDown = p.southIsFinger = false;
        p.stickX = p.stickY = 0;
    }
    UpdateFinger();
}

int GameController::connected() const {
    return int(pads_.size());
}

// The pointer leads into pads_, so it holds only until a pad is added or removed.
GameController::Pad* GameController::Find(int32_t id) {
    for (Pad& p : pads_)
        if (p.id == id) return &p;
    return nullptr;
}

void GameController::Add(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (Find(id)) return;  // the start opens those plugged in, then SDL announces them too
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        Log::Error(std::string("Cannot open a game controller: ") + SDL_GetError());
        return;
    }
    const char* name = SDL_GameControllerName(c);
    Log::Info(std::string("Game controller connected: ") + (name ? name : "unnamed"));
    pads_.push_back({c, id});
}

// The finger is worked out after the erase, so one held by the lost pad is let go. An id that was
// never opened returns early and does not call onUnplugged.
void GameController::Remove(int32_t id) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    Log::Info("Game controller disconnected");
    UpdateFinger();
    if (onUnplugged) onUnplugged();
}

// All pads together make one finger: with A held on two of them, letting go of one keeps it down.
void GameController::UpdateFinger() {
    bool held = std::any_of(pads_.begin(), pads_.end(), [](const Pad& p) { return p.southIsFinger; });
    Input::Of(scene_).SetPadHeld(held);
}

void GameController::ShowFocus(bool shown) {
    if (onFocusShown) onFocusShown(shown);
}

void GameController::MoveFocus(Vec2 direction) {
    if (onFocusMove) onFocusMove(direction);
}

// A repeated state is ignored, so onFocusPress is asked once per press. Its answer decides for the
// whole press: a press the UI took does not become a finger if the focus goes away before the
// release.
void GameController::South(Pad& pad, bool down) {
    if (down == pad.southDown) return;
    pad.southDown = down;
    if (down) {
        // A press on the UI while it has something to press; otherwise a finger for flying.
        pad.southIsFinger = !(onFocusPress && onFocusPress());
    } else {
        pad.southIsFinger = false;
    }
    UpdateFinger();
}

// Two thresholds keep a trembling stick from moving the focus twice. Readings of 17000, 12000,
// 17000 move once, since 12000 is not under kStickRelease; after 7000, last is 0 and the next
// 17000 moves again. A swing straight from 17000 to -17000 also moves, because -1 differs from 1.
void GameController::Stick(int& last, int value, bool horizontal) {
    int push = value >= kStickPush ? 1 : value <= -kStickPush ? -1 : 0;
    if (push == 0) {
        if (std::abs(value) < kStickRelease) last = 0;
        return;
    }
    if (push == last) return;
    last = push;
    // SDL's stick y grows downwards; the canvas's upwards.
    MoveFocus(horizontal ? Vec2{float(push), 0} : Vec2{0, float(-push)});
}

void GameController::Handle(const DeviceEvent& event) {
    const SDL_Event& e = event.sdl;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Add(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            Remove(e.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = Find(e.cbutton.which);
            if (!pad) break;
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_A:
                    South(*pad, down);
                    break;
                case SDL_CONTROLLER_BUTTON_START:
                    if (down && onStart) onStart();
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    if (down) MoveFocus({0, 1});
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    if (down) MoveFocus({0, -1});
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    if (down) MoveFocus({-1, 0});
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    if (down) MoveFocus({1, 0});
                    break;
                default:
                    break;
            }
            break;
        }
        // The axes keep separate push states, so a diagonal push gives one horizontal and one
        // vertical move.
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = Find(e.caxis.which);
            if (!pad) break;
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) Stick(pad->stickX, e.caxis.value, true);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) Stick(pad->stickY, e.caxis.value, false);
            break;
        }
        default:
            break;
    }
}

void GameController::BeforeInput() {
    if (!open_) return;
    // Without a window nothing else reads SDL's queue: take the controller events from it, and drop
    // the joystick events SDL sends beside them.
    SDL_PumpEvents();
    SDL_Event buffer[32];
    int n;
    // SDL_GETEVENT removes what it copies, so the loop empties the queue 32 events at a time; 0 or
    // an error ends it.
    while ((n = SDL_PeepEvents(buffer, 32, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION,
                               SDL_CONTROLLERSENSORUPDATE)) > 0)
        for (int i = 0; i < n; ++i) pending_.push_back(DeviceEvent{buffer[i]});
    SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYBATTERYUPDATED);
    // Handlers may change the canvas (and so what the focus may reach): take this frame's first.
    std::vector<DeviceEvent> events;
    // Events that arrive while the handlers run land in the emptied pending_ and wait for the next
    // frame.
    events.swap(pending_);
    // The focus is updated before the first event and after each one, since plugging in or out
    // changes pads_ and a press later in the same batch depends on it.
    ShowFocus(!pads_.empty());
    for (const DeviceEvent& e : events) {
        Handle(e);
        ShowFocus(!pads_.empty());
    }
}

}  // namespace platform
