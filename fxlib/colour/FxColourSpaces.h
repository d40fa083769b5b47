#pragma once
// Colour-space conversions of single colours, and of whole images to and from L*a*b*.
//
// Every per-colour conversion takes the three components it converts, then three out-pointers that
// receive the results in the order the target's letters are written (rgbToHsv writes H, S, V).
// RGB is gamma-encoded sRGB in 0..1. Hues are degrees, 0 <= H < 360 on output; a hue input of any
// value is first reduced into that range. XYZ, L*a*b*, L*u*v* and LCh use the D65 white below.
//
// The arithmetic is pinned, so that results are the same on every machine: the matrix conversions
// work in double precision, the hue spaces in single precision (their cosines and degree factors in
// double), the cube root of L*a*b* and the power of the sRGB encoding are single-precision powers
// with single-precision exponents, and every result is stored as a float. Out-of-gamut colours are
// not clamped, except where a function says so.
//
// L*a*b* images come in two forms:
//   float   an SxImageRgbaFloat whose pixel holds alpha (the byte value as a float), L*, a*, b*;
//   packed  an SxImageRgbaBytes whose alpha byte is kept and whose red, green and blue bytes hold
//           L* x 2.55, a* + 128 and b* + 128, each clamped to 0..255 and truncated.
// The image members (SxImageRgbaBytes::toLabFloat, toLabBytes, SxImageRgbaFloat::lightnessToAlpha,
// lightnessFromAlpha) are declared with their classes and defined in FxLabImages.cpp.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// The reference white (D65) of XYZ, L*a*b*, L*u*v* and LCh, and its u'v' chromaticity.
namespace ciewhite
{
inline constexpr double x = 0.950456;
inline constexpr double y = 1.0;
inline constexpr double z = 1.088754;
inline constexpr double u = 0.19783940212891712;
inline constexpr double v = 0.46834220078579497;
} // namespace ciewhite

// The L*a*b* companding function: t^(1/3) (as a single-precision power) from (6/29)^3 up, the
// straight line 841/108 t + 4/29 below; and its inverse (t^3 from 6/29 up).
double cieLabF (double t) noexcept;
double cieLabFInverse (double t) noexcept;
// The sRGB transfer curve with continuous break points: encoded 0..1 to linear light, and back.
double srgbToLinear (double c) noexcept;
double linearToSrgb (double l) noexcept;
// H - 360 floor(H / 360) in single precision; a result that rounds up to 360 is taken as 0.
float reduceHueDegrees (float h) noexcept;

//==============================================================================
// Television luma-chroma spaces.
// Y 0..1, U +-0.436, V +-0.615.
void rgbToYuv (float r, float g, float b, float* y, float* u, float* v) noexcept;
void yuvToRgb (float y, float u, float v, float* r, float* g, float* b) noexcept;
// ITU-R BT.601 studio range: Y 16..235, Cb and Cr 16..240.
void rgbToYcbcr (float r, float g, float b, float* y, float* cb, float* cr) noexcept;
void ycbcrToRgb (float y, float cb, float cr, float* r, float* g, float* b) noexcept;
// Full range as JPEG files store it: all three 0..1, the chroma centred on 0.5.
void rgbToJpegYcbcr (float r, float g, float b, float* y, float* cb, float* cr) noexcept;
void jpegYcbcrToRgb (float y, float cb, float cr, float* r, float* g, float* b) noexcept;
// Y 0..1, Pb and Pr +-0.5.
void rgbToYpbpr (float r, float g, float b, float* y, float* pb, float* pr) noexcept;
void ypbprToRgb (float y, float pb, float pr, float* r, float* g, float* b) noexcept;
// SECAM: Y 0..1, Db and Dr +-1.333.
void rgbToYdbdr (float r, float g, float b, float* y, float* db, float* dr) noexcept;
void ydbdrToRgb (float y, float db, float dr, float* r, float* g, float* b) noexcept;
// NTSC: Y 0..1, I +-0.595716, Q +-0.522591.
void rgbToYiq (float r, float g, float b, float* y, float* i, float* q) noexcept;
void yiqToRgb (float y, float i, float q, float* r, float* g, float* b) noexcept;

