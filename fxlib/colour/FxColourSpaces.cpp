/*
 * Converts single colours between gamma-encoded RGB and the luma-chroma, hue and CIE spaces, with
 * plain functions that take values, write through out-pointers and keep no state between calls.
 * The luma-chroma pairs are fixed matrices, some with an offset. HSV and HSL split a colour into
 * chroma and a grey base and share one hue helper on the way in and one rebuild on the way out,
 * while HSI has its own sector formula. The CIE group goes through XYZ: RGB is decoded to linear
 * light, taken to XYZ and from there to Lab, Luv, LCh or cone responses. The way back ends in
 * xyzToRgb, whose lift of negative components alters out-of-gamut colours.
 */
#include "fxlib/colour/FxColourSpaces.h"
#include "fxlib/colour/FxColourSpacesInternal.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr double radiansPerDegree = 0.017453292519943295;
constexpr double degreesPerRadian = 57.29577951308232;

// The hexcone rebuild shared by HSV and HSL: chroma k, the grey m under it, hue in degrees.
void hueChromaToRgb (float h, float k, float m, float* r, float* g, float* b) noexcept
{
    const float sixth = reduceHueDegrees (h) / 60.0f;
    // The middle component rises from 0 to k over one 60-degree sector and falls back over the
    // next. Hue 90 gives sixth = 1.5 and x = k / 2, so sector 1 yields red m + k / 2, green m + k
    // and blue m.
    const float x = k * (1.0f - std::abs (sixth - 2.0f * std::floor (sixth / 2.0f) - 1.0f));
    // A hue that is not a number falls through to black rather than into an undefined conversion.
    const int sector = sixth >= 0.0f && sixth < 6.0f ? (int) sixth : -1;
    // Neighbouring sectors agree where they meet, because x is exactly k or 0 there: at hue 60
    // both red and green are m + k whichever case is taken.
    switch (sector)
    {
    case 0:
        *r = m + k, *g = m + x, *b = m;
        break;
    case 1:
        *r = m + x, *g = m + k, *b = m;
        break;
    case 2:
        *r = m, *g = m + k, *b = m + x;
        break;
    case 3:
        *r = m, *g = m + x, *b = m + k;
        break;
    case 4:
        *r = m + x, *g = m, *b = m + k;
        break;
    case 5:
        *r = m + k, *g = m, *b = m + x;
        break;
    default:
        *r = 0.0f, *g = 0.0f, *b = 0.0f;
        break;
    }
}

// The hexcone hue of a colour with chroma k > 0, in degrees below 360.
float hexconeHue (float r, float g, float b, float max, float k) noexcept
{
    // max must be the unchanged largest of the three, since it is compared exactly and the last
    // branch takes blue for granted. On a tie red wins, then green. The added 6 keeps hues on the
    // blue side of red positive: (1, 0, 0.5) gives -0.5 + 6 = 5.5, hence 330 degrees.
    float h;
    if (max == r)
        h = (g - b) / k + (g < b ? 6.0f : 0.0f);
    else if (max == g)
        h = 2.0f + (b - r) / k;
    else
        h = 4.0f + (r - g) / k;
    h *= 60.0f;
    // (g - b) / k + 6 rounds to 6 for a blue a hair above the green.
    return h >= 360.0f ? h - 360.0f : h;
}

// One colour of the HSI rebuild in the 120-degree sector that starts at the colour: I (1 + S cos H /
// cos (60 - H)), with the sector's hue h in 0..120.
float hsiLeadingComponent (float h, float s, float i) noexcept
{
    // Over 0..120 the divisor stays at 0.5 or more. With s = 1 and i = 1/3, h = 0 gives a ratio of
    // 2 and a result of 1, and h = 120 gives a ratio of -1 and a result of 0, which meets the low
    // component of the next sector.
    return (float) (i * (1.0 + s * std::cos (h * radiansPerDegree) / std::cos ((60.0f - h) * radiansPerDegree)));
}

// A hue in degrees from an angle in radians, lifted into 0..360.
float degreesBelow360 (double radians) noexcept
{
    double degrees = radians * degreesPerRadian;
    // One added turn is enough because the angles come from atan2, which returns -180..180
    // degrees.
    if (degrees < 0.0)
        degrees += 360.0;
    // The test against 360 has to follow the narrowing: a tiny negative angle plus 360 is still
    // below 360 as a double but can round to 360 as a float.
    const auto h = (float) degrees;
    return h >= 360.0f ? 0.0f : h;
}
} // namespace

