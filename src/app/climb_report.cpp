/*
 * Turns the per-minute samples of a run into a verdict on its pacing and into a picture. Assess
 * walks the samples once, cutting them into climbs and timing the longest stall, and Faults and
 * Describe then work from that result alone. WritePng reads the same samples separately: it finds
 * the largest values, scales three panels to them and draws frames and series through one Plotter.
 * Both paths take the samples to be in rising minute order and cope with having none.
 */
#include "app/climb_report.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/glyph_cache.h"
#include "app/offscreen_target.h"

namespace vanguard {
namespace {

constexpr int kLeft = 90;
constexpr int kRight = 30;
constexpr int kTop = 40;
constexpr int kGap = 50;
constexpr int kLabelSize = 16;

struct Rgb {
  Uint8 r, g, b;
};
constexpr Rgb kStage{52, 120, 220};
constexpr Rgb kBest{235, 130, 30};
constexpr Rgb kGold{200, 160, 0};
constexpr Rgb kRebirths{150, 60, 190};

// Shortens a value so it fits in the margin left of a panel: 9999 stays "9999", 12345 becomes
// "12k" and 2500000 becomes "2.5M".
std::string Compact(double value) {
  char text[32];
  if (value >= 1e9) {
    std::snprintf(text, sizeof text, "%.1fG", value / 1e9);
  } else if (value >= 1e6) {
    std::snprintf(text, sizeof text, "%.1fM", value / 1e6);
  } else if (value >= 1e4) {
    std::snprintf(text, sizeof text, "%.0fk", value / 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.0f", value);
  }
  return text;
}

class Plotter final {
 public:
  Plotter(SDL_Renderer* renderer, GlyphCache* glyphs) : renderer_(renderer), glyphs_(glyphs) {}

  void Colour(Rgb c, Uint8 a = 255) { SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, a); }

  // `y` is the vertical middle of the text; `x` is its left edge, or its right edge with
  // `alignRight`, which lets value labels of different widths end at the same distance from the
  // panel.
  void Label(const std::string& text, int x, int y, Rgb c, bool alignRight = false) {
    if (glyphs_ == nullptr) return;
    const GlyphCache::Rendered glyph = glyphs_->Text(text, kLabelSize);
    if (glyph.texture == nullptr) return;
    // The text is requested without a colour, so the tint has to be set before each copy.
    SDL_SetTextureColorMod(glyph.texture, c.r, c.g, c.b);
    const SDL_Rect at{alignRight ? x - glyph.width : x, y - glyph.height / 2, glyph.width,
                      glyph.height};
    SDL_RenderCopy(renderer_, glyph.texture, nullptr, &at);
  }

  SDL_Renderer* renderer() const { return renderer_; }

 private:
  SDL_Renderer* renderer_;
  GlyphCache* glyphs_;
};

// One panel: a frame, five grid lines labelled with their values, and the series.
struct Panel {
  SDL_Rect area;
  double top;  // the value at the panel's top; 0 at its bottom
  int64_t lastMinute;

