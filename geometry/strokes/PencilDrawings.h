#pragma once
// The pencil brush and the three pencil drawings made with it. Each drawing builds a stroke list
// from the source (hatching and lines, lines only, or edges in one colour) and has the pencil
// renderer lay it onto the destination, which may be the source. The renderer reorders strokes
// with the calling thread's effect generator: seed it first for a repeatable picture.
#include "geometry/strokes/SxStroke.h"
#include "imagecore/pixels/SxBrush.h"
#include <JuceHeader.h>

class SxImageAlphaByte;
class SxImageRgbaBytes;

// A brush whose tip falls off more steeply towards its rim than the plain brush's: with softness 1
// the untextured tip is (1 - r / R)^4 where the plain one is a smoothstep, so pencil dabs overlap
// into a firm line with a thin soft edge. A textured tip is the plain brush's.
class SxPencilBrush : public SxBrush
{
public:
    // Diameter trunc(size), softness 1, opacity 1; the dab is built on the first request.
    explicit SxPencilBrush (float size);

    // Opacities above 1 are clamped: a byte past 255 would wrap into a faint rim.
    void buildDab() override;
};

// The paper the pencil draws on (null: none) and how strongly it breaks the line.
struct SxPencilPaper
{
    const SxImageAlphaByte* texture = nullptr;
    float amount = 0.0f;
    float scale = 1.0f;
};

// Hatching on a jittered grid of about density cells, each line turned by the brightness under it
// (its own fixed seed: only the line strokes follow seed), then pencil lines along the picture's
// lines (sketch radius 10), all in the picture's colours.
void drawHatchedPencil (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int density, int seed,
                        float length, float variation, float size, float angleOffset, const SxPencilPaper& paper);
// The pencil lines of drawHatchedPencil alone.
void drawSegmentPencil (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int density, int seed,
                        float size, const SxPencilPaper& paper);
// Pencil lines along the picture's edges, all in colour.
void drawEdgePencil (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int density, int seed, float size,
                     const SxPencilPaper& paper, juce::uint32 colour, float smoothing);
// The strokes of drawEdgePencil, appended to strokes. The edges are found on a copy of the picture
// fitted into 1500 x 1500 (its longer side 1501 pixels, larger or smaller as needed) so that the
// cost and the look do not depend on the picture's size; every stroke in the list, earlier ones
// included, is then mapped back to the picture's size and given colour.
void makeEdgePencilStrokes (const SxImageRgbaBytes& picture, SxStrokeList& strokes, int density, int seed, float size,
                            juce::uint32 colour, float smoothing);
