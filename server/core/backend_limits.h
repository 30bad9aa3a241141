#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The number of code points of UTF-8 text; none when it is not valid UTF-8 (overlong
// forms, surrogates and values beyond U+10FFFF included).
std::optional<size_t> CodePointCount(std::string_view text);

// True when the text holds a control character (C0, DEL or C1).
bool HasControlCharacter(std::string_view text);

}  // namespace vanguard::backend
