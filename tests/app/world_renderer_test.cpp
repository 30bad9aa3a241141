/*
 * Checks the world renderer by drawing small scenes offscreen and reading the pixels back. The
 * fixture owns the world, the target, the glyph cache and the renderer; a test places objects,
 * draws, and measures which pixels differ from a background colour or from another frame. Most
 * tests build their own camera, while the last three load the real game scene and must take over
 * its camera before drawing by hand. The renderer's counters for sprites, particles and new
 * textures are checked alongside the pixels.
 */
#include "app/world_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game_scene.h"
#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/viewport.h"
#include "battle/stage_master.h"
#include "engine/animation_state_player.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/particle_effect.h"
#include "engine/sprite_renderer.h"
#include "engine/subscription.h"
#include "engine/ui/canvas.h"
#include "presentation/theme.h"
#include "progress/accessibility_settings.h"
#include "progress/user_data.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// With 14 world units over 960 rows, one unit is about 68.6 pixels, the scale behind the expected
// distances below.
constexpr int kWorldWidth = 540;
constexpr int kWorldHeight = 960;
// An exact colour the glyphs never produce, so that "drawn" means "not this".
constexpr Color kBackground{0.0f, 0.0f, 1.0f / 255.0f, 1.0f};
// The same colour as kBackground packed as alpha, red, green, blue: a blue of 1/255 becomes the
// final 01. The two must change together, or every pixel would count as drawn.
constexpr uint32_t kBackgroundPixel = 0xFF000001u;

// The starting limits lie outside the picture, so the first drawn pixel replaces both. With
// nothing drawn, count is 0 and minY stays above maxY, so check count before using the rest.
struct Bounds {
  int count = 0;
  float meanX = 0.0f;
  float meanY = 0.0f;
  int minY = kWorldHeight;
  int maxY = -1;
};

// Members are destroyed in reverse order: the renderer goes before the glyph cache it was given,
// and both go before the target whose renderer they use.
class WorldRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    auto fonts = GlyphCache::FindFonts(&problem);
    // A fatal failure here keeps the test body from running, so no test meets a null renderer.
    ASSERT_TRUE(fonts.has_value()) << problem;
    glyphs_ = std::make_unique<GlyphCache>(target_.renderer(), *fonts);
    renderer_ = std::make_unique<WorldRenderer>(target_.renderer(), *glyphs_, target_.surface());
  }

  // The battle camera's framing: looking at the origin, 14 world units high.
  Camera& MakeCamera(Vector3 position = {0.0f, 0.0f, -10.0f}) {
    GameObject& object = GameObject::Create("Camera");
    object.transform().SetPosition(position);
    auto& camera = object.AddComponent<Camera>();
    camera.SetIsMain(true);
    // Orthographic size is half the visible height, so 7 gives the 14 units used in the pixel
    // sums.
    camera.SetOrthographicSize(7.0f);
    camera.SetBackgroundColor(kBackground);
    camera_ = &camera;
    return camera;
  }

  static SpriteRenderer& MakeGlyph(const char* glyph, Vector3 position, float scale = 2.5f) {
    GameObject& object = GameObject::Create(glyph);
    object.transform().SetPosition(position);
    object.transform().SetLocalScale({scale, scale, 1.0f});
    auto& sprite = object.AddComponent<SpriteRenderer>();
    sprite.SetGlyph(glyph);
    return sprite;
  }

  std::vector<uint32_t> Draw() {
    renderer_->Draw(viewport_);
    return target_.ReadPixels();
  }

  // Needs camera_ to be set, by MakeCamera or by the test itself. Viewport fractions are scaled to
  // canvas units before being turned into pixels.
  Vector2 PixelOf(Vector3 world) const {
    const Vector3 v = camera_->WorldToViewportPoint(world);
    return viewport_.ToPixels({v.x * viewport_.canvas.x, v.y * viewport_.canvas.y});
  }

  static Bounds Drawn(const std::vector<uint32_t>& pixels) {
    Bounds b;
    // Sums are kept in double: the row numbers of a full picture add up to about 249 million,
    // beyond the range where a float holds every whole number.
    double sx = 0.0;
    double sy = 0.0;
    for (int y = 0; y < kWorldHeight; ++y) {
      for (int x = 0; x < kWorldWidth; ++x) {
        if (pixels[static_cast<size_t>(y * kWorldWidth + x)] == kBackgroundPixel) continue;
        ++b.count;
        sx += x;
        sy += y;
        b.minY = std::min(b.minY, y);
        b.maxY = std::max(b.maxY, y);
      }
    }
    if (b.count > 0) {
      b.meanX = static_cast<float>(sx / b.count);
      b.meanY = static_cast<float>(sy / b.count);
    }
    return b;
  }

  TestWorld world_;
  OffscreenTarget target_{kWorldWidth, kWorldHeight};
  Viewport viewport_ = Viewport::Fit(kWorldWidth, kWorldHeight, Canvas::designResolution);
  std::unique_ptr<GlyphCache> glyphs_;
  std::unique_ptr<WorldRenderer> renderer_;
  Camera* camera_ = nullptr;
};

