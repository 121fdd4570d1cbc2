// The sky behind the main screen: a blueprint-like night with a faint grid,
// a glow, a large airship, two far ones and an accent rule with ticks.
// Coordinates are logical pixels of the 880 × 552 window.
#pragma once

#include <cstdint>
#include <optional>

#include "art/accent.h"
#include "art/image.h"
#include "art/shapes.h"

namespace tv {

struct ScenePalette {
  rgbaF hullLight, hullShade, hullGlint;
  rgbaF finLight, finDark;
  rgbaF gondolaTop, gondolaMid, gondolaBottom;
  rgbaF windowLight;
  rgbaF metal;
  rgbaF skyBase;
  rgbaF farShipTint;
  rgbaF accentLine;
  // The stripe uses the accent directly.
  rgbaF stripe, stripeShade;
};

ScenePalette paletteFor(const accentSet& colours);
// The palette of the accent in use, made once.
const ScenePalette& palette();

// Whether the far airship's model point (mx, my) hits its silhouette.
bool farShipAt(double mx, double my);

// The colour of every point of the sky. Holds only the palette, so workers
// share one; nothing here allocates.
class SkyScene {
 public:
  explicit SkyScene(const ScenePalette& colours = palette()) : p_(colours) {}

  rgbaF at(double x, double y) const;
  // The background with its grid.
  rgbaF gridAt(double x, double y) const;
  // The large airship in its own coordinates; none where it misses.
  std::optional<rgbaF> shipAt(double x, double y) const;

 private:
  ScenePalette p_;
};

// The sky's size in pixels at a scale: ⌊880 × scale + 0.5⌋ × ⌊552 × scale + 0.5⌋.
struct SceneSize {
  int w = 0, h = 0;
};
SceneSize sceneSizeFor(double scale);

// sceneSizeFor(scale) opaque pixels, four samples each, rendered row by row
// by `workers` threads (0: one per logical processor). The picture does not
// depend on the number of workers.
Image renderScene(double scale, int workers = 0, const accentSet& colours = accent());

// The same picture written straight into `bgra`, the memory of a 32-bit
// top-down bitmap of sceneSizeFor(scale) pixels, rows without gaps, bytes in
// the order B, G, R, A: the window's bitmap needs no second copy of the sky.
void renderSceneBGRA(double scale, uint8_t* bgra, int workers = 0,
                     const accentSet& colours = accent());

}  // namespace tv
