/*
 * Generates grey texture fields and tinted paper images procedurally from a size plus an index or
 * seed. Small layer builders (noise, drawn marks, thresholded patches) each return a full-size
 * Field, and the make functions pick and combine layers by family. One Rng is passed by reference
 * through the layers of a texture, so each draw moves the shared sequence on: adding, dropping or
 * reordering a draw changes what comes after it. Layers merge through maxWith, which keeps the
 * stronger mark, or screenWith, which lets marks build up. toGrey and resampleRgb work at the end
 * of the chain, on eight-bit output.
 */
#include "Textures.h"
#include <algorithm>
#include <cmath>

namespace twgen
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Starts from a zero field because addFbm adds to what is there. Unit amplitude leaves the result
// roughly in -1..1, which the callers' thresholds and scale factors count on.
Field fbmField (int w, int h, Rng& rng, float cell, int octaves, float gain, float sx = 1.0f, float sy = 1.0f)
{
    Field f (w, h);
    addFbm (f, rng, cell, octaves, gain, 1.0f, sx, sy);
    return f;
}

// Large-scale noise is made at a quarter of the size and enlarged: it has no detail to lose,
// and it is the bulk of the work otherwise.
Field softNoise (int w, int h, Rng& rng, float cell, int octaves, float gain)
{
    // The floor of 8 keeps a usable field for tiny requests. The cell size below is divided by 4
    // as well, so features have the requested size again after enlargement.
    Field small (std::max (8, w / 4), std::max (8, h / 4));
    // The finest octave stays at 4 pixels or more of the small field, or the enlargement shows
    // its pixels as blocks.
    int usable = 0;
    // A cell of 64 gives 16, 8 and 4, so three octaves count however many were asked for. A cell
    // of 12 starts at 3 and counts none, which is why the call below asks for at least one.
    for (float c = cell / 4.0f; c >= 4.0f && usable < octaves; c *= 0.5f)
        ++usable;
    addFbm (small, rng, cell / 4.0f, juce::jmax (1, usable), gain, 1.0f);
    return resampleField (small, w, h);
}

// Gives the callback a fresh w by h layer to draw on and returns it as a field. Callbacks capture
// rng by reference, so their draws advance the caller's sequence.
Field marks (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    auto img = newMarkLayer (w, h);
    {
        // The inner scope ends the Graphics before the image is read back, so the drawing context
        // is finished with by then.
        juce::Graphics g (img);
        draw (g);
    }
    return fromImage (img);
}

// Mottled dirt: patches whose edges break up at every scale, denser speckle inside them.
Field dirt (int w, int h, Rng& rng, float coverage, float strength)
{
    // Sizes are taken from the shorter side, so the patches keep their proportion to the picture
    // at other resolutions.
    const float s = (float) std::min (w, h);
    Field n = softNoise (w, h, rng, s * rng.range (0.25f, 0.6f), 6, 0.55f);
    addFbm (n, rng, 16.0f, 4, 0.65f, 0.45f);
    // Coverage becomes a threshold on noise centred near 0: 0.5 gives 0, so about the positive
    // half is dirty, while 0.2 gives 0.18 and leaves only the higher peaks.
    const float t = 0.3f - coverage * 0.6f;
    Field speck (w, h);
    addSoftGrain (speck, rng, 1.0f);
    for (size_t i = 0; i < n.v.size(); ++i)
    {
        // The signed height above the threshold drives both parts. The core is full from d = 0.25.
        // The fringe reaches 0.12 below the threshold, where only strong specks survive: at d =
        // -0.1 a speck must exceed 0.5 to show, while at d = 0.1 one of 0 already gives full
        // fringe.
        const float d = n.v[i] - t;
        // Dense core, ragged fringe of specks where the level is near the threshold.
        const float core = std::clamp (d * 4.0f, 0.0f, 1.0f);
        const float fringe = d > -0.12f ? std::clamp ((speck.v[i] + d * 5.0f) * 2.0f, 0.0f, 1.0f) : 0.0f;
        n.v[i] = std::max (core * (0.75f + 0.25f * speck.v[i]), fringe * 0.8f) * strength;
    }
    // Dirt is never evenly dense: it gathers in smudges and thins out between them.
    Field smudge = softNoise (w, h, rng, s * 0.06f, 4, 0.6f);
    // The smudge field only ever thins the dirt, as its factor is held to 0.2..1: values above
    // about 0.39 leave the dirt alone and values below -0.5 cut it to a fifth.
    addFbm (smudge, rng, 10.0f, 3, 0.55f, 0.6f);
    for (size_t i = 0; i < n.v.size(); ++i)
        n.v[i] *= std::clamp (0.65f + 0.9f * smudge.v[i], 0.2f, 1.0f);
    return n;
}

Field scratchesLayer (int w, int h, Rng& rng, int count, float angle, float spread, float maxLen, float strength)
{
    return marks (w, h,
                  [&] (juce::Graphics& g)
                  {
                      // Strength scales the opacity range rather than the finished field, so the
                      // faintest hairline has 0.35 of the strongest one's alpha. The second pass
                      // adds wider marks, one for every 40 scratches and at least one.
                      drawScratches (g, rng, w, h, count, maxLen * 0.05f, maxLen, 0.6f, 1.8f, 0.35f * strength,
                                     strength, angle, spread, 0.04f);
                      // A few deep gouges.
                      drawScratches (g, rng, w, h, std::max (1, count / 40), maxLen * 0.3f, maxLen * 1.2f, 2.0f, 3.5f,
                                     0.6f * strength, strength, angle, spread, 0.02f);
                  });
}

Field dustLayer (int w, int h, Rng& rng, int count, float maxR, float strength)
{
    return marks (w, h,
                  [&] (juce::Graphics& g)
                  {
                      drawDust (g, rng, w, h, count, 0.5f, maxR, 0.3f * strength, strength, 4.0f);
                      // Fibres come at one for every 30 dust grains by integer division, so 800
                      // grains bring 26 fibres and fewer than 30 bring none.
                      drawFibres (g, rng, w, h, count / 30, 8.0f, 60.0f, 1.0f, 0.4f * strength, 0.9f * strength);
                  });
}

