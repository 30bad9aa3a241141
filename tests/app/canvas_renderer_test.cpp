/*
 * Renders small user-interface scenes into an offscreen target and judges them by the pixels read
 * back and by the renderer's own lists of drawn, overflowing and unmapped text. A test builds its
 * objects under a canvas from MakeCanvas, calls Draw for a frame, then measures areas with Count
 * or single points with At, which both map canvas coordinates through the viewport used for
 * drawing. Scenes stay in the world until switched off, so a test that loops over cases
 * deactivates each canvas before it builds the next. The last test needs no rendering and checks
 * how sprite names turn into a glyph or a coloured panel.
 */
#include "app/canvas_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/sprite_art.h"
#include "app/viewport.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "screens/common/screen_layout.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

struct Rgb {
  int r, g, b, a;
};

// Reads the pixel as alpha, red, green, blue from the highest byte down: 0xFFFF0000 gives r 255, g
// 0, b 0, a 255. The top byte needs no mask because the shift is on an unsigned value.
Rgb Unpack(uint32_t p) {
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
          static_cast<int>(p & 0xFF), static_cast<int>(p >> 24)};
}

// Half the design size, so that one canvas unit is half a pixel.
class CanvasRendererTest : public ::testing::Test {
 protected:
  // A failed assertion in here keeps the test body from running, so no test goes on without fonts.
  // The glyph cache has to exist before the renderer, which is handed a reference to it.
  void SetUp() override {
    std::string problem;
    auto fonts = GlyphCache::FindFonts(&problem);
    ASSERT_TRUE(fonts.has_value()) << problem;
    glyphs_ = std::make_unique<GlyphCache>(target_.renderer(), *fonts);
    renderer_ = std::make_unique<CanvasRenderer>(target_.renderer(), *glyphs_, target_.surface());
    // An opaque black backdrop under everything wipes the previous frame.
    GameObject& backdrop = MakeCanvas(-1000);
    ScreenLayout::AddPanel(ScreenLayout::CreateStretched("Black", backdrop), Color::black(), false);
  }

  // Each call adds another root of the full design size, so element positions are relative to the
  // same area whatever the order. Tests pass small orders, which keeps their canvases above the
  // backdrop at -1000.
  GameObject& MakeCanvas(int32_t order) {
    GameObject& root = GameObject::Create("Canvas");
    root.AddComponent<RectTransform>().SetSizeDelta(Canvas::designResolution);
    root.AddComponent<Canvas>().SetSortingOrder(order);
    return root;
  }

  std::vector<uint32_t> Draw() {
    renderer_->Draw(viewport_);
    return target_.ReadPixels();
  }

  // Counts the pixels inside (or, with `outside`, beyond) a canvas rectangle grown by
  // `margin` units that pass `test`.
  int Count(const std::vector<uint32_t>& pixels, const CanvasRect& rect, bool outside,
            const std::function<bool(Rgb)>& test, float margin = 0.0f) const {
    // Canvas y grows upward and pixel y downward, so the top left pixel corner comes from min.x
    // and max.y. A centred 200 by 100 box spans 275 to 475 by 617 to 717 units, which is 137.5 to
    // 237.5 by 308.5 to 358.5 pixels.
    const Vector2 topLeft = viewport_.ToPixels({rect.min.x - margin, rect.max.y + margin});
    const Vector2 bottomRight = viewport_.ToPixels({rect.max.x + margin, rect.min.y - margin});
    int count = 0;
    for (int y = 0; y < target_.height(); ++y) {
      for (int x = 0; x < target_.width(); ++x) {
        // The upper bounds are exclusive, so that box counts columns 138 to 237 and rows 309 to
        // 358, exactly 100 by 50 pixels.
        const bool inside =
            x >= topLeft.x && x < bottomRight.x && y >= topLeft.y && y < bottomRight.y;
        // The comparison picks one side: with `outside` false only inside pixels reach `test`,
        // with it true only the others do.
        if (inside != outside && test(Unpack(pixels[y * target_.width() + x]))) ++count;
      }
    }
    return count;
  }

