/*
 * Keeps Instance pointing at whichever Reference most recently ran Awake or Update.
 */
#include "state/Reference.hpp"

namespace gulpo {

platform::Ref<Reference> Reference::Instance;

void Reference::Awake() {
    Instance = SelfRef<Reference>();
}

void Reference::Update() {
    if (Instance.Get() != this) Instance = SelfRef<Reference>();
}

}  // namespace gulpo