Field crackLayer (int w, int h, Rng& rng, float cell, float strength)
{
    // The warp moves the crack lines by up to roughly a third of a cell, 35 pixels for a cell of
    // 100, which bends the straight Voronoi borders. Its own features are two cells wide, so
    // neighbouring borders bend together.
    Field warp = softNoise (w, h, rng, cell * 2.0f, 4, 0.5f);
    Field cracks = voronoiCracks (w, h, rng, cell, rng.range (0.9f, 1.6f), &warp, cell * 0.35f);
    // Cracks only where the surface has given way.
    Field region = softNoise (w, h, rng, (float) std::min (w, h) * 0.5f, 4, 0.5f);
    // Turns the noise into a soft mask: 0 below -0.15, 1 above 0.2. Multiplying by it clears the
    // crack network from whole areas, and the grain factor then thins the lines that remain.
    smoothThreshold (region, -0.15f, 0.2f);
    Field breakUp (w, h);
    addSoftGrain (breakUp, rng, 0.5f);
    for (size_t i = 0; i < cracks.v.size(); ++i)
        cracks.v[i] *= region.v[i] * strength * std::clamp (0.75f + breakUp.v[i], 0.0f, 1.0f);
    Field branches =
        marks (w, h,
               [&] (juce::Graphics& g)
               { drawBranchingCracks (g, rng, w, h, rng.integer (4, 12), cell * 0.15f, 1.6f, 0.9f * strength); });
    // The branching cracks join after the mask has been applied, so they can also run through
    // areas where the network was removed.
    maxWith (cracks, branches);
    return cracks;
}

Field stainLayer (int w, int h, Rng& rng, int count, float strength)
{
    const float s = (float) std::min (w, h);
    Field warp = softNoise (w, h, rng, s * 0.08f, 4, 0.55f);
    Field f (w, h);
    // Rings get 0.8 of the strength and their fill only 0.18, so a stain reads as an outline.
    // Radii run from 5 to 22 percent of the shorter side.
    drawStainRings (f, rng, count, s * 0.05f, s * 0.22f, 0.8f * strength, 0.18f * strength, warp);
    Field blots =
        marks (w, h,
               [&] (juce::Graphics& g)
               { drawBlotches (g, rng, w, h, count * 2, s * 0.01f, s * 0.06f, 0.1f * strength, 0.35f * strength); });
    // Only the blots are blurred, before the merge; blurring afterwards would soften the ring
    // lines too.
    boxBlur (blots, 3, 2);
    maxWith (f, blots);
    return f;
}

Field spatterLayer (int w, int h, Rng& rng, int clusters, float strength)
{
    const float s = (float) std::min (w, h);
    return marks (w, h,
                  [&] (juce::Graphics& g) {
                      // The cluster spread and largest dot follow the shorter side, so spatter
                      // keeps its scale when the output size changes.
                      drawSpatter (g, rng, w, h, clusters, rng.integer (80, 260), s * rng.range (0.05f, 0.16f),
                                   s * 0.012f, strength);
                  });
}

// Peeling paint / corrosion: hard-edged patches with darker rims.
Field patchLayer (int w, int h, Rng& rng, float coverage, float strength, bool rims)
{
    // Works like dirt, with a noise field cut at a threshold derived from coverage, but the cut is
    // abrupt and fine noise is added first so that the outline is ragged.
    const float s = (float) std::min (w, h);
    Field n = softNoise (w, h, rng, s * rng.range (0.2f, 0.45f), 7, 0.6f);
    Field fine = fbmField (w, h, rng, 12.0f, 2, 0.55f);
    addSoftGrain (fine, rng, 0.5f);
    for (size_t i = 0; i < n.v.size(); ++i)
        n.v[i] += fine.v[i] * 0.12f;
    const float t = 0.3f - coverage * 0.6f;
    Field out (w, h);
    for (size_t i = 0; i < n.v.size(); ++i)
    {
        const float d = n.v[i] - t;
        // The value jumps from 0 to 0.55 as d passes 0, which makes the hard edge, and reaches 1
        // at d = 1/6. With rims on, a narrow peak of height 1 sits on the contour itself; it has
        // fallen to about 0.37 when d is 0.011 to either side.
        float v = d > 0.0f ? 0.55f + 0.45f * std::min (1.0f, d * 6.0f) : 0.0f;
        if (rims)
            v = std::max (v, std::exp (-(d * d) / 0.00012f));
        out.v[i] = v * strength;
    }
    // Worn patches are never flat: their density varies with a mid-sized mottle.
    Field wear = softNoise (w, h, rng, s * 0.08f, 4, 0.6f);
    // The wear factor below is held to 0.25..1, so it thins patches but neither erases them nor
    // lifts them above strength.
    addFbm (wear, rng, 6.0f, 2, 0.5f, 0.5f);
    for (size_t i = 0; i < out.v.size(); ++i)
        out.v[i] *= std::clamp (0.7f + wear.v[i], 0.25f, 1.0f);
    return out;
}

Field filmLayer (int w, int h, Rng& rng, float strength)
{
    // The spread of 0.015 keeps the scratches almost parallel, and lengths up to 1.2 times the
    // height let one run through the whole frame.
    Field f = scratchesLayer (w, h, rng, rng.integer (20, 60), pi * 0.5f, 0.015f, (float) h * 1.2f, strength);
    Field d = dustLayer (w, h, rng, rng.integer (800, 2500), 4.0f, strength);
    maxWith (f, d);
    // Hairs caught in the gate.
    Field hairs =
        marks (w, h,
               [&] (juce::Graphics& g)
               { drawFibres (g, rng, w, h, rng.integer (3, 10), 60.0f, 220.0f, 1.6f, 0.6f * strength, strength); });
    maxWith (f, hairs);
    // Uneven exposure bands.
    Field bands (w, h);
    // A cell four times the width leaves the noise nearly constant along a row, while 8 percent of
    // the height makes it change down the picture, giving horizontal bands. Only the positive half
    // is used below, and only where nothing stronger lies.
    addValueNoise (bands, rng, (float) w * 4.0f, (float) h * 0.08f, 0.12f * strength);
    for (size_t i = 0; i < f.v.size(); ++i)
        f.v[i] = std::max (f.v[i], std::max (0.0f, bands.v[i]));
    return f;
}

