#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vanguard {

// The lines the game itself posts to the public chat channel, such as a summon of a
// top-grade hero. The line carries keys rather than a sentence, so every receiver shows
// it in its own language. The chat client registers itself here while it lives; with
// nothing registered the line goes to the debug log, so a summon never depends on chat.
class ChatAnnouncements {
 public:
  // The parts of a received announcement: who, which hero (the key of its name) and the
  // key of the sentence that puts them together.
  struct Announcement {
    std::string nickname;
    std::string heroNameKey;
    std::string sentenceKey;
  };

  static constexpr std::string_view specialMarker = "_isSpecial_";
  static constexpr std::string_view specialGachaGrade4Key = "message.specialgachagrade4";

  virtual ~ChatAnnouncements() = default;

  // Publishes the line to the channel; a client that is not connected drops it.
  virtual void SendMessage(const std::string& message) = 0;

  // The registered service, or the one that logs.
  static ChatAnnouncements& Current();
  // Null puts the logging one back.
  static void Register(ChatAnnouncements* service);

  // "_isSpecial_+{nickname}+{hero name key}+message.specialgachagrade4".
  static std::string SpecialGachaGrade4(std::string_view nickname, std::string_view heroNameKey);
  // Whether a chat line is an announcement at all (players cannot type the marker).
  static bool IsSpecial(std::string_view message);
  // The parts of an announcement; nothing for an ordinary line or one with fewer than
  // four parts, which receivers drop.
  static std::optional<Announcement> Parse(std::string_view message);
};

}  // namespace vanguard
