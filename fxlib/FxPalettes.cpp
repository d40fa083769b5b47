/*
 * Reduces the colours of images and draws lists of colours as swatches. Pixels are posterised
 * through a byte table, replaced by the nearest palette entry, pulled onto the line through
 * successive entries, or given the nearest listed hue. Nearest-entry mapping has a plain search
 * that defines the result and a cube look-up that must return the same index; paletteLookupFor
 * chooses between them by pixel count and palette size. The threaded form shares one look-up
 * between two workers and waits for both before its locals go away.
 */
#include "fxlib/FxPalettes.h"
#include "fxlib/FxColourModels.h"
#include "imagecore/pixels/SxPixelOps.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <utility>

namespace
{
constexpr int paletteNoBest = 16581375; // 255^3, above every weighted distance

double paletteLuminance (juce::uint32 c) noexcept
{
    return 0.3 * sxpixel::byteOf (c, 1) + 0.59 * sxpixel::byteOf (c, 2) + 0.11 * sxpixel::byteOf (c, 3);
}

// The exchange sort of the mapping: each later entry darker than the one at i is swapped into i.
void paletteSortByLuminance (std::vector<juce::uint32>& palette)
{
    // Entries of equal luminance may change order: luminances 5, 5, 3 end with the two fives
    // reversed. Since the nearest-entry search gives ties to the lower index, another sorting
    // method could change which entry a pixel gets.
    for (size_t i = 0; i + 1 < palette.size(); ++i)
        for (size_t k = i + 1; k < palette.size(); ++k)
            if (paletteLuminance (palette[k]) < paletteLuminance (palette[i]))
                std::swap (palette[k], palette[i]);
}

// One weighted channel difference squared, as the plain rule forms it.
inline double paletteTerm (double weight, int difference) noexcept
{
    // The weight is squared with the difference, so a step of 10 costs 9 in red, 34.81 in green
    // and 1.21 in blue.
    const double a = weight * (double) difference;
    return a * a;
}

// Posterising table: v -> scale * min(v / step, levels - 1); null levels outside 1..256.
bool posterizeTable (int levels, juce::uint8 (&table)[256]) noexcept
{
    if (levels < 1 || levels > 256)
        return false;
    // With 4 levels the step is 64 and the scale 85, so 100 becomes 85 and 200 becomes 255. The
    // clamp to levels - 1 matters when 256 does not divide evenly: with 3 levels the step is 85
    // and 255 / 85 would give a fourth level. One level maps everything to 0 and avoids dividing
    // by zero.
    const int step = (int) (256.0f / (float) levels);
    const int scale = levels == 1 ? 0 : (juce::uint8) (int) (255.0f / (float) (levels - 1));
    for (int v = 0; v < 256; ++v)
        table[v] = (juce::uint8) (scale * std::min (v / step, levels - 1));
    return true;
}

inline int paletteHueDistance (int a, int b) noexcept
{
    // The two shifted differences measure across the wrap: hues 350 and 10 are 20 apart, not 340.
    const int d = a - b;
    return std::min ({ std::abs (d), std::abs (d - 360), std::abs (d + 360) });
}

// Pixels at or above this count go through the cube look-up; below it, building the look-up would
// cost more than testing every entry.
constexpr size_t paletteLookupMinimumPixels = 1u << 15;
} // namespace