//==============================================================================
double cieLabF (double t) noexcept
{
    return fxcolourinternal::labCompand (t);
}

double cieLabFInverse (double t) noexcept
{
    // The two branches meet at 6/29, where both give about 0.008856. On the straight part 4/29,
    // which is what L* = 0 turns into, maps to 0.
    if (t >= 0.20689655172413793)
        return t * t * t;
    return (t - 0.13793103448275862) * 0.12841854934601665;
}

double srgbToLinear (double c) noexcept
{
    // Negative input takes the straight branch, so the power is not given a negative base. The
    // break divided by 12.92 is the break used in linearToSrgb, so the two must be changed
    // together.
    if (c <= 0.0404482362771076)
        return c / 12.92;
    return std::pow ((c + 0.055) / 1.055, 2.4);
}

double linearToSrgb (double l) noexcept
{
    if (l <= 0.0031306684425005883)
        return 12.92 * l;
    // Both arguments are floats so that the single-precision power is chosen; making either one a
    // double would change the low bits of the results.
    return 1.055 * std::pow ((float) l, 0.41666666f) - 0.055;
}

float reduceHueDegrees (float h) noexcept
{
    // Taking the floor makes negative hues wrap upwards: -30 gives 330, and 725 gives 5. An
    // infinite hue becomes not-a-number here, passes both tests below and is returned as such.
    float reduced = h - 360.0f * std::floor (h / 360.0f);
    // The quotient can round up to the next whole turn, leaving a hair below 0, and a hair below 0
    // plus a turn rounds to 360: both are the hue 0.
    if (reduced < 0.0f)
        reduced += 360.0f;
    return reduced >= 360.0f ? 0.0f : reduced;
}

//==============================================================================
void rgbToYuv (float r, float g, float b, float* y, float* u, float* v) noexcept
{
    *y = (float) (0.299 * r + 0.587 * g + 0.114 * b);
    *u = (float) (-0.147 * r - 0.289 * g + 0.436 * b);
    *v = (float) (0.615 * r - 0.515 * g - 0.100 * b);
}

// Y has a factor of exactly 1 because the chroma rows of rgbToYuv sum to 0, so a grey has no
// chroma. The very small factors are part of the inverse of those rounded rows; dropping them
// makes the round trip less exact.
void yuvToRgb (float y, float u, float v, float* r, float* g, float* b) noexcept
{
    *r = (float) (y - 0.00003945707070708279 * u + 1.139827967171717 * v);
    *g = (float) (y - 0.39461016414141414 * u - 0.5805003156565657 * v);
    *b = (float) (y + 2.0319996843434343 * u - 0.0004813762626262513 * v);
}

void rgbToYcbcr (float r, float g, float b, float* y, float* cb, float* cr) noexcept
{
    *y = (float) (16.0 + 65.481 * r + 128.553 * g + 24.966 * b);
    *cb = (float) (128.0 - 37.797 * r - 74.203 * g + 112.0 * b);
    *cr = (float) (128.0 + 112.0 * r - 93.786 * g - 18.214 * b);
}

void ycbcrToRgb (float y, float cb, float cr, float* r, float* g, float* b) noexcept
{
    // The factor is 1 / 219, the span of studio luma: Y = 235 gives 1 and Y = 16 gives 0. Both
    // chroma values are centred on 0 before the matrix.
    const double ys = (y - 16.0) * 0.004566210045662101, cbs = cb - 128.0, crs = cr - 128.0;
    *r = (float) (ys + 1.1808799897946416e-9 * cbs + 0.006258928969943936 * crs);
    *g = (float) (ys - 0.0015363236860449021 * cbs - 0.003188110949655707 * crs);
    *b = (float) (ys + 0.007910716233554741 * cbs + 1.1977497040190077e-8 * crs);
}

void rgbToYpbpr (float r, float g, float b, float* y, float* pb, float* pr) noexcept
{
    *y = (float) (0.299 * r + 0.587 * g + 0.114 * b);
    *pb = (float) (-0.1687367 * r - 0.331264 * g + 0.5 * b);
    *pr = (float) (0.5 * r - 0.418688 * g - 0.081312 * b);
}

// The factors of Y are not exactly 1 because the Pb row of rgbToYpbpr sums to about -0.0000007, so
// that a grey carries a trace of Pb which these factors make up for.
void ypbprToRgb (float y, float pb, float pr, float* r, float* g, float* b) noexcept
{
    *r = (float) (0.9999999999991468 * y - 1.2188941887145875e-6 * pb + 1.401999588656144 * pr);
    *g = (float) (0.9999997591050251 * y - 0.34413567816504304 * pb - 0.7141364933164679 * pr);
    *b = (float) (1.0000012404000462 * y + 1.772000066072304 * pb + 2.1453384174593273e-6 * pr);
}

