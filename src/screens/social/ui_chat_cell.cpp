/*
 * Builds and fills one row of the chat list. Create makes three bubbles on top of each other in
 * the row and keeps pointers to their labels, and Show then picks one of them for each line,
 * writes its text and moves the margins. UIChat makes the rows once and calls Show on them again
 * whenever its lines change, so each call has to set the state of all three bubbles afresh.
 */
#include "screens/social/ui_chat_cell.h"

#include <utility>

#include "engine/color.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/text_format.h"
#include "engine/ui/layout_margins.h"
#include "engine/ui/text.h"
#include "presentation/theme.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr float kInset = 14.0f;
constexpr float kNicknameHeight = 34.0f;
constexpr int32_t kMessageSize = 22;

// A label spanning its parent's width inside the inset, `height` tall with its top
// `top` below the parent's top; a height of 0 takes the rest of the parent.
Text& AddLine(GameObject& parent, std::string name, float top, float height, int32_t fontSize,
              Color color, TextAnchor alignment) {
  GameObject& object = ScreenLayout::CreateStretched(std::move(name), parent);
  RectTransform& rect = *object.rectTransform();
  // Both anchors move to the parent's top edge here, so the size delta's y is the label's real
  // height and the position counts down from that edge.
  if (height > 0.0f) {
    rect.SetAnchorMin({0.0f, 1.0f});
    rect.SetPivot({0.5f, 1.0f});
    rect.SetSizeDelta({-2.0f * kInset, height});
    rect.SetAnchoredPosition({0.0f, -top});
  } else {
    // The vertical anchors stay stretched, so the size delta's y is what is taken off the parent's
    // height. A message line with top 41 in a bubble 132 tall gets -55, which makes it 77 tall,
    // from 14 above the bottom edge to 41 below the top.
    rect.SetPivot({0.5f, 0.0f});
    rect.SetSizeDelta({-2.0f * kInset, -top - kInset});
    rect.SetAnchoredPosition({0.0f, kInset});
  }
  return ScreenLayout::AddLabel(object, fontSize, color, alignment);
}

GameObject& AddBubble(GameObject& row, std::string name, Color color) {
  // The width of 0 is only a start value: the row's LayoutMargins stretches the bubble to the
  // space between the margins.
  GameObject& bubble =
      ScreenLayout::CreateElement(std::move(name), row, {}, {0.0f, UIChatCell::rowHeight});
  ScreenLayout::AddPanel(bubble, color, false);
  return bubble;
}

}  // namespace

UIChatCell& UIChatCell::Create(GameObject& parent, float width) {
  GameObject& row = ScreenLayout::CreateElement("UIChatCell", parent, {}, {width, rowHeight});
  UIChatCell& cell = row.AddComponent<UIChatCell>();
  // The bubble fills the row between the margins, which Show moves to the speaker's side.
  cell.layoutGroup = &row.AddComponent<LayoutMargins>();
  cell.layoutGroup->SetExpandChildren(true);

  GameObject& other = AddBubble(row, "Other", kTheme.chat.other);
  cell.textNickname_Other = &AddLine(other, "TextNickname", kInset / 2.0f, kNicknameHeight, 22,
                                     kTheme.text.title, TextAnchor::MiddleLeft);
  cell.textMessage_Other = &AddLine(other, "TextMessage", kNicknameHeight + kInset / 2.0f, 0.0f,
                                    kMessageSize, kTheme.text.normal, TextAnchor::UpperLeft);
  GameObject& mine = AddBubble(row, "Mine", kTheme.chat.mine);
  cell.textNickname_Mine = &AddLine(mine, "TextNickname", kInset / 2.0f, kNicknameHeight, 22,
                                    kTheme.text.title, TextAnchor::MiddleRight);
  cell.textMessage_Mine = &AddLine(mine, "TextMessage", kNicknameHeight + kInset / 2.0f, 0.0f,
                                   kMessageSize, kTheme.text.normal, TextAnchor::UpperRight);
  GameObject& special = AddBubble(row, "Special", kTheme.chat.special);
  cell.textMessage_Special = &AddLine(special, "TextMessage", kInset, 0.0f, 24, kTheme.text.normal,
                                      TextAnchor::MiddleCenter);
  cell.objectOther = &other;
  cell.objectMine = &mine;
  cell.objectSpecial = &special;

  // The row stays hidden until UIChat::UpdateCells has a line for it, so rows without a line take
  // no room in the list.
  row.SetActive(false);
  return cell;
}

void UIChatCell::Show(bool isMine, bool isSpecial, const std::string& nickname,
                      const std::string& stage, const std::string& message) {
  // An announcement wins over ownership: UpdateCells can pass both flags as true, and the line
  // must then show in the special bubble alone.
  const bool mine = isMine && !isSpecial;
  const float left = mine ? bubbleIndent : 0.0f;
  // The two side margins add up to bubbleIndent, so the bubble's width stays the same and only its
  // side changes. In a row 660 wide it is 500 wide, starting at 160 for the player's own line and
  // at 0 for the others.
  layoutGroup->SetPadding({left, bubbleIndent - left, 0.0f, 0.0f});
  objectSpecial->SetActive(isSpecial);
  objectMine->SetActive(mine);
  objectOther->SetActive(!isSpecial && !isMine);
  if (isSpecial) {
    textMessage_Special->SetText(message);
  } else {
    Text& name = mine ? *textNickname_Mine : *textNickname_Other;
    // Nickname "Ann" at stage "12" reads "Ann [12]"; an empty stage leaves the brackets empty.
    name.SetText(TextFormat::Format("{0} [{1}]", {nickname, stage}));
    (mine ? *textMessage_Mine : *textMessage_Other).SetText(message);
  }
  // The new margins and the bubble just switched on need a fresh layout, so this comes after both.
  layoutGroup->Rebuild();
}

}  // namespace vanguard
