/*
 * Splits a label's string into runs of one size and colour each. SplitRuns scans for tags and
 * keeps the open ones on a fixed stack whose top is the style in force; Attribute, ParseSize and
 * ParseColor decide whether a tag is valid. An accepted tag closes the run before it and changes
 * the stack, while a refused one stays in the text of the current run. The runs are views, so
 * nothing is copied out of the source string.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace vanguard {

namespace {

struct Style {
  int32_t fontSize;
  Color color;
  bool isSize;  // pushed by <size>, else by <color>
};

// Deeper nesting than this is never authored; further tags are shown as text.
constexpr size_t maxDepth = 16;

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// "name=value" or "name=\"value\"": the value, when the name matches.
std::optional<std::string_view> Attribute(std::string_view body, std::string_view name) {
  // At least one character must follow the equals sign, so "size=" is refused here; a quoted empty
  // value is refused further down. ParseColor relies on that when it reads the first character
  // unchecked.
  if (body.size() <= name.size() + 1 || !EqualsNoCase(body.substr(0, name.size()), name) ||
      body[name.size()] != '=') {
    return std::nullopt;
  }
  std::string_view value = body.substr(name.size() + 1);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseSize(std::string_view value) {
  int32_t size = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
  // The whole value has to be digits of a positive number: "12px" stops early and is refused, as
  // are "0" and a number too large for int32_t.
  if (error != std::errc() || end != value.data() + value.size() || size <= 0) return std::nullopt;
  return size;
}

std::optional<Color> ParseColor(std::string_view value) {
  if (value.front() == '#') {
    const std::string_view hex = value.substr(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    std::array<float, 4> channels{0.0f, 0.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < hex.size(); i += 2) {
      uint32_t byte = 0;
      const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
      if (error != std::errc() || end != hex.data() + i + 2) return std::nullopt;
      // Each pair of hex digits fills one channel: "#FF8000" gives 1, about 0.502 and 0, and alpha
      // keeps its preset 1 because there is no fourth pair.
      channels[i / 2] = static_cast<float>(byte) / 255.0f;
    }
    return Color(channels[0], channels[1], channels[2], channels[3]);
  }
  static constexpr std::array<std::pair<std::string_view, Color>, 10> names{{
      {"white", Color::white()},
      {"black", Color::black()},
      {"red", Color::red()},
      {"green", Color::green()},
      {"blue", Color::blue()},
      {"yellow", Color::yellow()},
      {"grey", Color::gray()},
      {"gray", Color::gray()},
      {"cyan", Color(0.0f, 1.0f, 1.0f)},
      {"magenta", Color(1.0f, 0.0f, 1.0f)},
  }};
  for (const auto& [name, color] : names) {
    if (EqualsNoCase(value, name)) return color;
  }
  return std::nullopt;
}

}  // namespace

void Text::SetFontSize(int32_t value) {
  fontSize_ = std::max(value, 1);
}

void Text::StyledRuns(std::vector<TextRun>& out) const {
  // The runs point into text_, so they have to be split again after SetText.
  SplitRuns(text_, richText_, fontSize_, color(), out);
}

void Text::SplitRuns(std::string_view text, bool richText, int32_t fontSize, Color color,
                     std::vector<TextRun>& out) {
  out.clear();
  const Style base{fontSize, color, false};
  std::array<Style, maxDepth> stack{};
  size_t depth = 0;
  const auto current = [&]() -> const Style& { return depth > 0 ? stack[depth - 1] : base; };
  const auto emit = [&](size_t from, size_t to) {
    if (to > from)
      out.push_back({text.substr(from, to - from), current().fontSize, current().color});
  };
  if (!richText) {
    emit(0, text.size());
    return;
  }

  size_t runStart = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    // Stopping at another '<' as well keeps a stray one from swallowing a real tag: in "a < b
    // <size=20>" the first is passed over as text and the second still opens a tag.
    const size_t close = text.find_first_of("<>", i + 1);
    if (close == std::string_view::npos || text[close] != '>') {
      ++i;
      continue;
    }
    const std::string_view body = text.substr(i + 1, close - i - 1);
    std::optional<Style> pushed;
    bool popped = false;
    if (EqualsNoCase(body, "/size") || EqualsNoCase(body, "/color")) {
      const bool isSize = Lower(body[1]) == 's';
      // A closing tag has to match the innermost open one. In "<size=20><color=red>x</size>" the
      // closing tag stays as text, since colour is on top.
      popped = depth > 0 && stack[depth - 1].isSize == isSize;
    } else if (depth < maxDepth) {
      if (const auto value = Attribute(body, "size")) {
        // The entry carries the colour in force along with the new size, so the top of the stack
        // is a complete style and a pop restores both at once.
        if (const auto size = ParseSize(*value)) pushed = Style{*size, current().color, true};
      } else if (const auto named = Attribute(body, "color")) {
        if (const auto parsed = ParseColor(*named)) {
          pushed = Style{current().fontSize, *parsed, false};
        }
      }
    }
    if (!popped && !pushed) {
      // runStart stays where it is, so the refused tag is drawn with the text around it.
      ++i;
      continue;
    }
    // This must come before the stack changes: the text ahead of the tag belongs to the old style.
    emit(runStart, i);
    if (popped) --depth;
    if (pushed) stack[depth++] = *pushed;
    i = runStart = close + 1;
  }
  emit(runStart, text.size());
}

}  // namespace vanguard
