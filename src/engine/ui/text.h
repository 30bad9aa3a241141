#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/graphic.h"

namespace vanguard {

enum class TextAnchor : int32_t {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8
};

// A stretch of text drawn in one style. `text` points into the string it was split from.
struct TextRun {
  std::string_view text;
  int32_t fontSize = 0;
  Color color;

  bool operator==(const TextRun&) const = default;
};

// A label. With richText the tags <size=N>...</size> and <color=#RRGGBB[AA]>...</color>
// (or a colour name) style the text; any other tag, a malformed one and a closing tag
// with nothing open stay as text. Without richText, which is the default, the string is
// shown exactly as it stands: labels that show what players typed (nicknames, chat)
// leave it off, so nobody can restyle another player's screen.
class Text final : public Graphic {
 public:
  Text() = default;
  explicit Text(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  void SetText(std::string value) { text_ = std::move(value); }
  int32_t fontSize() const { return fontSize_; }
  // At least 1.
  void SetFontSize(int32_t value);
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor value) { alignment_ = value; }
  bool richText() const { return richText_; }
  void SetRichText(bool value) { richText_ = value; }

  // The runs to draw, in order, with this label's size and colour (the colour as set, not
  // yet tinted or faded). `out` is cleared first and its storage reused.
  void StyledRuns(std::vector<TextRun>& out) const;
  // The splitting itself. Empty runs are left out; an unclosed tag styles the rest.
  static void SplitRuns(std::string_view text, bool richText, int32_t fontSize, Color color,
                        std::vector<TextRun>& out);

  std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }

 private:
  std::string text_;
  int32_t fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool richText_ = false;
};

}  // namespace vanguard
