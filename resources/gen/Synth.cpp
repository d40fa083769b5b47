/*
 * Builds grey textures and marks of wear from random numbers: noise, grain, cracks, scratches,
 * dust, splashes and stains. Some functions work on a Field of floats, adding to it, blurring it
 * or merging it with another; those that take a juce::Graphics paint white shapes whose alpha is
 * the strength of the mark. newMarkLayer makes a single-channel image to paint on, and fromImage
 * turns that into a Field from 0 to 1, ready for maxWith or screenWith. The only state that random
 * functions share is the caller's Rng, which they move on, so the order of calls decides which
 * numbers each one gets. Noise and grain add signed values and can leave 0 to 1; clamp01 or
 * smoothThreshold brings a Field back into that range.
 */
#include "Synth.h"
#include <algorithm>
#include <cmath>

namespace twgen
{
namespace
{
// Maps 0..1 onto 0..1 with a slope of zero at both ends, so neighbouring noise cells meet without
// a visible crease. For example 0.25 gives 0.0625 * 2.5 = 0.156. Callers pass t already within
// 0..1.
inline float smooth (float t)
{
    return t * t * (3.0f - 2.0f * t);
}
inline float lerp (float a, float b, float t)
{
    return a + (b - a) * t;
}
} // namespace

void addValueNoise (Field& f, Rng& rng, float cellX, float cellY, float amplitude)
{
    addValueNoiseIn (f, rng, cellX, cellY, amplitude, 0, 0, f.width, f.height);
}

// Adds one octave of value noise inside the rectangle from x0, y0 up to but not including x1, y1.
// Random values sit on a coarse lattice and each pixel blends the four around it, so what is added
// stays within the amplitude either way.
void addValueNoiseIn (Field& f, Rng& rng, float cellX, float cellY, float amplitude, int x0, int y0, int x1, int y1)
{
    // The lower corner is clamped first because it is then the lower bound for the upper one. A
    // rectangle that is reversed or outside the field becomes empty and adds nothing, though the
    // random numbers below are still drawn.
    x0 = std::clamp (x0, 0, f.width);
    x1 = std::clamp (x1, x0, f.width);
    y0 = std::clamp (y0, 0, f.height);
    y1 = std::clamp (y1, y0, f.height);
    // A cell is at least one pixel, which also keeps the divisions below away from zero.
    cellX = std::max (cellX, 1.0f);
    cellY = std::max (cellY, 1.0f);
    // The lattice covers the whole field even for a small rectangle, so the rectangle gets the
    // same noise a full call would give it from the same generator state. The two extra columns
    // cover the offset and the right-hand neighbour: width 100 and cell 30 give 4 + 2 = 6 columns,
    // and pixel 99 shifted by almost 30 falls in column 4 and also reads column 5, the last.
    const int gw = (int) std::ceil ((float) f.width / cellX) + 2;
    const int gh = (int) std::ceil ((float) f.height / cellY) + 2;
    std::vector<float> lattice ((size_t) gw * (size_t) gh);
    for (auto& value : lattice)
        value = rng.uniform() * 2.0f - 1.0f;

    // Random sub-cell offset so octaves do not line up.
    const float ox = rng.uniform() * cellX, oy = rng.uniform() * cellY;
    // Column positions are the same for every row, so the lattice index and the eased fraction are
    // worked out once here.
    std::vector<int> ix ((size_t) f.width);
    std::vector<float> tx ((size_t) f.width);
    for (int x = 0; x < f.width; ++x)
    {
        const float fx = ((float) x + ox) / cellX;
        const int i = (int) fx;
        ix[(size_t) x] = i;
        tx[(size_t) x] = smooth (fx - (float) i);
    }
    std::vector<float> blended ((size_t) gw);
    for (int y = y0; y < y1; ++y)
    {
        const float fy = ((float) y + oy) / cellY;
        const int j = (int) fy;
        const float ty = smooth (fy - (float) j);
        const float* r0 = lattice.data() + (size_t) j * (size_t) gw;
        const float* r1 = r0 + gw;
        // Blend the two lattice rows once per row; each pixel then needs one lerp.
        for (int i = 0; i < gw; ++i)
            blended[(size_t) i] = amplitude * lerp (r0[i], r1[i], ty);
        float* out = f.row (y);
        for (int x = x0; x < x1; ++x)
        {
            const int i = ix[(size_t) x];
            out[x] += lerp (blended[(size_t) i], blended[(size_t) i + 1], tx[(size_t) x]);
        }
    }
}

void addFbm (Field& f, Rng& rng, float baseCell, int octaves, float gain, float amplitude, float stretchX,
             float stretchY)
{
    addFbmIn (f, rng, baseCell, octaves, gain, amplitude, stretchX, stretchY, 0, 0, f.width, f.height);
}

// Sums octaves of value noise, each with half the cell size of the one before and gain times its
// amplitude. stretchX and stretchY lengthen the cells along one axis for streaky textures.
void addFbmIn (Field& f, Rng& rng, float baseCell, int octaves, float gain, float amplitude, float stretchX,
               float stretchY, int x0, int y0, int x1, int y1)
{
    float cell = baseCell, amp = amplitude;
    float norm = 0.0f, a = 1.0f;
    // Dividing by the sum of all the octave weights keeps the total within the amplitude. Four
    // octaves at gain 0.5 sum to 1.875, so with amplitude 1 the first gets 0.533.
    for (int o = 0; o < octaves; ++o, a *= gain)
        norm += a;
    amp /= norm;
    // Octaves stop once the unstretched cell is under 3 pixels. A base cell of 16 gives 16, 8 and
    // 4, and a fourth octave at 2 is left out. A dropped octave takes no random numbers but still
    // counts in the norm, so the others do not grow to fill its place.
    for (int o = 0; o < octaves && cell >= 3.0f; ++o)
    {
        addValueNoiseIn (f, rng, cell * stretchX, cell * stretchY, amp, x0, y0, x1, y1);
        cell *= 0.5f;
        amp *= gain;
    }
}

// The grain is made and blurred in a field of its own, so what f already holds stays sharp. A 3 by
// 3 mean cuts the spread of independent values to a third, so the factor 2.2 leaves about 0.73 of
// the spread of plain grain.
void addSoftGrain (Field& f, Rng& rng, float amplitude)
{
    Field g (f.width, f.height);
    addGrain (g, rng, amplitude * 2.2f); // blurring takes most of the amplitude away again
    boxBlur (g, 1, 1);
    for (size_t i = 0; i < f.v.size(); ++i)
        f.v[i] += g.v[i];
}

// Adds independent noise to each pixel from a local xorshift generator. The Rng is asked for just
// one number, whatever the size of the field.
void addGrain (Field& f, Rng& rng, float amplitude)
{
    // Xorshift never leaves a state of zero, so the lowest bit is set to rule that out.
    uint64_t s = rng.next() | 1u;
    for (auto& value : f.v)
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // The top 24 bits fit a float exactly. Scaled by 2 / 2^24 and shifted down by 1 they cover
        // -1 up to just below 1; the middle value 8388608 gives 0.
        value += amplitude * ((float) (s >> 40) * (2.0f / 16777216.0f) - 1.0f);
    }
}

