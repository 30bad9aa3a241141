/*
 * Shows a desktop notification by running notify-send and waiting for it to end; success means it
 * exited with status 0.
 */
#include "app/desktop_notifier.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace vanguard {

bool DesktopNotifier::Show(const LocalNotifications::Notification& notification) {
  // After `--`, a title that starts with a dash is still read as text, not as an option.
  std::vector<std::string> arguments = {"notify-send", "--app-name=Endless Vanguard", "--",
                                        notification.title, notification.message};
  std::vector<char*> argv;
  // These pointers reach into `arguments`, which must stay unchanged until the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, "notify-send", nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vanguard