// Short, faint paper fibres joined by clustered spots.
Field fibreLayer (int w, int h, Rng& rng, int count, float strength)
{
    Field f = marks (w, h,
                     [&] (juce::Graphics& g)
                     { drawFibres (g, rng, w, h, count, 6.0f, 40.0f, 0.8f, 0.15f * strength, 0.5f * strength); });
    // Foxing: clusters of small brown spots on old paper.
    Field fox = marks (w, h,
                       [&] (juce::Graphics& g)
                       {
                           drawSpatter (g, rng, w, h, rng.integer (6, 20), rng.integer (20, 80),
                                        (float) std::min (w, h) * 0.04f, 6.0f, 0.5f * strength);
                       });
    // A single pass of radius 1 takes the hard rim off the spots while the fibres, kept in their
    // own field, stay crisp.
    boxBlur (fox, 1, 1);
    maxWith (f, fox);
    return f;
}

// Meant as the last step: the grain can push values a little past either end, so the clamp has to
// follow it.
void finishOverlay (Field& f, Rng& rng)
{
    // A trace of grain everywhere keeps flat areas from looking digital after stretching.
    addGrain (f, rng, 0.015f);
    clamp01 (f);
}
} // namespace

// Indices count from 1 and the family repeats every ten, so 1 and 11 are both dirt but differ
// through their seeds. An index of 0 gives -1 here and falls to the default case.
Field makeOverlay (int index, int w, int h)
{
    Rng rng ((uint64_t) index * 7919u + 17u);
    const int family = (index - 1) % 10;
    Field f (w, h);
    const float s = (float) std::min (w, h);
    switch (family)
    {
    case 0:
        f = dirt (w, h, rng, rng.range (0.3f, 0.6f), rng.range (0.6f, 0.9f));
        // Taking the maximum keeps dust on top of dirt at its own level instead of adding the two
        // together.
        maxWith (f, dustLayer (w, h, rng, rng.integer (1500, 4000), 5.0f, 0.9f));
        break;
    case 1:
        f = scratchesLayer (w, h, rng, rng.integer (250, 900), rng.uniform() * pi, rng.range (0.1f, 1.6f), s * 0.6f,
                            1.0f);
        // Screening lets overlaps grow without passing 1: 0.5 over 0.4 gives 1 - 0.5 * 0.6 = 0.7,
        // where the maximum would stay at 0.5.
        screenWith (f, dirt (w, h, rng, 0.2f, 0.35f));
        break;
    case 2:
        f = crackLayer (w, h, rng, rng.range (30.0f, 110.0f), 1.0f);
        screenWith (f, stainLayer (w, h, rng, rng.integer (2, 5), 0.6f));
        break;
    case 3:
        f = stainLayer (w, h, rng, rng.integer (5, 14), 1.0f);
        maxWith (f, dustLayer (w, h, rng, 800, 3.0f, 0.7f));
        break;
    case 4:
        f = patchLayer (w, h, rng, rng.range (0.3f, 0.55f), 0.55f, false);
        // Grain goes in before the dust, so the pits laid on top keep their full level.
        addGrain (f, rng, 0.06f);
        maxWith (f, dustLayer (w, h, rng, rng.integer (3000, 8000), 3.5f, 1.0f));
        break; // concrete pits
    case 5:
        f = fibreLayer (w, h, rng, rng.integer (3000, 9000), 1.0f);
        screenWith (f, dirt (w, h, rng, 0.35f, 0.3f));
        break;
    case 6:
        f = filmLayer (w, h, rng, 1.0f);
        break;
    case 7:
        f = patchLayer (w, h, rng, rng.range (0.25f, 0.5f), 0.9f, true);
        {
            // Speckles the finished patches and their rims. The factor is capped at 1, so it can
            // only take density away, and bare areas stay at 0.
            Field g2 (w, h);
            addSoftGrain (g2, rng, 0.5f);
            for (size_t i = 0; i < f.v.size(); ++i)
                f.v[i] *= std::clamp (0.75f + g2.v[i] * 0.8f, 0.0f, 1.0f);
        }
        break; // rust
    case 8:
        f = spatterLayer (w, h, rng, rng.integer (6, 18), 1.0f);
        screenWith (f, dirt (w, h, rng, 0.25f, 0.3f));
        break;
    default:
        f = patchLayer (w, h, rng, rng.range (0.2f, 0.4f), 1.0f, true);
        screenWith (f, crackLayer (w, h, rng, rng.range (40.0f, 90.0f), 0.8f));
        break; // peeling paint
    }
    // Most textures get a touch of a second family so no two look alike.
    switch (rng.integer (0, 4))
    {
    // Three of the five possible draws add a second layer; 3 and 4 reach the default, so about two
    // textures in five keep their single family.
    case 0:
        maxWith (f, scratchesLayer (w, h, rng, rng.integer (40, 160), rng.uniform() * pi, 1.5f, s * 0.4f, 0.7f));
        break;
    case 1:
        maxWith (f, dustLayer (w, h, rng, rng.integer (400, 1500), 4.0f, 0.8f));
        break;
    case 2:
        screenWith (f, dirt (w, h, rng, rng.range (0.1f, 0.3f), 0.4f));
        break;
    default:
        break;
    }
    finishOverlay (f, rng);
    return f;
}

