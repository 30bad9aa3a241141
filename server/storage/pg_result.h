#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vanguard::backend {

// One answer of the database server, freed with it. Every column is asked for in the
// binary format, so that text comes back byte for byte (NUL included) and numbers need no
// parsing.
class PgResult final {
 public:
  PgResult() = default;
  explicit PgResult(PGresult* result) : result_(result) {}
  ~PgResult() { PQclear(result_); }
  PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  PgResult& operator=(PgResult&& other) noexcept;
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;

  PGresult* get() const { return result_; }
  explicit operator bool() const { return result_ != nullptr; }

  int Rows() const { return PQntuples(result_); }
  // Rows written by an INSERT, UPDATE or DELETE.
  int64_t Affected() const;
  bool IsNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
  // A bigint, integer, smallint or boolean column.
  int64_t Int(int row, int column) const;
  std::optional<int64_t> OptionalInt(int row, int column) const;
  // A bytea or text column.
  std::string Text(int row, int column) const;

 private:
  PGresult* result_ = nullptr;
};

}  // namespace vanguard::backend
