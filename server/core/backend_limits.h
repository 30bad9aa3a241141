#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vanguard::backend {

// What the backend accepts, shared by the requests and the admin commands so that an
// operator cannot store what a player could not.
inline constexpr size_t kMaxNicknameCodePoints = 24;
inline constexpr size_t kMaxCodeCodePoints = 64;  // coupon, item, ranking table and key codes
inline constexpr size_t kMaxDeviceIdCodePoints = 256;
inline constexpr size_t kMaxLanguageCodePoints = 32;
inline constexpr size_t kMaxMessageCodePoints = 1000;
inline constexpr size_t kMaxRankingDataBytes = 4096;
inline constexpr size_t kMaxStoredValueBytes = 65536;
// Ranking scores are the highest stage reached; the game never reports 700 or more.
inline constexpr int64_t kRankingScoreLimit = 700;

// Calls `visit` with each code point of UTF-8 text, in order; false (possibly after some
// calls) when the text is not valid UTF-8 (overlong forms, surrogates and values beyond
// U+10FFFF included).
bool ForEachCodePoint(std::string_view text, const std::function<void(char32_t)>& visit);

// The number of code points of UTF-8 text; none when it is not valid UTF-8.
std::optional<size_t> CodePointCount(std::string_view text);

// True when the text holds a control character (C0, DEL or C1).
bool HasControlCharacter(std::string_view text);

// Why a nickname cannot be had, or none when it can. The one rule for a login, a rename
// and the chat: valid UTF-8 of 1 to kMaxNicknameCodePoints code points, no space at
// either end, none of the separators the wire formats split at ("," in the chat identity,
// "+" in an announcement), and no character that draws nothing or rearranges what others
// see: control and format characters (U+202E, U+200B...), line and paragraph separators,
// spaces other than U+0020, private-use characters and noncharacters.
std::optional<std::string> NicknameProblem(std::string_view nickname);

}  // namespace vanguard::backend