//==============================================================================
// Hexcone and bi-cone hue spaces: H degrees, the other two 0..1. A grey has H = S = 0.
void rgbToHsv (float r, float g, float b, float* h, float* s, float* v) noexcept;
void hsvToRgb (float h, float s, float v, float* r, float* g, float* b) noexcept;
void rgbToHsl (float r, float g, float b, float* h, float* s, float* l) noexcept;
void hslToRgb (float h, float s, float l, float* r, float* g, float* b) noexcept;
// Intensity is the mean of the three; the hue is measured on the chromaticity plane.
void rgbToHsi (float r, float g, float b, float* h, float* s, float* i) noexcept;
void hsiToRgb (float h, float s, float i, float* r, float* g, float* b) noexcept;

//==============================================================================
// CIE spaces.
// X 0..0.950456, Y 0..1, Z 0..1.088754 for RGB in 0..1. The way back lifts all three linear
// components by the most negative one before encoding, so that no component is negative.
void rgbToXyz (float r, float g, float b, float* x, float* y, float* z) noexcept;
void xyzToRgb (float x, float y, float z, float* r, float* g, float* b) noexcept;
// CIE 1976 L*a*b*, L* 0..100.
void xyzToLab (float x, float y, float z, float* l, float* a, float* b) noexcept;
void labToXyz (float l, float a, float b, float* x, float* y, float* z) noexcept;
// CIE 1976 L*u*v*; black (X + 15Y + 3Z = 0) takes u' = v' = 0.
void xyzToLuv (float x, float y, float z, float* l, float* u, float* v) noexcept;
void luvToXyz (float l, float u, float v, float* x, float* y, float* z) noexcept;
// L*, chroma, hue angle in degrees from the L*a*b* form.
void xyzToLch (float x, float y, float z, float* l, float* c, float* h) noexcept;
void lchToXyz (float l, float c, float h, float* x, float* y, float* z) noexcept;
// The CIECAM02 CAT02 cone responses.
void xyzToCat02Lms (float x, float y, float z, float* l, float* m, float* s) noexcept;
void cat02LmsToXyz (float l, float m, float s, float* x, float* y, float* z) noexcept;

// The two steps through XYZ, each result of the first stored as a float before the second.
void rgbToLab (float r, float g, float b, float* l, float* a, float* bStar) noexcept;
void labToRgb (float l, float a, float bStar, float* r, float* g, float* b) noexcept;
void rgbToLuv (float r, float g, float b, float* l, float* u, float* v) noexcept;
void luvToRgb (float l, float u, float v, float* r, float* g, float* b) noexcept;
void rgbToLch (float r, float g, float b, float* l, float* c, float* h) noexcept;
void lchToRgb (float l, float c, float h, float* r, float* g, float* b) noexcept;
void rgbToCat02Lms (float r, float g, float b, float* l, float* m, float* s) noexcept;
void cat02LmsToRgb (float l, float m, float s, float* r, float* g, float* b) noexcept;

//==============================================================================
// Whole images and packed colours.
// colour: bytes alpha, red, green, blue in memory order. Writes L*, a*, b* into lab.v[1..3] from
// (byte / 255) through rgbToXyz and xyzToLab; lab.v[0] is left as it was.
void colourToLab (juce::uint32 colour, SxImageRgbaFloat::Pixel& lab) noexcept;
// Float L*a*b* back to RGBA over the float image's size: each colour byte is 255 x the component,
// clamped to 0..255 and truncated; alpha is the truncated first float, clamped the same way.
// Pixels outside the destination are skipped.
void labFloatToRgba (SxImageRgbaBytes& destination, const SxImageRgbaFloat& lab) noexcept;
// Packed L*a*b* back to RGBA over the packed image's size, alpha copied; colour bytes as
// labFloatToRgba. destination may be lab itself.
void labBytesToRgba (SxImageRgbaBytes& destination, const SxImageRgbaBytes& lab) noexcept;
