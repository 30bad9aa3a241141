/*
 * Builds and parses the plus-separated announcement lines, and hands callers either the registered
 * service to post them through or a logging fallback.
 */
#include "online/chat_announcements.h"

#include <vector>

#include "engine/debug_log.h"

namespace vanguard {
namespace {

class LoggedAnnouncements final : public ChatAnnouncements {
 public:
  void SendMessage(const std::string& message) override {
    Debug::Log("chat announcement (no chat client): " + message);
  }
};

// Borrowed, never deleted here, so a service must be unregistered or replaced before it is
// destroyed.
ChatAnnouncements* registered = nullptr;

}  // namespace

ChatAnnouncements& ChatAnnouncements::Current() {
  static LoggedAnnouncements logged;
  return registered != nullptr ? *registered : logged;
}

void ChatAnnouncements::Register(ChatAnnouncements* service) {
  registered = service;
}

std::string ChatAnnouncements::SpecialGachaGrade4(std::string_view nickname,
                                                  std::string_view heroNameKey) {
  std::string line(specialMarker);
  line.append("+").append(nickname).append("+").append(heroNameKey).append("+");
  line.append(specialGachaGrade4Key);
  return line;
}

bool ChatAnnouncements::IsSpecial(std::string_view message) {
  // The marker counts anywhere in the line, not just at its start.
  return message.find(specialMarker) != std::string_view::npos;
}

std::optional<ChatAnnouncements::Announcement> ChatAnnouncements::Parse(std::string_view message) {
  if (!IsSpecial(message)) return std::nullopt;
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t plus = message.find('+', start);
    // With no plus left, npos minus start still covers the remainder, and substr clamps it to the
    // end.
    parts.push_back(message.substr(start, plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // "_isSpecial_+Ann+hero.a+key" gives four parts, the marker being part 0; parts past the fourth
  // are ignored.
  if (parts.size() < 4) return std::nullopt;
  return Announcement{std::string(parts[1]), std::string(parts[2]), std::string(parts[3])};
}

}  // namespace vanguard
