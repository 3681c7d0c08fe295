/*
 * Records on a suspended sequence's promise what it waits for and since which frame, and turns an
 * exception escaping its body into a fault report.
 */
#include "platform/core/Sequence.hpp"

#include <exception>
#include <string>

#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"

namespace platform {

void Sequence::promise_type::unhandled_exception() noexcept {
    try {
        // Rethrowing is how the exception in flight gets its type back; once reported, the
        // coroutine runs on to its final suspend.
        throw;
    } catch (const std::exception& e) {
        Scene::ReportFault("sequence", e.what());
    } catch (...) {
        Scene::ReportFault("sequence", "unknown failure");
    }
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Sequence::promise_type::Wait::Seconds;
    p.until = (p.scene ? p.scene->gameTime() : 0) + double(seconds);
    p.frameOfWait = p.scene ? p.scene->frameCount() : 0;
}

void EndOfFrame::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Sequence::promise_type::Wait::EndOfFrame;
    p.frameOfWait = p.scene ? p.scene->frameCount() : 0;
}

}  // namespace platform
