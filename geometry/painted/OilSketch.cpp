/*
 * Produces line-drawing masks, an oil-painted version of a picture with its ink lines, and a paper
 * grain mask. The line masks come from one routine that works on a grey copy, with two wrappers
 * that differ in the kind of image they deliver. The oil sketch runs on a resized copy: it is
 * flattened, painted, traced for lines, and then both painting and lines are brought to the
 * picture's size. Paper grain is costly to build, so the last one stays in a process-wide cache
 * behind a mutex.
 */
#include "geometry/painted/OilSketch.h"
#include "fxlib/FxGrain.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "fxlib/sketch/EdgeMasks.h"
#include "imagecore/pixels/FloatBox.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace
{
// The last paper grain made. Keyed on everything that shapes it: a grain of another seed or scale
// is never handed out for this one.
struct PaperGrainCache
{
    // Guards all the fields below; holds must be called with it taken.
    std::mutex lock;
    std::unique_ptr<SxImageAlphaByte> grain;
    int width = 0, height = 0, seed = 0;
    float scale = 0.0f;

    bool holds (int w, int h, int s, float sc) const noexcept
    {
        // The scale is compared exactly, so even a tiny difference means a new build.
        return grain != nullptr && width == w && height == h && seed == s && scale == sc;
    }
};

PaperGrainCache& paperGrainCache()
{
    static PaperGrainCache cache;
    return cache;
}

std::unique_ptr<SxImageAlphaByte> buildPaperGrain (int width, int height, int seed, float scale)
{
    SxImageAlphaByte noise (width, height);
    noise.fillFractalNoise (6.0f, scale, seed);
    noise.brightnessContrast (noise, -0.06f, 1.0f);

    auto grain = std::make_unique<SxImageAlphaByte> (width, height);
    grain->generateGrainThreaded (60.0f, scale, seed);
    grain->brightnessContrast (*grain, -0.06f, 0.45f);
    // Both images were made width x height, so the size check inside cannot fail and its result is
    // not needed.
    grain->subtractClamped (noise);
    grain->brightnessContrast (*grain, 0.04f, 0.0f);
    return grain;
}
} // namespace

void SxImageAlphaByte::fillFractalNoise (float size, float scale, int seed)
{
    // Size and scale only act as a product: size 6 at scale 1 passes 0.4.
    fillLatticeNoise (*this, seed, 4, size / 15.0f * scale);
}

bool SxImageAlphaByte::subtractClamped (const SxImageAlphaByte& other) noexcept
{
    if (other.width != width || other.height != height)
        return false;
    const size_t count = (size_t) width * (size_t) height;
    // The subtraction is done in int and held at 0: 40 - 90 gives 0, where byte arithmetic would
    // wrap round to 206.
    for (size_t i = 0; i < count; ++i)
        pixels[i] = (juce::uint8) std::max (0, (int) pixels[i] - (int) other.pixels[i]);
    return true;
}

void sketchLineMask (const SxImageAlphaByte& grey, SxImageAlphaByte& destination, const SxImageAlphaByte* mask,
                     float radius, float strength, float softenRadius)
{
    if (grey.pixels == nullptr || destination.pixels == nullptr)
        return;
    SxImageAlphaByte lines (grey);
    // Strength 0 still gives a gamma of 0.35, and strength 1 gives 1.
    lines.divideByBlur (lines, radius, strength * 0.65f + 0.35f);
    // An even area is about equal to its own blur and comes out light, so the inversion turns it
    // dark and leaves the strokes bright.
    lines.invert (nullptr);
    lines.brightnessContrast (lines, 0.4f, 0.985f);
    if (softenRadius > 0.0f)
        blurAlpha (lines, lines, softenRadius);
    if (mask != nullptr)
    {
        FloatBox common (0.0f, 0.0f, (float) (std::min (lines.width, mask->width) - 1),
                         (float) (std::min (lines.height, mask->height) - 1));
        lines.multiplyByMask (*mask, &common);
    }
    sxCopyCommonArea (lines, destination);
}

void renderSketchLinesRgba (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, const SxImageAlphaByte* mask,
                            float radius, float strength, float softenRadius)
{
    const SxImageAlphaByte grey (source);
    SxImageAlphaByte out (source.width, source.height);
    sketchLineMask (grey, out, mask, radius, strength, softenRadius);
    destination.copyFromAlpha (out);
}

