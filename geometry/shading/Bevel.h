#pragma once
// Cutting a shape out of a picture with an edge: a coloured rim (straight, torn or both), the
// picture inside it and, for torn paper, a relief of the rim lit as grainy paper.
#include "geometry/shading/SxShading.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// Renders into image in place. image, source, shape and rimOut (when given) have one size, and
// heights (when given) at least the shape's, and scale is positive; inputs that break this change
// nothing.
//
// shape is read as the silhouette (first limited to the source's own alpha) and left holding the
// final coverage: the rim screened with the inside. Styles: 0 torn paper (a torn rim around a torn
// inside, with a lit relief), 1 a straight border of rimColor, 2 a ripped border, 3 a plain cut;
// any other style draws nothing and leaves the shape empty. edgeWidth and edgeRoughness run 0..1,
// scale is the image's size relative to 1024 pixels and seed picks the tear.
//
// rimOut, when given, receives the rim without the inside. heights, when given, receives the
// relief of style 0 (reliefHeight high); it is built whether or not a shading lights it. shading,
// when given, lights the torn rim (style 0 only) with paperTexture as a tiled bump whose strength
// grows with grain; the caller loads the texture (null lights the rim without a bump). The
// shading's working values and normalZ are overwritten.
void renderBevel (SxImageRgbaBytes& image, const SxImageRgbaBytes& source, SxImageAlphaByte& shape, FloatPlane* heights,
                  SxImageAlphaByte* rimOut, float edgeWidth, float edgeRoughness, juce::uint32 rimColor, int seed,
                  int style, float reliefHeight, float scale, bool bumpUnscaled, SxShading* shading, float grain);