TEST_F(WorldRendererTest, GlyphStandsWhereTheCameraPutsItAndGoesWithItsObject) {
  // The camera is off the origin, so a renderer that ignored it would fail. The glyph is 2 units
  // right of it and 1.5 below, about 137 and 103 pixels from the view's centre.
  MakeCamera({1.0f, 0.5f, -10.0f});
  SpriteRenderer& sprite = MakeGlyph("👾", {3.0f, -1.0f, 0.0f});

  const Bounds b = Drawn(Draw());
  const Vector2 feet = PixelOf({3.0f, -1.0f, 0.0f});
  ASSERT_GT(b.count, 2000);
  EXPECT_NEAR(b.meanX, feet.x, 6.0f);
  // It stands on its position: everything drawn is above the feet, a figure's height tall.
  EXPECT_LE(b.maxY, feet.y + 1.0f);
  // 2.5 is MakeGlyph's default scale. The 20 per cent tolerance leaves room for a glyph that does
  // not fill its box exactly.
  const float height = WorldRenderer::glyphWorldHeight * 2.5f * kWorldHeight / 14.0f;
  EXPECT_NEAR(static_cast<float>(b.maxY - b.minY), height, height * 0.2f);
  EXPECT_EQ(renderer_->stats().sprites, 1);

  // Each way of hiding the glyph is undone before the next is tried, so every empty picture has a
  // single cause.
  sprite.gameObject().SetActive(false);
  EXPECT_EQ(Drawn(Draw()).count, 0);
  sprite.gameObject().SetActive(true);
  sprite.SetEnabled(false);
  EXPECT_EQ(Drawn(Draw()).count, 0);
  sprite.SetEnabled(true);
  camera_->SetEnabled(false);
  EXPECT_EQ(Drawn(Draw()).count, 0) << "no main camera, no world";
}

TEST_F(WorldRendererTest, CameraMovesTheWorldTheOtherWay) {
  Camera& camera = MakeCamera();
  MakeGlyph("🐗", {0.0f, 0.0f, 0.0f});
  const Bounds before = Drawn(Draw());
  camera.transform().SetPosition({1.0f, 0.0f, -10.0f});
  const Bounds after = Drawn(Draw());
  // The camera moves one unit right, so the glyph must move left by one unit's worth of pixels,
  // about 69.
  EXPECT_NEAR(before.meanX - after.meanX, kWorldHeight / 14.0f, 2.0f);
}

TEST_F(WorldRendererTest, FlipXAndANegativeScaleMirrorTheGlyph) {
  MakeCamera();
  SpriteRenderer& sprite = MakeGlyph("🐗", {0.0f, 0.0f, 0.0f});
  const std::vector<uint32_t> plain = Draw();
  sprite.SetFlipX(true);
  const std::vector<uint32_t> flipped = Draw();
  sprite.SetFlipX(false);
  sprite.transform().SetLocalScale({-2.5f, 2.5f, 1.0f});
  const std::vector<uint32_t> negative = Draw();

  // The glyph stands at the origin, so that column is the mirror line.
  const int centre = static_cast<int>(std::lround(PixelOf({}).x));
  int differ = 0;
  int mirrorMismatch = 0;
  int lit = 0;
  for (int y = 0; y < kWorldHeight; ++y) {
    for (int x = centre - 100; x < centre + 100; ++x) {
      const uint32_t p = plain[static_cast<size_t>(y * kWorldWidth + x)];
      // Reflects a column about the centre: 10 pixels left of it becomes 10 pixels right.
      const int mx = 2 * centre - x;
      const uint32_t m = flipped[static_cast<size_t>(y * kWorldWidth + mx)];
      if (p == kBackgroundPixel) continue;
      ++lit;
      // Compares the same column in both frames, which shows that the flip changed something. The
      // mirrored column is checked separately, and only for being drawn, not for its exact colour.
      if (p != flipped[static_cast<size_t>(y * kWorldWidth + x)]) ++differ;
      // Allow a pixel of rounding at the mirror line.
      if (m == kBackgroundPixel) ++mirrorMismatch;
    }
  }
  ASSERT_GT(lit, 2000);
  EXPECT_GT(differ, lit / 4) << "the boar is not symmetric, so its mirror image differs";
  EXPECT_LT(mirrorMismatch, lit / 20);
  // Flipping and a negative x scale must give the very same pixels, not just similar ones.
  EXPECT_EQ(negative, flipped);
}