  // Minute 0 falls on the left edge and `lastMinute` on the right: with an area at x 90, 1080
  // wide, and a last minute of 120, minute 60 lands at 630. The lower bound of 1 avoids dividing
  // by zero when the only sample is at minute 0.
  int X(int64_t minute) const {
    return area.x + static_cast<int>(static_cast<double>(minute) * area.w /
                                     static_cast<double>(std::max<int64_t>(lastMinute, 1)));
  }
  int Y(double value) const {
    // Screen y grows downwards, so the height is subtracted from the bottom edge. In a panel from
    // y 40 to 400 with a top of 110, the value 100 gives 400 - 327 = 73.
    return area.y + area.h - static_cast<int>(value / std::max(top, 1.0) * area.h);
  }
};

void DrawFrame(Plotter& plot, const Panel& panel, const std::string& title, Rgb titleColour) {
  SDL_Renderer* r = plot.renderer();
  for (int step = 0; step <= 4; ++step) {
    const double value = panel.top * step / 4.0;
    const int y = panel.Y(value);
    plot.Colour(Rgb{225, 225, 225});
    SDL_RenderDrawLine(r, panel.area.x, y, panel.area.x + panel.area.w, y);
    plot.Label(Compact(value), panel.area.x - 8, y, Rgb{90, 90, 90}, true);
  }
  plot.Colour(Rgb{120, 120, 120});
  SDL_RenderDrawRect(r, &panel.area);
  plot.Label(title, panel.area.x + 8, panel.area.y - 14, titleColour);
}

void DrawSeries(Plotter& plot, const Panel& panel, const std::vector<ClimbReport::Sample>& samples,
                const std::function<double(const ClimbReport::Sample&)>& value, Rgb colour) {
  std::vector<SDL_Point> points;
  points.reserve(samples.size() + 1);
  // Starting at minute 0 with value 0 gives even a single later sample a line to be drawn.
  points.push_back(SDL_Point{panel.X(0), panel.Y(0)});
  for (const ClimbReport::Sample& s : samples)
    points.push_back({panel.X(s.minute), panel.Y(value(s))});
  plot.Colour(colour);
  // Two pixels thick, so a line stays visible when the image is shrunk.
  SDL_RenderDrawLines(plot.renderer(), points.data(), static_cast<int>(points.size()));
  for (SDL_Point& p : points) ++p.y;
  SDL_RenderDrawLines(plot.renderer(), points.data(), static_cast<int>(points.size()));
}

}  // namespace

ClimbReport::Pacing ClimbReport::Assess() const {
  Pacing pacing;
  Climb climb;
  int64_t rebirths = 0;
  int32_t best = 0;
  int32_t bestAtClimbStart = 0;
  int64_t lastEvent = 0;
  for (const Sample& s : samples_) {
    // This has to come before the sample's stage is counted: the sample that first shows a new
    // rebirth count already belongs to the next climb, and its minute both ends the old climb and
    // starts the new one.
    if (s.rebirths != rebirths) {
      // Stages reached after the last sample and before the rebirth show only in the best
      // cleared: a climb that raised it peaked there, whatever its last sampled stage, and
      // the climb after it has that peak to pass.
      if (s.best > bestAtClimbStart) climb.peak = std::max(climb.peak, s.best);
      // Without this, a peak known only from the best cleared would be forgotten, and the next
      // climb could count a lower stage as a new best and cut a stall short.
      best = std::max(best, climb.peak);
      bestAtClimbStart = s.best;
      rebirths = s.rebirths;
      climb.to = s.minute;
      pacing.climbs.push_back(climb);
      climb = Climb{s.minute, s.minute, 0};
      if (!pacing.firstRebirth) pacing.firstRebirth = s.minute;
      lastEvent = s.minute;
    }
    climb.peak = std::max(climb.peak, s.stage);
    // Regaining old stages after a rebirth is no event. After a rebirth at minute 62 with a best
    // of 119, the stall keeps growing until a sample shows stage 120 or more.
    if (s.stage > best) {
      best = s.stage;
      lastEvent = s.minute;
    }
    // The strict comparison keeps the earliest of equally long stalls.
    if (s.minute - lastEvent > pacing.longestStall) {
      pacing.longestStall = s.minute - lastEvent;
      pacing.stallFrom = lastEvent;
    }
  }
  // The unfinished climb is closed at the last sample, so there is at least one climb even for an
  // empty run, and the last entry is the one still under way.
  climb.to = samples_.empty() ? 0 : samples_.back().minute;
  pacing.climbs.push_back(climb);
  return pacing;
}

std::vector<std::string> ClimbReport::Pacing::Faults() const {
  std::vector<std::string> faults;
  // Minutes 40 and 80 themselves are within the target.
  if (!firstRebirth || *firstRebirth < 40 || *firstRebirth > 80) {
    faults.push_back(firstRebirth ? "first rebirth at minute " + std::to_string(*firstRebirth) +
                                        ", not within 40-80"
                                  : "no rebirth");
  }
  int32_t best = 0;
  // The last climb is still under way when the run ends.
  for (size_t i = 0; i + 1 < climbs.size(); ++i) {
    // Whole numbers keep the 10% limit exact: after a best of 119 the bound is 1309, so a peak of
    // 130 (1300) is a fault and 131 (1310) is not. The first climb has nothing before it to beat.
    if (i > 0 && climbs[i].peak * 10 < best * 11) {
      faults.push_back("climb " + std::to_string(i + 1) + " peaks at " +
                       std::to_string(climbs[i].peak) + ", not 10% past " + std::to_string(best));
    }
    best = std::max(best, climbs[i].peak);
  }
  if (longestStall >= 20) {
    faults.push_back(std::to_string(longestStall) + " minutes from minute " +
                     std::to_string(stallFrom) + " with no new best and no rebirth");
  }
  return faults;
}

std::string ClimbReport::Pacing::Describe() const {
  std::string text = "climbs";
  int32_t best = 0;
  for (const Climb& climb : climbs) {
    text += ' ' + std::to_string(climb.from) + '-' + std::to_string(climb.to) + ':' +
            std::to_string(climb.peak);
    // The gain is measured against the best of all earlier climbs, not just the previous one: 140
    // after 119 gives +18%, and a weaker climb shows a minus sign. The check also avoids dividing
    // by zero.
    if (best > 0) {
      char gain[16];
      std::snprintf(gain, sizeof gain, " (%+.0f%%)", (climb.peak * 100.0 / best) - 100.0);
      text += gain;
    }
    best = std::max(best, climb.peak);
  }
  return text + ", longest stall " + std::to_string(longestStall) + " min from minute " +
         std::to_string(stallFrom);
}

void ClimbReport::WritePng(const std::filesystem::path& file) const {
  // Declared before the glyph cache so that it is destroyed after it, as the cache is built on
  // this target's renderer.
  OffscreenTarget target(width, height);
  SDL_Renderer* renderer = target.renderer();
  // Labels need the game's fonts; without them the plot is still drawn, unlabelled.
  std::unique_ptr<GlyphCache> glyphs;
  if (const std::optional<GlyphCache::Fonts> fonts = GlyphCache::FindFonts(nullptr))
    glyphs = std::make_unique<GlyphCache>(renderer, *fonts);
  Plotter plot(renderer, glyphs.get());
  plot.Colour(Rgb{255, 255, 255});
  SDL_RenderClear(renderer);

  const int64_t lastMinute = samples_.empty() ? 1 : samples_.back().minute;
  int32_t topStage = 1;
  int64_t topGold = 1;
  int64_t topRebirths = 0;
  for (const Sample& s : samples_) {
    topStage = std::max({topStage, s.stage, s.best});
    topGold = std::max(topGold, s.gold);
    topRebirths = std::max(topRebirths, s.rebirths);
  }
  const int plotWidth = width - kLeft - kRight;
  const int bottom = height - 40;
  // The climb gets half the height; gold and rebirths share the rest.
  const int stageHeight = (bottom - kTop - 2 * kGap) / 2;
  // At 1200 by 900 the panels share 720 pixels of height: 360 for the climb and 180 for each of
  // the others, so the lowest one ends exactly at `bottom`, 860.
  const int smallHeight = (bottom - kTop - 2 * kGap - stageHeight) / 2;
  const Panel stage{{kLeft, kTop, plotWidth, stageHeight}, topStage * 1.1, lastMinute};
  const Panel gold{{kLeft, kTop + stageHeight + kGap, plotWidth, smallHeight},
                   static_cast<double>(topGold) * 1.1,
                   lastMinute};
  // One more than the highest count keeps the line below the frame; three rebirths give a top of 4
  // and grid lines at 0, 1, 2, 3 and 4.
  const Panel rebirths{{kLeft, gold.area.y + smallHeight + kGap, plotWidth, smallHeight},
                       static_cast<double>(topRebirths + 1),
                       lastMinute};

  // A faint line across every panel at each rebirth: the climbs read as separate runs.
  int64_t seen = 0;
  for (const Sample& s : samples_) {
    // Only a change in the count draws a line, so several rebirths between two samples share one.
    if (s.rebirths == seen) continue;
    seen = s.rebirths;
    plot.Colour(kRebirths, 70);
    for (const Panel* panel : {&stage, &gold, &rebirths})
      SDL_RenderDrawLine(renderer, panel->X(s.minute), panel->area.y, panel->X(s.minute),
                         panel->area.y + panel->area.h);
  }

  DrawFrame(plot, stage, "stage", kStage);
  plot.Label("best cleared", kLeft + 80, kTop - 14, kBest);
  // The best goes first so that the stage played stays visible where the two lines coincide.
  DrawSeries(
      plot, stage, samples_, [](const Sample& s) { return s.best; }, kBest);
  DrawSeries(
      plot, stage, samples_, [](const Sample& s) { return s.stage; }, kStage);
  DrawFrame(plot, gold, "gold", kGold);
  DrawSeries(
      plot, gold, samples_, [](const Sample& s) { return static_cast<double>(s.gold); }, kGold);
  DrawFrame(plot, rebirths, "rebirths", kRebirths);
  DrawSeries(
      plot, rebirths, samples_, [](const Sample& s) { return static_cast<double>(s.rebirths); },
      kRebirths);

  for (int step = 0; step <= 6; ++step) {
    // The label is placed at the rounded-down minute it names, not at an exact sixth: a run of 100
    // minutes is marked at 0, 16, 33, 50, 66, 83 and 100.
    const int64_t minute = lastMinute * step / 6;
    plot.Label(std::to_string(minute), rebirths.X(minute) - 6, bottom + 14, Rgb{90, 90, 90});
  }
  plot.Label("minutes", width - kRight, bottom + 30, Rgb{90, 90, 90}, true);
  target.SavePng(file);
}

}  // namespace vanguard
