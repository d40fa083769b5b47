/*
 * Moves, stamps and retones pixels, writing into an image the caller passes in. Both pastes first
 * obtain a source of the pasted size, then share one clipped walk that hands destination and
 * source coordinates to a blending callback. Jitter and relief copy the source across before
 * moving pixels, so places that receive nothing still show the picture. The fibre look is a table
 * lookup followed by an optional texture and gain. Edge roughening runs four passes of one object
 * in a fixed order, because the noise depth left by one pass steers the start of the next.
 */
#include "fxlib/paint/FxDisplacement.h"
#include "fxlib/FxNoise.h"
#include "fxlib/paint/FxPackTextures.h"
#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// trunc(value) as a column or row of an image of size count, or -1 when it lies outside. The test
// is made on the float, so a far or undefined value never reaches the integer conversion.
inline int displacedIndex (float value, int count) noexcept
{
    // Values between -1 and 0 truncate to 0, so -0.4 still lands in the first column while -1.0 is
    // outside. NaN fails both comparisons and gives -1.
    return value > -1.0f && value < (float) count ? (int) value : -1;
}

// The pasted rectangle walked as the float position asks, clipped to the destination: put (x, y,
// sourceX, sourceY) for every destination pixel inside.
template <typename Put>
void forEachPastedPixel (int destinationWidth, int destinationHeight, int width, int height, const float position[2],
                         Put put)
{
    // The position is not rounded, so a fractional one can cover an extra row: position 2.5 with
    // height 3 visits rows 2, 3, 4 and 5, which read source rows 0, 0, 1 and 2. Truncation toward
    // zero is what turns the -0.5 of row 2 into source row 0 instead of -1.
    for (int y = (int) position[1]; (float) y < position[1] + (float) height; ++y)
    {
        if (y < 0 || y >= destinationHeight)
            continue;
        for (int x = (int) position[0]; (float) x < position[0] + (float) width; ++x)
            if (x >= 0 && x < destinationWidth)
                put (x, y, (int) ((float) x - position[0]), (int) ((float) y - position[1]));
    }
}

// The image to paste: itself at the pasted size, else a copy resized to it (held in scaled); null
// when it cannot be resized.
template <typename Image>
const Image* atPastedSize (const Image& image, int width, int height, std::unique_ptr<Image>& scaled)
{
    // Without a resize the result is the caller's own image and scaled stays empty. Otherwise the
    // result belongs to scaled, which has to outlive every use of the pointer.
    if (image.width == width && image.height == height)
        return &image;
    if (width <= 0 || height <= 0 || image.pixels == nullptr)
        return nullptr;
    // The resize happens in place, so it is done on a clone and the const source keeps its size.
    scaled.reset (image.clone());
    scaled->resize (width, height, 3);
    return scaled.get();
}

// The seeded walk shared by both jitter forms: moves each source element to its drawn place.
template <typename Pixel>
void jitterWalk (const Pixel* source, Pixel* destination, int width, int height, int destinationWidth,
                 int destinationHeight, float amount, int seed)
{
    // Seeding comes before the early return, so the sequence restarts even when there is nothing
    // to move.
    seedGlobalRandom (seed);
    if (source == nullptr || width <= 0 || height <= 0)
        return;
    // Two draws a pixel, counted in 64 bits because the product can pass the int range: 40000 x
    // 40000 pixels need 3.2 billion.
    SxRandomFloats draws (takeGlobalRandomDraws ((juce::int64) width * (juce::int64) height * 2));
    const float halfAmount = amount * 0.5f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Both draws are taken before the bounds test, so a pixel that falls outside still
            // uses up its pair and the pixels after it keep theirs. Swapping the two lines would
            // change the result of every seed.
            const float r1 = draws.next();
            const float r2 = draws.next();
            // With amount 10, r1 = 0.25 and x = 20 this is 2.5 + 20 - 5 = 17.5, so column 17.
            const int tx = displacedIndex (r1 * amount + (float) x - halfAmount, destinationWidth);
            const int ty = displacedIndex (r2 * amount + (float) y - halfAmount, destinationHeight);
            // A pixel that leaves on either axis is dropped. When several land on one place, the
            // last in row order stays.
            if (tx >= 0 && ty >= 0)
                destination[(size_t) ty * (size_t) destinationWidth + (size_t) tx] =
                    source[(size_t) y * (size_t) width + (size_t) x];
        }
}

