/*
 * Blanks the screens through the registered UIManager, then begins the GulpoTransition required on
 * this same object.
 */
#include "scene/OpeningTransition.hpp"

#include "core/Reference.hpp"
#include "platform/GameObject.hpp"
#include "presentation/GulpoTransition.hpp"
#include "presentation/UIManager.hpp"

namespace gulpo {

void OpeningTransition::Start() {
    Reference::Instance->UIManager->EnableUI("none");
    gameObject().Require<GulpoTransition>().Begin();
}

}  // namespace gulpo