  // The point must lie within the canvas, since it is turned straight into an index. Fractions are
  // cut off: the canvas centre maps to 187.5, 333.5 and reads column 187 of row 333.
  Rgb At(const std::vector<uint32_t>& pixels, Vector2 canvasPoint) const {
    const Vector2 p = viewport_.ToPixels(canvasPoint);
    return Unpack(pixels[static_cast<int>(p.y) * target_.width() + static_cast<int>(p.x)]);
  }

  // The threshold lets faint edge blending pass as dark: a grey of 20, 20, 20 sums to 60 and is
  // not lit.
  static bool Lit(Rgb c) { return c.r + c.g + c.b > 60; }

  // Declaration order matters here. The renderer and the glyph cache are built from the target and
  // go before it, because members are destroyed in reverse, and the world outlives them all.
  TestWorld world_;
  OffscreenTarget target_{375, 667};
  Viewport viewport_ = Viewport::Fit(375, 667, Canvas::designResolution);
  std::unique_ptr<GlyphCache> glyphs_;
  std::unique_ptr<CanvasRenderer> renderer_;
};

TEST_F(CanvasRendererTest, PanelColourLandsInsideItsRectangleOnly) {
  GameObject& canvas = MakeCanvas(0);
  GameObject& box = ScreenLayout::CreateElement("Box", canvas, {0.0f, 0.0f}, {200.0f, 100.0f});
  ScreenLayout::AddPanel(box, Color(1.0f, 0.0f, 0.0f), true);
  const auto pixels = Draw();
  const CanvasRect rect = RectInCanvas(*box.rectTransform());
  const Rgb centre = At(pixels, rect.center());
  EXPECT_GT(centre.r, 200);
  EXPECT_LT(centre.g, 40);
  // The box's edges fall on half pixels, so column 137 and row 308 may be partly red. One unit of
  // margin moves the limits out by half a pixel and takes them in.
  EXPECT_EQ(Count(pixels, rect, true, Lit, 1.0f), 0);
  // Nearly all of the rectangle is covered; only the rounded corners are left out.
  const int covered = Count(pixels, rect, false, [](Rgb c) { return c.r > 150 && c.g < 60; });
  EXPECT_GT(covered, 100 * 50 * 9 / 10);
  // Half a unit in from the top left corner, the rounding must leave mostly backdrop, so red stays
  // low although the point is inside the rectangle.
  EXPECT_LT(At(pixels, {rect.min.x + 0.5f, rect.max.y - 0.5f}).r, 120);
}

