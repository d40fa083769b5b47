#include "SamplePhoto.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <thread>

namespace twgen
{
namespace
{
struct Rgb
{
    float r, g, b;
};

Rgb operator+ (Rgb a, Rgb b)
{
    return { a.r + b.r, a.g + b.g, a.b + b.b };
}
Rgb operator* (Rgb a, float k)
{
    return { a.r * k, a.g * k, a.b * k };
}
Rgb mix (Rgb a, Rgb b, float t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

float clamp01 (float v)
{
    return std::min (1.0f, std::max (0.0f, v));
}
float smoothstep (float e0, float e1, float v)
{
    const float t = clamp01 ((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

uint32_t mix32 (uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// 0..1 from a lattice point; unsigned arithmetic throughout so negative cells wrap, not overflow.
float hash01 (int x, int y, uint32_t seed)
{
    const uint32_t h = mix32 ((uint32_t) x * 0x9e3779b1u ^ (uint32_t) y * 0x85ebca77u ^ seed * 0xc2b2ae3du);
    return (float) (h >> 8) * (1.0f / 16777216.0f);
}

float valueNoise (float x, float y, uint32_t seed)
{
    const float fx = std::floor (x), fy = std::floor (y);
    const int ix = (int) fx, iy = (int) fy;
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = hash01 (ix, iy, seed), b = hash01 (ix + 1, iy, seed);
    const float c = hash01 (ix, iy + 1, seed), d = hash01 (ix + 1, iy + 1, seed);
    const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Fractal value noise, about 0.2..0.8 around 0.5.
float fbm (float x, float y, int octaves, uint32_t seed)
{
    float sum = 0.0f, amplitude = 0.5f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i)
    {
        sum += amplitude * valueNoise (x, y, seed + (uint32_t) i * 101u);
        norm += amplitude;
        amplitude *= 0.5f;
        x = x * 2.03f + 17.1f;
        y = y * 2.01f + 5.3f;
    }
    return sum / norm;
}

// Coverage of a pixel by a convex polygon (corners clockwise on screen, y down), from the
// distance to its nearest edge: edges come out anti-aliased over about one pixel.
float polygonCoverage (float x, float y, std::initializer_list<float> corners, float pixel)
{
    const float* c = corners.begin();
    const int n = (int) corners.size() / 2;
    float inside = 1.0e9f;
    for (int i = 0; i < n; ++i)
    {
        const float x0 = c[2 * i], y0 = c[2 * i + 1];
        const float x1 = c[2 * ((i + 1) % n)], y1 = c[2 * ((i + 1) % n) + 1];
        const float ex = x1 - x0, ey = y1 - y0;
        const float len = std::sqrt (ex * ex + ey * ey);
        inside = std::min (inside, ((x - x0) * ey - (y - y0) * ex) / len * -1.0f);
    }
    return clamp01 (inside / pixel + 0.5f);
}

float boxCoverage (float x, float y, float x0, float y0, float x1, float y1, float pixel)
{
    return clamp01 (std::min (x - x0, x1 - x) / pixel + 0.5f) * clamp01 (std::min (y - y0, y1 - y) / pixel + 0.5f);
}

// Where things are, in units of the picture's height (x runs to 1.5 on a 3:2 picture).
constexpr float sunX = 1.16f, sunY = 0.28f;
constexpr float treeX = 0.17f, treeY = 0.25f, treeRadius = 0.27f;

float farRidge (float x)
{
    return 0.41f + 0.20f * (fbm (x * 1.9f, 3.7f, 5, 21) - 0.5f);
}
float hillRidge (float x)
{
    // A gentle rise where the farmhouse stands.
    return 0.505f + 0.07f * (fbm (x * 1.3f, 7.1f, 4, 31) - 0.5f) -
           0.018f * std::exp (-(x - 0.68f) * (x - 0.68f) / 0.02f);
}
float meadowEdge (float x)
{
    return 0.615f + 0.05f * (fbm (x * 2.2f, 9.9f, 3, 41) - 0.5f) + 0.012f * x;
}

Rgb sky (float x, float y)
{
    const Rgb top { 0.17f, 0.33f, 0.64f }, middle { 0.42f, 0.60f, 0.84f }, horizon { 0.97f, 0.83f, 0.66f };
    const float t = clamp01 (y / 0.47f);
    Rgb c =
        t < 0.55f ? mix (top, middle, smoothstep (0.0f, 0.55f, t)) : mix (middle, horizon, smoothstep (0.55f, 1.0f, t));

    const float d2 = (x - sunX) * (x - sunX) + (y - sunY) * (y - sunY);
    const float glow = 0.50f * std::exp (-d2 / 0.03f) + 0.45f * std::exp (-d2 / 0.0016f);
    c = c + Rgb { 1.0f, 0.80f, 0.52f } * glow;
    c = mix (c, Rgb { 1.5f, 1.45f, 1.35f }, smoothstep (0.024f, 0.019f, std::sqrt (d2)));

    // Clouds in a band above the horizon, stretched sideways, lit from the sun's side.
    const float n = fbm (x * 2.0f, y * 6.0f, 5, 11);
    const float band = smoothstep (0.02f, 0.10f, y) * (1.0f - smoothstep (0.30f, 0.40f, y));
    const float cover = smoothstep (0.50f, 0.66f, n) * band;
    if (cover > 0.0f)
    {
        const float towardSun = fbm ((x + (sunX - x) * 0.015f) * 2.0f, (y + (sunY - y) * 0.015f) * 6.0f, 5, 11);
        const float lit = clamp01 (0.55f + (towardSun - n) * 14.0f);
        const float thick = smoothstep (0.55f, 0.80f, n);
        Rgb cloud = mix (Rgb { 0.62f, 0.60f, 0.70f }, Rgb { 1.0f, 0.95f, 0.88f }, lit * (1.0f - 0.45f * thick));
        cloud = cloud + Rgb { 0.5f, 0.32f, 0.15f } * (glow * 0.8f);
        c = mix (c, cloud, cover * 0.92f);
    }
    return c;
}

Rgb farMountains (float x, float y, float ridge)
{
    const float depth = clamp01 ((y - ridge) / 0.12f);
    // Gullies run down the slopes; the sides facing the sun catch it.
    const float rock = fbm (x * 10.0f + y * 3.0f, y * 10.0f, 4, 22);
    const float facing = (rock - fbm ((x - 0.006f) * 10.0f + y * 3.0f, y * 10.0f, 4, 22)) * 10.0f;
    Rgb c = mix (Rgb { 0.25f, 0.30f, 0.46f }, Rgb { 0.44f, 0.47f, 0.62f }, clamp01 (0.5f + facing));
    c = c * (0.9f + 0.2f * rock);
    return mix (c, Rgb { 0.84f, 0.76f, 0.70f }, 0.12f + 0.40f * depth); // haze at the foot
}

// Trees dotted over the hill: in each cell at most one, a dark round crown lit on its right.
float hillTrees (float x, float y, float& lit)
{
    const float cellW = 0.022f, cellH = 0.010f;
    const int cx = (int) std::floor (x / cellW), cy = (int) std::floor (y / cellH);
    float best = 0.0f;
    for (int j = cy - 1; j <= cy + 1; ++j)
        for (int i = cx - 1; i <= cx + 1; ++i)
        {
            // Sparse on the fields, thicker in copses.
            const float pick = hash01 (i, j, 33);
            if (pick > 0.25f ||
                pick > 0.25f * smoothstep (0.45f, 0.62f, fbm ((float) i * 0.3f, (float) j * 0.4f, 2, 39)))
                continue;
            const float tx = ((float) i + hash01 (i, j, 34)) * cellW, ty = ((float) j + hash01 (i, j, 35)) * cellH;
            const float radius =
                (0.0025f + 0.0035f * hash01 (i, j, 36)) * (0.6f + 0.6f * clamp01 ((ty - 0.47f) / 0.12f));
            const float dx = x - tx, dy = (y - ty) * 1.1f;
            const float d = std::sqrt (dx * dx + dy * dy) / (0.75f + 0.5f * valueNoise (x * 2500.0f, y * 2500.0f, 37));
            const float a = smoothstep (radius, radius * 0.7f, d);
            if (a > best)
            {
                best = a;
                lit = clamp01 (0.5f + dx / radius * 0.6f - dy / radius * 0.3f);
            }
        }
    return best;
}

Rgb hills (float x, float y, float ridge)
{
    const float depth = clamp01 ((y - ridge) / 0.14f);
    // Fields: a patchwork of green, ripe wheat and a lavender strip, ploughed in rows.
    const float patch = fbm (x * 5.0f, y * 18.0f, 3, 32);
    Rgb c = mix (Rgb { 0.36f, 0.47f, 0.18f }, Rgb { 0.78f, 0.64f, 0.30f }, smoothstep (0.50f, 0.60f, patch));
    const float lavender = smoothstep (0.60f, 0.64f, fbm (x * 3.0f + 40.0f, y * 12.0f, 2, 37));
    const float rows = 0.5f + 0.5f * std::sin ((x * 0.25f + y) * 900.0f);
    c = mix (c, mix (Rgb { 0.40f, 0.30f, 0.58f }, Rgb { 0.56f, 0.46f, 0.72f }, rows), lavender * 0.9f);
    c = c * (0.86f + 0.30f * (fbm (x * 60.0f, y * 90.0f, 2, 38) - 0.5f));
    c = c * (1.05f - 0.20f * depth);
    float lit = 0.0f;
    const float tree = hillTrees (x, y, lit);
    c = mix (c, mix (Rgb { 0.07f, 0.11f, 0.05f }, Rgb { 0.26f, 0.34f, 0.12f }, lit), tree);
    return mix (c, Rgb { 0.86f, 0.78f, 0.70f }, 0.18f * (1.0f - depth)); // a little haze far off
}

// The farmhouse on the hill: a shaded gable end facing us, a sunlit long wall, a tiled roof.
// The house and its cypresses are drawn below from x = 0.5 and moved right by this much: the
// centre of the picture, where a view opens and zooms, then holds the lit wall's edges.
constexpr float houseShift = 0.10f;

Rgb farmhouse (float x, float y, float px, Rgb c)
{
    x -= houseShift;
    const float stucco = fbm (x * 300.0f, y * 300.0f, 2, 51);
    const Rgb lightWall = Rgb { 0.96f, 0.76f, 0.62f } * (0.94f + 0.12f * stucco);
    const Rgb shadeWall = Rgb { 0.64f, 0.47f, 0.40f } * (0.94f + 0.12f * stucco);
    c = mix (c, shadeWall, boxCoverage (x, y, 0.520f, 0.472f, 0.566f, 0.525f, px));
    c = mix (c, lightWall, boxCoverage (x, y, 0.566f, 0.482f, 0.650f, 0.525f, px));
    c = mix (c, shadeWall, polygonCoverage (x, y, { 0.516f, 0.474f, 0.543f, 0.445f, 0.570f, 0.474f }, px));
    const float tiles =
        0.80f + 0.20f * (0.5f + 0.5f * std::sin (x * 1900.0f)) + 0.1f * (fbm (x * 200.0f, y * 400.0f, 2, 52) - 0.5f);
    c = mix (c, Rgb { 0.76f, 0.34f, 0.20f } * tiles,
             polygonCoverage (x, y, { 0.543f, 0.443f, 0.640f, 0.452f, 0.656f, 0.484f, 0.568f, 0.476f }, px));
    // Windows with green shutters on the sunlit wall, a door and a small window in the gable.
    for (const float wx : { 0.582f, 0.610f, 0.632f })
    {
        c = mix (c, Rgb { 0.22f, 0.36f, 0.26f }, boxCoverage (x, y, wx - 0.0035f, 0.492f, wx + 0.0115f, 0.507f, px));
        c = mix (c, Rgb { 0.06f, 0.05f, 0.05f }, boxCoverage (x, y, wx, 0.493f, wx + 0.008f, 0.506f, px));
    }
    c = mix (c, Rgb { 0.24f, 0.15f, 0.10f }, boxCoverage (x, y, 0.536f, 0.502f, 0.548f, 0.525f, px));
    c = mix (c, Rgb { 0.05f, 0.04f, 0.04f }, boxCoverage (x, y, 0.539f, 0.458f, 0.547f, 0.468f, px));
    return c;
}

// Cypresses beside the house: tall flames of dark green.
Rgb cypresses (float x, float y, float px, Rgb c)
{
    x -= houseShift;
    for (const float cx : { 0.497f, 0.507f, 0.668f })
    {
        const float height = cx > 0.6f ? 0.095f : (cx < 0.5f ? 0.080f : 0.066f), base = 0.528f;
        const float t = clamp01 ((base - y) / height); // 0 at the foot, 1 at the tip
        const float halfWidth = 0.0085f * std::sqrt (std::max (0.0f, std::sin (t * 3.14159f))) * (1.0f - 0.35f * t);
        const float ragged = halfWidth * (0.85f + 0.3f * valueNoise (x * 900.0f, y * 500.0f, 61));
        const float inside = std::min (ragged - std::abs (x - cx), std::min (y - (base - height), base - y));
        const float a = clamp01 (inside / px + 0.5f);
        if (a > 0.0f)
        {
            const float lit = clamp01 (0.5f + (x - cx) / (halfWidth + 1.0e-4f) * 0.5f);
            const float leaves = fbm (x * 700.0f, y * 400.0f, 2, 62);
            c = mix (c, mix (Rgb { 0.04f, 0.08f, 0.04f }, Rgb { 0.20f, 0.30f, 0.11f }, lit * leaves * 1.4f), a);
        }
    }
    return c;
}

float pathCentre (float depth)
{
    return 0.70f + 0.20f * depth * depth - 0.05f * std::sin (depth * 5.0f);
}

// Texture that grows towards us without smearing: noise at whole octave sizes, blended between
// the two sizes on either side of the one wanted (a stretched noise would shear into streaks).
float bladesAt (float x, float y, float size, uint32_t seed)
{
    const float level = std::log2 (size / 0.0012f);
    const float l0 = std::floor (level), f = level - l0;
    const float s0 = 0.0012f * std::exp2 (l0), s1 = s0 * 2.0f;
    const float a = valueNoise (x / s0, y / (s0 * 5.0f), seed + (uint32_t) (int) l0);
    const float b = valueNoise (x / s1, y / (s1 * 5.0f), seed + (uint32_t) (int) l0 + 1u);
    return a + (b - a) * f;
}

// Flowers sit in rows of cells whose size grows towards us; a row's cells all have one size, so
// no flower is cut by its neighbour's grid. v is the row coordinate: dv/dy = 1 / cell height.
constexpr float flowerTop = 0.58f, flowerK = 0.7f / 0.03f;
float flowerRow (float y)
{
    return flowerK * std::log (0.004f + 0.03f * std::max (0.0f, (y - flowerTop) / 0.42f));
}
float flowerY (float v)
{
    return flowerTop + 0.42f * (std::exp (v / flowerK) - 0.004f) / 0.03f;
}

Rgb meadow (float x, float y, float edge, float px)
{
    const float depth = clamp01 ((y - edge) / (1.0f - edge)); // 0 far, 1 at our feet
    const float tone = fbm (x * 3.0f, y * 7.0f, 3, 42);
    Rgb c = mix (Rgb { 0.28f, 0.40f, 0.12f }, Rgb { 0.66f, 0.57f, 0.27f }, smoothstep (0.40f, 0.68f, tone));
    // Blades: upright streaks that grow coarser towards us.
    const float size = 0.0012f + 0.010f * depth;
    const float blades = bladesAt (x, y, size, 43) * 0.6f + bladesAt (x, y, size * 0.4f, 44) * 0.4f;
    c = c * (0.60f + 0.75f * blades);

    // The sandy path towards the house.
    const float centre = pathCentre (depth), halfWidth = 0.006f + 0.10f * depth * depth;
    const float wobble = (valueNoise (x * 90.0f, y * 90.0f, 45) - 0.5f) * (0.004f + 0.03f * depth);
    const float onPath = smoothstep (halfWidth, halfWidth * 0.8f, std::abs (x - centre + wobble));
    if (onPath > 0.0f)
    {
        const float pebbles = bladesAt (x, y * 0.15f, size * 0.5f, 46);
        const float rut = 1.0f - 0.22f * std::exp (-std::pow ((std::abs (x - centre) / halfWidth - 0.5f) * 5.0f, 2.0f));
        c = mix (c, Rgb { 0.86f, 0.70f, 0.54f } * ((0.84f + 0.30f * pebbles) * rut), onPath);
    }

    // Poppies in drifts and a few buttercups: at most one flower per cell.
    const int row = (int) std::floor (flowerRow (y));
    for (int j = row - 1; j <= row + 1; ++j)
    {
        const float top = flowerY ((float) j), cell = (flowerY ((float) j + 1.0f) - top) / 0.6f;
        const int column = (int) std::floor (x / cell);
        for (int i = column - 1; i <= column + 1; ++i)
        {
            const float pick = hash01 (i, j, 48);
            const bool mayBePoppy = pick<0.5f, buttercup = pick> 0.94f;
            if (! mayBePoppy && ! buttercup)
                continue;
            const float fx = ((float) i + hash01 (i, j, 49)) * cell, fy = flowerY ((float) j + hash01 (i, j, 50));
            const float radius = cell * (mayBePoppy ? 0.26f : 0.16f) * (0.7f + 0.6f * hash01 (i, j, 53));
            const float dx = x - fx, dy = (y - fy) * 1.5f;
            if (std::abs (dx) > radius + px || std::abs (dy) > radius + px)
                continue;
            // Poppies grow in drifts; whether one is here depends on where it stands, not on the pixel.
            const bool poppy = mayBePoppy && pick < 0.5f * smoothstep (0.42f, 0.64f, fbm (fx * 4.0f, fy * 9.0f, 2, 47));
            if (! poppy && ! buttercup)
                continue;
            const float flowerDepth = clamp01 ((fy - edge) / (1.0f - edge));
            if (std::abs (fx - pathCentre (flowerDepth)) < 0.006f + 0.10f * flowerDepth * flowerDepth)
                continue;
            const float d = std::sqrt (dx * dx + dy * dy);
            const float a = clamp01 ((radius - d) / px + 0.5f);
            if (a <= 0.0f)
                continue;
            const float shade = 0.75f + 0.35f * clamp01 (0.5f + dx / radius * 0.5f - dy / radius * 0.4f);
            Rgb petal = poppy ? Rgb { 0.86f, 0.11f, 0.06f } * shade : Rgb { 1.0f, 0.84f, 0.12f } * shade;
            if (poppy)
                petal = mix (petal, Rgb { 0.05f, 0.03f, 0.04f }, smoothstep (radius * 0.30f, radius * 0.18f, d));
            c = mix (c, petal, a);
        }
    }
    // Haze over the far edge of the meadow.
    return mix (c, Rgb { 0.80f, 0.74f, 0.62f }, 0.30f * (1.0f - smoothstep (0.0f, 0.25f, depth)));
}

// The big tree in the foreground, against the light: a trunk and a ragged crown with gaps.
float crownCover (float x, float y, float& light)
{
    const float dx = x - treeX, dy = (y - treeY) * 1.35f;
    const float r = std::sqrt (dx * dx + dy * dy);
    if (r > treeRadius * 1.5f)
        return 0.0f;
    const float clusters = fbm (x * 22.0f, y * 22.0f, 5, 71);
    const float edge =
        treeRadius * (0.80f + 0.55f * (fbm (std::atan2 (dy, dx) * 1.5f + 10.0f, 3.0f, 3, 72) - 0.5f) * 2.0f);
    const float density = (edge - r) / treeRadius * 3.0f + (clusters - 0.5f) * 3.0f;
    const float cover = smoothstep (0.0f, 0.25f, density);
    if (cover <= 0.0f)
        return 0.0f;
    // Leaf clusters facing the sun are lit; the crown darkens towards its shaded left side.
    const float sideLight = clamp01 (0.5f + dx / treeRadius * 0.6f - dy / treeRadius * 0.4f);
    light =
        clamp01 (sideLight *
                 (0.45f + 1.1f * (clusters - fbm ((x - 0.004f) * 22.0f, (y + 0.004f) * 22.0f, 5, 71)) * 12.0f + 0.3f));
    return cover;
}

// From (x, y) to (x, y), half width at the start.
constexpr float bough1[] = { 0.150f, 0.42f, 0.05f, 0.27f, 0.012f };
constexpr float bough2[] = { 0.155f, 0.40f, 0.27f, 0.22f, 0.011f };

Rgb tree (float x, float y, float px, Rgb c)
{
    // Trunk: widens at the foot, bark in vertical streaks, lit along its right edge.
    const float foot = 0.935f;
    if (y < foot + 0.01f && y > 0.30f)
    {
        const float t = clamp01 ((y - 0.30f) / (foot - 0.30f));
        const float centre = 0.150f + 0.018f * std::sin (y * 7.0f + 0.8f);
        const float halfWidth = 0.019f + 0.024f * t * t * t * t;
        const float inside = std::min (halfWidth - std::abs (x - centre), foot - y);
        const float a = clamp01 (inside / px + 0.5f);
        if (a > 0.0f)
        {
            const float bark = fbm (x * 400.0f, y * 40.0f, 3, 73);
            const float lit = smoothstep (-0.2f, 1.0f, (x - centre) / halfWidth);
            const Rgb wood = mix (Rgb { 0.10f, 0.08f, 0.07f }, Rgb { 0.52f, 0.42f, 0.32f }, lit) * (0.6f + 0.8f * bark);
            c = mix (c, wood, a);
        }
    }
    // Two boughs into the crown, seen through its gaps.
    for (const float* b : { bough1, bough2 })
    {
        const float ex = b[2] - b[0], ey = b[3] - b[1];
        const float t = clamp01 (((x - b[0]) * ex + (y - b[1]) * ey) / (ex * ex + ey * ey));
        const float ddx = x - (b[0] + t * ex), ddy = y - (b[1] + t * ey);
        const float a = clamp01 ((b[4] * (1.0f - 0.6f * t) - std::sqrt (ddx * ddx + ddy * ddy)) / px + 0.5f);
        c = mix (c, Rgb { 0.12f, 0.09f, 0.07f }, a);
    }
    float light = 0.0f;
    const float cover = crownCover (x, y, light);
    if (cover > 0.0f)
    {
        const float leaf = fbm (x * 160.0f, y * 160.0f, 2, 74);
        const Rgb foliage =
            mix (Rgb { 0.04f, 0.07f, 0.03f }, Rgb { 0.46f, 0.56f, 0.16f }, light) * (0.75f + 0.5f * leaf);
        c = mix (c, foliage, cover);
    }
    return c;
}

// The tree's shadow on the meadow, cast towards us and to the left.
float treeShadow (float x, float y)
{
    const float dx = (x - 0.10f) / 0.26f, dy = (y - 0.90f) / 0.075f;
    const float blob = 1.0f - (dx * dx + dy * dy);
    if (blob < -1.0f)
        return 0.0f;
    return smoothstep (-0.1f, 0.5f, blob + (fbm (x * 25.0f, y * 40.0f, 3, 75) - 0.5f) * 1.2f);
}

uint8_t toByte (float v)
{
    return (uint8_t) std::lround (clamp01 (v) * 255.0f);
}
} // namespace

std::vector<uint8_t> renderSamplePhoto (int width, int height, int threads)
{
    std::vector<uint8_t> rgb ((size_t) width * (size_t) height * 3);
    const float px = 1.0f / (float) height;
    const float aspect = (float) width / (float) height;
    std::vector<float> far ((size_t) width), hill ((size_t) width), edge ((size_t) width);
    for (int i = 0; i < width; ++i)
    {
        const float x = ((float) i + 0.5f) * px;
        far[(size_t) i] = farRidge (x);
        hill[(size_t) i] = hillRidge (x);
        edge[(size_t) i] = meadowEdge (x);
    }
    auto renderRow = [&] (int j)
    {
        const float y = ((float) j + 0.5f) * px;
        uint8_t* out = rgb.data() + (size_t) j * (size_t) width * 3;
        for (int i = 0; i < width; ++i)
        {
            const float x = ((float) i + 0.5f) * px;
            const size_t k = (size_t) i;
            Rgb c = y < hill[k] + px ? sky (x, y) : Rgb { 0, 0, 0 };
            if (y > far[k] - px && y < hill[k] + px)
                c = mix (c, farMountains (x, y, far[k]), clamp01 ((y - far[k]) / px + 0.5f));
            if (y > hill[k] - px && y < edge[k] + px)
                c = mix (c, hills (x, y, hill[k]), clamp01 ((y - hill[k]) / px + 0.5f));
            if (x > 0.48f + houseShift && x < 0.70f + houseShift && y > 0.42f && y < 0.54f)
                c = cypresses (x, y, px, farmhouse (x, y, px, c));
            if (y > edge[k] - px)
            {
                Rgb ground = meadow (x, y, edge[k], px);
                ground = ground * (1.0f - 0.55f * treeShadow (x, y));
                c = mix (c, ground, clamp01 ((y - edge[k]) / px + 0.5f));
            }
            if (x < treeX + treeRadius * 1.6f)
                c = tree (x, y, px, c);

            // A lens's fall-off towards the corners, and a fine grain on the light.
            const float vx = (x / aspect - 0.5f) * 2.0f, vy = (y - 0.5f) * 2.0f;
            c = c * (1.0f - 0.18f * (vx * vx + vy * vy) * 0.5f);
            const float grain = (hash01 (i, j, 90) + hash01 (i, j, 91) - 1.0f) * 0.035f;
            c = c + Rgb { grain, grain, grain } * (0.4f + 0.6f * std::sqrt (clamp01 ((c.r + c.g + c.b) / 3.0f)));
            out[3 * k] = toByte (c.r);
            out[3 * k + 1] = toByte (c.g);
            out[3 * k + 2] = toByte (c.b);
        }
    };
    // Rows are independent, so threads take every n-th row and the bytes do not depend on n.
    if (threads <= 0)
        threads = (int) std::clamp (std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&, t]
            {
                for (int j = t; j < height; j += threads)
                    renderRow (j);
            });
    for (auto& worker : workers)
        worker.join();
    return rgb;
}
} // namespace twgen