// The edge walker of roughenMaskEdges: one depth carried from edge to edge and pass to pass.
class EdgeRoughener
{
public:
    // Only references to the two images are kept, so both must outlive the object. The loops run
    // over the destination's size.
    EdgeRoughener (const SxImageAlphaByte& sourceMask, SxImageAlphaByte& destinationMask, int scale, int seed,
                   double depthToUse)
        : source (sourceMask)
        , destination (destinationMask)
        , noise (seed)
        , noiseScale (scale)
        , depth (depthToUse)
        , width (destinationMask.width)
        , height (destinationMask.height)
    {
    }

    // Looks along each row for a gap followed by an opaque pixel and cuts from there to the right.
    // The depth is not reset between rows, so the first search of a row is still bounded by the
    // depth of the last edge found.
    void leftEdges()
    {
        for (int y = 0; y < height; ++y)
            for (int x = 2; x < width;)
            {
                if (opaque (x - 1, y))
                {
                    ++x;
                    continue;
                }
                // With width 100 and a last depth of 30 the search gives up past column 70.
                while (x < width && (double) x <= (double) width - e && ! opaque (x, y))
                    ++x;
                if (! (x < width && (double) x <= (double) width - e))
                    break; // the rest of the row lies beyond the reach of the last depth
                takeDepthAt (x, y);
                // A depth of 5 clears k = 0, 1 and 2, three pixels. The second test stops at half
                // the way to the border: from column 96 of 100 only 96 and 97 can go. The length
                // of the run is not consulted, so a deep cut goes on past a short run.
                for (int k = 0; (double) k < e / 2.0 && x + 2 * k < width; ++k)
                    clear (x + k, y);
                // Column x is opaque, so the test at x + 1 would only step on; the search resumes
                // one further.
                x += 2;
            }
    }

    // The mirror of leftEdges: walks from the right, and a search ends once x is no longer greater
    // than the last depth.
    void rightEdges()
    {
        for (int y = 0; y < height; ++y)
            for (int x = width - 2; x >= 1;)
            {
                if (opaque (x + 1, y))
                {
                    --x;
                    continue;
                }
                while ((double) x > e && x >= 0 && ! opaque (x, y))
                    --x;
                if (! ((double) x > e && x >= 0))
                    break;
                takeDepthAt (x, y);
                // Here the cut may reach column 0 itself; the left pass halves the distance to its
                // border instead.
                for (int k = 0; (double) k < e / 2.0 && x - k >= 0; ++k)
                    clear (x - k, y);
                x -= 2;
            }
    }

    // Works down each column. Unlike the row passes it judges the run by looking ahead: if the
    // pixel one depth further down is opaque, the run is left alone after this cut, otherwise the
    // next opaque pixel draws a new depth and is cut again.
    void topEdges()
    {
        for (int x = 0; x < width; ++x)
            for (int y = 1; y < height;)
            {
                if (opaque (x, y - 1))
                {
                    ++y;
                    continue;
                }
                bool stopped = false;
                // The bound is evaluated with the current depth, so a larger one drawn inside the
                // loop can end the search earlier.
                for (; y < height && (double) y <= (double) height - e; ++y)
                {
                    if (! opaque (x, y))
                        continue;
                    takeDepthAt (x, y);
                    for (int k = 0; (double) k < e / 2.0 && y + 2 * k < height; ++k)
                        clear (x, y + k);
                    // A run shorter than the depth is eaten again from each of its pixels.
                    if (opaque (x, lookAheadRow ((double) y + e)))
                    {
                        stopped = true;
                        break;
                    }
                }
                // Leaving the loop by its bound means no place for a further cut, so the column is
                // finished. After a stop, y - 1 is the opaque edge pixel and the outer loop walks
                // through the rest of the run.
                if (! stopped)
                    break;
                ++y;
            }
    }

    // The mirror of topEdges, from the second last row upward, looking ahead to row y - e.
    void bottomEdges()
    {
        for (int x = 0; x < width; ++x)
            for (int y = height - 2; y >= 1;)
            {
                if (opaque (x, y + 1))
                {
                    --y;
                    continue;
                }
                bool stopped = false;
                for (; y >= 0 && (double) y >= e; --y)
                {
                    if (! opaque (x, y))
                        continue;
                    takeDepthAt (x, y);
                    for (int k = 0; (double) k < e / 2.0 && y - 2 * k > 0; ++k)
                        clear (x, y - k);
                    if (opaque (x, lookAheadRow ((double) y - e)))
                    {
                        stopped = true;
                        break;
                    }
                }
                if (! stopped)
                    break;
                --y;
            }
    }

private:
    bool opaque (int x, int y) const noexcept
    {
        // Only 255 counts, so a soft border pixel of 254 belongs to the gap. Coordinates outside
        // give false, which is what lets lookAheadRow answer -1.
        return x >= 0 && y >= 0 && x < source.width && y < source.height && source.getLinePointer (y)[x] == 255;
    }