TEST_F(CanvasRendererTest, TintAndFillShapeAnImage) {
  GameObject& canvas = MakeCanvas(0);
  GameObject& tinted =
      ScreenLayout::CreateElement("Tinted", canvas, {0.0f, 300.0f}, {200.0f, 100.0f});
  Image& grey = ScreenLayout::AddPanel(tinted, Color::white(), true);
  grey.SetTint(Color(0.5f, 0.5f, 0.5f));
  GameObject& bar = ScreenLayout::CreateElement("Bar", canvas, {0.0f, 0.0f}, {400.0f, 40.0f});
  Image& fill = ScreenLayout::AddPanel(bar, Color(0.0f, 1.0f, 0.0f), false);
  fill.SetType(ImageType::Filled);
  fill.SetFillMethod(FillMethod::Horizontal);
  fill.SetFillAmount(0.5f);
  GameObject& dial = ScreenLayout::CreateElement("Dial", canvas, {0.0f, -300.0f}, {200.0f, 200.0f});
  Image& radial = ScreenLayout::AddPanel(dial, Color(0.0f, 0.0f, 1.0f), false);
  radial.SetType(ImageType::Filled);
  radial.SetFillMethod(FillMethod::Radial360);
  radial.SetFillOrigin(0);  // from the bottom, clockwise: the lower-left quarter first
  radial.SetFillAmount(0.25f);
  const auto pixels = Draw();

  const Rgb shade = At(pixels, RectInCanvas(*tinted.rectTransform()).center());
  // Half of white is about 127, inside the accepted 100 to 140. Green has to follow red closely,
  // so the tint may darken the panel but not colour it.
  EXPECT_NEAR(shade.r, 120, 20);
  EXPECT_NEAR(shade.g, shade.r, 2);

  const CanvasRect b = RectInCanvas(*bar.rectTransform());
  // The bar runs from 175 to 575 units, so a half fill ends at 375. The probes at 275 and 475 sit
  // well away from that edge on either side.
  EXPECT_GT(At(pixels, {b.min.x + 100.0f, b.center().y}).g, 150);
  EXPECT_LT(At(pixels, {b.max.x - 100.0f, b.center().y}).g, 30);

  const CanvasRect d = RectInCanvas(*dial.rectTransform());
  const Vector2 c = d.center();
  // With y growing upward, minus 50 on both axes is the lower-left quarter, the one part a fill of
  // 0.25 covers. The loop then checks that the other three quarters stay dark.
  EXPECT_GT(At(pixels, {c.x - 50.0f, c.y - 50.0f}).b, 150);
  for (Vector2 off : {Vector2{50.0f, 50.0f}, Vector2{-50.0f, 50.0f}, Vector2{50.0f, -50.0f}}) {
    EXPECT_LT(At(pixels, c + off).b, 30) << off.x << "," << off.y;
  }
}

TEST_F(CanvasRendererTest, TextRendersInsideItsRectangleAndKoreanHasEveryGlyph) {
  GameObject& canvas = MakeCanvas(0);
  const char* samples[] = {"Stage 12 Boss", "보스에 도전하세요"};
  std::vector<GameObject*> labels;
  float y = 200.0f;
  for (const char* sample : samples) {
    GameObject& element = ScreenLayout::CreateElement("Label", canvas, {0.0f, y}, {600.0f, 80.0f});
    ScreenLayout::AddLabel(element, 40, Color::white()).SetText(sample);
    labels.push_back(&element);
    // Labels 80 units tall at steps of 300 stay apart even when grown by the 6-unit shadow margin.
    // The subtraction below would otherwise take shared pixels off twice.
    y -= 300.0f;
  }
  const auto pixels = Draw();
  for (size_t i = 0; i < labels.size(); ++i) {
    const CanvasRect rect = RectInCanvas(*labels[i]->rectTransform());
    EXPECT_GT(Count(pixels, rect, false, Lit), 150) << samples[i];
  }
  // Nothing beyond the labels but their shadows' few pixels.
  EXPECT_EQ(Count(pixels, {{0, 0}, {750, 1334}}, false, Lit) -
                Count(pixels, RectInCanvas(*labels[0]->rectTransform()), false, Lit, 6.0f) -
                Count(pixels, RectInCanvas(*labels[1]->rectTransform()), false, Lit, 6.0f),
            0);
  EXPECT_EQ(renderer_->DrawnTexts(), (std::vector<std::string>{samples[0], samples[1]}));
  EXPECT_TRUE(renderer_->MissingGlyphs().empty());
}

TEST_F(CanvasRendererTest, LongTextWrapsInsideItsWidth) {
  GameObject& canvas = MakeCanvas(0);
  GameObject& element =
      ScreenLayout::CreateElement("Label", canvas, {0.0f, 0.0f}, {300.0f, 400.0f});
  ScreenLayout::AddLabel(element, 30, Color::white())
      .SetText("Heroes march on while you are away and bring the gold home");
  const auto pixels = Draw();
  const CanvasRect rect = RectInCanvas(*element.rectTransform());
  EXPECT_EQ(Count(pixels, rect, true, Lit, 6.0f), 0);
  // Several lines: lit pixels both well above and well below the middle.
  EXPECT_GT(Count(pixels, {{rect.min.x, rect.center().y + 40}, rect.max}, false, Lit), 50);
  // The two bands lie 80 units apart, so a single line of size 30 could not light both. Only text
  // that really wrapped passes.
  EXPECT_GT(Count(pixels, {rect.min, {rect.max.x, rect.center().y - 40}}, false, Lit), 50);
}

