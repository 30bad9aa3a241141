#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vanguard {

// SHA-256, for the one-way forms of identifiers that must not be recorded in the clear.
class Sha256 final {
 public:
  using DigestBytes = std::array<uint8_t, 32>;

  static DigestBytes Digest(std::string_view data);
  // The digest as 64 lowercase hexadecimal digits.
  static std::string Hex(std::string_view data);
};

}  // namespace vanguard