// Draws the borders between the cells of a Voronoi pattern, 1 on the border and 0 at width pixels
// or more from it. cell must be above zero, and a warp field must be at least w by h.
Field voronoiCracks (int w, int h, Rng& rng, float cell, float width, const Field* warp, float warpAmount)
{
    // The lattice has a margin of cells beyond the picture on each side, so pixels near the edge
    // also find neighbours there.
    const int gw = (int) std::ceil ((float) w / cell) + 3;
    const int gh = (int) std::ceil ((float) h / cell) + 3;
    std::vector<float> px ((size_t) gw * (size_t) gh), py ((size_t) gw * (size_t) gh);
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i)
        {
            // One point per cell, kept a tenth of a cell off the cell's sides. Index 0 is the cell
            // left of the picture: with cell 40, index 3 lies between 84 and 116.
            px[(size_t) (j * gw + i)] = ((float) i - 1.0f + rng.range (0.1f, 0.9f)) * cell;
            py[(size_t) (j * gw + i)] = ((float) j - 1.0f + rng.range (0.1f, 0.9f)) * cell;
        }

    Field out (w, h);
    for (int y = 0; y < h; ++y)
    {
        float* o = out.row (y);
        const float* wr = warp != nullptr ? warp->row (y) : nullptr;
        for (int x = 0; x < w; ++x)
        {
            float sx = (float) x, sy = (float) y;
            if (wr != nullptr)
            {
                sx += wr[x] * warpAmount;
                // The vertical shift reads the same warp row a third of the width further on,
                // wrapping round, so one field serves for two different shifts. With w 300, pixel
                // 250 reads column 50.
                sy += wr[(x + w / 3) % w] * warpAmount;
            }
            // The 1 matches the margin cell in the point lattice: sx 100 with cell 40 is cell 2,
            // so index 3.
            const int ci = (int) std::floor (sx / cell) + 1;
            const int cj = (int) std::floor (sy / cell) + 1;
            // Squared distances to the nearest and second nearest point. Squares are enough for
            // comparing, and the roots are taken once after the search.
            float d1 = 1e30f, d2 = 1e30f;
            for (int j = cj - 1; j <= cj + 1; ++j)
            {
                // Warping can push a sample beyond the lattice, so neighbours outside it are
                // skipped to keep the index in range.
                if (j < 0 || j >= gh)
                    continue;
                for (int i = ci - 1; i <= ci + 1; ++i)
                {
                    if (i < 0 || i >= gw)
                        continue;
                    const float dx = px[(size_t) (j * gw + i)] - sx;
                    const float dy = py[(size_t) (j * gw + i)] - sy;
                    const float d = dx * dx + dy * dy;
                    if (d < d1)
                    {
                        d2 = d1;
                        d1 = d;
                    }
                    else if (d < d2)
                        d2 = d;
                }
            }
            // Distance to the bisector between the two nearest points.
            const float edge = (std::sqrt (d2) - std::sqrt (d1)) * 0.5f;
            // The line fades evenly from its middle: with width 4 and distances of 10 and 14, edge
            // is 2 and the result 0.5. A width of 0 never passes the test, so nothing is divided
            // by it.
            o[x] = edge < width ? 1.0f - edge / width : 0.0f;
        }
    }
    return out;
}

