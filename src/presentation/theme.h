#pragma once

#include <array>
#include <cstdint>

#include "definitions/enums.h"
#include "engine/color.h"

namespace vanguard {

// An opaque colour written as 0xRRGGBB.
constexpr Color Hex(uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f,
          static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f,
          static_cast<float>(rgb & 0xFFu) / 255.0f};
}

// The looks of the battle's painted landscape, one per stage tune.
enum class BackdropLook : int32_t { meadow = 0, dusk = 1, desert = 2, volcano = 3 };

// The colours one look paints its layers with, from the sky down to the ground.
struct BackdropPalette {
  Color skyTop, skyHorizon, cloud, mountain, mountainLow, hillLight, hillDark, tree, grass, path,
      pathEdge, pebble, groundDark;
};

// The game's palette: every colour a screen, the scene builder or a renderer paints with,
// named by what it is for, like an immediate-mode toolkit's style struct. A colour is
// chosen here once; a new widget takes the role it plays rather than a number of its own.
struct Theme {
  struct TextColors {
    Color normal = Color::white();                 // labels and button captions
    Color title{1.0f, 0.86f, 0.45f, 1.0f};         // titles, names, nicknames, rewards won
    Color muted{0.7f, 0.72f, 0.78f, 1.0f};         // secondary labels: stat names, settings
    Color caption{0.75f, 0.77f, 0.83f, 1.0f};      // captions of rebirth rows and summon offers
    Color lineCaption{0.75f, 0.78f, 0.85f, 1.0f};  // captions of the lower panel's lines
    Color note{0.72f, 0.74f, 0.8f, 1.0f};          // mailbox times and its empty note
    Color hint{0.55f, 0.57f, 0.62f, 1.0f};         // what an empty input field asks for
    Color notice{0.7f, 0.75f, 0.85f, 1.0f};        // the shop's advert notice
    Color description{0.85f, 0.87f, 0.92f, 1.0f};  // the free-gem slot's description
    Color error{1.0f, 0.45f, 0.4f, 1.0f};          // a refused nickname
    Color shortfall{1.0f, 0.4f, 0.35f, 1.0f};      // a price the player cannot pay
    Color nextLevel{0.55f, 0.85f, 1.0f, 1.0f};     // what a treasure's next level gives
    Color reached{0.5f, 1.0f, 0.6f, 1.0f};         // the stage an offline party reached
    Color claimed{0.4f, 1.0f, 0.5f, 1.0f};         // the check on a claimed attendance day
    Color mystery{0.85f, 0.75f, 1.0f, 1.0f};       // the mark on an unopened summon card
  };

  struct SurfaceColors {
    // Translucent black: behind popups, under timers and toasts, and the edge of labels
    // that stand over the battle.
    Color shade{0.0f, 0.0f, 0.0f, 0.6f};
    Color shadeSoft{0.0f, 0.0f, 0.0f, 0.55f};    // the busy indicator, covered cells, price wells
    Color shadeLight{0.0f, 0.0f, 0.0f, 0.5f};    // the title's busy indicator, a popup over a popup
    Color hitArea = Color::clear();              // panels that only catch taps
    Color blackout = Color::black();             // the lower panel and the battle's blind
    Color box{0.16f, 0.17f, 0.22f, 1.0f};        // popup boxes
    Color panel{0.11f, 0.12f, 0.16f, 1.0f};      // inset panels and lists inside a box
    Color field{0.08f, 0.09f, 0.12f, 1.0f};      // text fields, tracks, the shop's and party's back
    Color well{0.1f, 0.11f, 0.15f, 1.0f};        // hero details' portrait, bars and stat rows
    Color sheet{0.12f, 0.13f, 0.17f, 1.0f};      // the hero list's box, a treasure's face
    Color row{0.24f, 0.25f, 0.32f, 1.0f};        // ranking and mailbox rows, attendance days
    Color ownRow{0.22f, 0.34f, 0.55f, 1.0f};     // the player's own ranking row
    Color heroRow{0.17f, 0.18f, 0.23f, 1.0f};    // a row of the hero list
    Color emptySlot{0.22f, 0.23f, 0.29f, 1.0f};  // a party slot
    Color offerCard{0.2f, 0.21f, 0.28f, 1.0f};   // a summon offer
    Color freeGemSlot{0.2f, 0.23f, 0.33f, 1.0f};       // the shop's free-gem slot
    Color nextLevel{0.2f, 0.22f, 0.3f, 1.0f};          // the treasure's next-level panel
    Color chatWell{0.1f, 0.11f, 0.14f, 1.0f};          // the chat's list and its input field
    Color hudBar{0.1f, 0.1f, 0.14f, 0.8f};             // the main screen's top bar
    Color hudPanel{0.06f, 0.07f, 0.12f, 0.8f};         // the quest panel over the battle
    Color shopBar{0.13f, 0.14f, 0.19f, 1.0f};          // the shop's top bar and tab strip
    Color buffFace{0.18f, 0.2f, 0.28f, 1.0f};          // a buff button
    Color choice{0.28f, 0.3f, 0.36f, 1.0f};            // the rebirth's stage choice
    Color disabled{0.3f, 0.3f, 0.34f, 1.0f};           // the rebirth's locked button
    Color revealBackdrop{0.04f, 0.04f, 0.09f, 0.94f};  // behind the summoned heroes
    Color cardCover{0.27f, 0.2f, 0.42f, 1.0f};         // an unopened summon card
    Color watermark{1.0f, 1.0f, 1.0f, 0.22f};          // the class mark on a summon card
    Color faintMark{1.0f, 1.0f, 1.0f, 0.35f};          // the marks of an empty party slot
    Color locked{1.0f, 1.0f, 1.0f, 0.5f};              // a treasure not yet owned
    Color guide{0.06f, 0.07f, 0.12f, 0.9f};            // the first-start guide's words
  };

