/*
 * Carries out the operator's commands on the backend storage and turns each result into an exit
 * status. Each command that takes bounded arguments checks them before it touches the storage, so
 * a kBadArgument answer means nothing was changed. The storage is then called inside a try block:
 * a false or empty answer and a StorageError both become kRefused through Refuse, which writes the
 * reason to the error stream. Success is reported on the output stream. The injected clock
 * supplies the time for expiry checks and bans, while the parsing and formatting helpers work in
 * UTC.
 */
#include "server/core/backend_admin.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>

#include "server/core/backend_limits.h"
#include "server/storage/backend_storage.h"

namespace vanguard::backend {
namespace {

// Mail may be kept for up to ten years; the bound also keeps now + seconds far from overflow.
constexpr int64_t kMaxMailSeconds = int64_t{10} * 366 * 24 * 3600;
// Far inside the range of int32_t, so the narrowing cast in RankingTop cannot change an accepted
// count.
constexpr int64_t kMaxRankingTopCount = 1000;

// The whole text has to be one decimal number: for "12x" from_chars stops at the "x", so the end
// check turns it down. Leading spaces and a plus sign are refused as well, and a value beyond 64
// bits sets the error.
std::optional<int64_t> ParseInteger(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Unix seconds, "YYYY-MM-DD", or "YYYY-MM-DDTHH:MM:SS" with an optional "Z"; always UTC.
std::optional<int64_t> ParseMoment(std::string_view text) {
  // A plain number is taken as seconds before any date form is tried, so "20270131" means that
  // many seconds and not a day in January 2027.
  if (auto seconds = ParseInteger(text)) return seconds;
  if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  // Only a date (10 characters) or a date with a time (19) gets further, which keeps the fixed
  // positions read below inside the text.
  if (text.size() != 10 && text.size() != 19) return std::nullopt;
  auto field = [&](size_t at, size_t length) { return ParseInteger(text.substr(at, length)); };
  const auto y = field(0, 4), m = field(5, 2), d = field(8, 2);
  if (text[4] != '-' || text[7] != '-' || !y || !m || !d) return std::nullopt;
  int64_t hour = 0, minute = 0, second = 0;
  if (text.size() == 19) {
    const auto h = field(11, 2), mi = field(14, 2), s = field(17, 2);
    // The null checks come before the dereferences in this condition and must stay ahead of them.
    if ((text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':' || !h || !mi ||
        !s || *h > 23 || *mi > 59 || *s > 59) {
      return std::nullopt;
    }
    hour = *h;
    minute = *mi;
    second = *s;
  }
  using namespace std::chrono;
  const year_month_day date{year(static_cast<int>(*y)), month(static_cast<unsigned>(*m)),
                            day(static_cast<unsigned>(*d))};
  // Catches days that have the right digits but are not in the calendar, such as 2027-02-30.
  if (!date.ok()) return std::nullopt;
  // Whole days since 1970 plus the time of day: "1970-01-02T01:00:00Z" gives 1 * 86400 + 3600 =
  // 90000.
  return sys_days(date).time_since_epoch().count() * 86400 + hour * 3600 + minute * 60 + second;
}

std::string FormatMoment(int64_t unix_seconds) {
  using namespace std::chrono;
  const sys_seconds moment{seconds(unix_seconds)};
  // Rounding down, rather than towards zero, keeps the time of day from going negative before
  // 1970: -1 becomes 1969-12-31T23:59:59Z.
  const auto day_start = floor<days>(moment);
  const year_month_day date{day_start};
  const hh_mm_ss time{moment - day_start};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// Why a text is refused, or nothing when it is fine.
std::optional<std::string> TextProblem(std::string_view what, std::string_view text,
                                       size_t max_code_points) {
  // The limit counts code points, not bytes, so a text in a multi-byte script may be as long as an
  // English one. An empty count means the bytes are not valid UTF-8.
  const auto count = CodePointCount(text);
  if (!count) return std::string(what) + " is not valid UTF-8";
  if (*count == 0) return std::string(what) + " must not be empty";
  if (*count > max_code_points) {
    return std::string(what) + " is longer than " + std::to_string(max_code_points) + " characters";
  }
  return std::nullopt;
}

// The upper bound is what allows the callers to cast an accepted count to int32_t without loss.
bool IsItemCount(int64_t count) {
  return count >= 1 && count <= std::numeric_limits<int32_t>::max();
}

int64_t SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Calling an empty std::function would throw, so a clock left out is replaced by the system's.
BackendAdmin::BackendAdmin(BackendStorage& storage, std::ostream& out, std::ostream& err,
                           Clock clock)
    : storage_(storage), out_(out), err_(err), clock_(clock ? std::move(clock) : &SystemSeconds) {}

// Hands the status back so that a command can explain itself and return in one statement.
int BackendAdmin::Refuse(int status, const std::string& reason) {
  err_ << reason << '\n';
  return status;
}

int BackendAdmin::CouponAdd(const CouponAddOptions& options) {
  if (auto problem = TextProblem("the coupon code", options.code, kMaxCodeCodePoints)) {
    return Refuse(kBadArgument, *problem);
  }
  if (auto problem = TextProblem("the item code", options.item, kMaxCodeCodePoints)) {
    return Refuse(kBadArgument, *problem);
  }
  if (!IsItemCount(options.count)) {
    return Refuse(kBadArgument, "the count must be from 1 to 2147483647");
  }
  // Leaving out the uses means no limit; an explicit 0 is refused rather than read as unlimited.
  if (options.uses && !IsItemCount(*options.uses)) {
    return Refuse(kBadArgument, "--uses must be from 1 to 2147483647");
  }
  // Read once, so that the expiry is judged against the same moment that is passed to the storage.
  const int64_t now = clock_();
  Coupon coupon{
      options.code, options.item, static_cast<int32_t>(options.count),
      options.uses ? std::optional<int32_t>(static_cast<int32_t>(*options.uses)) : std::nullopt,
      std::nullopt};
  if (options.expires) {
    coupon.expires_at = ParseMoment(*options.expires);
    if (!coupon.expires_at) {
      return Refuse(kBadArgument,
                    "--expires takes Unix seconds or a UTC date-time such as "
                    "2027-01-31T18:00:00Z, not \"" +
                        *options.expires + "\"");
    }
    // An expiry equal to the present second already counts as passed.
    if (*coupon.expires_at <= now) {
      return Refuse(kBadArgument,
                    "--expires " + FormatMoment(*coupon.expires_at) + " has already passed");
    }
  }
  try {
    // A false answer is reported as a duplicate code; other storage trouble arrives as a
    // StorageError.
    if (!storage_.AddCoupon(coupon, now)) {
      return Refuse(kRefused, "a coupon with the code \"" + coupon.code + "\" exists already");
    }
  } catch (const StorageError& error) {
    return Refuse(kRefused, error.what());
  }
  out_ << "coupon \"" << coupon.code << "\" added: " << coupon.item_count << " x \""
       << coupon.item_code << "\", "
       << (coupon.use_limit ? "up to " + std::to_string(*coupon.use_limit) + " accounts"
                            : std::string("any number of accounts"))
       << ", " << (coupon.expires_at ? "until " + FormatMoment(*coupon.expires_at) : "no expiry")
       << '\n';
  return kDone;
}

int BackendAdmin::MailSend(const MailSendOptions& options) {
  // The two sides are equal when both a recipient and --all are given, or neither is, so this one
  // test refuses both mistakes.
  if (options.all == options.to.has_value()) {
    return Refuse(kBadArgument, "name one recipient with --to OPENID, or --all");
  }
  if (auto problem = TextProblem("the message", options.message, kMaxMessageCodePoints)) {
    return Refuse(kBadArgument, *problem);
  }
  if (auto problem = TextProblem("the item code", options.item, kMaxCodeCodePoints)) {
    return Refuse(kBadArgument, *problem);
  }
  if (!IsItemCount(options.count)) {
    return Refuse(kBadArgument, "the count must be from 1 to 2147483647");
  }
  // Checked before the addition below, which relies on this bound to stay clear of overflow.
  if (options.expires_in < 1 || options.expires_in > kMaxMailSeconds) {
    return Refuse(kBadArgument,
                  "--expires-in must be from 1 to " + std::to_string(kMaxMailSeconds) + " seconds");
  }
  const int64_t expires_at = clock_() + options.expires_in;
  const auto count = static_cast<int32_t>(options.count);
  try {
    if (options.all) {
      // The number of accounts is only reported: a mailing that reaches none still ends with
      // kDone.
      const int64_t sent = storage_.SendMailToAll(options.message, options.item, count, expires_at);
      out_ << "mail sent to " << sent << " accounts, until " << FormatMoment(expires_at) << '\n';
      return kDone;
    }
    const auto uid =
        storage_.SendMail(*options.to, options.message, options.item, count, expires_at);
    // No uid means the recipient is unknown. The --all branch has no such refusal.
    if (!uid) return Refuse(kRefused, "no account has the open id \"" + *options.to + "\"");
    out_ << "mail " << *uid << " sent to " << *options.to << ", until " << FormatMoment(expires_at)
         << '\n';
    return kDone;
  } catch (const StorageError& error) {
    return Refuse(kRefused, error.what());
  }
}

int BackendAdmin::RankingTop(const RankingTopOptions& options) {
  if (options.count < 1 || options.count > kMaxRankingTopCount) {
    return Refuse(kBadArgument, "--count must be from 1 to " + std::to_string(kMaxRankingTopCount));
  }
  try {
    // A named table becomes a list of one and is not looked up first, so the "no ranking records"
    // line can appear only when no table was named. A table without scores still gets its two
    // heading lines.
    const std::vector<std::string> tables =
        options.table ? std::vector<std::string>{*options.table} : storage_.RankingTables();
    if (tables.empty()) out_ << "no ranking records\n";
    for (const std::string& table : tables) {
      out_ << "table " << table << '\n' << "rank\tscore\topen_id\tnickname\n";
      for (const RankingRecord& record :
           storage_.TopScores(table, static_cast<int32_t>(options.count))) {
        out_ << record.rank << '\t' << record.score << '\t' << record.open_id << '\t'
             << record.nickname << '\n';
      }
    }
    return kDone;
  } catch (const StorageError& error) {
    return Refuse(kRefused, error.what());
  }
}

int BackendAdmin::RankingRemove(const std::string& table, const std::string& open_id) {
  try {
    // The storage tells through its answer whether there was a record to remove, so removing the
    // same one twice is refused the second time.
    if (!storage_.RemoveScore(table, open_id)) {
      return Refuse(kRefused, "the table \"" + table + "\" has no record of \"" + open_id + "\"");
    }
  } catch (const StorageError& error) {
    return Refuse(kRefused, error.what());
  }
  out_ << "record of " << open_id << " removed from " << table << '\n';
  return kDone;
}

int BackendAdmin::AccountBan(const std::string& open_id, bool banned) {
  try {
    // Banning and unbanning share this path and differ only in the flag and in the closing
    // message; for both, an unknown open id is refused.
    if (!storage_.SetBanned(open_id, banned, clock_())) {
      return Refuse(kRefused, "no account has the open id \"" + open_id + "\"");
    }
  } catch (const StorageError& error) {
    return Refuse(kRefused, error.what());
  }
  out_ << "account " << open_id
       << (banned ? " banned: hidden from the ranking, kept out of the chat" : " no longer banned")
       << '\n';
  return kDone;
}

}  // namespace vanguard::backend
