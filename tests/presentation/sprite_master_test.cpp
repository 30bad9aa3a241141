/*
 * Checks that SpriteMaster turns enumeration values and grades into sprite names and colours, and
 * that images are sized from what is known about their sprite. The fixture adds the service to an
 * object in a fresh world, which also gives Image its lookup of sprite sizes. Tests then either
 * use the shared lists, overwrite them on the instance with short marker names, or replace the
 * lookup with a small one of their own. Names taken from the lists are followed into the sprite
 * table through the static Find and Glyph.
 */
#include "presentation/sprite_master.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/image.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// Declaration order matters: the world must exist before the holder is created in it, and the
// holder before the component is added.
class SpriteMasterTest : public ::testing::Test {
 protected:
  Image& MakeImage() {
    GameObject& object = GameObject::Create("Icon");
    // Added before the Image so that the image has a rectangle whose size can be set and read.
    object.AddComponent<RectTransform>();
    return object.AddComponent<Image>();
  }

  TestWorld test;
  GameObject& holder = GameObject::Create("SpriteMaster");
  SpriteMaster& sprites = holder.AddComponent<SpriteMaster>();
};

TEST_F(SpriteMasterTest, RegistersItselfAndItsSizesAndTakesBothAwayWhenGone) {
  EXPECT_EQ(SpriteMaster::instance, &sprites);
  EXPECT_EQ(Image::SpriteSize("cost_gold"), (Vector2{128.0f, 128.0f}));
  GameObject::Destroy(&holder);
  // One frame runs after the Destroy before the results are checked. Both the instance pointer and
  // the size lookup must be gone by then, or Image would go on asking a destroyed service.
  test.Step();
  EXPECT_EQ(SpriteMaster::instance, nullptr);
  EXPECT_EQ(Image::SpriteSize("cost_gold"), std::nullopt);
}

TEST_F(SpriteMasterTest, IconsComeByEnumerationValueAndByGradeFromOne) {
  // Marker names that carry their own position show which entry was picked. Classes and costs use
  // the enumeration value as the index, so Gem reads entry 2 and AD entry 7. Grades count from
  // one, so grade 4 reads entry 3, "b4".
  sprites.classList = {"c0", "c1", "c2", "c3", "c4", "c5", "c6"};
  sprites.costList = {"g", "r", "gem", "n", "p", "skip", "ticket", "ad"};
  sprites.gradeMarkList = {"m1", "m2", "m3", "m4"};
  sprites.gradeBackgroundList = {"b1", "b2", "b3", "b4"};
  sprites.gradeMarkBackgroundList = {"mb1", "mb2", "mb3", "mb4"};
  sprites.treasureBackgroundGradeSprites = {"t1", "t2", "t3", "t4"};
  sprites.gradeColorList = {Color::white(), Color::green(), Color::blue(), Color::yellow()};

  EXPECT_EQ(sprites.GetClass(ClassType::Fighter), "c0");
  EXPECT_EQ(sprites.GetClass(ClassType::Lancer), "c6");
  EXPECT_EQ(sprites.GetCost(CostType::Gem), "gem");
  EXPECT_EQ(sprites.GetCost(CostType::AD), "ad");
  EXPECT_EQ(sprites.GetGradeMark(1), "m1");
  EXPECT_EQ(sprites.GetGradeBackground(4), "b4");
  EXPECT_EQ(sprites.GetGradeMarkBackground(2), "mb2");
  EXPECT_EQ(sprites.GetTreasureBackgroundGradeSprites(3), "t3");
  EXPECT_EQ(sprites.GetGradeColor(2), Color::green());
}