    void clear (int x, int y) noexcept
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            destination.getLinePointer (y)[x] = 0;
    }

    // The range test comes before the cast because converting NaN or a value beyond int is
    // undefined.
    static int lookAheadRow (double row) noexcept { return row > -1.0 && row < 2147483647.0 ? (int) row : -1; }

    void takeDepthAt (int x, int y) noexcept
    {
        // Divides by noiseScale, which roughenMaskEdges has checked for 0. A larger scale makes
        // neighbouring edges sample closer points of the noise.
        e = (double) noise.valueAt ((float) ((double) x / (double) noiseScale),
                                    (float) ((double) y / (double) noiseScale)) *
            depth;
    }

    // Edges are searched here while the cuts go to destination, so with two separate images the
    // cuts of one pass do not move the edges the next one finds.
    const SxImageAlphaByte& source;
    SxImageAlphaByte& destination;
    const FractalNoise noise;
    const int noiseScale;
    const double depth;
    const int width, height;
    // The last depth drawn, shared by all passes. It starts at 0, so the first search is bounded
    // by the image alone.
    double e = 0.0;
};
} // namespace

void pasteImageAt (SxImageRgbaBytes& destination, const SxImageRgbaBytes& source, int width, int height,
                   const float position[2])
{
    // Declared here because pasted may point into it until the walk is done.
    std::unique_ptr<SxImageRgbaBytes> scaled;
    const SxImageRgbaBytes* pasted = atPastedSize (source, width, height, scaled);
    if (pasted == nullptr)
        return;
    forEachPastedPixel (destination.width, destination.height, width, height, position,
                        [&] (int x, int y, int sx, int sy)
                        { blendColourOver (destination.getLinePointer (y)[x], pasted->getPixel (sx, sy)); });
}

void pasteMaskAt (SxImageRgbaBytes& destination, const SxImageAlphaByte& mask, juce::uint32 colour, int width,
                  int height, const float position[2])
{
    std::unique_ptr<SxImageAlphaByte> scaled;
    const SxImageAlphaByte* pasted = atPastedSize (mask, width, height, scaled);
    if (pasted == nullptr)
        return;
    const float colourAlpha = (float) (colour & 0xffu);
    forEachPastedPixel (destination.width, destination.height, width, height, position,
                        [&] (int x, int y, int sx, int sy)
                        {
                            const float m = (float) pasted->getLinePointer (sy)[sx];
                            // Colour alpha 128 under mask byte 128 gives 128 / 255 * 128 = 64.25,
                            // so 64. The other three bytes of the colour go through unchanged.
                            const auto alpha = (juce::uint32) (int) (colourAlpha / 255.0f * m);
                            blendColourOver (destination.getLinePointer (y)[x], (colour & ~0xffu) | (alpha & 0xffu));
                        });
}

void jitterPixels (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float amount, int seed)
{
    if (&source != &destination)
        sxCopyCommonArea (source, destination);
    jitterWalk (source.pixels, destination.pixels, source.width, source.height, destination.width, destination.height,
                amount, seed);
}

// Runs the same walk as jitterPixels, so equal sizes, amount and seed move a mask exactly as its
// picture.
void jitterMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float amount, int seed)
{
    if (&source != &destination)
        sxCopyCommonArea (source, destination);
    jitterWalk (source.pixels, destination.pixels, source.width, source.height, destination.width, destination.height,
                amount, seed);
}