// Blurs rows and then columns with a running sum, so the cost does not grow with the radius.
// Pixels beyond the border repeat the border pixel. Further passes bring the box shape closer to a
// Gaussian. The field needs at least one row and one column.
void boxBlur (Field& f, int radius, int passes)
{
    if (radius <= 0)
        return;
    std::vector<float> line ((size_t) std::max (f.width, f.height));
    for (int p = 0; p < passes; ++p)
    {
        for (int y = 0; y < f.height; ++y)
        {
            float* r = f.row (y);
            // The row is overwritten as the window moves, yet the window still has to subtract old
            // values behind it, so it reads from a copy.
            std::copy (r, r + f.width, line.begin());
            float sum = 0.0f;
            const int n = f.width;
            for (int i = -radius; i <= radius; ++i)
                sum += line[(size_t) std::clamp (i, 0, n - 1)];
            const float inv = 1.0f / (float) (2 * radius + 1);
            for (int x = 0; x < n; ++x)
            {
                r[x] = sum * inv;
                // The window moves on only after the pixel is written. For a row 0, 3, 6 and
                // radius 1 the sums are 3, 9 and 15, giving 1, 3 and 5.
                sum += line[(size_t) std::min (x + radius + 1, n - 1)] - line[(size_t) std::max (x - radius, 0)];
            }
        }
        // Vertical pass row by row with a running sum per column, so memory is read in order.
        {
            const int n = f.height, w = f.width;
            std::vector<float> sums ((size_t) w, 0.0f);
            // This copy is taken after the horizontal pass, so the columns blur its result.
            std::vector<float> source (f.v);
            auto rowOf = [&source, w] (int y) { return source.data() + (size_t) y * (size_t) w; };
            for (int i = -radius; i <= radius; ++i)
            {
                const float* r = rowOf (std::clamp (i, 0, n - 1));
                for (int x = 0; x < w; ++x)
                    sums[(size_t) x] += r[x];
            }
            const float inv = 1.0f / (float) (2 * radius + 1);
            for (int y = 0; y < n; ++y)
            {
                float* out = f.row (y);
                const float* add = rowOf (std::min (y + radius + 1, n - 1));
                const float* sub = rowOf (std::max (y - radius, 0));
                for (int x = 0; x < w; ++x)
                {
                    out[x] = sums[(size_t) x] * inv;
                    sums[(size_t) x] += add[x] - sub[x];
                }
            }
        }
    }
}

void scaleBias (Field& f, float scale, float bias)
{
    for (auto& value : f.v)
        value = value * scale + bias;
}

