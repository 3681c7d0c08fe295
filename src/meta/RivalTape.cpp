/*
 * Compares the running score with the record's ascending rival scores and moves a single shared
 * tape ahead of the player when the next one is close. The cursor next goes forward within a run,
 * so a rival is announced at most once.
 */
#include "meta/RivalTape.hpp"

#include "cues/AnimationPlayer.hpp"
#include "meta/CloudOneServices.hpp"
#include "meta/RunRecorder.hpp"
#include "platform/core/NumberFormat.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {

void RivalTape::Update() {
    TheGameManager& gm = *TheGameManager::Instance;
    RunRecorder& recorder = *RunRecorder::Instance;
    if (!gm.IsPlaying || !recorder.recording()) return;
    const std::vector<int>& rivals = recorder.record().rivals;
    // A changed run count means a new run, so the cursor starts over.
    if (recorder.runs() != run) {
        run = recorder.runs();
        next = 0;
    }
    int score = gm.Score();
    while (next < rivals.size() && rivals[next] <= score) ++next;
    // For a rival at 200 the tape is due from score 151 to 199.
    if (next >= rivals.size() || score <= rivals[next] - 50) return;
    platform::GameObject& tape = *GameObjects::Instance->SurpasingSomeonesScore;
    platform::Vec3 at = gm.Player->transform().position();
    // One tape at a time: a later rival waits until the player has passed the last one.
    if (tape.activeSelf() && tape.transform().position().x + 10 > at.x) return;
    tape.SetActive(true);
    tape.transform().SetPosition({at.x + 40, 0, 1});
    // The cursor moves on even if no named rival matches below; the tape is then laid without a
    // message.
    int target = rivals[next++];
    for (const CloudOneServices::Rival& r : CloudOneServices::Instance->Rivals)
        if (r.score == target && !r.name.empty()) {
            Reference::Instance->AnimationPlayer->PlayInfoMassageAnimation(
                "Ispred tebe je " + r.name + " (" + platform::NumberFormat::Grouped(target) + ")!");
            break;
        }
}

}  // namespace gulpo
