/*
 * Plays recorded inputs back into the scene, with next as the one cursor both steps share. Before
 * a frame, only the between-frames pauses at the cursor are taken; the input step then latches the
 * touch state and moves past the frame's remaining inputs. Both match on an equal frame number, so
 * inputs must be in frame order, or the cursor stalls.
 */
#include "wiring/ReplayDriver.hpp"

#include "meta/RunRecorder.hpp"
#include "platform/input/Input.hpp"
#include "presentation/UIManager.hpp"
#include "state/Reference.hpp"

namespace gulpo {
namespace {
using Code = RunRecord::Code;
RunRecorder& Recorder() { return *RunRecorder::Instance; }
UIManager& Ui() { return *Reference::Instance->UIManager; }
}  // namespace

void ReplayDriver::BeforeFrame() {
    uint32_t n = Recorder().RunFrame();
    if (!Recorder().recording()) return;
    while (next < record.inputs.size() && record.inputs[next].frame == n &&
           record.inputs[next].code == Code::PauseBetweenFrames) {
        ++next;
        Ui().PauseBtn();
    }
}

void ReplayDriver::OnInput() {
    if (startInInput) {
        startInInput = false;
        Ui().StartPlaying();
        touching = record.touchingAtStart;
    }
    if (!Recorder().recording()) {
        platform::Input::Of(scene).LatchThisFrame(false);
        return;
    }
    uint32_t n = Recorder().RunFrame();
    // This frame's touch first, then the controls pressed in it.
    for (size_t i = next; i < record.inputs.size() && record.inputs[i].frame == n; ++i) {
        Code c = record.inputs[i].code;
        if (c == Code::TouchDown) touching = true;
        if (c == Code::TouchUp) touching = false;
    }
    // Without touch inputs the last state holds; a down then an up in one frame latches false.
    platform::Input::Of(scene).LatchThisFrame(touching);
    while (next < record.inputs.size() && record.inputs[next].frame == n) {
        Code c = record.inputs[next++].code;
        if (c == Code::PauseInFrame) Ui().PauseBtn();
    }
}

}  // namespace gulpo