  struct ButtonColors {
    Color primary{0.2f, 0.55f, 0.95f, 1.0f};   // okay, send, use, close a result
    Color neutral{0.45f, 0.45f, 0.5f, 1.0f};   // close, cancel and other quiet choices
    Color video{0.95f, 0.6f, 0.15f, 1.0f};     // pay with a rewarded video
    Color nav{0.22f, 0.35f, 0.6f, 1.0f};       // the main screen's navigation
    Color boss{0.7f, 0.18f, 0.18f, 1.0f};      // calling the boss
    Color pressed{0.5f, 0.5f, 0.5f, 1.0f};     // the level-up button while held
    Color levelUp{0.16f, 0.52f, 0.36f, 1.0f};  // the level-up button's face
    Color heroLevelUp{0.2f, 0.58f, 0.32f, 1.0f};
    Color grow{0.2f, 0.6f, 0.35f, 1.0f};  // a treasure's level-up, collecting mail
    Color buy{0.25f, 0.62f, 0.35f, 1.0f};
    Color switchOn{0.25f, 0.7f, 0.35f, 1.0f};
    Color claim{0.95f, 0.7f, 0.15f, 1.0f};  // a quest's reward
    Color open{0.2f, 0.5f, 0.9f, 1.0f};     // opening a treasure
    Color openAll{0.55f, 0.35f, 0.85f, 1.0f};
    Color amethyst{0.7f, 0.3f, 0.85f, 1.0f};  // pay with amethyst
    Color join{0.2f, 0.45f, 0.85f, 1.0f};
    Color leave{0.75f, 0.3f, 0.25f, 1.0f};
    Color unequip{0.78f, 0.25f, 0.22f, 1.0f};
    Color upgrade{0.95f, 0.55f, 0.1f, 1.0f};
    Color heroInfo{0.4f, 0.42f, 0.5f, 1.0f};
    Color offerInfo{0.32f, 0.34f, 0.44f, 1.0f};
    Color shopTab{0.22f, 0.24f, 0.3f, 1.0f};
    Color treasureTab{0.24f, 0.26f, 0.33f, 1.0f};
  };

  struct AccentColors {
    Color highlight =
        Color::yellow();  // prices, levels, amounts; the level-up burst, a critical hit
    Color gold{0.95f, 0.7f, 0.2f, 1.0f};           // the chosen treasure tab, a hero's copies
    Color selectedTab{0.25f, 0.45f, 0.85f, 1.0f};  // the chosen shop tab
    Color selectedCell{1.0f, 0.84f, 0.3f, 1.0f};   // the chosen treasure
    Color today{1.0f, 0.86f, 0.3f, 1.0f};          // the attendance day to claim
    Color buffOn{1.0f, 0.8f, 0.25f, 0.45f};        // a buff that is running
    Color badge{0.92f, 0.16f, 0.16f, 1.0f};        // the red dot of something to claim
    Color flash{1.0f, 0.93f, 0.7f, 0.85f};         // the rarest summon's flash, where it starts
    Color guide{1.0f, 0.86f, 0.3f, 1.0f};          // the outline around the guide's button
  };

