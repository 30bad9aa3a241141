/*
 * Checks how markup splits into styled runs, how an image takes its sprite's size, how copied
 * widgets refer to one another and how a layout places children. The text tests need no world. The
 * others build elements under the fixture's canvas, change them through setters, then read back
 * rectangles or references; layout results are read only after Rebuild.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/clone_context.h"
#include "engine/debug_log.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_margins.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/widget_fixture.h"

namespace vanguard {
namespace {

TEST(TextRunsTest, TagsStyleTheTextOnlyWhenRichTextIsOn) {
  const Color base = Color::white();
  struct Run {
    std::string text;
    int32_t size;
    Color color;
    bool operator==(const Run&) const = default;
  };
  struct Case {
    const char* text;
    bool rich;
    std::vector<Run> runs;
  };
  const Color red = Color::red();
  // Hex 80 is 128, so the tag #FF000080 means red with an alpha of 128/255, about 0.5.
  const Color half{1.0f, 0.0f, 0.0f, 128.0f / 255.0f};
  const Case cases[] = {
      {"<color=red>Boss</color> appears", false, {{"<color=red>Boss</color> appears", 20, base}}},
      {"<color=red>Boss</color> appears", true, {{"Boss", 20, red}, {" appears", 20, base}}},
      {"a<size=40>b<color=#FF000080>c</color>d</size>e",
       true,
       {{"a", 20, base}, {"b", 40, base}, {"c", 40, half}, {"d", 40, base}, {"e", 20, base}}},
      // Unknown, malformed and unmatched tags stay as text; an unclosed tag styles the rest.
      {"<b>x</b> <size=big>y</size> </color> 1<2",
       true,
       {{"<b>x</b> <size=big>y</size> </color> 1<2", 20, base}}},
      {"<size=30>a</color>b", true, {{"a</color>b", 30, base}}},
      {"<color=\"#00FF00\">ok", true, {{"ok", 20, Color::green()}}},
      {"", true, {}},
  };
  // Shared by the cases, so SplitRuns has to replace what the last call left: the empty text must
  // give no runs right after a case that gave one.
  std::vector<TextRun> runs;
  for (const Case& c : cases) {
    Text::SplitRuns(c.text, c.rich, 20, base, runs);
    std::vector<Run> got;
    for (const TextRun& run : runs) got.push_back({std::string(run.text), run.fontSize, run.color});
    EXPECT_EQ(got, c.runs) << c.text << (c.rich ? " (rich)" : " (plain)");
  }
}

TEST(TextRunsTest, LabelsArePlainUnlessTheyAllowMarkup) {
  Text label("<color=red>Nick</color>");
  std::vector<TextRun> runs;
  label.StyledRuns(runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "<color=red>Nick</color>");
}

class ImageTest : public WidgetTest {
 protected:
  ~ImageTest() override { Image::SetSpriteSizeLookup(previous); }

  // The lookup is static and outlasts a test. Installing this table returns the one before it,
  // which the destructor puts back.
  Image::SpriteSizeLookup previous =
      Image::SetSpriteSizeLookup([](std::string_view sprite) -> std::optional<Vector2> {
        if (sprite == "sword") return Vector2{200, 100};
        return std::nullopt;
      });
};

TEST_F(ImageTest, NativeSizeComesFromTheSpriteTable) {
  GameObject& object = Element("Icon", &canvas, {{0, 0}, {0, 0}, {0, 0}, {1, 1}});
  auto& image = object.AddComponent<Image>("sword");
  ASSERT_TRUE(image.SetNativeSize());
  EXPECT_EQ(LocalSize(*object.rectTransform()), (Vector2{200, 100}));

  LogCapture log;
  // A sprite the table doesn't know makes SetNativeSize fail and leaves the earlier 200 by 100 in
  // place.
  image.SetSprite("unknown");
  EXPECT_FALSE(image.SetNativeSize());
  EXPECT_EQ(LocalSize(*object.rectTransform()), (Vector2{200, 100}));
  image.SetFillAmount(1.5f);
  EXPECT_FLOAT_EQ(image.fillAmount(), 1.0f);
}

TEST_F(WidgetTest, ACopiedButtonAndSliderAimAtTheirOwnGraphics) {
  Button& button = MakeButton("Template", &canvas, {});
  GameObject& bar = Element("Bar", &button.gameObject(), {});
  auto& fill = Element("Fill", &bar, {}).AddComponent<Image>();
  auto& slider = bar.AddComponent<Slider>();
  slider.SetFillImage(&fill);
  slider.SetValue(0.5f);

  // The copy's button and slider must point at the images inside the copy. If they kept the
  // template's pointers, using the copy would change the template's graphics.
  GameObject& copy = GameObject::Instantiate(button.gameObject(), &canvas);
  auto* copiedButton = copy.GetComponent<Button>();
  auto* copiedSlider = copy.Find("Bar")->GetComponent<Slider>();
  ASSERT_NE(copiedButton, nullptr);
  ASSERT_NE(copiedSlider, nullptr);
  EXPECT_EQ(copiedButton->targetGraphic(), copy.GetComponent<Image>());
  EXPECT_EQ(copiedSlider->fillImage(), copy.Find("Bar/Fill")->GetComponent<Image>());
  EXPECT_FLOAT_EQ(copiedSlider->value(), 0.5f);
  EXPECT_EQ(copiedButton->onClick.SubscriberCount(), 0u);
}

TEST_F(WidgetTest, LayoutStacksActiveChildrenInsideThePaddingAndFitsTheContent) {
  GameObject& list = Element("List", &canvas, {{0, 0}, {300, 0}, {0, 1}, {0, 1}, {0, 1}});
  auto& layout = list.AddComponent<LayoutMargins>();
  // The order is left, right, top, bottom: a list 300 wide leaves its children x from 10 to 280.
  layout.SetPadding({10, 20, 5, 15});
  layout.SetSpacing(4);
  layout.SetExpandChildren(true);
  layout.SetFitContent(true);
  GameObject& first = Element("First", &list, {{0, 0}, {50, 30}});
  GameObject& hidden = Element("Hidden", &list, {{0, 0}, {50, 999}});
  hidden.SetActive(false);
  GameObject& second = Element("Second", &list, {{0, 0}, {50, 40}});
  layout.Rebuild();

  // The list hangs from the canvas's top at 1334. First spans 5 to 35 below it, and after a
  // spacing of 4 Second spans 39 to 79. Hidden is inactive, so neither its 999 nor a second gap
  // counts.
  const CanvasRect a = RectInCanvas(*first.rectTransform());
  const CanvasRect b = RectInCanvas(*second.rectTransform());
  EXPECT_FLOAT_EQ(a.min.x, 10.0f);
  EXPECT_FLOAT_EQ(a.max.x, 280.0f);
  EXPECT_FLOAT_EQ(a.max.y, 1334.0f - 5.0f);
  EXPECT_FLOAT_EQ(a.min.y, 1334.0f - 35.0f);
  EXPECT_FLOAT_EQ(b.max.y, 1334.0f - 39.0f);
  EXPECT_FLOAT_EQ(b.min.y, 1334.0f - 79.0f);
  EXPECT_FLOAT_EQ(LocalSize(*list.rectTransform()).y, 5.0f + 30.0f + 4.0f + 40.0f + 15.0f);

  // Without expansion the children keep the width the vertical pass gave them, 300 - 10 - 20 = 270
  // and not their first 50, so this part depends on the Rebuild above.
  layout.SetDirection(LayoutDirection::Horizontal);
  layout.SetExpandChildren(false);
  layout.Rebuild();
  EXPECT_FLOAT_EQ(RectInCanvas(*second.rectTransform()).min.x, 10.0f + 270.0f + 4.0f);
  EXPECT_FLOAT_EQ(LocalSize(*list.rectTransform()).x, 10.0f + 270.0f + 4.0f + 270.0f + 20.0f);
}

}  // namespace
}  // namespace vanguard