void renderSketchLinesAlpha (const SxImageRgbaBytes& source, SxImageAlphaByte& destination,
                             const SxImageAlphaByte* mask, float radius, float strength, float softenRadius)
{
    const SxImageAlphaByte grey (source);
    sketchLineMask (grey, destination, mask, radius, strength, softenRadius);
}

OilSketchSize oilSketchWorkingSize (int width, int height, bool workAt1500) noexcept
{
    OilSketchSize size;
    size.target = workAt1500 ? 1500.0f : (float) width;
    // An empty picture returns with the target set and both sides 0.
    if (width <= 0 || height <= 0)
        return size;
    FloatBox fitted (0.0f, 0.0f, (float) width, (float) height);
    fitted.fitCentred (FloatBox (0.0f, 0.0f, size.target, size.target));
    // One factor for both sides keeps the proportions. A 3000 x 2000 picture fitted to a width of
    // 1500 gets 1501 / 3000, about half size.
    const float f = (float) (int) (fitted.right - fitted.left + 1.0f) / (float) width;
    size.width = std::max (1, (int) ((float) width * f));
    // On a very long, thin picture the short side could truncate to 0, which would leave nothing
    // to paint.
    size.height = std::max (1, (int) ((float) height * f));
    return size;
}

void renderOilSketch (SxImageRgbaBytes& image, SxImageAlphaByte*& sketchOut, const SxImageAlphaByte& oilMask,
                      float lineSmoothing, float lineStrength, float detail, float scatter, bool workAt1500)
{
    // Set before the early return, so the caller can test it in either case. A mask already held
    // in this pointer is overwritten, not deleted.
    sketchOut = nullptr;
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const OilSketchSize working = oilSketchWorkingSize (image.width, image.height, workAt1500);
    SxImageRgbaBytes small (working.width, working.height);
    small.resampleFrom (image, image.getClipBox(), small.getClipBox(), 1);

    // Transparent parts are painted as mid grey rather than as whatever colour they hide.
    {
        // The fill wipes small, so its pixels are kept here to be laid back over the grey.
        const SxImageRgbaBytes copy (small);
        small.fill (0xffu | (127u << 8) | (127u << 16) | (127u << 24));
        small.compositeOver (copy, nullptr);
    }
    // Ties the brush window to the copy's size: detail 0 gives 19 * k and detail 1 gives 9 * k.
    // The edge sketch takes the same k.
    const float k = (float) std::max (small.width, small.height) / working.target;
    small.oilPaintWithMaskThreaded (oilMask, ((1.0f - detail) * 10.0f + 9.0f) * k);

    SxImageAlphaByte grey (small);
    auto lines = std::make_unique<SxImageAlphaByte> (grey);
    edgeSketchMask (grey, *lines, lineStrength * 0.45f + 0.1f, (1.0f - lineSmoothing) * 0.9f + 0.1f, 0.0f, true, k);
    lines->resize (image.width, image.height, 1);
    // Scattering follows the enlargement, so its distance is not stretched with the lines. Detail
    // 1 brings it to 0.
    lines->scatter ((1.0f - detail) * scatter, 0);

    // The original pixels are replaced only now; up to here image supplied the source and the
    // final size.
    image.resampleFrom (small, small.getClipBox(), image.getClipBox(), 1);
    sketchOut = lines.release();
}

void makePaperGrainMask (SxImageAlphaByte& image, int seed, float scale)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    PaperGrainCache& cache = paperGrainCache();
    {
        const std::lock_guard<std::mutex> held (cache.lock);
        if (cache.holds (image.width, image.height, seed, scale))
        {
            // Copied with the lock held, since another thread could otherwise replace and delete
            // the grain halfway through.
            image.copyFrom (*cache.grain);
            return;
        }
    }
    // Built outside the lock, so that a long build does not hold up a call that finds its grain.
    auto grain = buildPaperGrain (image.width, image.height, seed, scale);
    // This copy has to come before the move below, which leaves grain null.
    image.copyFrom (*grain);
    // Two threads that both miss each build a grain and the later one stays. Grain and key change
    // under one lock, so they always belong together.
    const std::lock_guard<std::mutex> held (cache.lock);
    cache.grain = std::move (grain);
    cache.width = image.width;
    cache.height = image.height;
    cache.seed = seed;
    cache.scale = scale;
}