  struct BarColors {
    Color track{0.1f, 0.1f, 0.12f, 1.0f};       // the offline bar and its reward well
    Color heroTrack{0.08f, 0.08f, 0.1f, 1.0f};  // a hero row's copies bar
    Color offlineLimit{0.35f, 0.35f, 0.45f, 1.0f};
    Color offlineNow{0.3f, 0.8f, 0.4f, 1.0f};
    Color offlineBefore{0.2f, 0.5f, 0.95f, 1.0f};
    Color awaken{0.55f, 0.35f, 0.95f, 1.0f};
    Color healthTrack{0.15f, 0.1f, 0.1f, 0.85f};
    Color health{0.85f, 0.15f, 0.15f, 1.0f};
    // A slider a screen gave no images: its track (its alpha scales with the fade) and fill.
    Color bareTrack{0.1f, 0.1f, 0.12f, 0.8f};
    Color bareFill{0.35f, 0.75f, 0.95f, 1.0f};
  };

  struct ChatColors {
    Color other{0.25f, 0.27f, 0.33f, 1.0f};
    Color mine{0.2f, 0.42f, 0.75f, 1.0f};
    Color special{0.55f, 0.36f, 0.08f, 1.0f};  // a summon announcement
  };

  struct ToastColors {
    Color normal{0.08f, 0.08f, 0.1f, 0.85f};
    Color red{0.78f, 0.1f, 0.12f, 0.9f};
    Color yellow{0.9f, 0.68f, 0.05f, 0.9f};
    Color purple{0.52f, 0.2f, 0.78f, 0.9f};
  };

  struct WorldColors {
    Color letterbox{12.0f / 255.0f, 12.0f / 255.0f, 18.0f / 255.0f, 1.0f};  // beside the canvas
    Color figureShadow{0.0f, 0.0f, 0.0f, 0.3f};  // under a figure that brings none
    // Indexed by BackdropLook.
    std::array<BackdropPalette, 4> backdrops{{
        {Hex(0x4A90D9), Hex(0xC4E6F6), Hex(0xFFFFFF), Hex(0x7FA3C4), Hex(0xA9C6DB), Hex(0x7CBB58),
         Hex(0x4E8A3A), Hex(0x3B6E2E), Hex(0x6DB34A), Hex(0xD9B98A), Hex(0xB8946A), Hex(0xA88A66),
         Hex(0x4F8F3A)},
        {Hex(0x5B4A8C), Hex(0xF6B27A), Hex(0xFFD9C0), Hex(0x7A5C7E), Hex(0xB07F86), Hex(0xC98B3C),
         Hex(0x8E5A2B), Hex(0xA8432A), Hex(0xB5893A), Hex(0xD8B07E), Hex(0xA77E50), Hex(0x8E6A48),
         Hex(0x7E5A2A)},
        {Hex(0x3E8ED0), Hex(0xF3E1B0), Hex(0xFFF6E0), Hex(0xC99A62), Hex(0xE0BD8A), Hex(0xE3B874),
         Hex(0xC08F4E), Hex(0x6E8B3D), Hex(0xE6C17E), Hex(0xF0D9A8), Hex(0xD1AE72), Hex(0xB58C5A),
         Hex(0xCFA062)},
        {Hex(0x1B1330), Hex(0x8A3A3A), Hex(0x5A3A4A), Hex(0x3A2A3A), Hex(0x5A3438), Hex(0x4A3A40),
         Hex(0x2E2228), Hex(0x1E1418), Hex(0x5A4448), Hex(0x7A5A50), Hex(0x5A3E38), Hex(0xC2502A),
         Hex(0x3A2A2E)},
    }};

    constexpr const BackdropPalette& Backdrop(BackdropLook look) const {
      return backdrops[static_cast<size_t>(look)];
    }
  };

  TextColors text;
  SurfaceColors surface;
  ButtonColors button;
  AccentColors accent;
  BarColors bar;
  ChatColors chat;
  ToastColors toast;
  WorldColors world;
  // By grade - 1: common grey to legendary gold.
  std::array<Color, 4> grades{{{0.62f, 0.66f, 0.70f, 1.0f},
                               {0.30f, 0.69f, 0.31f, 1.0f},
                               {0.40f, 0.45f, 0.95f, 1.0f},
                               {1.00f, 0.70f, 0.15f, 1.0f}}};

  // A band's look follows its music: meadow, autumn dusk, desert, and the volcanic night
  // of the deepest stages.
  static constexpr BackdropLook BackdropFor(SoundType tune) {
    switch (tune) {
      case SoundType::stage20:
        return BackdropLook::dusk;
      case SoundType::stage50:
        return BackdropLook::desert;
      case SoundType::stage100:
        return BackdropLook::volcano;
      default:
        return BackdropLook::meadow;
    }
  }
};

// The theme the game is drawn in.
inline constexpr Theme kTheme{};

}  // namespace vanguard