// Five surfaces repeat by index, again counting from 1. They use the same layers as makeOverlay
// with higher coverage and counts, so little of the area stays empty.
Field makeHeavyTexture (int index, int w, int h)
{
    // Dense all-over surfaces: plaster, asphalt, rough cloth, weathered board.
    Rng rng ((uint64_t) index * 104729u + 3u);
    const float s = (float) std::min (w, h);
    Field f (w, h);
    switch ((index - 1) % 5)
    {
    case 0:
    { // plaster: terraced layers of wear with pits
        Field n = fbmField (w, h, rng, s * 0.3f, 8, 0.6f);
        f = Field (w, h);
        for (size_t i = 0; i < f.v.size(); ++i)
        {
            // Centres the noise on 0.5 and cuts it into steps a third high. For t = 0.8 the
            // terrace is 0.667 and the result 0.467 + 0.067 = 0.533. Each step is a jump of about
            // 0.067 with a gentle slope between, so terraces show as ledges rather than flat
            // bands.
            const float t = n.v[i] * 2.5f + 0.5f;
            const float terrace = std::floor (t * 3.0f) / 3.0f;
            f.v[i] = std::clamp (terrace * 0.7f + (t - terrace) * 0.5f, 0.0f, 1.0f);
        }
        maxWith (f, dustLayer (w, h, rng, 9000, 3.0f, 0.9f));
        addGrain (f, rng, 0.05f);
    }
    break;
    case 1:
        f = fbmField (w, h, rng, s * 0.5f, 8, 0.62f);
        // Shifts noise around 0 to around 0.4, since negative values would otherwise be lost in
        // the final clamp.
        scaleBias (f, 1.1f, 0.4f);
        maxWith (f, dustLayer (w, h, rng, 12000, 3.0f, 0.9f));
        break;
    case 2:
    { // scuffed metal: dense parallel scratches over a mottled tarnish
        f = dirt (w, h, rng, 0.5f, 0.45f);
        // Drawn once and shared, so the sparse second set always crosses the main grain at 1.2
        // radians, with a wider spread.
        const float angle = rng.range (-0.3f, 0.3f);
        maxWith (f, scratchesLayer (w, h, rng, 1800, angle, 0.08f, s * 0.7f, 0.8f));
        maxWith (f, scratchesLayer (w, h, rng, 200, angle + 1.2f, 0.5f, s * 0.3f, 0.9f));
    }
    break;
    case 3:
        f = patchLayer (w, h, rng, 0.6f, 0.8f, true);
        addGrain (f, rng, 0.06f);
        screenWith (f, crackLayer (w, h, rng, 35.0f, 0.9f));
        break;
    default:
        f = dirt (w, h, rng, 0.7f, 0.85f);
        addGrain (f, rng, 0.05f);
        maxWith (f, spatterLayer (w, h, rng, 10, 0.9f));
        break;
    }
    finishOverlay (f, rng);
    return f;
}

