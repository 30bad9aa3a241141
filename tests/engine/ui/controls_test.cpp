/*
 * Exercises slider, dropdown and input field through their setters and through pointer, key and
 * text events. The dropdown and input fixtures build the widget and subscribe to it in member
 * initialisers, then connect caption, text and placeholder in the constructor body, which runs
 * last. Tests compare the lists of values heard, which show both what was announced and what
 * stayed silent.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/widget_fixture.h"

namespace vanguard {
namespace {

using SliderTest = WidgetTest;

TEST_F(SliderTest, ValuesAreClampedAndOnlyRealChangesNotify) {
  GameObject& object = Element("Slider", &canvas, {});
  auto& fill = Element("Fill", &object, {}).AddComponent<Image>();
  fill.SetType(ImageType::Filled);
  auto& slider = object.AddComponent<Slider>();
  slider.SetFillImage(&fill);
  std::vector<float> heard;
  Subscription changed = slider.onValueChanged.Subscribe([&](float v) { heard.push_back(v); });

  slider.SetValue(0.25f);
  slider.SetValue(0.25f);  // the same value: no notice
  slider.SetValue(5.0f);   // clamped to 1
  slider.SetValue(2.0f);   // clamped to 1 again: no change
  slider.SetValueWithoutNotify(0.5f);
  EXPECT_EQ(heard, (std::vector<float>{0.25f, 1.0f}));
  EXPECT_FLOAT_EQ(slider.value(), 0.5f);
  EXPECT_FLOAT_EQ(fill.fillAmount(), 0.5f);

  heard.clear();
  slider.SetMaxValue(10.0f);  // the value stays inside the wider range, silently
  EXPECT_FLOAT_EQ(fill.fillAmount(), 0.05f);
  slider.SetWholeNumbers(true);  // 0.5 rounds up to 1
  slider.SetMaxValue(0.0f);      // an empty range pins everything to 0
  EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.0f);
  // NaN compares false with both ends of a range, so a plain clamp would let it through. Here the
  // value stays 0 and no listener is told.
  slider.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(slider.value(), 0.0f);
  // The 1 comes from rounding 0.5, which rounding half to even would have made 0; the 0 comes from
  // the range closing.
  EXPECT_EQ(heard, (std::vector<float>{1.0f, 0.0f}));
}

TEST_F(SliderTest, WholeNumbersRound) {
  auto& slider = Element("Slider", &canvas, {}).AddComponent<Slider>();
  slider.SetMaxValue(5.0f);
  slider.SetWholeNumbers(true);
  slider.SetValue(2.6f);
  EXPECT_FLOAT_EQ(slider.value(), 3.0f);
  slider.SetNormalizedValue(0.3f);
  EXPECT_FLOAT_EQ(slider.value(), 2.0f);  // 1.5 rounds away from zero
}

class DropdownTest : public WidgetTest {
 protected:
  DropdownTest() {
    // The initialisers below have run by now, so changed is already listening while the options go
    // in; the tests expect no notice from that.
    dropdown.SetCaptionText(&caption);
    dropdown.AddOptions({"Stage 1", "Stage 50", "Stage 100", "Stage 150"});
  }

  // The lambda adds the image and sets it as target graphic before the reference is bound.
  // Caption, declared next, needs dropdown as its parent, so the order of the two matters.
  Dropdown& dropdown = [this]() -> Dropdown& {
    GameObject& object = Element("Dropdown", &canvas, At(100, 600, 300, 60));
    auto& image = object.AddComponent<Image>();
    auto& added = object.AddComponent<Dropdown>();
    added.SetTargetGraphic(&image);
    return added;
  }();
  Text& caption = Element("Label", &dropdown.gameObject(), {}).AddComponent<Text>();
  std::vector<int32_t> heard;
  Subscription changed =
      dropdown.onValueChanged.Subscribe([this](int32_t v) { heard.push_back(v); });
};

TEST_F(DropdownTest, SetWithoutNotifyChangesTheChoiceSilently) {
  EXPECT_EQ(caption.text(), "Stage 1");
  dropdown.SetValue(2);
  dropdown.SetValue(2);
  // Silent towards listeners, yet the caption still moves to the new choice.
  dropdown.SetValueWithoutNotify(1);
  EXPECT_EQ(heard, (std::vector<int32_t>{2}));
  EXPECT_EQ(dropdown.value(), 1);
  EXPECT_EQ(caption.text(), "Stage 50");
  dropdown.SetValue(9);  // past the end: the last option
  EXPECT_EQ(dropdown.value(), 3);
  dropdown.ClearOptions();
  EXPECT_EQ(dropdown.value(), 0);
  EXPECT_EQ(caption.text(), "");
}

TEST_F(DropdownTest, TheOpenListSelectsARowOrClosesOnAClickBeside) {
  // The dropdown covers canvas x 100 to 400 and y 600 to 660, so this press and release land on it
  // and open the list.
  events().PointerDown({150, 630});
  events().PointerUp({150, 630});
  ASSERT_TRUE(dropdown.IsExpanded());
  // Rows hang below the dropdown, 60 units each: row 2 spans canvas y 420 to 480.
  events().PointerDown({150, 450});
  events().PointerUp({150, 450});
  EXPECT_FALSE(dropdown.IsExpanded());
  EXPECT_EQ(heard, (std::vector<int32_t>{2}));
  world.Step(0.0f);

  // A click beside the open list closes it and reaches nothing underneath.
  Button& beside = MakeButton("Beside", &canvas, At(500, 100, 100, 100));
  int clicks = 0;
  Subscription clicked = beside.onClick.Subscribe([&] { ++clicks; });
  events().PointerDown({150, 630});
  events().PointerUp({150, 630});
  ASSERT_TRUE(dropdown.IsExpanded());
  // Click fails while something else takes the pointer at the button, here the open list.
  EXPECT_FALSE(events().Click(beside));
  // The middle of Beside, which spans 500 to 600 by 100 to 200. The pointer closes the list
  // instead of reaching the button, and the earlier choice is kept.
  events().PointerDown({550, 150});
  events().PointerUp({550, 150});
  EXPECT_FALSE(dropdown.IsExpanded());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(heard, (std::vector<int32_t>{2}));
  world.Step(0.0f);
  EXPECT_TRUE(events().Click(beside));
}

TEST_F(DropdownTest, ALockedOptionLooksLockedAndIsStillChosenLikeAnyOther) {
  std::vector<Dropdown::OptionData> options = dropdown.options();
  options[1].locked = true;
  dropdown.SetOptions(options);
  events().PointerDown({150, 630});
  events().PointerUp({150, 630});
  ASSERT_TRUE(dropdown.IsExpanded());
  // The written return type matters: without it the lambda would return by value instead of
  // referring to the row itself.
  const auto row = [&](int i) -> GameObject& {
    return *dropdown.listObject()->Find("Item " + std::to_string(i));
  };
  const auto label = [&](int i) -> const Text& {
    return *row(i).Find("Item Label")->GetComponent<Text>();
  };
  EXPECT_EQ(label(1).text(), std::string(Dropdown::lockMark) + "Stage 50");
  EXPECT_EQ(label(2).text(), "Stage 100");
  // Greyer than an open row, text and background alike.
  EXPECT_LT(label(1).color().r, 0.5f);
  EXPECT_EQ(label(2).color(), Color::black());
  EXPECT_LT(row(1).GetComponent<Image>()->color().r, row(2).GetComponent<Image>()->color().r);
  // The caption never shows the mark: it is the list's look only.
  ASSERT_TRUE(events().Click(*row(1).GetComponent<Button>()));
  EXPECT_EQ(heard, (std::vector<int32_t>{1}));
  EXPECT_EQ(caption.text(), "Stage 50");
}

class InputFieldTest : public WidgetTest {
 protected:
  InputFieldTest() {
    field.SetTextComponent(&shown);
    field.SetPlaceholder(&placeholder);
  }

  InputField& field = [this]() -> InputField& {
    GameObject& object = Element("Input", &canvas, At(100, 600, 300, 60));
    object.AddComponent<Image>();
    return object.AddComponent<InputField>();
  }();
  Text& shown = Element("Text", &field.gameObject(), {}).AddComponent<Text>();
  Text& placeholder = Element("Placeholder", &field.gameObject(), {}).AddComponent<Text>();
  std::vector<std::string> changes;
  std::vector<std::string> ends;
  Subscription changed =
      field.onValueChanged.Subscribe([this](const std::string& t) { changes.push_back(t); });
  Subscription ended =
      field.onEndEdit.Subscribe([this](const std::string& t) { ends.push_back(t); });
};

TEST_F(InputFieldTest, TheLimitCountsCharactersNotBytes) {
  field.SetCharacterLimit(4);
  // A Hangul syllable takes three bytes in UTF-8, so the kept text is 4 characters but 8 bytes.
  field.SetText("용사abc");
  EXPECT_EQ(field.text(), "용사ab");
  // The literal is split because a d directly after \x01 would be read as part of the escape. Two
  // of its 6 characters are dropped before the limit of 4 applies; cutting first would have left
  // abc.
  field.SetText(
      "abc\n\x01"
      "d");  // one line, no control characters
  EXPECT_EQ(field.text(), "abcd");
  // Lowering the limit trims the text already there and announces the result.
  field.SetCharacterLimit(2);
  EXPECT_EQ(field.text(), "ab");
  EXPECT_EQ(changes, (std::vector<std::string>{"용사ab", "abcd", "ab"}));
}

TEST_F(InputFieldTest, ContentTypesFilterWhatGoesIn) {
  struct Case {
    ContentType type;
    const char* typed;
    const char* kept;
  };
  // A minus sign is kept at the front but not further in, and a second decimal point is dropped.
  // Alphanumeric loses the space, the Hangul syllable and the exclamation mark.
  const Case cases[] = {
      {ContentType::IntegerNumber, "-12-3a4", "-1234"},
      {ContentType::DecimalNumber, "1.2.3", "1.23"},
      {ContentType::Alphanumeric, "ab 용9!", "ab9"},
      {ContentType::Standard, "<b>용</b>", "<b>용</b>"},
  };
  for (const Case& c : cases) {
    field.SetContentType(c.type);
    field.SetText(c.typed);
    EXPECT_EQ(field.text(), c.kept) << c.typed;
  }
  // Rich text is off in the text component, so typed tags appear as characters and not as
  // formatting.
  EXPECT_FALSE(shown.richText());
  EXPECT_EQ(shown.text(), "<b>용</b>");
  field.SetContentType(ContentType::Password);
  // One mark per character: 3 for the opening tag, 1 for the syllable, 4 for the closing tag.
  EXPECT_EQ(shown.text(), "********");
}

TEST_F(InputFieldTest, TypingNeedsTheFocusAndEndsWithOneEndEdit) {
  // Nothing has the focus yet, so the text is dropped and the placeholder stays.
  events().TypeText("x");
  EXPECT_EQ(field.text(), "");
  EXPECT_TRUE(placeholder.enabled());

  events().PointerDown({150, 630});
  events().PointerUp({150, 630});
  ASSERT_TRUE(field.isFocused());
  events().TypeText("닉네");
  events().TypeText("임");
  // Removes a whole syllable, not just the last of its three bytes.
  events().Backspace();
  EXPECT_EQ(field.text(), "닉네");
  EXPECT_FALSE(placeholder.enabled());

  events().PointerDown({10, 10});  // a press elsewhere ends the editing
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"닉네"}));
  events().TypeText("z");
  EXPECT_EQ(field.text(), "닉네");

  field.SetInteractable(false);
  // A non-interactable field refuses the focus, so no second end of editing follows.
  field.ActivateInputField();
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(InputFieldTest, EnterSubmitsAfterEndingTheEditAndOnlyFromTheFocusedField) {
  std::vector<std::string> order;
  Subscription endOrder =
      field.onEndEdit.Subscribe([&](const std::string&) { order.push_back("end"); });
  // A listener taking the focus back, as a chat does for its next line.
  Subscription submitted = field.onSubmit.Subscribe([&](const std::string& text) {
    order.push_back("submit " + text);
    // The focus is already gone when the submit arrives, so ActivateInputField below starts a new
    // edit, and that focus is still there after Submit returns.
    EXPECT_FALSE(field.isFocused());
    field.SetText("");
    field.ActivateInputField();
  });
  events().Submit();  // nothing focused
  EXPECT_TRUE(order.empty());

  events().PointerDown({150, 630});
  events().PointerUp({150, 630});
  events().TypeText("hi");
  events().Submit();
  EXPECT_EQ(order, (std::vector<std::string>{"end", "submit hi"}));
  EXPECT_TRUE(field.isFocused());
  EXPECT_EQ(events().focused(), &field);

  // Leaving by a press elsewhere ends the edit without a submit.
  events().PointerDown({10, 10});
  EXPECT_EQ(order, (std::vector<std::string>{"end", "submit hi", "end"}));
}

}  // namespace
}  // namespace vanguard
