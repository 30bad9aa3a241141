/*
 * Raises PauseChanged on behalf of callers, who can't invoke it themselves.
 */
#include "engine/application.h"

namespace vanguard {

void Application::RaisePause(bool pause) {
  PauseChanged.Invoke(pause);
}

}  // namespace vanguard