//==============================================================================
namespace palettesinternal
{
// Distances are compared after truncation and with a strict less-than, so 4.9 does not lose to a
// later 4.2: both count as 4 and the earlier entry stays. Alpha plays no part. An empty palette
// also returns 0, so callers that index with the result must check for it first.
int nearestPaletteIndexPlain (const std::vector<juce::uint32>& palette, juce::uint32 colour) noexcept
{
    const int r = sxpixel::byteOf (colour, 1), g = sxpixel::byteOf (colour, 2), b = sxpixel::byteOf (colour, 3);
    int best = paletteNoBest, index = 0;
    for (size_t i = 0; i < palette.size(); ++i)
    {
        const juce::uint32 e = palette[i];
        const double d = paletteTerm (0.3, r - sxpixel::byteOf (e, 1)) +
                         paletteTerm (0.59, g - sxpixel::byteOf (e, 2)) +
                         paletteTerm (0.11, b - sxpixel::byteOf (e, 3));
        const int truncated = (int) d;
        if (truncated < best)
        {
            best = truncated;
            index = (int) i;
        }
    }
    return index;
}

// The colour cube in cells of 8 x 8 x 8 levels. For each cell, the entries that can be nearest to
// some colour in it: an entry whose smallest possible distance over the cell exceeds, by 2 or more,
// the largest distance of the entry that is surely nearer, has a truncated distance above that
// entry's everywhere in the cell and can never win, even a tie. The survivors are tested in palette
// order by the plain rule, with its three terms read from tables of the same doubles, so the index
// is the plain rule's own.
struct NearestColourLookup::Tables
{
    std::vector<juce::uint32> palette;
    std::vector<double> red, green, blue; // [entry * 256 + value]
    // The candidates of cell c run from cellStart[c] up to but excluding cellStart[c + 1]; the
    // extra last offset closes the final cell.
    std::vector<juce::uint32> cellStart;  // 32768 + 1 offsets into candidates
    // Sixteen bits per index are why paletteLookupFor refuses palettes above 65535 entries.
    std::vector<juce::uint16> candidates;
};

NearestColourLookup::NearestColourLookup (const std::vector<juce::uint32>& palette)
    : tables (std::make_unique<Tables>())
{
    auto& t = *tables;
    t.palette = palette;
    const size_t n = palette.size();
    t.red.resize (n * 256);
    t.green.resize (n * 256);
    t.blue.resize (n * 256);
    for (size_t e = 0; e < n; ++e)
        for (int v = 0; v < 256; ++v)
        {
            t.red[e * 256 + (size_t) v] = paletteTerm (0.3, v - sxpixel::byteOf (palette[e], 1));
            t.green[e * 256 + (size_t) v] = paletteTerm (0.59, v - sxpixel::byteOf (palette[e], 2));
            t.blue[e * 256 + (size_t) v] = paletteTerm (0.11, v - sxpixel::byteOf (palette[e], 3));
        }
    // An empty palette leaves cellStart unfilled, so indexOf and replace test for that before
    // touching it.
    if (n == 0)
        return;

    // Nearest and farthest difference between a channel value of the entry and a cell's 8 levels.
    const auto nearFar = [] (int value, int cell, int& nearest, int& farthest)
    {
        // Cell 3 covers levels 24..31: a value of 20 is 4 away at best and 11 at worst, while 28
        // lies inside, at 0 and 4.
        const int lo = cell * 8, hi = lo + 7;
        nearest = value < lo ? lo - value : (value > hi ? value - hi : 0);
        farthest = std::max (std::abs (value - lo), std::abs (value - hi));
    };
    t.cellStart.resize (32768 + 1);
    std::vector<double> lowest (n);
    for (int cell = 0; cell < 32768; ++cell)
    {
        // Five bits each of red, green and blue, the same packing as in indexOf; the two must
        // change together. Colour (200, 100, 50) has cell coordinates 25, 12, 6 and so number
        // 25990.
        const int cr = cell >> 10, cg = (cell >> 5) & 31, cb = cell & 31;
        double bound = 1.0e300;
        for (size_t e = 0; e < n; ++e)
        {
            int nr, fr, ng, fg, nb, fb;
            nearFar (sxpixel::byteOf (palette[e], 1), cr, nr, fr);
            nearFar (sxpixel::byteOf (palette[e], 2), cg, ng, fg);
            nearFar (sxpixel::byteOf (palette[e], 3), cb, nb, fb);
            lowest[e] = paletteTerm (0.3, nr) + paletteTerm (0.59, ng) + paletteTerm (0.11, nb);
            // The bound is the smallest worst-case distance, so it needs a full pass over the
            // entries before any can be dropped.
            bound = std::min (bound, paletteTerm (0.3, fr) + paletteTerm (0.59, fg) + paletteTerm (0.11, fb));
        }
        // The entry that set the bound passes its own test, so no cell is left without a
        // candidate. Pushing in ascending order keeps the plain rule's tie-break.
        t.cellStart[(size_t) cell] = (juce::uint32) t.candidates.size();
        for (size_t e = 0; e < n; ++e)
            if (lowest[e] < bound + 2.0)
                t.candidates.push_back ((juce::uint16) e);
    }
    t.cellStart[32768] = (juce::uint32) t.candidates.size();
}

// Defined here, where Tables is a complete type, because the unique_ptr member needs that to
// delete it.
NearestColourLookup::~NearestColourLookup() = default;

int NearestColourLookup::indexOf (juce::uint32 colour) const noexcept
{
    const auto& t = *tables;
    if (t.palette.empty())
        return 0;
    const int r = sxpixel::byteOf (colour, 1), g = sxpixel::byteOf (colour, 2), b = sxpixel::byteOf (colour, 3);
    const size_t cell = (size_t) ((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    const juce::uint16* c = t.candidates.data() + t.cellStart[cell];
    const juce::uint16* end = t.candidates.data() + t.cellStart[cell + 1];
    // A sole candidate needs no distance test.
    if (end - c == 1)
        return *c;
    int best = paletteNoBest, index = 0;
    for (; c != end; ++c)
    {
        const size_t e = (size_t) *c * 256;
        const int d = (int) (t.red[e + (size_t) r] + t.green[e + (size_t) g] + t.blue[e + (size_t) b]);
        if (d < best)
        {
            best = d;
            index = *c;
        }
    }
    return index;
}

// The whole word is replaced, so a pixel also takes the palette entry's alpha. The remembered
// colour starts as word 0 with its true result already looked up, so a first pixel of 0 is handled
// correctly. Nothing in the tables is written, which lets two workers share one look-up.
void NearestColourLookup::replace (juce::uint32* pixels, size_t count) const noexcept
{
    const auto& t = *tables;
    if (t.palette.empty())
        return;
    // Runs of one colour (skies, flat backgrounds) are looked up once.
    juce::uint32 last = 0, lastResult = t.palette[(size_t) indexOf (0)];
    for (size_t i = 0; i < count; ++i)
    {
        const juce::uint32 p = pixels[i];
        if (p != last)
        {
            last = p;
            lastResult = t.palette[(size_t) indexOf (p)];
        }
        pixels[i] = lastResult;
    }
}
} // namespace palettesinternal

namespace
{
// The palette must not be empty on the plain path, which indexes it with the search result; the
// callers return early in that case.
void paletteReplacePixels (juce::uint32* pixels, size_t count, const std::vector<juce::uint32>& palette,
                           const palettesinternal::NearestColourLookup* lookup)
{
    if (lookup != nullptr)
    {
        lookup->replace (pixels, count);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        pixels[i] = palette[(size_t) palettesinternal::nearestPaletteIndexPlain (palette, pixels[i])];
}

std::unique_ptr<palettesinternal::NearestColourLookup> paletteLookupFor (const std::vector<juce::uint32>& palette,
                                                                         size_t pixelCount)
{
    // An image of 256 x 128 has exactly 32768 pixels and gets the look-up; a null result means the
    // plain search.
    if (pixelCount < paletteLookupMinimumPixels || palette.size() > 65535)
        return nullptr;
    return std::make_unique<palettesinternal::NearestColourLookup> (palette);
}
} // namespace

//==============================================================================
void SxImageAlphaByte::posterize (int levels) noexcept
{
    juce::uint8 table[256];
    if (pixels == nullptr || ! posterizeTable (levels, table))
        return;
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
        pixels[i] = table[pixels[i]];
}

void SxImageRgbaBytes::posterize (int levels) noexcept
{
    juce::uint8 table[256];
    if (pixels == nullptr || ! posterizeTable (levels, table))
        return;
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
    {
        // Alpha is carried over unchanged; the three colour channels share one table.
        const juce::uint32 w = pixels[i];
        pixels[i] = sxpixel::makeWord (sxpixel::alphaOf (w), table[sxpixel::byteOf (w, 1)],
                                       table[sxpixel::byteOf (w, 2)], table[sxpixel::byteOf (w, 3)]);
    }
}

// Colours come out in order of first appearance. Whole words are compared, so the same colour with
// two alphas is listed twice.
std::vector<juce::uint32> uniqueColours (const SxImageRgbaBytes& image)
{
    std::vector<juce::uint32> colours;
    std::unordered_set<juce::uint32> seen;
    const size_t count = image.pixels == nullptr ? 0 : (size_t) image.width * (size_t) image.height;
    for (size_t i = 0; i < count; ++i)
        if (seen.insert (image.pixels[i]).second)
            colours.push_back (image.pixels[i]);
    return colours;
}

int findColourIndex (const std::vector<juce::uint32>& list, const juce::uint32& colour)
{
    const auto it = std::find (list.begin(), list.end(), colour);
    return it == list.end() ? -1 : (int) (it - list.begin());
}

int nearestPaletteIndex (const std::vector<juce::uint32>& palette, const juce::uint32& colour)
{
    return palettesinternal::nearestPaletteIndexPlain (palette, colour);
}

void mapToPalette (SxImageRgbaBytes& image, std::vector<juce::uint32>& palette, bool sortByLuminance)
{
    if (palette.empty())
        return;
    // Sorts the caller's own vector, before the pixel check, so the palette is reordered even when
    // the image has no pixels.
    if (sortByLuminance)
        paletteSortByLuminance (palette);
    if (image.pixels == nullptr)
        return;
    const size_t count = (size_t) image.width * (size_t) image.height;
    const auto lookup = paletteLookupFor (palette, count);
    paletteReplacePixels (image.pixels, count, palette, lookup.get());
}

void mapToPaletteThreaded (SxImageRgbaBytes& image, std::vector<juce::uint32>& palette, bool sortByLuminance)
{
    if (palette.empty())
        return;
    if (sortByLuminance)
        paletteSortByLuminance (palette);
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0)
        return;
    const auto lookup = paletteLookupFor (palette, (size_t) image.width * (size_t) image.height);
    // An odd height gives the extra row to the bottom: 5 rows split into 2 and 3. The halves share
    // no pixels and each result depends on its own pixel alone, so the outcome equals that of
    // mapToPalette.
    const int half = image.height / 2;
    // Views over the two halves of the image's rows; they never own the pixels.
    SxImageRgbaBytes top (image.width, half, image.pixels);
    SxImageRgbaBytes bottom (image.width, image.height - half, image.getLinePointer (half));
    ReplaceColorsInImageThread workers[2];
    SxImageRgbaBytes* views[2] = { &top, &bottom };
    for (int i = 0; i < 2; ++i)
    {
        // The fields are set before the start because run reads them at once. They point to locals
        // and to the caller's palette, which must outlive the worker.
        workers[i].image = views[i];
        workers[i].palette = &palette;
        workers[i].lookup = lookup.get();
        // Without a thread the caller does that half itself.
        if (! workers[i].startThread())
            workers[i].run();
    }
    // The workers write through the views until they end, so they are waited for without a limit.
    for (auto& worker : workers)
        worker.waitForThreadToExit (-1);
}

ReplaceColorsInImageThread::ReplaceColorsInImageThread()
    : juce::Thread ("ReplaceColorsInImageThread")
{
}

ReplaceColorsInImageThread::~ReplaceColorsInImageThread()
{
    // Never abandoned while running: the owner has waited already, so this returns at once.
    stopThread (-1);
}

void ReplaceColorsInImageThread::run()
{
    if (image == nullptr || palette == nullptr || palette->empty() || image->pixels == nullptr)
        return;
    const size_t count = (size_t) image->width * (size_t) std::max (image->height, 0);
    const auto* shared = static_cast<const palettesinternal::NearestColourLookup*> (lookup);
    std::unique_ptr<palettesinternal::NearestColourLookup> own;
    // A worker given no look-up decides for its own pixel count, and the local owner frees what it
    // builds on return.
    if (shared == nullptr)
    {
        own = paletteLookupFor (*palette, count);
        shared = own.get();
    }
    paletteReplacePixels (image->pixels, count, *palette, shared);
}

//==============================================================================
int nearestOnPaletteLine (const std::vector<juce::uint32>& palette, juce::uint32& colour)
{
    // Treats the palette as a chain of segments. The result is the index of the nearest segment's
    // end entry, from 1 up, and colour is overwritten with the nearest point, opaque and truncated
    // to whole levels. With fewer than two entries there is no segment: 0 is returned and colour
    // is untouched.
    if (palette.size() < 2)
        return 0;
    const float r = (float) sxpixel::byteOf (colour, 1), g = (float) sxpixel::byteOf (colour, 2),
                b = (float) sxpixel::byteOf (colour, 3);
    int best = paletteNoBest, index = 0;
    for (size_t i = 1; i < palette.size(); ++i)
    {
        const juce::uint32 from = palette[i - 1], to = palette[i];
        const float ar = (float) sxpixel::byteOf (from, 1), ag = (float) sxpixel::byteOf (from, 2),
                    ab = (float) sxpixel::byteOf (from, 3);
        float pr = ar, pg = ag, pb = ab;
        // Ends of the same colour would make the divisor below zero, so such a segment counts as
        // its start point.
        if ((from & 0xffffff00u) != (to & 0xffffff00u))
        {
            const float dr = (float) sxpixel::byteOf (to, 1) - ar, dg = (float) sxpixel::byteOf (to, 2) - ag,
                        db = (float) sxpixel::byteOf (to, 3) - ab;
            // Projects the colour on the segment, clamped to its ends. From (0,0,0) to (100,0,0),
            // colour (30,40,0) gives t = 3000 / 10000 = 0.3, point (30,0,0) and squared distance
            // 1600.
            const float t = juce::jlimit (
                0.0f, 1.0f, ((r - ar) * dr + (g - ag) * dg + (b - ab) * db) / (dr * dr + dg * dg + db * db));
            pr = ar + t * dr;
            pg = ag + t * dg;
            pb = ab + t * db;
        }
        // Unlike the nearest-entry rule this distance is unweighted. Its maximum of 195075 is
        // still below paletteNoBest, so the first segment is accepted.
        const int d = (int) ((r - pr) * (r - pr) + (g - pg) * (g - pg) + (b - pb) * (b - pb));
        if (d < best)
        {
            best = d;
            index = (int) i;
            // Overwriting the input here is harmless to later segments, as r, g and b were copied
            // before the loop.
            colour = sxpixel::makeWord (255, (int) pr, (int) pg, (int) pb);
        }
    }
    return index;
}

void SxImageRgbaBytes::mapToPaletteLine (const std::vector<juce::uint32>& palette)
{
    if (palette.empty() || pixels == nullptr)
        return;
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
    {
        // A copy, because the call overwrites its argument and the pixel's own alpha is needed
        // afterwards. A palette of one entry leaves the copy as it was, and just the noise below
        // is applied.
        juce::uint32 nearest = pixels[i];
        nearestOnPaletteLine (palette, nearest);
        int channels[3];
        // Each channel gets its own random draw, which breaks up bands: a draw of 0.5 adds nothing
        // and 0.9 adds 1.2 before truncation.
        for (int c = 0; c < 3; ++c)
            channels[c] =
                sxpixel::truncToByte ((randomFloat() - 0.5f) * 3.0f + (float) sxpixel::byteOf (nearest, c + 1));
        pixels[i] = sxpixel::makeWord (sxpixel::alphaOf (pixels[i]), channels[0], channels[1], channels[2]);
    }
}

// Ties go to the hue listed first: for hue 0, the list 90, 270 gives 90. An empty list, or one
// whose hues are all 720 or more away, returns the hue unchanged.
int nearestHue (const std::vector<int>& hues, int hue)
{
    int best = 720, result = hue;
    for (int listed : hues)
    {
        const int d = paletteHueDistance (listed, hue);
        if (d < best)
        {
            best = d;
            result = listed;
        }
    }
    return result;
}

void mapToHues (const std::vector<int>& hues, SxImageRgbaBytes& image)
{
    if (hues.empty() || image.pixels == nullptr)
        return;
    const size_t count = (size_t) image.width * (size_t) image.height;
    // The faster path below stores a hue in the low 16 bits of a word, which cannot hold a
    // negative one, so unusual lists are converted pixel by pixel.
    if (std::any_of (hues.begin(), hues.end(), [] (int h) { return h < 0 || h > 360; }))
    {
        // Hues off the circle: hsvToRgbInt leaves such a pixel's values as they were.
        for (size_t i = 0; i < count; ++i)
        {
            const juce::uint32 w = image.pixels[i];
            int a = sxpixel::byteOf (w, 1), b = sxpixel::byteOf (w, 2), c = sxpixel::byteOf (w, 3);
            rgbToHsvInt (&a, &b, &c);
            a = nearestHue (hues, a);
            hsvToRgbInt (&a, &b, &c);
            image.pixels[i] = sxpixel::makeWord (sxpixel::alphaOf (w), sxpixel::clampByte (a), sxpixel::clampByte (b),
                                                 sxpixel::clampByte (c));
        }
        return;
    }
    // rgbToHsvInt gives hues 0..359: each one's nearest listed hue, looked up once.
    std::array<juce::uint32, 360> nearest {};
    for (int h = 0; h < 360; ++h)
        nearest[(size_t) h] = (juce::uint32) nearestHue (hues, h);
    constexpr size_t chunk = 512;
    juce::uint32 hsv[chunk];
    for (size_t start = 0; start < count; start += chunk)
    {
        // The last chunk may be short: 1000 pixels go as 512 and 488, through one stack buffer.
        const int n = (int) std::min (chunk, count - start);
        juce::uint32* pixels = image.pixels + start;
        rgbToHsvRow (pixels, hsv, n);
        // Swaps the hue in the low 16 bits and keeps the upper half, so saturation and value
        // survive.
        for (int i = 0; i < n; ++i)
            hsv[i] = (hsv[i] & 0xffff0000u) | nearest[hsv[i] & 0xffffu];
        hsvToRgbRow (hsv, pixels, n);
    }
}

// Hues keep the palette's order, so ties between them go to the earlier entry. An empty palette
// leaves the image unchanged.
void mapToPaletteHues (const std::vector<juce::uint32>& palette, SxImageRgbaBytes& image)
{
    std::vector<int> hues;
    hues.reserve (palette.size());
    for (auto colour : palette)
    {
        int h = sxpixel::byteOf (colour, 1), s = sxpixel::byteOf (colour, 2), v = sxpixel::byteOf (colour, 3);
        rgbToHsvInt (&h, &s, &v);
        hues.push_back (h);
    }
    mapToHues (hues, image);
}

//==============================================================================
void SxImageRgbaBytes::drawColourColumns (const std::vector<juce::uint32>& colours)
{
    // Square cells a twentieth of the width, eleven to a column: at width 400 a cell is 20, and
    // the twelfth colour starts a new column at x = 20, y = 0.
    const int cell = (int) ((float) width / 20.0f);
    int x0 = 0, i = 0;
    for (auto colour : colours)
    {
        FloatBox box { (float) x0, (float) (cell * i), (float) (x0 + cell), (float) (cell * (i + 1)) };
        fillRect (box, colour);
        if (++i > 10)
        {
            x0 += cell;
            i = 0;
        }
    }
}

void SxImageRgbaBytes::drawColourSwatches (std::vector<juce::uint32> colours)
{
    const int n = (int) colours.size();
    if (n == 0 || pixels == nullptr)
        return;
    // Makes a near-square grid. Ten colours give 3 rows and 3 columns, one place short, so a
    // fourth row is added. Columns are never fewer than the first row count, so one extra row
    // holds the remainder.
    int rows = (int) std::sqrt ((float) n);
    const int columns = (int) ((float) n / (float) rows);
    if (columns * rows < n)
        ++rows;
    // Integer division can leave a strip at the right and bottom; it stays black from the fill
    // below, as do unused grid places.
    const int cellWidth = width / columns, cellHeight = height / rows;
    fill (sxpixel::makeWord (255, 0, 0, 0));
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
        {
            const int index = c + r * columns;
            if (index >= n)
                continue;
            FloatBox box { (float) (c * cellWidth), (float) (r * cellHeight), (float) ((c + 1) * cellWidth - 1),
                           (float) (r * cellHeight + cellHeight - 1) };
            fillRect (box, colours[(size_t) index]);
        }
}