TEST_F(WorldRendererTest, LayerThenSortingOrderThenDepthDecideWhatIsOnTop) {
  struct Case {
    const char* what;
    int layerA, orderA;
    float zA;
    int layerB, orderB;
    float zB;
    bool aOnTop;
  };
  // The third row gives the lower layer the higher order, so layer must win over order. In the
  // depth rows the camera sits at z -10, so the smaller z is nearer.
  const Case cases[] = {
      {"higher sorting order", 0, 1, 0.0f, 0, 0, 0.0f, true},
      {"lower sorting order", 0, -1, 0.0f, 0, 0, 0.0f, false},
      {"higher layer beats order", 9, 0, 0.0f, 8, 5, 0.0f, true},
      {"nearer at the same order", 0, 0, -1.0f, 0, 0, 1.0f, true},
      {"farther at the same order", 0, 0, 2.0f, 0, 0, 1.0f, false},
  };
  MakeCamera();
  // Two equal white squares at one spot overlap fully, and the tints then tell which one is on
  // top.
  SpriteRenderer& a = MakeGlyph("⬜", {});
  SpriteRenderer& b = MakeGlyph("⬜", {});
  a.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  b.SetColor({0.0f, 0.0f, 1.0f, 1.0f});
  // Glyphs stand on their position, so the sample is taken 0.9 units, about 62 pixels, above the
  // feet.
  const Vector2 middle = PixelOf({0.0f, 0.9f, 0.0f});
  for (const Case& c : cases) {
    // Layer, order and position are all set again on both squares, so nothing carries over from
    // the previous case.
    a.gameObject().SetLayer(c.layerA);
    a.SetSortingOrder(c.orderA);
    a.transform().SetPosition({0.0f, 0.0f, c.zA});
    b.gameObject().SetLayer(c.layerB);
    b.SetSortingOrder(c.orderB);
    b.transform().SetPosition({0.0f, 0.0f, c.zB});
    const uint32_t p = Draw()[static_cast<size_t>(static_cast<int>(middle.y) * kWorldWidth +
                                                  static_cast<int>(middle.x))];
    // Red is the third byte and blue the lowest. A strong blend of both, or the bare background,
    // is neither, and fails the check before the order is compared.
    const bool red = ((p >> 16) & 0xFF) > 100 && (p & 0xFF) < 20;
    const bool blue = (p & 0xFF) > 100 && ((p >> 16) & 0xFF) < 20;
    EXPECT_TRUE(red || blue) << c.what;
    EXPECT_EQ(red, c.aOnTop) << c.what;
  }
}

