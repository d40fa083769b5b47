#pragma once
// Strokes laid over a picture by pattern rather than traced from it: hatching whose direction
// follows the brightness (mode 0), straight lines at random places (mode 1), and stamped copies of
// a curl (mode 7) or an arch (mode 9). Every draw comes from randomFloatAt with the caller's seed
// as second coordinate, so the same arguments give the same strokes; randomFloatAt reseeds the
// calling thread's generator, so nothing else may draw from it on this thread meanwhile.
#include "geometry/strokes/SxStroke.h"
#include <JuceHeader.h>

class SxBrush;
class SxImageAlphaByte;
class SxImageRgbaBytes;

struct SxScatterSettings
{
    // 0 hatching, 1 random lines, 7 curls, 9 arches; any other value makes no stroke.
    int mode = 0;
    // Mode 1: lines; the grid modes: the number of cells aimed at.
    int count = 100;
    int seed = 0;
    // Lines: nominal length in pixels; stamps: nominal size (the shape is scaled by about
    // length / 70). The grids start at -length / 2, so strokes reach in over the top and left.
    float length = 20.0f;
    // Randomness; the generator works with variation * 0.7 + 0.2.
    float variation = 0.5f;
    // Diameter of every stroke and the reach of the grid jitter.
    float size = 4.0f;
    // Hatching: degrees added to the angle from the brightness, and the degrees that brightness
    // 0 .. 255 spans (an angle of a degrees turns the line by a / 2 degrees, so 360 spans every
    // direction of a line once).
    float angleOffset = 0.0f;
    float angleRange = 360.0f;
    // Modes 0 and 1: the stroke's opacity is the mask byte / 255 instead of 1.
    bool opacityFromMask = false;
    // Colour from the picture under the stroke, else the fixed colour.
    bool useImageColour = true;
    juce::uint32 colour = 0xffffffffu;
};

// Replaces strokes by the pattern over picture. A stroke is kept only when its colour's alpha is
// above 10 and, in modes 0 and 1, the mask byte under it (255 without a mask; 0 outside the mask)
// is above 10. After the first cell or line, kept or not, the brush takes size as diameter, that
// stroke's opacity, softness 1, and rebuilds its dab through its own buildDab.
void scatterStrokes (const SxImageRgbaBytes& picture, const SxImageAlphaByte* mask, const SxScatterSettings& settings,
                     SxBrush& brush, SxStrokeList& strokes);
