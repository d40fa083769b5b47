#include "fxlib/FxGrain.h"
#include "fxlib/FxNoise.h"
#include "fxlib/blur/FxBoxBlurs.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Lattice coordinates of a grain image stay below this, so every float-to-int conversion of the
// row construction is defined.
constexpr float grainCoordinateLimit = 1.0e9f;

// The smooth step t * t * (3 - 2t).
inline float grainSmoothStep (float t) noexcept
{
    return t * t * (3.0f - 2.0f * t);
}

// trunc(float(hash) + seed) as the lattice row key; only its low 16 bits reach the hash, so the
// conversion goes through 64 bits, where any float seed of an int fits.
inline juce::uint32 grainRowKey (int iy, float seed) noexcept
{
    const int hashed = noiseHash16 ((juce::uint32) iy, (juce::uint32) (juce::int64) seed);
    return (juce::uint32) (juce::int64) ((float) hashed + seed);
}

// Whether the lattice unit and the image's extent leave every coordinate of the row construction
// inside int; otherwise the generators write neutral grain.
bool grainLatticeFits (const FractalNoise& noise, float g, int width, int height, const SxPoint& origin) noexcept
{
    if (! (g > 0.0f) || ! std::isfinite (g))
        return false;
    float highest = 0.0f;
    for (int o = 0; o < noise.octaves; ++o)
        highest = juce::jmax (highest, std::abs (noise.frequencies[o]));
    const float extent = juce::jmax (std::abs ((float) width + origin.x), std::abs (origin.x),
                                     std::abs ((float) height + origin.y), std::abs (origin.y));
    const float reach = extent * highest / g;
    return reach < grainCoordinateLimit && std::isfinite (origin.x) && std::isfinite (origin.y);
}

// One octave of one row added into acc (width entries): the two row keys once, then the left
// lattice values carried from column to column and replaced by the right ones only when the next
// column starts a new cell.
void addGrainOctaveRow (int* acc, int width, float rowY, float originX, float f, float w, float g, float seed) noexcept
{
    const float Y = rowY * f / g;
    const int iy = (int) Y;
    const float sy = grainSmoothStep (Y - (float) iy);
    const juce::uint32 k0 = grainRowKey (iy, seed);
    const juce::uint32 k1 = grainRowKey (iy + 1, seed);
    const int c0 = (int) (originX * f / g);
    int left0 = noiseHash16 ((juce::uint32) c0, k0);
    int left1 = noiseHash16 ((juce::uint32) c0, k1);
    float X = originX * f / g;
    for (int k = 0; k < width; ++k)
    {
        const int ix = (int) X;
        const float sx = grainSmoothStep (X - (float) ix);
        const int right0 = noiseHash16 ((juce::uint32) (ix + 1), k0);
        const int right1 = noiseHash16 ((juce::uint32) (ix + 1), k1);
        const int top = (int) ((float) left0 + (float) (right0 - left0) * sx);
        const int bottom = (int) ((float) left1 + (float) (right1 - left1) * sx);
        const float v = (float) top + (float) (bottom - top) * sy;
        acc[k] = (int) ((float) acc[k] + v * w);
        const float nextX = ((float) (k + 1) + originX) * f / g;
        if ((int) nextX > ix)
        {
            left0 = right0;
            left1 = right1;
        }
        X = nextX;
    }
}

inline int grainByte (int acc) noexcept
{
    return sxpixel::clampByte (acc / 257);
}

// The row construction over rows 0..height - 1 of pixels (rows of width bytes), the first row
// standing at origin in the whole grain.
void buildGrainRows (juce::uint8* pixels, int width, int height, const FractalNoise& noise, float g,
                     const SxPoint& origin)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    if (! grainLatticeFits (noise, g, width, height, origin))
    {
        std::fill (pixels, pixels + (size_t) width * (size_t) height, (juce::uint8) 127);
        return;
    }
    std::vector<int> acc ((size_t) width);
    for (int y = 0; y < height; ++y)
    {
        std::fill (acc.begin(), acc.end(), 0);
        const float rowY = (float) y + origin.y;
        for (int o = 0; o < noise.octaves; ++o)
            addGrainOctaveRow (acc.data(), width, rowY, origin.x, noise.frequencies[o], noise.amplitudes[o], g,
                               noise.seed);
        juce::uint8* out = pixels + (size_t) y * (size_t) width;
        for (int k = 0; k < width; ++k)
            out[k] = (juce::uint8) grainByte (acc[(size_t) k]);
    }
}