void rgbToJpegYcbcr (float r, float g, float b, float* y, float* cb, float* cr) noexcept
{
    // The chroma offsets are added to the stored floats, in single precision.
    rgbToYpbpr (r, g, b, y, cb, cr);
    *cb += 0.5f;
    *cr += 0.5f;
}

void jpegYcbcrToRgb (float y, float cb, float cr, float* r, float* g, float* b) noexcept
{
    // The offsets come off first because the matrix expects chroma centred on 0.
    ypbprToRgb (y, cb - 0.5f, cr - 0.5f, r, g, b);
}

void rgbToYdbdr (float r, float g, float b, float* y, float* db, float* dr) noexcept
{
    *y = (float) (0.299 * r + 0.587 * g + 0.114 * b);
    *db = (float) (-0.45 * r - 0.883 * g + 1.333 * b);
    *dr = (float) (-1.333 * r + 1.116 * g + 0.217 * b);
}

void ydbdrToRgb (float y, float db, float dr, float* r, float* g, float* b) noexcept
{
    *r = (float) (y + 9.2303716147657e-5 * db - 0.5259126306618653 * dr);
    *g = (float) (y - 0.12913289889050927 * db + 0.26789932820759876 * dr);
    *b = (float) (y + 0.6646790599789548 * db - 7.9202543533108e-5 * dr);
}

void rgbToYiq (float r, float g, float b, float* y, float* i, float* q) noexcept
{
    *y = (float) (0.299 * r + 0.587 * g + 0.114 * b);
    *i = (float) (0.595716 * r - 0.274453 * g - 0.321263 * b);
    *q = (float) (0.211456 * r - 0.522591 * g + 0.311135 * b);
}

// As with YUV, the forward chroma rows sum to 0, so Y enters each component with a factor of 1.
void yiqToRgb (float y, float i, float q, float* r, float* g, float* b) noexcept
{
    *r = (float) (y + 0.9562957197589482 * i + 0.6210244164652611 * q);
    *g = (float) (y - 0.27212209931851045 * i - 0.647380596825695 * q);
    *b = (float) (y - 1.1069890167364902 * i + 1.7046149983646481 * q);
}

//==============================================================================
void rgbToHsv (float r, float g, float b, float* h, float* s, float* v) noexcept
{
    const float max = std::max (r, std::max (g, b)), min = std::min (r, std::min (g, b)), k = max - min;
    *v = max;
    // For components in 0..1 a chroma above 0 also means max is above 0, so this one test covers
    // the divisions by k and by max. (1, 0.5, 0) gives H = 30, S = 1, V = 1.
    if (k > 0.0f)
    {
        *h = hexconeHue (r, g, b, max, k);
        *s = k / max;
    }
    else
    {
        *h = 0.0f;
        *s = 0.0f;
    }
}

void hsvToRgb (float h, float s, float v, float* r, float* g, float* b) noexcept
{
    // v - k is the smallest component, the grey under the chroma. H = 30, S = 1, V = 1 gives k = 1
    // and a grey of 0, and so (1, 0.5, 0) again.
    const float k = s * v;
    hueChromaToRgb (h, k, v - k, r, g, b);
}

void rgbToHsl (float r, float g, float b, float* h, float* s, float* l) noexcept
{
    const float max = std::max (r, std::max (g, b)), min = std::min (r, std::min (g, b)), k = max - min;
    const float lightness = (max + min) / 2.0f;
    *l = lightness;
    // Saturation is the chroma as a share of the largest chroma possible at this lightness, which
    // shrinks towards black and white. (1, 0.5, 0.5) has k = 0.5 and L = 0.75, so S = 0.5 / 0.5 =
    // 1.
    if (k > 0.0f)
    {
        *h = hexconeHue (r, g, b, max, k);
        *s = lightness <= 0.5f ? k / (2.0f * lightness) : k / (2.0f - 2.0f * lightness);
    }
    else
    {
        *h = 0.0f;
        *s = 0.0f;
    }
}

void hslToRgb (float h, float s, float l, float* r, float* g, float* b) noexcept
{
    // Undoes the saturation division with the same split at 0.5. S = 1 and L = 0.75 give k = 0.5;
    // taking half of it from L leaves a grey of 0.5, and the largest component becomes 1.
    const float k = l <= 0.5f ? 2.0f * l * s : (2.0f - 2.0f * l) * s;
    hueChromaToRgb (h, k, l - k / 2.0f, r, g, b);
}

