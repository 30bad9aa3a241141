#pragma once

#include <string>
#include <string_view>

namespace vanguard::backend {

// The SHA-256 digest of `bytes` as 64 lowercase hexadecimal digits. Session tokens and
// device identities are kept only in this form, so a copy of the database lets no one log
// in as a player.
std::string Sha256Hex(std::string_view bytes);

}  // namespace vanguard::backend