TEST_F(CanvasRendererTest, MissingCodePointIsReportedWithTheText) {
  GameObject& canvas = MakeCanvas(0);
  GameObject& element = ScreenLayout::CreateElement("Label", canvas, {0.0f, 0.0f}, {600.0f, 80.0f});
  // U+10FFFD is a private use code point, to which Unicode assigns no character, so fonts are not
  // expected to have a glyph for it.
  ScreenLayout::AddLabel(element, 30, Color::white()).SetText("Box \U0010FFFD here");
  Draw();
  // Asserted rather than expected, because the next lines read element 0. One entry has to name
  // both the code point and the text it occurred in.
  ASSERT_EQ(renderer_->MissingGlyphs().size(), 1u);
  EXPECT_NE(renderer_->MissingGlyphs()[0].find("U+10FFFD"), std::string::npos);
  EXPECT_NE(renderer_->MissingGlyphs()[0].find("Box"), std::string::npos);
}

TEST_F(CanvasRendererTest, TextsThatSpillOutOfTheirLabelsAreReported) {
  struct Case {
    const char* text;
    Vector2 size;
    bool spills;
  };
  const Case cases[] = {
      {"Gold", {200.0f, 50.0f}, false},
      // Wraps into lines that fit both ways.
      {"Critical damage", {120.0f, 80.0f}, false},
      // One word wider than its label cannot wrap.
      {"CriticalDamage", {120.0f, 80.0f}, true},
      // Wrapped lines taller than the label.
      {"Critical damage bonus of every hero", {120.0f, 40.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GameObject& canvas = MakeCanvas(0);
    GameObject& element = ScreenLayout::CreateElement("Label", canvas, {0.0f, 0.0f}, c.size);
    ScreenLayout::AddLabel(element, 24, Color::white()).SetText(c.text);
    Draw();
    // The last two cases both spill, yet each expects its own text alone, so the list must
    // describe the latest Draw and not add up over frames.
    EXPECT_EQ(renderer_->OverflowingTexts(),
              c.spills ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    // Without this the next pass would draw this label as well and could report its overflow
    // again.
    canvas.SetActive(false);
  }
}

TEST_F(CanvasRendererTest, RichTextIsInterpretedOnlyWhenAllowed) {
  const std::string marked = "<color=#FF0000>RED</color>";
  auto redPixels = [](Rgb c) { return c.r > 180 && c.g < 80 && c.b < 80; };
  for (bool rich : {true, false}) {
    GameObject& canvas = MakeCanvas(0);
    GameObject& element =
        ScreenLayout::CreateElement("Label", canvas, {0.0f, 0.0f}, {700.0f, 80.0f});
    Text& text = ScreenLayout::AddLabel(element, 40, Color::white());
    text.SetRichText(rich);
    text.SetText(marked);
    const auto pixels = Draw();
    // The pixels are already copied, so the canvas can go before they are counted. It has to be
    // off by the next pass, or both versions of the text would land on the same spot.
    canvas.SetActive(false);
    const CanvasRect rect = RectInCanvas(*element.rectTransform());
    const int red = Count(pixels, rect, false, redPixels);
    const int white = Count(pixels, rect, false, [](Rgb c) { return c.r > 180 && c.g > 180; });
    if (rich) {
      EXPECT_GT(red, 50);
      // The tags enclose the whole text, so once they are interpreted no character is left in the
      // label's own white.
      EXPECT_EQ(white, 0);
    } else {
      EXPECT_EQ(red, 0);
      EXPECT_GT(white, 200);  // the tags themselves, shown as typed
    }
    // The text is reported with its markup in both modes, so a search in DrawnTexts has to include
    // the tags.
    EXPECT_EQ(renderer_->DrawnTexts(), std::vector<std::string>{marked});
  }
}

TEST_F(CanvasRendererTest, TransparentGroupDrawsNothing) {
  GameObject& canvas = MakeCanvas(0);
  GameObject& popup = ScreenLayout::CreateStretched("Popup", canvas);
  CanvasGroup& group = popup.AddComponent<CanvasGroup>();
  GameObject& box = ScreenLayout::CreateElement("Box", popup, {0.0f, 0.0f}, {300.0f, 300.0f});
  ScreenLayout::AddPanel(box, Color::white(), true);
  GameObject& label = ScreenLayout::CreateElement("Label", box, {0.0f, 0.0f}, {300.0f, 80.0f});
  ScreenLayout::AddLabel(label, 30, Color::white()).SetText("Hidden");

  group.SetAlpha(0.0f);
  auto pixels = Draw();
  // Stricter than Lit: over the black backdrop even one channel at 1 fails. The group sits two
  // levels above the label, so its alpha has to reach nested children too.
  EXPECT_EQ(Count(pixels, {{0, 0}, {750, 1334}}, false, [](Rgb c) { return c.r + c.g + c.b > 0; }),
            0);
  EXPECT_TRUE(renderer_->DrawnTexts().empty());

  group.SetAlpha(0.5f);
  pixels = Draw();
  // White at half alpha over black comes to about 127. The probe is 100 units above the centre
  // because the label covers only 40 units each way and its text would disturb the reading.
  EXPECT_NEAR(At(pixels, RectInCanvas(*box.rectTransform()).center() + Vector2{0, 100}).r, 120, 20);
}

TEST_F(CanvasRendererTest, HigherSortingOrderCoversLower) {
  struct Case {
    int32_t redOrder;
    int32_t blueOrder;
    bool redOnTop;
  } cases[] = {{5, 1, true}, {1, 5, false}, {3, 3, false}};  // equal: the later enabled wins
  for (const auto& c : cases) {
    GameObject& red = MakeCanvas(c.redOrder);
    ScreenLayout::AddPanel(ScreenLayout::CreateElement("Red", red, {0, 0}, {300, 300}),
                           Color(1.0f, 0.0f, 0.0f), true);
    GameObject& blue = MakeCanvas(c.blueOrder);
    ScreenLayout::AddPanel(ScreenLayout::CreateElement("Blue", blue, {0, 0}, {300, 300}),
                           Color(0.0f, 0.0f, 1.0f), true);
    // Both boxes are centred, so the middle of the 750 by 1334 canvas lies in each of them and
    // shows whichever was drawn last.
    const Rgb centre = At(Draw(), {375.0f, 667.0f});
    red.SetActive(false);
    blue.SetActive(false);
    EXPECT_EQ(centre.r > 150, c.redOnTop) << c.redOrder << " vs " << c.blueOrder;
    // Checking blue as well as red makes a blend of the two, or neither of them, fail.
    EXPECT_EQ(centre.b > 150, !c.redOnTop) << c.redOrder << " vs " << c.blueOrder;
  }
}

TEST_F(CanvasRendererTest, ScrollViewClipsItsContent) {
  GameObject& canvas = MakeCanvas(0);
  GameObject& view = ScreenLayout::CreateElement("View", canvas, {0.0f, 0.0f}, {300.0f, 200.0f});
  ScrollView& scroll = view.AddComponent<ScrollView>();
  GameObject& content =
      ScreenLayout::CreateElement("Content", view, {0.0f, 0.0f}, {300.0f, 800.0f});
  ScreenLayout::AddPanel(content, Color::white(), false);
  scroll.SetContent(content.rectTransform());
  const auto pixels = Draw();
  const CanvasRect rect = RectInCanvas(*view.rectTransform());
  // The content is 800 units tall in a view of 200. Unclipped, its white panel would light
  // hundreds of units beyond the view.
  EXPECT_EQ(Count(pixels, rect, true, Lit, 1.0f), 0);
  // The view is 150 by 100 pixels, so at least 13,500 of its 15,000 must be lit. This catches
  // clipping that removes too much.
  EXPECT_GT(Count(pixels, rect, false, Lit), 150 * 100 * 9 / 10);
}

TEST_F(CanvasRendererTest, GlyphSpritesKeepTheirShapeAndColour) {
  GameObject& canvas = MakeCanvas(0);
  GameObject& face = ScreenLayout::CreateElement("Face", canvas, {0.0f, 0.0f}, {400.0f, 200.0f});
  face.AddComponent<Image>("hero_brann");
  const auto pixels = Draw();
  const CanvasRect rect = RectInCanvas(*face.rectTransform());
  // Square glyph centred in a wide box: the side bands stay empty.
  const CanvasRect left{rect.min, {rect.center().x - 110.0f, rect.max.y}};
  EXPECT_EQ(Count(pixels, left, false, Lit), 0);
  // A face in colour, not a white panel.
  const int coloured = Count(pixels, rect, false, [](Rgb c) {
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60;
  });
  EXPECT_GT(coloured, 500);
}

TEST_F(CanvasRendererTest, FocusedInputFieldShowsItsCaret) {
  GameObject& canvas = MakeCanvas(0);
  GameObject& box = ScreenLayout::CreateElement("Field", canvas, {0.0f, 0.0f}, {400.0f, 80.0f});
  InputField& field = box.AddComponent<InputField>();
  GameObject& label = ScreenLayout::CreateStretched("Text", box);
  field.SetTextComponent(&ScreenLayout::AddLabel(label, 32, Color::white()));
  const CanvasRect rect = RectInCanvas(*box.rectTransform());

  // The empty, unfocused field must be dark, so that whatever lights up after activation can only
  // be the caret.
  EXPECT_EQ(Count(Draw(), rect, false, Lit), 0);
  field.ActivateInputField();
  ASSERT_TRUE(field.isFocused());
  // A 32-unit line is about 16 pixels tall, so a caret one pixel wide clears the lower limit.
  // Filling the whole field would light 200 by 40 pixels, far over the upper one.
  const int caret = Count(Draw(), rect, false, Lit);
  EXPECT_GT(caret, 10);
  EXPECT_LT(caret, 200);  // a thin line, not a block
  EXPECT_TRUE(renderer_->DrawnTexts().empty());
}

TEST(SpriteArt, ResolvesEachKindOfName) {
  TestWorld world;
  SpriteArt art;
  struct Case {
    const char* name;
    SpriteLook::Kind kind;
    std::string glyph;
  } cases[] = {
      {"cost_gem", SpriteLook::Kind::Glyph, "💎"},
      {"hero_brann", SpriteLook::Kind::Glyph, "🧔"},
      {"🧙", SpriteLook::Kind::Glyph, "🧙"},
      {"grade_background_4", SpriteLook::Kind::Panel, ""},
      {"background_unlisted", SpriteLook::Kind::Panel, ""},
      {"treasure_ember_ring", SpriteLook::Kind::Glyph, "💍"},
      {"", SpriteLook::Kind::Panel, ""},
  };
  for (const auto& c : cases) {
    // The cases cover names mapped to a glyph, an emoji that stands for itself, and names that
    // give a plain panel with no glyph.
    const SpriteLook& look = art.Look(c.name);
    EXPECT_EQ(look.kind, c.kind) << c.name;
    EXPECT_EQ(look.glyph, c.glyph) << c.name;
  }
  EXPECT_GT(art.Look("grade_background_4").color.r, 0.9f);
  // A white panel has full blue and would fail here, so this name must have a colour of its own,
  // unlike background_unlisted below.
  EXPECT_LT(art.Look("grade_background_4").color.b, 0.3f);
  EXPECT_EQ(art.Look("background_unlisted").color, Color::white());
}

}  // namespace
}  // namespace vanguard