void smoothThreshold (Field& f, float lo, float hi)
{
    const float inv = 1.0f / std::max (hi - lo, 1e-6f);
    for (auto& value : f.v)
    {
        const float t = std::clamp ((value - lo) * inv, 0.0f, 1.0f);
        value = smooth (t);
    }
}

void clamp01 (Field& f)
{
    for (auto& value : f.v)
        value = std::clamp (value, 0.0f, 1.0f);
}

// Keeps the stronger of the two at each pixel, so overlapping marks do not add up. The weight
// applies to g alone, and g must have at least as many values as f.
void maxWith (Field& f, const Field& g, float weight)
{
    for (size_t i = 0; i < f.v.size(); ++i)
        f.v[i] = std::max (f.v[i], g.v[i] * weight);
}

// Lays g over f so that both add strength but never pass 1: 0.5 with 0.5 gives 0.75. Both inputs
// are clamped first, so f ends up within 0..1 even where g is 0.
void screenWith (Field& f, const Field& g, float weight)
{
    for (size_t i = 0; i < f.v.size(); ++i)
    {
        const float a = std::clamp (f.v[i], 0.0f, 1.0f), b = std::clamp (g.v[i] * weight, 0.0f, 1.0f);
        f.v[i] = 1.0f - (1.0f - a) * (1.0f - b);
    }
}

// Reads the first byte of each pixel, which is the whole pixel in the single-channel images
// newMarkLayer makes, and scales 255 to 1.
Field fromImage (const juce::Image& img)
{
    Field f (img.getWidth(), img.getHeight());
    const juce::Image::BitmapData data (img, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < f.height; ++y)
    {
        const uint8_t* line = data.getLinePointer (y);
        float* out = f.row (y);
        for (int x = 0; x < f.width; ++x)
            out[x] = (float) line[x * data.pixelStride] * (1.0f / 255.0f);
    }
    return f;
}

// The layer starts cleared, so pixels that no mark touches read as 0 in fromImage.
juce::Image newMarkLayer (int w, int h)
{
    return juce::Image (juce::Image::SingleChannel, w, h, true, juce::SoftwareImageType());
}