// Builds a mask that is 1 in the open middle and falls towards 0 at the sides. Each pixel's
// distance to the nearest side, shifted by noise, goes through one of eight profiles, repeating by
// index from 1.
Field makeBorder (int index, int w, int h)
{
    Rng rng ((uint64_t) index * 15485863u + 11u);
    const float s = (float) std::min (w, h);
    const int style = (index - 1) % 8;
    // Margin and rough are the two lengths that the profiles are built from: how far in the edge
    // sits and how far noise moves it.
    const float margin = s * rng.range (0.025f, 0.06f);
    const float rough = s * rng.range (0.006f, 0.025f);

    // Noise along each side, stretched along the side so the edge wanders rather than boils.
    // Only a band along the sides depends on the noise; further in every style is fully open, so
    // the noise is made for the band alone.
    const int band = (int) std::ceil (margin * 4.0f + rough * 6.0f);
    // The band must reach past the widest profile, because pixels beyond it are set to 1 without a
    // calculation; a style that reached further would end in a visible step. At the largest draws
    // it is about 0.39 of the shorter side, so opposite bands do not meet.
    Field alongX (w, h), alongY (w, h);
    // The same generator runs on through the four calls, so opposite sides get different noise.
    // The stretch factors swap between the two fields because one serves the top and bottom and
    // the other the left and right.
    addFbmIn (alongX, rng, s * 0.3f, 9, 0.6f, 1.0f, 1.0f, 0.35f, 0, 0, w, band);
    addFbmIn (alongX, rng, s * 0.3f, 9, 0.6f, 1.0f, 1.0f, 0.35f, 0, h - band, w, h);
    addFbmIn (alongY, rng, s * 0.3f, 9, 0.6f, 1.0f, 0.35f, 1.0f, 0, 0, band, h);
    addFbmIn (alongY, rng, s * 0.3f, 9, 0.6f, 1.0f, 0.35f, 1.0f, w - band, 0, w, h);
    Field fine (w, h);
    addSoftGrain (fine, rng, 0.5f);

    // Radius of the rounded outline at each corner, eight times larger for the soft frame.
    const float corner = style == 3 ? s * 0.08f : s * 0.01f;
    Field f (w, h);
    for (int y = 0; y < h; ++y)
    {
        float* out = f.row (y);
        const float* ax = alongX.row (y);
        const float* ay = alongY.row (y);
        const float* fn = fine.row (y);
        for (int x = 0; x < w; ++x)
        {
            // Distances to the four sides in pixels, 0 on the outermost row or column; the smaller
            // of each pair is what counts.
            const float dl = (float) x, dr = (float) (w - 1 - x), dt = (float) y, db = (float) (h - 1 - y);
            const float dxs = std::min (dl, dr), dys = std::min (dt, db);
            if (dxs >= (float) band && dys >= (float) band)
            {
                out[x] = 1.0f;
                continue;
            }
            // Inside the corner square the distance is measured from an arc centred at (corner,
            // corner). With corner = 10 the outermost pixel gets 10 - 14.1 = -4.1, so it is cut
            // away. Along the square's inner edges the formula equals the plain minimum, so the
            // outline has no break.
            float d;
            if (dxs < corner && dys < corner)
                d = corner - std::sqrt ((corner - dxs) * (corner - dxs) + (corner - dys) * (corner - dys));
            else
                d = std::min (dxs, dys);
            // Near a corner the two sides' noises are blended, so no seam runs along the diagonal.
            const float k = std::clamp ((dxs - dys) / margin + 0.5f, 0.0f, 1.0f);
            // k is 1 where the top or bottom is clearly nearer, which selects alongX, and 0 beside
            // the left or right. With a margin of 40 the change runs from 20 pixels on one side of
            // the diagonal to 20 on the other.
            const float n = ay[x] * (1.0f - k) + ax[x] * k;
            float v = 1.0f;
            switch (style)
            {
            case 0:
            { // torn paper: jagged edge with a pale fibrous fringe
                // In these profiles e is a signed distance from the displaced edge, positive
                // towards the middle. Dividing by 1.2 and adding 0.5 gives a ramp about a pixel
                // wide, enough to smooth the tear. The fringe starts 0.8 of rough further out, at
                // under half strength.
                const float e = d - margin - rough * 2.5f * n - 3.0f * fn[x];
                const float inner = std::clamp (e / 1.2f + 0.5f, 0.0f, 1.0f);
                const float fringe = std::clamp ((e + rough * 0.8f) / 1.5f + 0.5f, 0.0f, 1.0f) * 0.45f;
                v = std::max (inner, fringe * (0.7f + 0.6f * fn[x]));
                break;
            }
            case 1:
            { // burnt: a hard, wandering char line, then scorched paper fading inwards
                const float e = d - margin - rough * 3.0f * n - 4.0f * fn[x];
                if (e <= 0.0f)
                {
                    v = 0.0f;
                    break;
                }
                // The scorch reaches further in some places than in others.
                const float reach = (rough * 2.0f + margin * 0.3f) * std::clamp (1.0f + 0.8f * n, 0.4f, 1.8f);
                float scorch = std::clamp (e / reach, 0.0f, 1.0f);
                scorch = scorch * scorch * (3.0f - 2.0f * scorch);
                // Just inside the line the paper starts at 0.18 and the char term halves that to
                // 0.09. The term fades within a few pixels, after which the smoothstep carries the
                // value up to 1 over reach.
                v = 0.18f + 0.82f * scorch;
                v *= 1.0f - 0.5f * std::exp (-(e * e) / 6.0f); // the char line
                break;
            }
            case 2:
            { // dry brush frame: streaks along each side
                const float e = d - margin * 1.3f - rough * 4.0f * n - 10.0f * fn[x];
                v = std::clamp (e / 3.0f + 0.5f, 0.0f, 1.0f);
                break;
            }
            case 3:
            { // rounded soft frame with grit
                const float e = d - margin - rough * n;
                v = std::clamp (e / (margin * 0.6f), 0.0f, 1.0f);
                // Grit is scaled by 1 - v, so it is strongest in the dark part and dies out before
                // the open middle.
                v = std::clamp (v + fn[x] * 0.25f * (1.0f - v), 0.0f, 1.0f);
                break;
            }
            case 4:
            { // deckle edge: small scallops
                // Position along the nearest side, so the scallops follow it. The absolute sine
                // repeats every pi * 0.012 * s, about 38 pixels for a shorter side of 1000.
                const float pos = dys < dxs ? (float) x : (float) y;
                const float scallop = std::abs (std::sin (pos / (s * 0.012f))) * rough * 1.2f;
                const float e = d - margin * 0.8f - scallop - rough * n - 2.0f * fn[x];
                v = std::clamp (e / 1.0f + 0.5f, 0.0f, 1.0f);
                break;
            }
            case 5:
            { // grunge vignette
                // Without noise the value climbs from 0 at a distance of 0.2 margins to 1 at 3.2
                // margins, the widest ramp of all the styles and so the one that leans most on the
                // size of band.
                const float e = (d - margin * 0.2f) / (margin * 3.0f) + 0.45f * n + 0.15f * fn[x];
                v = std::clamp (e, 0.0f, 1.0f);
                break;
            }
            case 6:
            { // film gate: hard dark band, slightly rough, rounded inner corners
                const float e = d - margin * 1.1f - rough * 0.3f * n - 1.5f * fn[x];
                v = std::clamp (e / 1.0f + 0.5f, 0.0f, 1.0f);
                break;
            }
            default:
            { // double rule: rough outer edge plus an inset line
                const float e = d - margin * 0.7f - rough * 2.0f * n - 2.0f * fn[x];
                v = std::clamp (e / 1.0f + 0.5f, 0.0f, 1.0f);
                // The inset line follows a weaker copy of the same noise, so it wanders in step
                // with the outer edge. It fades to about 0.37 of its depth 2 pixels from its
                // centre, and breaks off where the fine grain is at or below -0.3.
                const float line = d - margin * 1.6f - rough * 0.6f * n;
                v *= 1.0f - 0.9f * std::exp (-(line * line) / 4.0f) * std::clamp (0.6f + fn[x] * 2.0f, 0.0f, 1.0f);
                break;
            }
            }
            out[x] = v;
        }
    }

    // Sprocket holes for the film gate.
    if (style == 6)
    {
        auto holes = newMarkLayer (w, h);
        {
            juce::Graphics g (holes);
            g.setColour (juce::Colours::white);
            // Holes are half a pitch wide, so gaps equal holes. They are centred half a margin
            // from the top and bottom, well inside the dark band, which ends near 1.1 margins.
            const float hw = margin * 0.45f, hh = margin * 0.32f, pitch = margin * 0.9f;
            for (float x = pitch * 0.5f; x < (float) w; x += pitch)
            {
                g.fillRoundedRectangle (x, margin * 0.5f - hh * 0.5f, hw, hh, hh * 0.2f);
                g.fillRoundedRectangle (x, (float) h - margin * 0.5f - hh * 0.5f, hw, hh, hh * 0.2f);
            }
        }
        // The maximum is needed because the holes must lighten a band that is already dark; the
        // weight leaves them slightly grey.
        maxWith (f, fromImage (holes), 0.85f);
    }

    // Specks and scratches near the edge for every style but the cleanest.
    if (style != 3)
    {
        Field specks = marks (w, h,
                              [&] (juce::Graphics& g)
                              {
                                  drawDust (g, rng, w, h, rng.integer (1500, 5000), 0.5f, 4.0f, 0.4f, 1.0f, 3.0f);
                                  drawScratches (g, rng, w, h, rng.integer (20, 80), s * 0.02f, s * 0.3f, 0.6f, 1.5f,
                                                 0.3f, 0.8f, rng.chance (0.5f) ? 0.0f : pi * 0.5f, 0.1f, 0.03f);
                              });
        for (int y = 0; y < h; ++y)
        {
            float* out = f.row (y);
            const float* sp = specks.row (y);
            for (int x = 0; x < w; ++x)
            {
                const float d = (float) std::min (std::min (x, w - 1 - x), std::min (y, h - 1 - y));
                // Specks multiply the mask down, with an influence that falls to about 0.37 at 2.5
                // margins from the side, 100 pixels for a margin of 40, so the middle stays nearly
                // clear.
                const float nearEdge = std::exp (-d / (margin * 2.5f));
                out[x] *= 1.0f - sp[x] * nearEdge;
            }
        }
    }
    clamp01 (f);
    return f;
}