FractalNoise grainNoise (int seed, int octaves) noexcept
{
    FractalNoise noise (seed);
    noise.setFeatureSize (5.0f);
    noise.setTileSize (20.0f);
    noise.setOctaves (octaves);
    noise.setPersistence (0.75f);
    return noise;
}

inline float grainUnit (float grainSize, float scale) noexcept
{
    return grainSize / 15.0f * scale;
}

// A view of rows first .. first + count - 1 of an image: it points into the image's bytes and lets
// go of them before it is destroyed, so the image alone frees them.
struct GrainRowView
{
    SxImageAlphaByte view;
    GrainRowView (const SxImageAlphaByte& image, int first, int count) noexcept
    {
        view.pixels = count > 0 ? image.getLinePointer (first) : nullptr;
        view.width = image.width;
        view.height = count;
    }
    ~GrainRowView() { view.pixels = nullptr; }
    GrainRowView (const GrainRowView&) = delete;
    GrainRowView& operator= (const GrainRowView&) = delete;
};

// A grain of the image's size made for an applier, or null when it cannot be allocated.
std::unique_ptr<SxImageAlphaByte> makeGrainFor (int width, int height, float grainSize, float scale, int seed)
{
    std::unique_ptr<SxImageAlphaByte> made (SxImageAlphaByte::createUninitialised (width, height));
    if (made != nullptr)
        made->generateGrainThreaded (grainSize, scale, seed);
    return made;
}

inline bool grainCovers (const SxImageAlphaByte& grain, int width, int height) noexcept
{
    return grain.pixels != nullptr && grain.width >= width && grain.height >= height;
}

inline int grainChannelPlus (int channel, float d) noexcept
{
    return sxpixel::truncToByte ((float) channel + d);
}
} // namespace

void SxImageAlphaByte::generateGrain (float grainSize, float scale, int seed, const SxPoint& origin)
{
    buildGrainRows (pixels, width, height, grainNoise (seed, 7), grainUnit (grainSize, scale), origin);
}

void fillLatticeNoise (SxImageAlphaByte& image, int seed, int octaves, float unit)
{
    buildGrainRows (image.pixels, image.width, image.height, grainNoise (seed, octaves), unit, SxPoint (0.0f, 0.0f));
}

void SxImageAlphaByte::generateGrainThreaded (float grainSize, float scale, int seed)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const int half = height / 2;
    GrainRowView top (*this, 0, half), bottom (*this, half, height - half);
    std::unique_ptr<GenerateGrainThread> worker;
    if (half > 0)
    {
        worker = std::make_unique<GenerateGrainThread> (&top.view);
        worker->grainSize = grainSize;
        worker->scale = scale;
        worker->seed = seed;
        worker->origin = SxPoint (0.0f, 0.0f);
        // Without a thread the caller makes the top half as well.
        if (! worker->startThread())
            top.view.generateGrain (grainSize, scale, seed, SxPoint (0.0f, 0.0f));
    }
    bottom.view.generateGrain (grainSize, scale, seed, SxPoint (0.0f, (float) half));
    // The worker writes through the view until it ends, so it is waited for without a time limit.
    if (worker != nullptr)
        worker->waitForThreadToExit (-1);
}

GenerateGrainThread::GenerateGrainThread (SxImageAlphaByte* imageToFill)
    : juce::Thread ("GenerateGrainThread")
    , image (imageToFill)
{
}

GenerateGrainThread::~GenerateGrainThread()
{
    // Never abandoned while running: the owner has waited already, so this returns at once.
    stopThread (-1);
}

void GenerateGrainThread::run()
{
    if (image != nullptr)
        image->generateGrain (grainSize, scale, seed, origin);
}

void generateGrainOctaves (SxImageAlphaByte& image, float grainSize, float scale, int octaves, float persistence,
                           int seed)
{
    FractalNoise noise (seed);
    noise.setFeatureSize (20.0f);
    noise.setTileSize (10.0f);
    noise.setOctaves (octaves);
    noise.setPersistence (persistence);
    buildGrainRows (image.pixels, image.width, image.height, noise, grainUnit (grainSize, scale), SxPoint (0.0f, 0.0f));
}

