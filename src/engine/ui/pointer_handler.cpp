/*
 * Makes the event system forget a handler that is being destroyed.
 */
#include "engine/ui/pointer_handler.h"

#include "engine/ui/event_system.h"

namespace vanguard {

PointerHandler::~PointerHandler() {
  EventSystem::Forget(*this);
}

}  // namespace vanguard