void rgbToHsi (float r, float g, float b, float* h, float* s, float* i) noexcept
{
    const float intensity = (r + g + b) / 3.0f;
    *i = intensity;
    // Only the division by intensity needs guarding. A grey needs no branch for its hue, as atan2
    // of two zeros is 0.
    if (intensity > 0.0f)
    {
        *s = 1.0f - std::min (r, std::min (g, b)) / intensity;
        *h = degreesBelow360 (std::atan2 ((float) (0.866025403784439 * (g - b)), (2.0f * r - g - b) / 2.0f));
    }
    else
    {
        *h = 0.0f;
        *s = 0.0f;
    }
}

void hsiToRgb (float h, float s, float i, float* r, float* g, float* b) noexcept
{
    float hue = reduceHueDegrees (h);
    const float low = i * (1.0f - s);
    if (hue < 120.0f)
    {
        *b = low;
        *r = hsiLeadingComponent (hue, s, i);
        *g = 3.0f * i - *r - *b;
    }
    else if (hue < 240.0f)
    {
        // The leading-component formula expects a hue measured from the start of its own sector,
        // here green at 120 degrees.
        hue -= 120.0f;
        *r = low;
        *g = hsiLeadingComponent (hue, s, i);
        *b = 3.0f * i - *r - *g;
    }
    else
    {
        hue -= 240.0f;
        *g = low;
        *b = hsiLeadingComponent (hue, s, i);
        *r = 3.0f * i - *g - *b;
    }
}

//==============================================================================
void rgbToXyz (float r, float g, float b, float* x, float* y, float* z) noexcept
{
    // Each linear component is rounded to a float before the matrix, which is part of the pinned
    // arithmetic.
    fxcolourinternal::linearRgbToXyz ((float) srgbToLinear (r), (float) srgbToLinear (g), (float) srgbToLinear (b), x,
                                      y, z);
}

void xyzToRgb (float x, float y, float z, float* r, float* g, float* b) noexcept
{
    double lr = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    double lg = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    double lb = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    const double lowest = std::min (lr, std::min (lg, lb));
    // Lifting all three by the same amount keeps their differences, where clamping would change
    // them: (1, -0.25, 0.5) becomes (1.25, 0, 0.75). Components above 1 are not limited, so the
    // encoded result can exceed 1.
    if (lowest < 0.0)
    {
        lr -= lowest;
        lg -= lowest;
        lb -= lowest;
    }
    *r = (float) linearToSrgb (lr);
    *g = (float) linearToSrgb (lg);
    *b = (float) linearToSrgb (lb);
}

void xyzToLab (float x, float y, float z, float* l, float* a, float* b) noexcept
{
    fxcolourinternal::xyzToLabInline (x, y, z, l, a, b);
}

void labToXyz (float l, float a, float b, float* x, float* y, float* z) noexcept
{
    // fy is the companded Y, from which a and b offset the companded X and Z. L* = 100 with a = b
    // = 0 gives fy = 1 and so the reference white itself. Y needs no white factor because the
    // white's Y is 1.
    const double fy = (l + 16.0) / 116.0;
    *x = (float) (ciewhite::x * cieLabFInverse (fy + a / 500.0));
    *y = (float) cieLabFInverse (fy);
    *z = (float) (ciewhite::z * cieLabFInverse (fy - b / 200.0));
}

void xyzToLuv (float x, float y, float z, float* l, float* u, float* v) noexcept
{
    const double d = x + 15.0 * y + 3.0 * z;
    // Black has no chromaticity, so the guard avoids 0 / 0. The 0 chosen instead hardly matters,
    // because the lightness that multiplies it is then about 0 as well.
    const double uPrime = d > 0.0 ? 4.0 * x / d : 0.0, vPrime = d > 0.0 ? 9.0 * y / d : 0.0;
    const double lightness = 116.0 * cieLabF (y) - 16.0;
    *l = (float) lightness;
    *u = (float) (13.0 * lightness * (uPrime - ciewhite::u));
    *v = (float) (13.0 * lightness * (vPrime - ciewhite::v));
}

