/*
 * Holds a libpq result under single ownership and decodes its binary cells: integers are rebuilt
 * from their bytes, text is copied out by length.
 */
#include "server/storage/pg_result.h"

#include <cstdlib>
#include <utility>

namespace vanguard::backend {

// PQclear accepts null, so an empty target is fine, and the exchange empties the source so that
// the result is freed once.
PgResult& PgResult::operator=(PgResult&& other) noexcept {
  if (this != &other) {
    PQclear(result_);
    result_ = std::exchange(other.result_, nullptr);
  }
  return *this;
}

int64_t PgResult::Affected() const {
  const char* count = PQcmdTuples(result_);
  // A command that counts no rows gives an empty string, read here as 0.
  return count == nullptr || *count == '\0' ? 0 : std::strtoll(count, nullptr, 10);
}

int64_t PgResult::Int(int row, int column) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column));
  const int length = PQgetlength(result_, row, column);
  // Network byte order, of the column's own width.
  uint64_t value = 0;
  for (int i = 0; i < length; ++i) value = (value << 8) | bytes[i];
  // A smallint -2 arrives as FF FE and gathers to 65534; the cast at the column's width restores
  // the sign.
  switch (length) {
    case 1:
      return static_cast<int64_t>(value);
    case 2:
      return static_cast<int16_t>(value);
    case 4:
      return static_cast<int32_t>(value);
    default:
      return static_cast<int64_t>(value);
  }
}

std::optional<int64_t> PgResult::OptionalInt(int row, int column) const {
  return IsNull(row, column) ? std::nullopt : std::optional<int64_t>(Int(row, column));
}

std::string PgResult::Text(int row, int column) const {
  return std::string(PQgetvalue(result_, row, column),
                     static_cast<size_t>(PQgetlength(result_, row, column)));
}

}  // namespace vanguard::backend