TEST_F(SpriteMasterTest, TheSharedListsCoverEveryValueWithSpritesTheWindowCanDraw) {
  // The lengths tie the lists to their index ranges: seven classes, eight costs and four grades. A
  // shorter list would turn a valid value into the logged error case.
  EXPECT_EQ(sprites.classList.size(), 7u);
  EXPECT_EQ(sprites.costList.size(), 8u);
  for (const auto* list :
       {&sprites.gradeMarkList, &sprites.gradeBackgroundList, &sprites.gradeMarkBackgroundList,
        &sprites.treasureBackgroundGradeSprites}) {
    EXPECT_EQ(list->size(), 4u);
  }
  EXPECT_EQ(sprites.gradeColorList.size(), 4u);

  std::set<std::string_view> names;
  for (const SpriteMaster::SpriteAsset& asset : SpriteMaster::Sprites()) {
    // insert reports false in second when the name is already in the set, so a duplicate table
    // entry fails here by name.
    EXPECT_TRUE(names.insert(asset.name).second) << "twice: " << asset.name;
    EXPECT_GT(asset.size.x, 0.0f) << asset.name;
    EXPECT_GT(asset.size.y, 0.0f) << asset.name;
  }
  for (const auto* list :
       {&sprites.classList, &sprites.costList, &sprites.gradeMarkList, &sprites.gradeBackgroundList,
        &sprites.gradeMarkBackgroundList, &sprites.treasureBackgroundGradeSprites}) {
    // A name in a list must have an entry in the sprite table.
    for (const std::string& name : *list) EXPECT_NE(SpriteMaster::Find(name), nullptr) << name;
  }
  // Icons are glyphs; the backgrounds are panels in their grade's colour.
  EXPECT_FALSE(SpriteMaster::Glyph(sprites.GetCost(CostType::Gold)).empty());
  EXPECT_FALSE(SpriteMaster::Glyph(sprites.GetClass(ClassType::Archer)).empty());
  EXPECT_TRUE(SpriteMaster::Glyph(sprites.GetGradeBackground(3)).empty());
  EXPECT_EQ(SpriteMaster::Find(sprites.GetGradeBackground(3))->color, sprites.GetGradeColor(3));
  EXPECT_TRUE(SpriteMaster::Glyph("hero_brann").empty());
}

TEST_F(SpriteMasterTest, AnIndexOutsideAListAnswersNothingAndIsLogged) {
  LogCapture log;
  // These calls fall just outside or well outside the lists: grade 0 would be index -1, grade 5
  // index 4 of four entries, class 7 one past the last class, and grade -3 index -4. Each gives an
  // empty name or a default colour and logs exactly one error, hence four lines.
  EXPECT_EQ(sprites.GetGradeMark(0), "");
  EXPECT_EQ(sprites.GetGradeBackground(5), "");
  EXPECT_EQ(sprites.GetClass(static_cast<ClassType>(7)), "");
  EXPECT_EQ(sprites.GetGradeColor(-3), Color{});
  EXPECT_EQ(log.Lines().size(), 4u);
  for (const LogCapture::Line& line : log.Lines()) EXPECT_EQ(line.level, LogLevel::Error);
}

TEST_F(SpriteMasterTest, SetImageSpriteFitsTheLongerSideToTheBoxKeepingTheAspect) {
  // Takes the place of the service's lookup, so the expected sizes rest on these three shapes and
  // not on the sprite table.
  Image::SetSpriteSizeLookup([](std::string_view sprite) -> std::optional<Vector2> {
    if (sprite == "wide") return Vector2{200.0f, 100.0f};
    if (sprite == "tall") return Vector2{50.0f, 200.0f};
    if (sprite == "square") return Vector2{128.0f, 128.0f};
    return std::nullopt;
  });
  struct Case {
    const char* sprite;
    float size;
    Vector2 expected;
  };
  // The scale is the box divided by the longer side. "wide" at 200 x 100 into 100 is halved to 100
  // x 50, and "tall" at 50 x 200 becomes 25 x 100. The last two rows show that small sprites are
  // also enlarged: 128 grows to 130, and 200 x 100 doubles to 400 x 200.
  for (const Case& c :
       {Case{"wide", 100.0f, {100.0f, 50.0f}}, Case{"tall", 100.0f, {25.0f, 100.0f}},
        Case{"square", 130.0f, {130.0f, 130.0f}}, Case{"wide", 400.0f, {400.0f, 200.0f}}}) {
    Image& image = MakeImage();
    SpriteMaster::SetImageSprite(image, c.sprite, c.size);
    EXPECT_EQ(image.sprite(), c.sprite);
    EXPECT_EQ(image.rectTransform()->size(), c.expected) << c.sprite << " into " << c.size;
  }
}

TEST_F(SpriteMasterTest, ACurrencyIconIsSizedThroughTheServicesOwnLookup) {
  Image& image = MakeImage();
  // This overload first turns the currency into its sprite name through costList, then sizes the
  // image with the lookup the service installed.
  sprites.SetImageSprite(image, CostType::Gem, 100.0f);
  EXPECT_EQ(image.sprite(), sprites.GetCost(CostType::Gem));
  EXPECT_EQ(image.rectTransform()->size(), (Vector2{100.0f, 100.0f}));

  // Hero faces are emoji too: square, whatever their name.
  EXPECT_EQ(Image::SpriteSize("hero_brann"), SpriteMaster::defaultSpriteSize);
  EXPECT_EQ(Image::SpriteSize(""), std::nullopt);
  Image& face = MakeImage();
  SpriteMaster::SetImageSprite(face, "hero_brann", 110.0f);
  EXPECT_EQ(face.rectTransform()->size(), (Vector2{110.0f, 110.0f}));
}

}  // namespace
}  // namespace vanguard