TEST_F(WorldRendererTest, BackdropScrollsWithItsTextureOffsetAndRepeatsSeamlessly) {
  MakeCamera({0.0f, 2.5f, -10.0f});
  GameObject& layer = GameObject::Create("BackgroundNear");
  layer.transform().SetPosition({0.0f, 2.5f, 20.0f});
  layer.transform().SetLocalScale({40.0f, 16.0f, 1.0f});
  auto& sprite = layer.AddComponent<SpriteRenderer>();
  sprite.SetSprite("background_near");

  const std::vector<uint32_t> still = Draw();
  EXPECT_GT(Drawn(still).count, kWorldWidth * kWorldHeight / 4)
      << "the ground covers the lower view";
  EXPECT_EQ(renderer_->stats().sprites, 1);

  // 0.01 of a 40-unit texture is 0.4 units: the landscape moves that far to the left.
  sprite.SetTextureOffset({0.01f, 0.0f});
  const std::vector<uint32_t> moved = Draw();
  EXPECT_NE(moved, still);
  // 0.4 units is 27.43 pixels, rounded to 27.
  const int shift = static_cast<int>(std::lround(0.4f * kWorldHeight / 14.0f));
  int rows = 0;
  int matches = 0;
  int compared = 0;
  for (int y = 0; y < kWorldHeight; ++y) {
    bool varied = false;
    // Rows of one flat colour are left out, since they would match at any shift and prove nothing.
    for (int x = 1; x < kWorldWidth && !varied; ++x) {
      varied = still[static_cast<size_t>(y * kWorldWidth + x)] !=
               still[static_cast<size_t>(y * kWorldWidth + x - 1)];
    }
    if (!varied) continue;
    ++rows;
    // The picture moves left, so column x now shows what stood at x + 27. The last 27 columns have
    // no counterpart in the first frame.
    for (int x = 0; x + shift < kWorldWidth; ++x) {
      ++compared;
      const uint32_t before = still[static_cast<size_t>(y * kWorldWidth + x + shift)];
      if (moved[static_cast<size_t>(y * kWorldWidth + x)] == before) ++matches;
    }
  }
  ASSERT_GT(rows, 20) << "the ground has features that show its movement";
  // Not every pixel can be asked to match, because the real shift is not a whole number of pixels.
  EXPECT_GT(matches, compared * 9 / 10);

  // A whole texture width further on the picture is the same: the wrap to 0 is invisible.
  sprite.SetTextureOffset({1.0f, 0.0f});
  EXPECT_EQ(Draw(), still);
  // -0.99 is one whole texture away from 0.01, so negative offsets must wrap to the same picture.
  sprite.SetTextureOffset({-0.99f, 0.0f});
  EXPECT_EQ(Draw(), moved);
}

// The layers are drawn far to near and the ground of a nearer one hides the farther ones:
// a figure between two layers shows in the open sky and not under the near ground, and
// one in front of them shows anywhere.
TEST_F(WorldRendererTest, NearerLayersHideWhatLiesBehindThemAndNothingInFrontOfThem) {
  MakeCamera({0.0f, 2.5f, -10.0f});
  const std::pair<const char*, int> layers[] = {
      {"background_far", -30}, {"background_middle", -20}, {"background_near", -10}};
  for (const auto& [name, order] : layers) {
    GameObject& layer = GameObject::Create(name);
    layer.transform().SetPosition({0.0f, 2.5f, 20.0f});
    layer.transform().SetLocalScale({40.0f, 16.0f, 1.0f});
    auto& sprite = layer.AddComponent<SpriteRenderer>();
    sprite.SetSprite(name);
    sprite.SetSortingOrder(order);
  }
  struct Case {
    const char* what;
    int order;
    float y;
    bool shows;
  };
  // The view spans y from -4.5 to 9.5, so 7.5 is high in the sky and -4.0 is just above the bottom
  // edge.
  const Case cases[] = {
      {"between the far and middle layers, in the sky", -25, 7.5f, true},
      {"between the far and middle layers, under the ground", -25, -4.0f, false},
      {"behind the near layer, under its ground", -15, -4.0f, false},
      {"in front of every layer, on the ground", 0, -4.0f, true},
  };
  SpriteRenderer& figure = MakeGlyph("⬜", {});
  figure.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  for (const Case& c : cases) {
    figure.SetSortingOrder(c.order);
    figure.transform().SetPosition({0.0f, c.y, 0.0f});
    // Two frames that differ only in the figure are compared, so each changed pixel is the
    // figure's doing whatever the landscape looks like.
    figure.gameObject().SetActive(false);
    const std::vector<uint32_t> without = Draw();
    figure.gameObject().SetActive(true);
    const std::vector<uint32_t> with = Draw();
    size_t changed = 0;
    for (size_t i = 0; i < with.size(); ++i) changed += with[i] != without[i] ? 1 : 0;
    if (c.shows) {
      EXPECT_GT(changed, 2000u) << c.what;
    } else {
      // Exactly zero: not even an edge pixel may show through the ground in front.
      EXPECT_EQ(changed, 0u) << c.what;
    }
  }
}