void applyColourGrain (SxImageRgbaBytes& image, float grainSize, float scale, int seed, float strength)
{
    const int width = image.width, height = image.height;
    if (image.pixels == nullptr || width <= 0 || height <= 0)
        return;
    FractalNoise noise = grainNoise (seed, 4);
    const float g = grainUnit (grainSize, scale);
    const SxPoint origin (0.0f, 0.0f);
    const bool fits = grainLatticeFits (noise, g, width, height, origin);
    float seeds[3];
    for (int c = 0; c < 3; ++c)
    {
        // The channel seeds wrap as unsigned numbers rather than overflow past the largest int.
        noise.setSeed ((int) ((juce::uint32) seed + (juce::uint32) c));
        seeds[c] = noise.seed;
    }
    std::vector<int> acc ((size_t) width * 3);
    for (int y = 0; y < height; ++y)
    {
        std::fill (acc.begin(), acc.end(), 0);
        if (fits)
            for (int o = 0; o < noise.octaves; ++o)
                for (int c = 0; c < 3; ++c)
                    addGrainOctaveRow (acc.data() + (size_t) c * (size_t) width, width, (float) y, origin.x,
                                       noise.frequencies[o], noise.amplitudes[o], g, seeds[c]);
        juce::uint8* row = reinterpret_cast<juce::uint8*> (image.getLinePointer (y));
        for (int k = 0; k < width; ++k)
        {
            juce::uint8* pixel = row + (size_t) k * 4;
            for (int c = 0; c < 3; ++c)
            {
                const int grain = fits ? grainByte (acc[(size_t) c * (size_t) width + (size_t) k]) : 127;
                pixel[1 + c] = (juce::uint8) grainChannelPlus (pixel[1 + c], (float) (grain - 127) * strength);
            }
        }
    }
}

bool applyGrain (SxImageRgbaBytes& image, const SxImageAlphaByte* grain, float grainSize, float scale, int seed,
                 float strength, const FloatBox* area)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return true;
    std::unique_ptr<SxImageAlphaByte> made;
    if (grain == nullptr)
    {
        made = makeGrainFor (image.width, image.height, grainSize, scale, seed);
        grain = made.get();
        if (grain == nullptr)
            return false;
    }
    if (! grainCovers (*grain, image.width, image.height))
        return false;
    FloatBox region = image.getClipBox();
    if (area != nullptr)
    {
        region = *area;
        region.clipTo (image.getClipBox());
    }
    for (int y = (int) region.top; (float) y <= region.bottom; ++y)
    {
        juce::uint8* row = reinterpret_cast<juce::uint8*> (image.getLinePointer (y));
        const juce::uint8* grainRow = grain->getLinePointer (y);
        for (int x = (int) region.left; (float) x <= region.right; ++x)
        {
            const float d = (float) ((int) grainRow[x] - 127) * strength;
            juce::uint8* pixel = row + (size_t) x * 4;
            for (int c = 1; c <= 3; ++c)
                pixel[c] = (juce::uint8) grainChannelPlus (pixel[c], d);
        }
    }
    return true;
}

bool applyGrainToAlpha (SxImageAlphaByte& image, const SxImageAlphaByte* grain, float grainSize, float scale, int seed,
                        float strength)
{
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return true;
    std::unique_ptr<SxImageAlphaByte> made;
    if (grain == nullptr)
    {
        made = makeGrainFor (image.width, image.height, grainSize, scale, seed);
        if (made == nullptr)
            return false;
        smoothBlurAlpha (*made, *made, scale * 1.5f);
        grain = made.get();
    }
    if (! grainCovers (*grain, image.width, image.height))
        return false;
    const float keepFloat = (1.0f - strength) * 256.0f;
    const int keep = keepFloat > 0.0f ? (keepFloat < 256.0f ? (int) keepFloat : 256) : 0;
    for (int y = 0; y < image.height; ++y)
    {
        juce::uint8* row = image.getLinePointer (y);
        const juce::uint8* grainRow = grain->getLinePointer (y);
        for (int x = 0; x < image.width; ++x)
        {
            const int h = row[x];
            const int m = sxpixel::clampByte (h + (int) grainRow[x] - 127);
            row[x] = (juce::uint8) ((m * (256 - keep) + h * keep + 127) >> 8);
        }
    }
    return true;
}

void addGrainToPixel (juce::uint32& pixel, juce::uint8 grain, float amount) noexcept
{
    addColourGrainToPixel (pixel, grain, grain, grain, amount);
}

void addColourGrainToPixel (juce::uint32& pixel, juce::uint8 red, juce::uint8 green, juce::uint8 blue,
                            float amount) noexcept
{
    const juce::uint32 incoming = pixel;
    const auto plus = [incoming] (int index, juce::uint8 grain)
    { return sxpixel::clampByte (sxpixel::byteOf (incoming, index) + (int) grain - 127); };
    const juce::uint32 grained =
        sxpixel::makeWord (sxpixel::alphaOf (incoming), plus (1, red), plus (2, green), plus (3, blue));
    pixel = grained;
    lerpColour (pixel, incoming, 1.0f - amount);
}