namespace
{
// Colour components on the 0..255 scale of the output bytes, kept as floats for blending.
struct Tint
{
    float r, g, b;
};

// Paints paper as a blend between two tints: base, made lighter or darker by mottle, grain and
// pale fibres, and stain, mixed in by a darkness value gathered from the edges, rings, fibres and
// blotches.
RgbImage paperFrom (int w, int h, Rng& rng, Tint base, Tint stain, float mottle, float ageing, int stains, int fibres,
                    bool foldLines)
{
    const float s = (float) std::min (w, h);
    Field m = softNoise (w, h, rng, s * 0.5f, 6, 0.55f);
    Field blotch = softNoise (w, h, rng, s * 0.2f, 5, 0.6f);
    Field dark (w, h);
    {
        // The warp is needed only for the rings, so the scope releases this full-size field before
        // more are made.
        Field warp = softNoise (w, h, rng, s * 0.08f, 3, 0.5f);
        drawStainRings (dark, rng, stains, s * 0.04f, s * 0.18f, 0.55f, 0.12f, warp);
    }
    Field fib = fibreLayer (w, h, rng, fibres, 0.6f);
    Field light = marks (w, h,
                         [&] (juce::Graphics& g)
                         {
                             drawFibres (g, rng, w, h, fibres / 2, 6.0f, 30.0f, 0.8f, 0.1f, 0.35f);
                             if (foldLines)
                             {
                                 // A couple of creases: a bright ridge beside a dark valley.
                                 for (int k = 0; k < 2; ++k)
                                 {
                                     const bool vertical = k == 0;
                                     const float at = (vertical ? (float) w : (float) h) * rng.range (0.35f, 0.65f);
                                     juce::Path p;
                                     if (vertical)
                                     {
                                         // Creases start and end 10 pixels outside the sheet so
                                         // that the line ends stay out of sight. The far end
                                         // shifts by up to 30 pixels, which keeps folds from being
                                         // exactly square to the paper.
                                         p.startNewSubPath (at, -10.0f);
                                         p.lineTo (at + rng.bell() * 30.0f, (float) h + 10.0f);
                                     }
                                     else
                                     {
                                         p.startNewSubPath (-10.0f, at);
                                         p.lineTo ((float) w + 10.0f, at + rng.bell() * 30.0f);
                                     }
                                     g.setColour (juce::Colours::white.withAlpha (0.5f));
                                     g.strokePath (p, juce::PathStrokeType (3.0f));
                                 }
                             }
                         });
    Field grain (w, h);
    addGrain (grain, rng, 1.0f);

    RgbImage img { w, h, std::vector<uint8_t> ((size_t) w * (size_t) h * 3) };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = (size_t) y * (size_t) w + (size_t) x;
            // Dividing by the shorter side makes the darkened rim relative: its effect falls to
            // about 0.37 at 5 percent of that side.
            const float ex = std::min ((float) x, (float) (w - 1 - x)) / s,
                        ey = std::min ((float) y, (float) (h - 1 - y)) / s;
            const float edge = std::exp (-std::min (ex, ey) / 0.05f) * ageing * (0.7f + 0.6f * blotch.v[i]);
            const float shade = 1.0f + mottle * m.v[i] + 0.025f * grain.v[i] + 0.06f * light.v[i];
            // Edge and ring take the larger of the two, so a stain near the rim does not darken it
            // twice; fibres and the stronger blotches are added on top. The clamp keeps the blend
            // below from running past the stain colour.
            const float darkness = std::clamp (std::max (edge, dark.v[i] * ageing) + fib.v[i] * 0.35f +
                                                   std::max (0.0f, blotch.v[i] - 0.2f) * ageing * 0.5f,
                                               0.0f, 1.0f);
            // With base 238, shade 1, stain 120 and darkness 0.25 this is 178.5 + 30 = 208.5,
            // stored as 208.
            const float r = (base.r * shade) * (1.0f - darkness) + stain.r * darkness;
            const float g = (base.g * shade) * (1.0f - darkness) + stain.g * darkness;
            const float b = (base.b * shade) * (1.0f - darkness) + stain.b * darkness;
            // Shade can exceed 1 and lift a pale base over 255. The clamp must come before the
            // cast, since converting an out-of-range float to uint8_t is undefined.
            img.rgb[i * 3 + 0] = (uint8_t) std::clamp (r, 0.0f, 255.0f);
            img.rgb[i * 3 + 1] = (uint8_t) std::clamp (g, 0.0f, 255.0f);
            img.rgb[i * 3 + 2] = (uint8_t) std::clamp (b, 0.0f, 255.0f);
        }
    return img;
}
} // namespace

// The index must not be negative, because it picks array entries by remainder.
RgbImage makeAgedPaper (int index, int w, int h)
{
    Rng rng ((uint64_t) index * 31337u + 5u);
    static const Tint bases[] = { { 238, 226, 198 }, { 226, 208, 170 }, { 214, 194, 154 }, { 232, 228, 216 },
                                  { 205, 182, 140 }, { 222, 214, 190 }, { 196, 170, 128 }, { 240, 232, 210 } };
    static const Tint stains[] = { { 120, 82, 40 }, { 96, 64, 34 }, { 140, 100, 58 }, { 70, 54, 40 } };
    const Tint base = bases[index % 8];
    // Advancing the stain every third index while the base changes each time varies the pairing.
    // Fold lines appear on indices 1, 5, 9 and so on.
    const Tint stain = stains[(index / 3) % 4];
    return paperFrom (w, h, rng, base, stain, rng.range (0.04f, 0.1f), rng.range (0.3f, 0.9f), rng.integer (0, 6),
                      rng.integer (1500, 5000), index % 4 == 1);
}

