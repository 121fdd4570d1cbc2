// The launcher's logo: an airship on a rounded dark-blue tile, computed from
// shapes so that it renders crisply at every icon size.
#pragma once

#include "art/accent.h"
#include "art/image.h"
#include "art/shapes.h"

namespace tv {

// The colour at (x, y) of the unit square; a is 1 inside a shape, 0 outside.
// Without the tile only the airship has coverage.
rgbaF logoAt(bool tile, double x, double y, const accentSet& colours = accent());

// An n × n picture, 16 samples per pixel. Not premultiplied, the colour is the
// coverage-weighted mean; premultiplied, it is scaled by the coverage.
Image renderLogo(int n, bool tile = true, bool premultiplied = false,
                 const accentSet& colours = accent());

}  // namespace tv
