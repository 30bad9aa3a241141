/*
 * Turns the rows of a store into one JSON text and back. ToJson writes each row with its key, a
 * kind number and the value; FromJson checks the document's format and version first, then passes
 * each entry through RowOf, which checks the value against its kind. The first thing that does not
 * fit throws Refused, so a caller gets either all the rows or none.
 */
#include "engine/preference_rows.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <variant>

namespace vanguard {
namespace {

using nlohmann::json;

constexpr std::string_view kFormat = "endless-vanguard-save";
constexpr int kVersion = 1;
// ToJson writes the variant's index as the kind, so these numbers must keep the order of the
// alternatives in PreferenceRow::value.
enum RowKind : int { kIntegerRow = 0, kFloatRow = 1, kTextRow = 2 };

// The JSON library writes non-finite numbers as null, which would lose which of the three it was.
json FloatValue(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

[[noreturn]] void Refuse(const std::string& why) {
  throw PreferenceRows::Refused(why);
}

float FloatOf(const json& value, const std::string& key) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<float>::infinity();
    if (text == "-inf") return -std::numeric_limits<float>::infinity();
  } else if (value.is_number()) {
    const double number = value.get<double>();
    // Only what a float widens to is ours, as in the save file.
    if (std::fabs(number) <= std::numeric_limits<float>::max() &&
        static_cast<double>(static_cast<float>(number)) == number) {
      return static_cast<float>(number);
    }
  }
  Refuse("the value of \"" + key + "\" is not a float this game writes");
}

PreferenceRow RowOf(const json& entry) {
  if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_string() ||
      !entry.contains("kind") || !entry["kind"].is_number_integer() || !entry.contains("value")) {
    Refuse("a row is not {\"key\", \"kind\", \"value\"}");
  }
  PreferenceRow row{entry["key"].get<std::string>(), 0};
  const json& value = entry["value"];
  switch (entry["kind"].get<int64_t>()) {
    case kIntegerRow:
      if (!value.is_number_integer() ||
          (value.is_number_unsigned() &&
           value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) ||
          value.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
          value.get<int64_t>() > std::numeric_limits<int32_t>::max()) {
        Refuse("the value of \"" + row.key + "\" is not a 32-bit integer");
      }
      row.value = static_cast<int32_t>(value.get<int64_t>());
      return row;
    case kFloatRow:
      row.value = FloatOf(value, row.key);
      return row;
    case kTextRow:
      if (!value.is_string()) Refuse("the value of \"" + row.key + "\" is not a text");
      row.value = value.get<std::string>();
      return row;
    default:
      Refuse("the kind of \"" + row.key + "\" is not one this game writes");
  }
}

}  // namespace

std::string PreferenceRows::ToJson(const std::vector<PreferenceRow>& rows) {
  json list = json::array();
  for (const PreferenceRow& row : rows) {
    // The variant holds the kinds in the order of their numbers.
    const int kind = static_cast<int>(row.value.index());
    json value = std::visit(
        [](const auto& held) -> json {
          if constexpr (std::is_same_v<std::decay_t<decltype(held)>, float>) {
            return FloatValue(held);
          } else {
            return held;
          }
        },
        row.value);
    list.push_back({{"key", row.key}, {"kind", kind}, {"value", std::move(value)}});
  }
  return json{{"format", kFormat}, {"version", kVersion}, {"rows", std::move(list)}}.dump();
}

std::vector<PreferenceRow> PreferenceRows::FromJson(std::string_view text) {
  // The false turns off parse exceptions; bad text gives a discarded value instead, which is
  // reported as Refused like every other failure here.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) Refuse("it is not JSON");
  // The object test has to come first, since value() throws on other types. A missing "format"
  // yields null, which does not equal the text.
  if (!document.is_object() || document.value("format", json()) != kFormat) {
    Refuse("it is not a save of this game");
  }
  if (document.value("version", json()) != kVersion) {
    Refuse("it is a save of another version of this game");
  }
  const auto rows = document.find("rows");
  if (rows == document.end() || !rows->is_array()) Refuse("it holds no rows");
  std::vector<PreferenceRow> read;
  std::set<std::string, std::less<>> keys;
  for (const json& entry : *rows) {
    PreferenceRow row = RowOf(entry);
    // insert answers false for a key already seen. ReplaceAll would quietly keep the last of two
    // values, so the duplicate is refused here.
    if (!keys.insert(row.key).second) Refuse("\"" + row.key + "\" is there twice");
    read.push_back(std::move(row));
  }
  return read;
}

}  // namespace vanguard