RgbImage makeSketchPaper (int index, int w, int h)
{
    Rng rng ((uint64_t) index * 4099u + 9u);
    static const Tint bases[] = { { 246, 244, 238 }, { 240, 236, 224 }, { 232, 236, 238 }, { 244, 238, 222 } };
    // The cleaner end of paperFrom: no rings, no creases, faint mottle and slight ageing. Only the
    // base tint, the fibre count and the seeded noise change with the index.
    return paperFrom (w, h, rng, bases[index % 4], { 150, 140, 120 }, 0.025f, 0.12f, 0, rng.integer (800, 2000), false);
}

// The seed is fixed, so a given size yields the same weave on each call.
Field makeCanvas (int w, int h)
{
    Rng rng (777);
    Field jitter = fbmField (w, h, rng, 40.0f, 3, 0.5f);
    Field f (w, h);
    const float pitch = 7.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Moves the sampling point by up to about 1.5 pixels, so threads wander instead of
            // forming a ruler-straight grid.
            const float j = jitter.at (x, y) * 1.5f;
            const float u = ((float) x + j) / pitch, v = ((float) y - j) / pitch;
            // Floor matters at the top and left: with y = 0 and j = 1, v is -0.14, which floors to
            // -1 and leaves fv at 0.86. A plain cast would give 0 and a negative fraction, and the
            // sine below would turn negative.
            const int iu = (int) std::floor (u), iv = (int) std::floor (v);
            const float fu = u - (float) iu, fv = v - (float) iv;
            // Parity of the cell makes a checkerboard, so the two thread directions take turns on
            // top; the lower one still shows at 70 percent.
            const bool warpOnTop = ((iu + iv) & 1) == 0;
            // Each thread is a rounded ridge; the one on top at a crossing shows its hump.
            const float warpRidge = std::sin (fu * pi) * (0.6f + 0.4f * std::sin (fv * pi));
            const float weftRidge = std::sin (fv * pi) * (0.6f + 0.4f * std::sin (fu * pi));
            f.at (x, y) = warpOnTop ? std::max (warpRidge, weftRidge * 0.7f) : std::max (weftRidge, warpRidge * 0.7f);
        }
    addGrain (f, rng, 0.06f);
    clamp01 (f);
    return f;
}

namespace
{
// Slope is 0 at both ends, so neighbouring lattice cells join without a crease.
float tileSmooth (float t)
{
    return t * t * (3.0f - 2.0f * t);
}

float tileLerp (float a, float b, float t)
{
    return a + (b - a) * t;
}

// Value noise whose lattice of periodX x periodY cells wraps round: the last cell blends back
// into the first, so copies of the field laid side by side meet without a seam.
void addWrappedValueNoise (Field& f, Rng& rng, int periodX, int periodY, float amplitude)
{
    std::vector<float> lattice ((size_t) periodX * (size_t) periodY);
    for (auto& value : lattice)
        value = rng.uniform() * 2.0f - 1.0f;
    // Cell size is derived from the whole number of periods, so the lattice fills the field
    // exactly; a fractional cell count would break the wrap.
    const float cellX = (float) f.width / (float) periodX, cellY = (float) f.height / (float) periodY;
    for (int y = 0; y < f.height; ++y)
    {
        const float fy = (float) y / cellY;
        // The limit guards against rounding carrying the last pixels to a cell index equal to the
        // period, which would read past the lattice.
        const int j = std::min ((int) fy, periodY - 1);
        const float ty = tileSmooth (fy - (float) j);
        const float* r0 = lattice.data() + (size_t) j * (size_t) periodX;
        const float* r1 = lattice.data() + (size_t) ((j + 1) % periodY) * (size_t) periodX;
        float* out = f.row (y);
        for (int x = 0; x < f.width; ++x)
        {
            const float fx = (float) x / cellX;
            const int i = std::min ((int) fx, periodX - 1);
            // With a width of 512 and 8 periods, x = 511 lies in cell 7 and blends towards column
            // 0, the same value that a neighbouring tile starts with.
            const int i1 = (i + 1) % periodX;
            const float tx = tileSmooth (fx - (float) i);
            out[x] += amplitude * tileLerp (tileLerp (r0[i], r0[i1], tx), tileLerp (r1[i], r1[i1], tx), ty);
        }
    }
}

// Octaves of wrapped value noise from cells of about baseCell pixels down to 3, weights falling
// by gain and summing to 1.
void addWrappedFbm (Field& f, Rng& rng, float baseCell, int octaves, float gain)
{
    // The norm counts every octave asked for, while the loop below stops under 3 pixels. For a
    // base of 64 and six octaves, the cells 64 to 4 run and 2 is skipped, so the weights total
    // about 0.96 at a gain of 0.65.
    float norm = 0.0f, a = 1.0f;
    for (int o = 0; o < octaves; ++o, a *= gain)
        norm += a;
    float cell = baseCell, amp = 1.0f / norm;
    for (int o = 0; o < octaves && cell >= 3.0f; ++o, cell *= 0.5f, amp *= gain)
        addWrappedValueNoise (f, rng, std::max (1, juce::roundToInt ((float) f.width / cell)),
                              std::max (1, juce::roundToInt ((float) f.height / cell)), amp);
}

// Paper fibres drawn together with their copies one tile away on every side, so that a fibre
// leaving one edge comes back in at the opposite one.
Field wrappedFibres (int w, int h, Rng& rng, int count, float strength)
{
    // Will hold the generator state after one complete drawing. Without it rng would stay where it
    // was, as the loop draws only from copies.
    Rng after = rng;
    Field f =
        marks (w, h,
               [&] (juce::Graphics& g)
               {
                   for (int dy : { -h, 0, h })
                       for (int dx : { -w, 0, w })
                       {
                           // Each of the nine passes starts from the same state, so all draw
                           // identical fibres that differ only by the shift. Drawing from rng
                           // itself would give nine unrelated sets and visible seams. The saved
                           // state undoes each translation before the next.
                           Rng same = rng;
                           juce::Graphics::ScopedSaveState saved (g);
                           g.addTransform (juce::AffineTransform::translation ((float) dx, (float) dy));
                           drawFibres (g, same, w, h, count, 6.0f, 40.0f, 0.8f, 0.15f * strength, 0.5f * strength);
                           after = same;
                       }
               });
    rng = after;
    return f;
}
} // namespace

