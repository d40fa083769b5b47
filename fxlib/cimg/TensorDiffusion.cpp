/*
 * Smooths masks and colour pictures along their own edges, steered by a field of diffusion tensors
 * taken from grey values. One way runs explicit diffusion sweeps over a 16-bit plane, the other
 * averages samples along streamlines walked in several directions. For colour pictures one field,
 * computed from a grey copy, steers red, green and blue alike, so that the channels do not drift
 * apart at edges. Results are built in separate buffers and written back last, so a CImg or
 * allocation failure before that leaves the caller's pixels alone.
 */
#include "fxlib/cimg/TensorDiffusion.h"
#include "fxlib/blur/Plane16.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "fxlib/cimg/CImgSteps.h"
#include <CImg.h>
#include <algorithm>
#include <cmath>
#include <new>

using cimg_library::CImg;

namespace
{
CImg<float> greyValues (const SxImageAlphaByte& mask)
{
    CImg<float> f (mask.width, mask.height, 1, 1);
    float* out = f.data();
    const size_t n = (size_t) mask.width * (size_t) mask.height;
    for (size_t i = 0; i < n; ++i)
        out[i] = (float) mask.pixels[i];
    return f;
}

void nearestResize (CImg<float>& image, int w, int h)
{
    // Negative sizes are percentages to CImg, so -100 keeps depth and channels; interpolation 1 is
    // nearest neighbour, which copies whole tensors instead of mixing neighbouring ones.
    image.resize (w, h, -100, -100, 1, 0u, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Explicit diffusion steps in place: later pixels of a sweep read the new values of earlier ones.
void diffusionSweep (Plane16& p, const CImg<float>& field)
{
    const int w = p.width, h = p.height;
    const size_t plane = (size_t) w * (size_t) h;
    // Three planes hold the symmetric 2 x 2 tensor of each pixel: xx, xy and yy.
    const float* t0 = field.data();
    const float* t1 = t0 + plane;
    const float* t2 = t1 + plane;
    for (int y = 0; y < h; ++y)
    {
        // At the borders the missing neighbour is replaced by the edge pixel itself, so nothing is
        // read outside the plane.
        const std::uint16_t* up = p.getLinePointer (std::max (y - 1, 0));
        std::uint16_t* row = p.getLinePointer (y);
        const std::uint16_t* down = p.getLinePointer (std::min (y + 1, h - 1));
        for (int x = 0; x < w; ++x)
        {
            const int xm = std::max (x - 1, 0), xp = std::min (x + 1, w - 1);
            const float c = row[x];
            const float ixx = (float) row[xp] + (float) row[xm] - 2.0f * c;
            const float iyy = (float) down[x] + (float) up[x] - 2.0f * c;
            const float ixy = ((float) down[xp] + (float) up[xm] - (float) up[xp] - (float) down[xm]) * 0.25f;
            const size_t i = (size_t) y * (size_t) w + (size_t) x;
            // The change is the tensor-weighted sum of the second differences, times a time step
            // of 0.3. With xx = 1, the others 0, a centre of 1000 and side values 1000 and 2000,
            // ixx is 1000 and the pixel becomes 1300.
            const float next = c + (t0[i] * ixx + 2.0f * t1[i] * ixy + t2[i] * iyy) * 0.3f;
            row[x] = (std::uint16_t) (next <= 0.0f ? 0 : (next >= 65535.0f ? 65535 : (int) next));
        }
    }
}
} // namespace

namespace tensordiffusioninternal
{
std::vector<float> lineIntegralAngles (float angleStep)
{
    std::vector<float> angles;
    // Written as a negated comparison so that a step that is no number is refused too; it also
    // keeps the divisor below at 1 or more.
    if (! (angleStep >= 1.0f))
        return angles;
    const int whole = (int) std::min (angleStep, 360.0f);
    // Half the remainder of 360 is left free at either end. A step of 45 leaves none and gives the
    // eight angles 0 to 315; a step of 360 or more gives only 0.
    const float first = (float) (360 % whole) * 0.5f;
    // The directions stop short of coming round to the first again, so that they are spread evenly
    // (a step of 70 gives 5, 75, 145, 215, 285 and not a sixth at 355, 10 degrees from the first).
    for (float theta = first; theta < 360.0f - first; theta += angleStep)
        angles.push_back (theta);
    return angles;
}

int diffusionSweeps (float strength, int width, int height) noexcept
{
    // Sweeps grow with the longer side: strength 1 gives 12 + 1 = 13 at 1024 pixels and 25 at
    // 2048. Strength 0 still gives one sweep, a negative strength none. The cap keeps the
    // conversion to int in range.
    const double n = (double) strength * 12.0 * (double) cimgFieldScale (width, height);
    return n < 0.0 ? 0 : (int) std::min (n, 1.0e6) + 1;
}
} // namespace tensordiffusioninternal

CImgFloats diffusionTensorsFromGrey (const SxImageAlphaByte& mask)
{
    CImg<float> field;
    runCImgStep (
        [&]
        {
            const float s = cimgFieldScale (mask.width, mask.height);
            // Both blur widths follow the picture's size: a longer side of 2048 gives 2 and 2.2.
            // The field is assigned only when the whole computation has succeeded, so a failure
            // returns it empty, which callers test for.
            field = greyValues (mask).get_diffusion_tensors (0.0f, 1.0f, s, 1.1f * s, false);
        });
    return field;
}

void tensorDiffuseAlpha (SxImageAlphaByte& mask, float strength, bool, const CImgFloats* field)
{
    const int w = mask.width, h = mask.height;
    if (w <= 0 || h <= 0)
        return;
    // A supplied field is indexed pixel for pixel with the mask, so it must match its size and
    // carry the three tensor planes.
    if (field != nullptr && (field->width() != w || field->height() != h || field->spectrum() < 3))
        return;
    const int sweeps = tensordiffusioninternal::diffusionSweeps (strength, w, h);
    runCImgStep (
        [&]
        {
            CImg<float> t;
            if (field != nullptr)
            {
                t = *field;
            }
            else
            {
                auto f = greyValues (mask);
                FloatBox box (0.0f, 0.0f, (float) w, (float) h);
                box.fitCentred (FloatBox (0.0f, 0.0f, 700.0f, 700.0f));
                // Both edges of the box count as included, so a box 700 wide gives 701 samples.
                const int sw = (int) (box.right - box.left + 1.0f), sh = (int) (box.bottom - box.top + 1.0f);
                nearestResize (f, sw, sh);
                t = f.get_diffusion_tensors (0.0f, 1.0f, 1.1f, 1.1f, false);
                // The tensors are strengthened by the reduction before they are enlarged: a mask
                // 1402 wide worked on at 701 gets them doubled.
                t *= (float) w / (float) sw;
                nearestResize (t, w, h);
            }
            // The sweeps run on 16 bits because each one truncates; on bytes, small changes would
            // be lost at every sweep. The high byte goes back to the mask once all sweeps are
            // done.
            Plane16 p (mask);
            for (int i = 0; i < sweeps; ++i)
                diffusionSweep (p, t);
            const size_t n = (size_t) w * (size_t) h;
            for (size_t i = 0; i < n; ++i)
                mask.pixels[i] = (juce::uint8) (p.data[i] >> 8);
        });
}

void tensorDiffuseRgba (SxImageRgbaBytes& image, float strength, bool flag)
{
    if (image.width <= 0 || image.height <= 0)
        return;
    try
    {
        SxImageAlphaByte channel (image);
        const auto field = diffusionTensorsFromGrey (channel);
        if (field.is_empty())
            return;
        // The channels are diffused into a copy, so that a failure half way leaves the picture whole.
        SxImageRgbaBytes result (image);
        for (int c = 1; c <= 3; ++c)
        {
            // Channels 1 to 3 are red, green and blue, so alpha stays as copied. The one mask
            // serves as the buffer for each in turn, and the grey it held is no longer needed once
            // the field exists.
            result.copyChannelTo (channel, c);
            tensorDiffuseAlpha (channel, strength, flag, &field);
            result.copyChannelFrom (channel, c);
        }
        image.copyFrom (result);
    }
    catch (const std::bad_alloc&)
    {
    }
}

// For each angle the tensors turn a unit vector into a field of steps, and every pixel averages
// the source along the path those steps lead it. The averages of all angles are added up in the
// result, each divided by the number of angles that fit into 360 degrees. The field may have
// another size than the image; a mask must cover the image.
void lineIntegralSmooth (CImgBytes& image, const CImgFloats& field, float amplitude, float step, float angleStep,
                         float lengthFactor, const SxImageAlphaByte* mask)
{
    // A step of 0 or less would never end a streamline, an angle step below 1 divides 360 by 0.
    if (! (step > 0.0f) || ! (angleStep >= 1.0f) || image.is_empty() || field.is_empty() || field.spectrum() < 3 ||
        image.spectrum() < 3)
        return;
    runCImgStep (
        [&]
        {
            const int w = image.width(), h = image.height(), fw = field.width(), fh = field.height();
            // Streamlines read this unchanged copy, so the result does not depend on the order of
            // the pixels.
            const CImg<unsigned char> source (image);
            // With an angle step of 1 there are 360 directions, more than a byte could count.
            CImg<unsigned char> result (w, h, 1, 3, 0);
            // How many directions gave a pixel samples: a pixel that never had any keeps its value.
            CImg<unsigned short> sampled (w, h, 1, 1, 0);
            CImg<unsigned char> directions (fw, fh, 1, 2);
            // An amplitude of 50 gives a length of 10; an amplitude of 0 gives no samples, and the
            // pixels keep their values.
            const float length = std::sqrt (2.0f * amplitude);
            const float rx = (float) fw / (float) w, ry = (float) fh / (float) h;
            const float divisor = 360.0f / angleStep;
            const size_t fieldPlane = (size_t) fw * (size_t) fh, plane = (size_t) w * (size_t) h;

            for (const float theta : tensordiffusioninternal::lineIntegralAngles (angleStep))
            {
                const float radians = theta * juce::MathConstants<float>::pi / 180.0f;
                const float ct = std::cos (radians), st = std::sin (radians);
                const float* a = field.data();
                unsigned char* dx = directions.data();
                unsigned char* dy = dx + fieldPlane;
                for (size_t i = 0; i < fieldPlane; ++i)
                {
                    // The tensor times the direction (ct, st); the middle plane serves both
                    // off-diagonal places.
                    const float u = a[i] * ct + a[i + fieldPlane] * st;
                    const float v = a[i + fieldPlane] * ct + a[i + 2 * fieldPlane] * st;
                    // Scales the vector to a length of about 1.1; the small constant avoids a
                    // division by zero. Stored as 64 times the component plus 128, values stay
                    // within 57 to 198 and fit a byte, and a zero vector becomes 128, read back as
                    // 0.
                    const float q = (float) (1.1 / std::sqrt ((double) u * u + 1.0e-5 + (double) v * v));
                    dx[i] = (unsigned char) (int) (q * u * 64.0f + 128.0f);
                    dy[i] = (unsigned char) (int) (q * v * 64.0f + 128.0f);
                }
                const auto stepAt = [&] (int x, int y, float& sx, float& sy)
                {
                    const size_t i = (size_t) (int) ((float) y * ry) * (size_t) fw + (size_t) (int) ((float) x * rx);
                    sx = ((float) dx[i] - 128.0f) / 64.0f;
                    sy = ((float) dy[i] - 128.0f) / 64.0f;
                };
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        float sx, sy;
                        stepAt (x, y, sx, sy);
                        float len = std::sqrt (sx * sx + 1.0e-5f + sy * sy) * length * lengthFactor;
                        // The mask shortens the path: at 0 the pixel takes no samples and keeps
                        // its value, at 255 the full length applies.
                        if (mask != nullptr)
                            len *= (float) mask->getLinePointer (y)[x] / 255.0f;
                        const size_t at = (size_t) y * (size_t) w + (size_t) x;
                        float sums[3] = { 0.0f, 0.0f, 0.0f };
                        int count = 0;
                        float walked = 0.0f, px = (float) x, py = (float) y;
                        if (len > 0.0f)
                            while (px >= 0.0f && px <= (float) (w - 1) && py >= 0.0f && py <= (float) (h - 1))
                            {
                                // The loop condition keeps the position within the last pixel's
                                // centre, so rounding to the nearest pixel cannot leave the
                                // picture.
                                const int xi = (int) (px + 0.5f), yi = (int) (py + 0.5f);
                                const size_t from = (size_t) yi * (size_t) w + (size_t) xi;
                                for (int c = 0; c < 3; ++c)
                                    sums[c] += (float) source.data()[from + (size_t) c * plane];
                                // The step only uses up length, while the position moves by the
                                // stored vector. A length of 10.9 takes 11 samples at step 1 and 6
                                // at step 2. As the test comes after the sample, a positive length
                                // always gives at least one.
                                walked += step;
                                ++count;
                                stepAt (xi, yi, sx, sy);
                                px += sx;
                                py += sy;
                                if (len <= walked)
                                    break;
                            }
                        if (count == 0)
                            continue;
                        ++sampled[at];
                        for (int c = 0; c < 3; ++c)
                        {
                            unsigned char& out = result.data()[at + (size_t) c * plane];
                            // Each angle adds its share, cut to a whole byte: at 45 degrees the
                            // divisor is 8, so an average of 200 adds 25 eight times.
                            out =
                                (unsigned char) sxpixel::truncToByte (sums[c] / (float) count / divisor + (float) out);
                        }
                    }
            }
            for (size_t i = 0; i < plane; ++i)
                if (sampled[i] == 0)
                    for (int c = 0; c < 3; ++c)
                        result.data()[i + (size_t) c * plane] = source.data()[i + (size_t) c * plane];
            result.move_to (image);
        });
}

void lineIntegralSmoothRgba (SxImageRgbaBytes& image, float amplitude, float step, float angleStep, float lengthFactor,
                             const CImgFloats* field, const SxImageAlphaByte* mask)
{
    if (image.width <= 0 || image.height <= 0 || ! (step > 0.0f) || ! (angleStep >= 1.0f))
        return;
    runCImgStep (
        [&]
        {
            // Declared outside the branch because field points to it until the smoothing is done.
            // If its computation fails it stays empty, and lineIntegralSmooth then leaves the
            // colours as they are.
            CImg<float> own;
            if (field == nullptr)
            {
                const SxImageAlphaByte grey (image);
                own = diffusionTensorsFromGrey (grey);
                field = &own;
            }
            auto i = cimgFromRgba (image);
            lineIntegralSmooth (i, *field, amplitude, step, angleStep, lengthFactor, mask);
            cimgToRgba (i, image);
        });
}