void reliefDisplace (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte& texture,
                     float textureScale, float strength)
{
    if (&source != &destination)
        sxCopyCommonArea (source, destination);
    // The tile size is truncated, and a scale that shrinks either side below one pixel leaves just
    // the copy.
    const int tw = (int) ((float) texture.width * textureScale), th = (int) ((float) texture.height * textureScale);
    if (texture.pixels == nullptr || tw <= 0 || th <= 0 || source.pixels == nullptr)
        return;
    std::unique_ptr<SxImageAlphaByte> tile (texture.clone());
    tile->resize (tw, th, 3);
    for (int y = 0; y < source.height; ++y)
    {
        const juce::uint8* tileRow = tile->getLinePointer (y % th);
        for (int x = 0; x < source.width; ++x)
        {
            const float f = (float) tileRow[x % tw] / 255.0f;
            // Sine drives the column and cosine the row. Byte 51 with strength 10 gives f = 0.2,
            // 72 degrees and length 2, an offset of (1.90, 0.62), so from whole coordinates the
            // pixel moves one column and no row.
            const auto angle = (float) ((double) f * 6.283185307179586);
            const float length = f * strength;
            const int tx = displacedIndex (std::sin (angle) * length + (float) x, destination.width);
            const int ty = displacedIndex (std::cos (angle) * length + (float) y, destination.height);
            if (tx >= 0 && ty >= 0)
                destination.setPixel (source.getLinePointer (y)[x], tx, ty);
        }
    }
}

void canvasOilEffect (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float strength)
{
    if (const auto canvas = loadPackTexture ("Oil_Effect_General", "Canvas"))
        reliefDisplace (source, destination, *canvas, strength * 0.15f + 2.0f, strength * 0.75f);
    else if (&source != &destination)
        sxCopyCommonArea (source, destination);
    // Runs in place after the displacement and evens out the scattered pixels. Strength 5 gives
    // radius trunc (3.5) = 3.
    medianFilterRgba (destination, destination, (int) (strength * 0.5f + 1.0f));
}

// Each branch truncates: 10 gives 96 (from 96.5) and 35 gives 160 (from 160.5).
juce::uint8 fibresCurveValue (int value) noexcept
{
    if (value < 20)
        return (juce::uint8) (int) ((double) value / 20.0 * 193.0);
    if (value < 50)
        return (juce::uint8) (int) ((1.0 - (double) (value - 20) / 30.0) * 65.0 + 128.0);
    return 128;
}

void fibresToneCurve (SxImageAlphaByte& image)
{
    // The curve depends on the byte alone, so 256 evaluations serve an image of any size.
    juce::uint8 curve[256];
    for (int i = 0; i < 256; ++i)
        curve[i] = fibresCurveValue (i);
    const size_t count = (size_t) image.width * (size_t) image.height;
    for (size_t i = 0; i < count && image.pixels != nullptr; ++i)
        image.pixels[i] = curve[image.pixels[i]];
}

void fibersTexture (SxImageAlphaByte& image, juce::String packName, float gain)
{
    fibresToneCurve (image);
    const size_t count = (size_t) image.width * (size_t) image.height;
    if (image.pixels == nullptr || count == 0)
        return;
    if (auto fibres = loadPackTexture (packName, "Fibers"))
    {
        // Resized to the image's exact size so that one index addresses both.
        fibres->resize (image.width, image.height, 1);
        for (size_t i = 0; i < count; ++i)
        {
            int c = image.pixels[i];
            const int s = fibres->pixels[i];
            // For c = 160 a fibre byte of 192 gives 128 + 192 * 0.25 = 176, and 128 leaves it at
            // 160. The clamp is needed: 193 with 255 would reach 257. The result never drops below
            // 128, so the next test cannot apply to it as well.
            if (c > 128)
                c = std::min (255, 128 + (int) ((float) s * ((float) (c - 128) * 0.0078125f)));
            // 100 with fibre byte 128 becomes 50. Dividing by 256 means even 255 darkens slightly,
            // 100 to 99. A byte of exactly 128 passes both tests untouched.
            if (c < 128)
                c = (c * s) >> 8;
            image.pixels[i] = (juce::uint8) c;
        }
    }
    if (gain != 1.0f)
        for (size_t i = 0; i < count; ++i)
            image.pixels[i] = (juce::uint8) sxpixel::truncToByte ((float) image.pixels[i] * gain);
}

void roughenMaskEdges (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int noiseScale, int seed,
                       double depth)
{
    if (destination.pixels == nullptr || source.pixels == nullptr || noiseScale == 0)
        return;
    // Holds any copy sxReadableSource makes, so it has to live as long as the roughener that
    // refers to it.
    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte* readable = sxReadableSource (destination, source, copy);
    EdgeRoughener roughener (*readable, destination, noiseScale, seed, depth);
    // All four share one roughener and its depth, so another order would give other edges from the
    // same seed.
    roughener.leftEdges();
    roughener.rightEdges();
    roughener.topEdges();
    roughener.bottomEdges();
}