// The torn-paper relief tiles this grain as its bump texture, a texture pixel to a third of an
// image pixel or so: every part of it wraps round (noise lattices, white grain, fibres), so the
// tiles meet without a seam.
Field makeNewsprint (int w, int h)
{
    Rng rng (4242);
    Field f (w, h);
    addWrappedFbm (f, rng, 64.0f, 6, 0.65f);
    // Brings noise around 0 to around 0.5 before the grain and fibres are laid over it.
    scaleBias (f, 0.5f, 0.5f);
    addGrain (f, rng, 0.12f);
    // The fibre count follows the area, 1497 for a 512 by 512 tile, with at least one for very
    // small tiles.
    maxWith (f, wrappedFibres (w, h, rng, std::max (1, w * h / 175), 0.7f), 0.9f);
    clamp01 (f);
    return f;
}

Field makeFibres (int w, int h, uint64_t seed)
{
    Rng rng (seed);
    Field f = marks (
        w, h, [&] (juce::Graphics& g) { drawFibres (g, rng, w, h, (w * h) / 250, 10.0f, 70.0f, 1.0f, 0.2f, 0.8f); });
    Field base = fbmField (w, h, rng, 32.0f, 4, 0.6f);
    // Fibres stand out from a mid-dark base of about 0.35. A strong fibre over a light patch can
    // reach 1.1, hence the clamp.
    for (size_t i = 0; i < f.v.size(); ++i)
        f.v[i] = std::clamp (0.35f + 0.15f * base.v[i] + 0.6f * f.v[i], 0.0f, 1.0f);
    return f;
}

Field makeGouache (int index, int w, int h)
{
    Rng rng ((uint64_t) index * 6151u + 1u);
    Field f = marks (w, h,
                     [&] (juce::Graphics& g)
                     {
                         // Overlapping brush strokes: each a band of parallel bristle lines.
                         const int strokes = 220;
                         for (int k = 0; k < strokes; ++k)
                         {
                             const float x = rng.uniform() * (float) w, y = rng.uniform() * (float) h;
                             // Strokes lean up to 0.6 radians from the horizontal for even indices
                             // and from the vertical for odd ones.
                             const float a = rng.range (-0.6f, 0.6f) + (index % 2 == 0 ? 0.0f : pi * 0.5f);
                             const float len = rng.range (80.0f, 400.0f), width = rng.range (20.0f, 60.0f);
                             const int bristles = (int) (width / 3.0f);
                             for (int b = 0; b < bristles; ++b)
                             {
                                 // Spreads the bristles evenly across the stroke width. The offset
                                 // is applied along (-sin a, cos a), at right angles to the stroke
                                 // direction, so the lines lie side by side.
                                 const float off = ((float) b / (float) bristles - 0.5f) * width;
                                 const float sx = x - std::sin (a) * off, sy = y + std::cos (a) * off;
                                 juce::Path p;
                                 p.startNewSubPath (sx, sy);
                                 // The wobble on the control point bows each bristle a little, and
                                 // the varied end point leaves the stroke with a ragged tail.
                                 p.quadraticTo (sx + std::cos (a) * len * 0.5f + rng.bell() * 6.0f,
                                                sy + std::sin (a) * len * 0.5f + rng.bell() * 6.0f,
                                                sx + std::cos (a) * len * rng.range (0.7f, 1.0f),
                                                sy + std::sin (a) * len * rng.range (0.7f, 1.0f));
                                 g.setColour (juce::Colours::white.withAlpha (rng.range (0.05f, 0.3f)));
                                 g.strokePath (p, juce::PathStrokeType (rng.range (1.0f, 3.0f)));
                             }
                         }
                     });
    boxBlur (f, 1, 1);
    // The grain has a generator of its own, so changes to the stroke drawing leave its pattern as
    // it was.
    Rng grainRng ((uint64_t) index);
    addGrain (f, grainRng, 0.04f);
    clamp01 (f);
    return f;
}

Field makeRealism (int index, int w, int h)
{
    Rng rng ((uint64_t) index * 2053u + 7u);
    Field f = fbmField (w, h, rng, 160.0f, 7, 0.58f);
    scaleBias (f, 0.7f, 0.5f);
    // makeCanvas uses its own fixed generator: the weave is shared by every index at a given size,
    // and this rng is not advanced by it. The differences between indices come from the noise and
    // grain.
    Field c = makeCanvas (w, h);
    for (size_t i = 0; i < f.v.size(); ++i)
        f.v[i] = 0.6f * f.v[i] + 0.4f * c.v[i];
    addGrain (f, rng, 0.05f);
    clamp01 (f);
    return f;
}

std::vector<uint8_t> toGrey (const Field& f, bool invert)
{
    std::vector<uint8_t> out (f.v.size());
    for (size_t i = 0; i < f.v.size(); ++i)
    {
        // Clamping first keeps the byte in range, and adding 0.5 rounds to nearest: 0.5 becomes
        // 128, or 127 when inverted.
        const float v = std::clamp (f.v[i], 0.0f, 1.0f);
        const int b = (int) (v * 255.0f + 0.5f);
        out[i] = (uint8_t) (invert ? 255 - b : b);
    }
    return out;
}

// Resamples one channel at a time through a Field, which here holds 0..255 instead of the usual
// 0..1. The 0.5 added at the end rounds to nearest, and the upper clamp catches values such as
// 254.7 that it lifts past 255.
RgbImage resampleRgb (const RgbImage& img, int w, int h)
{
    RgbImage out { w, h, std::vector<uint8_t> ((size_t) w * (size_t) h * 3) };
    for (int c = 0; c < 3; ++c)
    {
        Field f (img.width, img.height);
        for (size_t i = 0; i < f.v.size(); ++i)
            f.v[i] = img.rgb[i * 3 + (size_t) c];
        Field r = resampleField (f, w, h);
        for (size_t i = 0; i < r.v.size(); ++i)
            out.rgb[i * 3 + (size_t) c] = (uint8_t) std::clamp (r.v[i] + 0.5f, 0.0f, 255.0f);
    }
    return out;
}
} // namespace twgen