TEST_F(WorldRendererTest, AttackLungesTowardTheFacingSideAndDeathFadesAway) {
  MakeCamera();
  SpriteRenderer& sprite = MakeGlyph("💂", {});
  auto& animator = sprite.gameObject().AddComponent<AnimationStatePlayer>();
  animator.AddState("Idle", 1.0f, true);
  animator.AddState("Attack", 0.8f, false);
  animator.AddState("Dead", 1.0f, false);

  struct Case {
    const char* what;
    float scaleX;  // a hero is fielded mirrored, looking right
    float direction;
  };
  for (const Case& c :
       {Case{"looking left", 2.5f, -1.0f}, Case{"mirrored, looking right", -2.5f, 1.0f}}) {
    // The sign of the x scale sets the facing side, and the same animation must follow it.
    sprite.transform().SetLocalScale({c.scaleX, 2.5f, 1.0f});
    animator.Play("Idle", 0.0f);
    const Bounds rest = Drawn(Draw());
    // The frame is drawn with no step after Play, so the second argument alone picks the pose.
    animator.Play("Attack", 0.5f);
    const Bounds lunge = Drawn(Draw());
    // Multiplying by the direction makes a move toward the facing side positive: 20 pixels left
    // while looking left gives 20.
    EXPECT_GT((lunge.meanX - rest.meanX) * c.direction, 15.0f) << c.what;
    animator.Play("Attack", 1.0f);
    EXPECT_NEAR(Drawn(Draw()).meanX, rest.meanX, 2.0f) << c.what;
  }
  animator.Play("Dead", 0.3f);
  EXPECT_GT(Drawn(Draw()).count, 1000) << "falling";
  animator.Play("Dead", 1.0f);
  EXPECT_EQ(Drawn(Draw()).count, 0) << "gone, shadow and all";
}

TEST_F(WorldRendererTest, ParticlesDrawOnlyWhilePlaying) {
  MakeCamera();
  GameObject& object = GameObject::Create("Burst");
  auto& effect = object.AddComponent<ParticleEffect>();
  effect.SetGlyph("💥");
  effect.SetDuration(0.4f);
  ASSERT_TRUE(effect.IsPlaying()) << "plays on enable";

  const Bounds early = Drawn(Draw());
  EXPECT_GT(early.count, 500);
  EXPECT_EQ(renderer_->stats().particles, 1);
  world_.Step(12, 1.0f / 60.0f);  // 0.2 s: half-way, the sparks have spread
  ASSERT_TRUE(effect.IsPlaying());
  const Bounds late = Drawn(Draw());
  EXPECT_GT(late.count, 0);
  // Together with the 12 frames before, 27 frames make 0.45 s, just past the 0.4 s duration.
  world_.Step(15, 1.0f / 60.0f);
  ASSERT_FALSE(effect.IsPlaying());
  EXPECT_EQ(Drawn(Draw()).count, 0);
  EXPECT_EQ(renderer_->stats().particles, 0);
}

// A burst swells and throws sparks; with reduced motion it only fades where it stands,
// as large at the end as at the start.
TEST_F(WorldRendererTest, WithReducedMotionABurstFadesInPlaceWithoutSwellOrSparks) {
  MakeCamera();
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    // Set before the burst is created, so the whole effect runs under the chosen setting.
    AccessibilitySettings::SetReducedMotion(reduced);
    GameObject& object = GameObject::Create("Burst");
    auto& effect = object.AddComponent<ParticleEffect>();
    effect.SetGlyph("💥");
    effect.SetDuration(0.4f);
    const Bounds early = Drawn(Draw());
    world_.Step(12, 1.0f / 60.0f);  // half-way
    const Bounds late = Drawn(Draw());
    ASSERT_GT(early.count, 0);
    ASSERT_GT(late.count, 0);
    // The vertical span stands for the size of the burst, since sparks flying out make it taller.
    const int earlySpan = early.maxY - early.minY;
    const int lateSpan = late.maxY - late.minY;
    if (reduced) {
      EXPECT_NEAR(lateSpan, earlySpan, 2);
      EXPECT_NEAR(late.meanY, early.meanY, 2.0f);
    } else {
      EXPECT_GT(lateSpan, earlySpan + 20) << "the sparks have spread";
    }
    // The burst is only half over here, so it is removed and a frame is run before the next pass;
    // otherwise it would show in that pass's pictures.
    GameObject::Destroy(&object);
    world_.Step(1, 1.0f / 60.0f);
  }
}

