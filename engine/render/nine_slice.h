// Splitting a 9-slice picture into the quads that draw it.
//
// The cap insets are picture pixels from each edge. The corners keep their size (one picture
// pixel is one design unit), the top and bottom edges stretch across, the left and right edges
// stretch up and down, the centre both ways. When the destination is narrower (or lower) than
// the two caps together, both caps shrink in proportion so the picture never folds over.
// A 9-slice picture without cap insets is cut into thirds (DefaultCapInsets): stretching it
// whole would blow its border up into a blurred band as wide as a third of the widget.
#pragma once

#include <cstddef>

#include "engine/geometry.h"

namespace kavro::engine::render {

// source: picture pixels, origin at the picture's top-left corner, y down.
// dest: local design units, origin at the bottom-left corner, y up.
struct SliceQuad {
    Rect source;
    Rect dest;
};

struct SliceQuads {
    SliceQuad quads[9];
    size_t count = 0;
};

// The quads of `dest` drawn from a picture of pictureWidth x pictureHeight with `insets`;
// bands of zero width or height are left out. Insets larger than the picture are shrunk to it.
SliceQuads ComputeNineSlice(float pictureWidth, float pictureHeight, const Insets& insets,
                            const Rect& dest);

// Cap insets of a 9-slice picture that names none: a third of the picture on every side, in
// whole pixels, so every slice border falls between two picture pixels.
Insets DefaultCapInsets(float pictureWidth, float pictureHeight);

// The whole picture stretched over `dest`, keeping only the horizontal part u0..u1 (fractions
// of the width; 0..1 is the whole picture), as a progress bar shows it.
SliceQuads ComputeStretch(float pictureWidth, float pictureHeight, const Rect& dest,
                          float u0 = 0.0f, float u1 = 1.0f);

}  // namespace kavro::engine::render