void drawScratches (juce::Graphics& g, Rng& rng, int w, int h, int count, float minLen, float maxLen, float minWidth,
                    float maxWidth, float minAlpha, float maxAlpha, float mainAngle, float angleSpread, float wobble)
{
    for (int i = 0; i < count; ++i)
    {
        float x = rng.range (-0.05f, 1.05f) * (float) w;
        float y = rng.range (-0.05f, 1.05f) * (float) h;
        float angle = mainAngle + rng.bell() * angleSpread;
        // Squaring the random number favours short scratches: 0.5 gives only a quarter of the
        // range above minLen.
        const float length = minLen + (maxLen - minLen) * std::pow (rng.uniform(), 2.0f);
        const float width = rng.range (minWidth, maxWidth);
        const float alpha = rng.range (minAlpha, maxAlpha);
        // A scratch is one to three runs with gaps between them, the way a real scratch skips
        // where the surface was harder; each run tapers from a thin start.
        const int pieces = rng.integer (1, 3);
        // Segments are about 10 pixels long, and there are at least two. A length of 250 gives 25
        // segments, and the angle drifts a little after each one.
        const int segments = std::max (2, (int) (length / 10.0f));
        const float step = length / (float) segments;
        int piece = 0;
        juce::Path p;
        p.startNewSubPath (x, y);
        for (int s = 0; s < segments; ++s)
        {
            x += std::cos (angle) * step;
            y += std::sin (angle) * step;
            angle += rng.bell() * wobble;
            if (piece + 1 < pieces && rng.chance (1.5f / (float) segments))
            {
                // The segment ending here is left undrawn and the pen is set down two steps ahead.
                // x and y do not jump with it, so the number and length of steps stay the same
                // with or without gaps.
                ++piece;
                p.startNewSubPath (x + std::cos (angle) * step * 2.0f, y + std::sin (angle) * step * 2.0f);
                continue;
            }
            p.lineTo (x, y);
        }
        g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
        g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void drawFibres (juce::Graphics& g, Rng& rng, int w, int h, int count, float minLen, float maxLen, float width,
                 float minAlpha, float maxAlpha)
{
    for (int i = 0; i < count; ++i)
    {
        const float x = rng.uniform() * (float) w, y = rng.uniform() * (float) h;
        const float len = rng.range (minLen, maxLen);
        const float a = rng.uniform() * juce::MathConstants<float>::twoPi;
        const float bend = rng.bell() * len * 0.6f;
        const float ex = x + std::cos (a) * len, ey = y + std::sin (a) * len;
        // The control point lies off the middle of the chord, at a right angle to it, and the sign
        // of bend picks the side. The curve itself bulges half as far: a bend of 30 moves its
        // middle by 15.
        const float cx = (x + ex) * 0.5f - std::sin (a) * bend, cy = (y + ey) * 0.5f + std::cos (a) * bend;
        juce::Path p;
        p.startNewSubPath (x, y);
        p.quadraticTo (cx, cy, ex, ey);
        g.setColour (juce::Colours::white.withAlpha (rng.range (minAlpha, maxAlpha)));
        g.strokePath (p, juce::PathStrokeType (width * rng.range (0.6f, 1.4f)));
    }
}

void drawDust (juce::Graphics& g, Rng& rng, int w, int h, int count, float minR, float maxR, float minAlpha,
               float maxAlpha, float sizePower)
{
    for (int i = 0; i < count; ++i)
    {
        const float x = rng.uniform() * (float) w, y = rng.uniform() * (float) h;
        // A sizePower above 1 makes small specks more common. With radii from 1 to 9 and power 3,
        // a random 0.5 gives 1 + 8 * 0.125 = 2.
        const float r = minR + (maxR - minR) * std::pow (rng.uniform(), sizePower);
        g.setColour (juce::Colours::white.withAlpha (rng.range (minAlpha, maxAlpha)));
        if (r < 2.5f)
        {
            g.fillEllipse (x - r, y - r * rng.range (0.6f, 1.0f), 2 * r, 2 * r * rng.range (0.6f, 1.0f));
            continue;
        }
        // Larger specks are irregular blobs, not discs.
        juce::Path p;
        const int n = 9;
        for (int k = 0; k < n; ++k)
        {
            const float a = (float) k / (float) n * juce::MathConstants<float>::twoPi;
            const float rr = r * rng.range (0.55f, 1.15f);
            if (k == 0)
                p.startNewSubPath (x + std::cos (a) * rr, y + std::sin (a) * rr);
            else
                p.lineTo (x + std::cos (a) * rr, y + std::sin (a) * rr);
        }
        p.closeSubPath();
        g.fillPath (p.createPathWithRoundedCorners (r * 0.6f));
    }
}

void drawSpatter (juce::Graphics& g, Rng& rng, int w, int h, int clusters, int dotsPerCluster, float spread, float maxR,
                  float alpha)
{
    for (int c = 0; c < clusters; ++c)
    {
        const float cx = rng.uniform() * (float) w, cy = rng.uniform() * (float) h;
        // The splash itself: overlapping drops, dense and large at the centre, so the outline is
        // lumpy the way a real splash is.
        {
            const float core = maxR * rng.range (1.5f, 3.5f);
            const int drops = rng.integer (25, 60);
            g.setColour (juce::Colours::white.withAlpha (alpha));
            for (int k = 0; k < drops; ++k)
            {
                // Drops shrink with their distance from the centre. With core 20, a drop at
                // distance 12 is scaled by 1 - 0.6 * 0.5 = 0.7, for a radius between 4.2 and 9.8.
                const float d = core * 1.2f * std::abs (rng.bell());
                const float a = rng.uniform() * juce::MathConstants<float>::twoPi;
                const float r = core * (1.0f - 0.6f * d / (core * 1.2f)) * rng.range (0.3f, 0.7f);
                g.fillEllipse (cx + std::cos (a) * d - r, cy + std::sin (a) * d - r, 2 * r, 2 * r);
            }
        }
        for (int i = 0; i < dotsPerCluster; ++i)
        {
            // An even spread over the disc would need the power 0.5; 0.7 packs the dots closer to
            // the centre. spread must be above zero, as the radius below divides by it.
            const float d = spread * std::pow (rng.uniform(), 0.7f);
            const float a = rng.uniform() * juce::MathConstants<float>::twoPi;
            // Dots far from the centre are smaller.
            const float r = std::max (0.6f, maxR * std::pow (rng.uniform(), 2.5f) * (1.0f - 0.8f * d / spread));
            const float x = cx + std::cos (a) * d, y = cy + std::sin (a) * d;
            g.setColour (juce::Colours::white.withAlpha (alpha * rng.range (0.6f, 1.0f)));
            if (rng.chance (0.015f) && r > 1.5f)
            {
                // A streak thrown outwards.
                const float len = r * rng.range (3.0f, 8.0f);
                juce::Path p;
                p.startNewSubPath (x, y);
                p.lineTo (x + std::cos (a) * len, y + std::sin (a) * len);
                g.strokePath (
                    p, juce::PathStrokeType (r * 0.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
            else
                g.fillEllipse (x - r, y - r, 2 * r, 2 * r);
        }
    }
}

namespace
{
// Walks one crack in jagged steps and calls itself for side branches. Each level has half the
// steps, 0.6 of the width and 0.85 of the alpha, and the depth limit ends it at three levels below
// the trunk: 160 steps lead to 80, 40 and 20 at most.
void crackBranch (juce::Graphics& g, Rng& rng, int w, int h, float x, float y, float angle, float step, float width,
                  float alpha, int depth, int steps)
{
    juce::Path p;
    p.startNewSubPath (x, y);
    for (int s = 0; s < steps; ++s)
    {
        angle += rng.bell() * 0.5f;
        // x and y each take their own random factor, so a step also strays from the angle and the
        // line looks broken, not curved.
        x += std::cos (angle) * step * rng.range (0.5f, 1.5f);
        y += std::sin (angle) * step * rng.range (0.5f, 1.5f);
        p.lineTo (x, y);
        // The point is added before this test, so a crack that leaves the picture is drawn out
        // past its edge. The 50 pixel margin lets it wander back in.
        if (x < -50 || y < -50 || x > (float) w + 50 || y > (float) h + 50)
            break;
        if (depth < 3 && rng.chance (0.06f))
            crackBranch (g, rng, w, h, x, y, angle + rng.range (0.5f, 1.2f) * (rng.chance (0.5f) ? 1.0f : -1.0f),
                         step * 0.8f, width * 0.6f, alpha * 0.85f, depth + 1, steps / 2);
    }
    // The crack is stroked after its branches, as one path, so it lies over the places where they
    // start.
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.strokePath (p, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

void drawBranchingCracks (juce::Graphics& g, Rng& rng, int w, int h, int count, float step, float width, float alpha)
{
    for (int i = 0; i < count; ++i)
        crackBranch (g, rng, w, h, rng.uniform() * (float) w, rng.uniform() * (float) h,
                     rng.uniform() * juce::MathConstants<float>::twoPi, step, width, alpha, 0, rng.integer (40, 160));
}

// Draws dried stains straight into a Field: a thin, darker-edged ring with a faint fill inside.
// warp bends the outline and mottles the fill, and must be at least as large as f.
void drawStainRings (Field& f, Rng& rng, int count, float minR, float maxR, float ringAlpha, float fillAlpha,
                     const Field& warp)
{
    for (int i = 0; i < count; ++i)
    {
        const float cx = rng.uniform() * (float) f.width, cy = rng.uniform() * (float) f.height;
        const float r = rng.range (minR, maxR);
        const float ringWidth = rng.range (0.01f, 0.035f);
        const float partial = rng.range (0.0f, 0.6f); // part of the ring that has dried away
        const float gapAngle = rng.uniform() * juce::MathConstants<float>::twoPi;
        const int x0 = std::max (0, (int) (cx - r * 1.4f)), x1 = std::min (f.width - 1, (int) (cx + r * 1.4f));
        const int y0 = std::max (0, (int) (cy - r * 1.4f)), y1 = std::min (f.height - 1, (int) (cy + r * 1.4f));
        for (int y = y0; y <= y1; ++y)
        {
            float* out = f.row (y);
            const float* wr = warp.row (y);
            for (int x = x0; x <= x1; ++x)
            {
                const float dx = (float) x - cx, dy = (float) y - cy;
                // Distance is in units of the radius, so the ring lies at 1 whatever the stain's
                // size. The warp term makes it uneven.
                const float d = std::sqrt (dx * dx + dy * dy) / r + wr[x] * 0.12f;
                if (d > 1.3f)
                    continue;
                const float ang = std::atan2 (dy, dx);
                float gap = std::cos (ang - gapAngle) * 0.5f + 0.5f;
                // gap is 1 towards gapAngle and 0 opposite it. Below partial the ring fades out:
                // with partial 0.5, a gap of 0.25 leaves half its strength. A partial of 0 keeps
                // the ring whole.
                gap = gap < partial ? gap / std::max (partial, 1e-3f) : 1.0f;
                // A bell curve across the ring: with r 100 and ringWidth 0.02, a point 2 pixels
                // off the line has exp(-1), about 0.37 of the strength.
                const float ring = std::exp (-((d - 1.0f) * (d - 1.0f)) / (ringWidth * ringWidth)) * ringAlpha * gap;
                const float fill = d < 1.0f ? fillAlpha * (0.5f + 0.5f * d * d) * (0.8f + 0.8f * wr[x]) : 0.0f;
                out[x] = std::max (out[x], std::max (ring, fill));
            }
        }
    }
}

void drawBlotches (juce::Graphics& g, Rng& rng, int w, int h, int count, float minR, float maxR, float minAlpha,
                   float maxAlpha)
{
    for (int i = 0; i < count; ++i)
    {
        const float x = rng.uniform() * (float) w, y = rng.uniform() * (float) h;
        const float r = rng.range (minR, maxR);
        juce::Path p;
        const int n = 24;
        float rr = r;
        for (int k = 0; k < n; ++k)
        {
            const float a = (float) k / (float) n * juce::MathConstants<float>::twoPi;
            // Each radius starts from the one before, so the outline swells and shrinks in broad
            // lobes, unlike the separate radii in drawDust. The limits keep the walk from
            // collapsing or running away.
            rr = juce::jlimit (r * 0.4f, r * 1.4f, rr + r * rng.bell() * 0.35f);
            if (k == 0)
                p.startNewSubPath (x + std::cos (a) * rr, y + std::sin (a) * rr);
            else
                p.lineTo (x + std::cos (a) * rr, y + std::sin (a) * rr);
        }
        p.closeSubPath();
        g.setColour (juce::Colours::white.withAlpha (rng.range (minAlpha, maxAlpha)));
        g.fillPath (p.createPathWithRoundedCorners (r * 0.3f));
    }
}

// Returns a resized copy, averaging if either axis shrinks and interpolating otherwise. w and h
// must be above zero.
Field resampleField (const Field& f, int w, int h)
{
    Field out (w, h);
    const float sx = (float) f.width / (float) w, sy = (float) f.height / (float) h;
    if (sx > 1.0f || sy > 1.0f)
    {
        // Shrinking: average over each target pixel's footprint.
        for (int y = 0; y < h; ++y)
        {
            // A footprint is made of whole source pixels and is at least one wide, which covers an
            // axis that grows while the other shrinks. Going from 10 to 4, target 1 averages
            // source pixels 2, 3 and 4.
            const int ya = (int) ((float) y * sy), yb = std::max (ya + 1, (int) ((float) (y + 1) * sy));
            for (int x = 0; x < w; ++x)
            {
                const int xa = (int) ((float) x * sx), xb = std::max (xa + 1, (int) ((float) (x + 1) * sx));
                float sum = 0.0f;
                int n = 0;
                for (int yy = ya; yy < std::min (yb, f.height); ++yy)
                    for (int xx = xa; xx < std::min (xb, f.width); ++xx, ++n)
                        sum += f.at (xx, yy);
                out.at (x, y) = n > 0 ? sum / (float) n : 0.0f;
            }
        }
        return out;
    }
    for (int y = 0; y < h; ++y)
    {
        // Pixel centres are matched, hence the halves. Going from 2 to 4, target 1 falls at 0.25,
        // a quarter of the way from pixel 0 to 1; target 0 would fall at -0.25 and is held at 0.
        const float fy = std::max (0.0f, ((float) y + 0.5f) * sy - 0.5f);
        const int y0 = std::min ((int) fy, f.height - 1), y1 = std::min (y0 + 1, f.height - 1);
        const float ty = fy - (float) y0;
        for (int x = 0; x < w; ++x)
        {
            const float fx = std::max (0.0f, ((float) x + 0.5f) * sx - 0.5f);
            const int x0 = std::min ((int) fx, f.width - 1), x1 = std::min (x0 + 1, f.width - 1);
            const float tx = fx - (float) x0;
            out.at (x, y) = lerp (lerp (f.at (x0, y0), f.at (x1, y0), tx), lerp (f.at (x0, y1), f.at (x1, y1), tx), ty);
        }
    }
    return out;
}
} // namespace twgen
