#pragma once
#include "geometry/SxSegment.h"
#include "geometry/paper/SxCreaseData.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxImage.h"
#include <vector>

class RowChunks;

// Paper creases drawn as relief into a float height plane (larger is higher). The i-th record of
// creases styles the i-th segment; when the style list is shorter, only the pairs that exist are
// drawn. Coordinates are the plane's pixels, x to the right and y downwards.
//
// For a segment P1-P2 with unit direction u and a pixel (x, y): along = u . (p - P1), the distance
// from P1 along the line; across = ux (y - y1) - uy (x - x1), the signed distance from the line.
// The negative side is where across < 0.

// Adds the relief of every crease of type Crease, Fold, Step or Groove inside band (inclusive
// rows and columns). secondaryPlane and mask may be null. Records are prepared on copies, so the
// caller's lists are never changed. Crease and Fold never touch the plane's last row or column.
// Steps and grooves narrower than one pixel are drawn one pixel wide.
void renderCreaseBand (FloatPlane& heights, FloatPlane* secondaryPlane, std::vector<SxSegment> segments,
                       std::vector<SxCreaseData> creases, const SxImageAlphaByte* mask, const FloatBox& band);

// renderCreaseBand over the whole plane, its rows taken in small chunks by up to three worker
// threads beside the calling thread (by getNumberOfCpus). The floats do not depend on the split.
void renderPaperCreases (FloatPlane& heights, FloatPlane* secondaryPlane, const std::vector<SxSegment>& segments,
                         const std::vector<SxCreaseData>& creases, const SxImageAlphaByte* mask);

// One ridge with the raw parameters: half width mWidth of the plane's larger side, amplitude
// mDepth. crease must already be prepared for segment; segment's cached direction is refreshed.
void renderCreaseProfile (SxSegment& segment, FloatPlane& heights, const SxCreaseData& crease,
                          const SxImageAlphaByte* mask);

// Folds the part of image beyond each Flap crease's line over onto the other side: the flap's
// coverage is laid in red over flapTarget, its relief added to heights, and the folded-away side
// of image cleared. Every flap mirrors the picture as it was before the first one; reach scales
// the flap width. Returns false and changes nothing when heights or flapTarget is smaller than
// image.
bool foldOverFlaps (SxImageRgbaBytes& image, SxImageRgbaBytes& flapTarget, FloatPlane& heights,
                    const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases,
                    const SxImageAlphaByte* mask, float reach);

// The shading across a flap, t from the fold (0) to its edge (1): 0 at both ends, a peak of about
// 0.99 near t = 0.27.
float flapShade (float t) noexcept;

// A worker of renderPaperCreases, with its own copies of both lists: it draws chunks of rows taken
// from the driver's shared counter until none are left. Started once and waited for by the driver.
class PaperCreaseThread : public juce::Thread
{
public:
    PaperCreaseThread (FloatPlane& heights, FloatPlane* secondaryPlane, std::vector<SxSegment> segments,
                       std::vector<SxCreaseData> creases, const SxImageAlphaByte* mask, RowChunks& chunks);
    ~PaperCreaseThread() override;
    void run() override;

private:
    FloatPlane* heights;
    FloatPlane* secondaryPlane;
    std::vector<SxSegment> segments;
    std::vector<SxCreaseData> creases;
    const SxImageAlphaByte* mask;
    RowChunks* chunks;
};