// The real battle scene: backdrop, party and monster all come out, and the sky is not
// the camera's background. Set VANGUARD_WORLD_PNG to a file to look at the frame.
TEST_F(WorldRendererTest, GameSceneBattleFrame) {
  GameScene::Register(world_.world().sceneManager());
  world_.world().sceneManager().LoadScene(GameScene::sceneName);
  // 150 frames are 2.5 s of play, after which the party and a monster are expected on the field.
  world_.Step(150, 1.0f / 60.0f);
  ASSERT_NE(StageMaster::instance, nullptr);
  ASSERT_NE(Camera::Main(), nullptr);
  camera_ = Camera::Main();

  const std::vector<uint32_t> pixels = Draw();
  const int heroes = static_cast<int>(StageMaster::instance->characters.size());
  ASSERT_GE(heroes, 1);
  // Three layers, each hero with its shadow and weapon, and the monster.
  EXPECT_GE(renderer_->stats().sprites, 3 + heroes * 2 + 1);
  // Counts colour changes between neighbouring pixels in reading order, not different colours, so
  // a flat or nearly empty frame scores low.
  int distinct = 0;
  uint32_t last = 0;
  for (uint32_t p : pixels) {
    if (p != last) ++distinct;
    last = p;
  }
  EXPECT_GT(distinct, 5000);
  // The sky reaches the top of the view, above the far layer's own edge.
  EXPECT_NE(pixels[kWorldWidth / 2] & 0xFFFFFFu, 0u);
  if (const char* file = std::getenv("VANGUARD_WORLD_PNG")) target_.SavePng(file);
}

// Copies are made the first time a pose is met and kept while the battle goes on: after a
// few kills, the next ones (each monster falling through the same turns) make none.
TEST_F(WorldRendererTest, SteadyBattleMakesNoNewCopies) {
  GameScene::Register(world_.world().sceneManager());
  world_.world().sceneManager().LoadScene(GameScene::sceneName);
  world_.Step(1, 1.0f / 60.0f);
  camera_ = Camera::Main();
  ASSERT_NE(camera_, nullptr);
  // Draws each frame and closes it with EndFrame, without reading pixels back, and adds up the
  // textures made. The total thus covers the whole stretch, not only its last frame.
  const auto play = [&](int frames) {
    int made = 0;
    for (int i = 0; i < frames; ++i) {
      world_.Step(1, 1.0f / 60.0f);
      renderer_->Draw(viewport_);
      glyphs_->EndFrame();
      made += renderer_->stats().texturesMade;
    }
    return made;
  };
  int kills = 0;
  // The subscription is declared after the counter it writes to, so it is destroyed first.
  Subscription killed =
      StageMaster::StageMonsterKillCountUpdated.Subscribe([&](int32_t) { ++kills; });
  // The first 15 seconds must make some copies; this shows that the counter works, so the zero
  // afterwards means something.
  EXPECT_GT(play(60 * 15), 0);
  // Restarted so that only kills in the second stretch count. Without them, zero new copies could
  // simply mean that nothing happened.
  kills = 0;
  EXPECT_EQ(play(60 * 15), 0);
  EXPECT_GE(kills, 3) << "kills to watch";
}

// The landscape is painted in the look of the band being played: its sky at the top of
// the view is that look's.
TEST_F(WorldRendererTest, GameSceneBackdropIsPaintedInTheLookOfTheBand) {
  struct Case {
    int32_t stage;
    BackdropLook look;
  };
  GameScene::Register(world_.world().sceneManager());
  for (const Case& c : {Case{1, BackdropLook::meadow}, Case{20, BackdropLook::dusk},
                        Case{50, BackdropLook::desert}, Case{100, BackdropLook::volcano}}) {
    SCOPED_TRACE(testing::Message() << "stage " << c.stage);
    // The stage is set before the scene loads, so the backdrop is built for it.
    UserData::Instance().SetLastPlayingStage(c.stage);
    world_.world().sceneManager().LoadScene(GameScene::sceneName);
    world_.Step(2, 1.0f / 60.0f);
    camera_ = Camera::Main();
    ASSERT_NE(camera_, nullptr);

    const Color sky = kTheme.world.Backdrop(c.look).skyTop;
    // Packs the theme colour the way the target returns pixels, opaque alpha first. Channels are
    // rounded, not cut off: 0.5 becomes 127.5 and then 128.
    const uint32_t expected = 0xFF000000u | static_cast<uint32_t>(std::lround(sky.r * 255)) << 16 |
                              static_cast<uint32_t>(std::lround(sky.g * 255)) << 8 |
                              static_cast<uint32_t>(std::lround(sky.b * 255));
    // Index 270 is the middle of the top row, and the match is exact, so nothing may tint the sky
    // there.
    EXPECT_EQ(Draw()[kWorldWidth / 2], expected);
  }
}

}  // namespace
}  // namespace vanguard