void luvToXyz (float l, float u, float v, float* x, float* y, float* z) noexcept
{
    const double lum = cieLabFInverse ((l + 16.0) / 116.0);
    double us = u, vs = v;
    // At L* = 0 the division is skipped, so that (0, 0, 0) takes the white's chromaticity instead
    // of becoming not-a-number; the luminance of about 0 then brings X and Z to about 0 too.
    if (l != 0.0f)
    {
        us /= l;
        vs /= l;
    }
    // With Y known, X is 9u'Y / 4v' and Z is (12 - 3u' - 20v')Y / 4v', written below in split
    // form. For the white, with Y = 1, these give 0.950456 and 1.088754.
    const double uPrime = us / 13.0 + ciewhite::u, vPrime = vs / 13.0 + ciewhite::v;
    *x = (float) (lum * 9.0 * uPrime / (4.0 * vPrime));
    *y = (float) lum;
    *z = (float) (lum * ((3.0 - 0.75 * uPrime) / vPrime - 5.0));
}

void xyzToLch (float x, float y, float z, float* l, float* c, float* h) noexcept
{
    float a = 0.0f, b = 0.0f;
    // L* goes straight to the caller; a and b stay local and are turned into polar form. a = 0
    // with b = -10 gives chroma 10 and hue 270, and a = b = 0 gives hue 0.
    xyzToLab (x, y, z, l, &a, &b);
    *c = std::sqrt (a * a + b * b);
    *h = degreesBelow360 (std::atan2 ((double) b, (double) a));
}

void lchToXyz (float l, float c, float h, float* x, float* y, float* z) noexcept
{
    // The hue needs no reduction first, since sine and cosine repeat each turn.
    const double angle = h * radiansPerDegree;
    labToXyz (l, (float) (c * std::cos (angle)), (float) (c * std::sin (angle)), x, y, z);
}

// The responses are not scaled to the white: the reference white gives a first response of about
// 0.949, not 1.
void xyzToCat02Lms (float x, float y, float z, float* l, float* m, float* s) noexcept
{
    *l = (float) (0.7328 * x + 0.4296 * y - 0.1624 * z);
    *m = (float) (-0.7036 * x + 1.6975 * y + 0.0061 * z);
    *s = (float) (0.0030 * x + 0.0136 * y + 0.9834 * z);
}

void cat02LmsToXyz (float l, float m, float s, float* x, float* y, float* z) noexcept
{
    *x = (float) (1.096123820835514 * l - 0.278869000218287 * m + 0.182745179382773 * s);
    *y = (float) (0.454369041975359 * l + 0.473533154307412 * m + 0.072097803717229 * s);
    *z = (float) (-0.009627608738429 * l - 0.005698031216113 * m + 1.015325639954543 * s);
}

//==============================================================================
void rgbToLab (float r, float g, float b, float* l, float* a, float* bStar) noexcept
{
    float x, y, z;
    rgbToXyz (r, g, b, &x, &y, &z);
    xyzToLab (x, y, z, l, a, bStar);
}

void labToRgb (float l, float a, float bStar, float* r, float* g, float* b) noexcept
{
    float x, y, z;
    labToXyz (l, a, bStar, &x, &y, &z);
    // A colour outside the RGB gamut is lifted in this step, so converting the result back to
    // L*a*b* does not return the values given.
    xyzToRgb (x, y, z, r, g, b);
}

void rgbToLuv (float r, float g, float b, float* l, float* u, float* v) noexcept
{
    float x, y, z;
    rgbToXyz (r, g, b, &x, &y, &z);
    xyzToLuv (x, y, z, l, u, v);
}

void luvToRgb (float l, float u, float v, float* r, float* g, float* b) noexcept
{
    float x, y, z;
    luvToXyz (l, u, v, &x, &y, &z);
    xyzToRgb (x, y, z, r, g, b);
}

void rgbToLch (float r, float g, float b, float* l, float* c, float* h) noexcept
{
    float x, y, z;
    rgbToXyz (r, g, b, &x, &y, &z);
    xyzToLch (x, y, z, l, c, h);
}

void lchToRgb (float l, float c, float h, float* r, float* g, float* b) noexcept
{
    float x, y, z;
    lchToXyz (l, c, h, &x, &y, &z);
    xyzToRgb (x, y, z, r, g, b);
}

void rgbToCat02Lms (float r, float g, float b, float* l, float* m, float* s) noexcept
{
    float x, y, z;
    // The RGB is decoded to linear light here, so the cone responses are linear as well.
    rgbToXyz (r, g, b, &x, &y, &z);
    xyzToCat02Lms (x, y, z, l, m, s);
}

void cat02LmsToRgb (float l, float m, float s, float* r, float* g, float* b) noexcept
{
    float x, y, z;
    cat02LmsToXyz (l, m, s, &x, &y, &z);
    xyzToRgb (x, y, z, r, g, b);
}
