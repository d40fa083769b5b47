#pragma once
// Shared by the files that call CImg (and so include its large header themselves).
#include <CImg.h>
#include <algorithm>
#include <new>

// Runs a step of CImg calls and tells whether it finished. CImg reports every failure, allocation
// included, by an exception, and none may leave the library: each caller writes its picture back as
// the last statement of the step, so a failure leaves the picture as it was.
template <typename Step>
bool runCImgStep (Step step) noexcept
{
    try
    {
        step();
        return true;
    }
    catch (const cimg_library::CImgException&)
    {
    }
    catch (const std::bad_alloc&)
    {
    }
    return false;
}

// The watershed of both posterisations: the non-zero samples of labels are seeds, and every other
// sample takes a seed's value, flooding from the side neighbours in order of falling priority, so
// that every sample ends labelled and no dividing line is left. The CImg line these filters were
// first written for took a "fill lines" flag there; CImg 3 fills always and reads the flag's
// place as the choice of connectivity, where true would also flood across diagonal neighbours
// (and through one-pixel diagonal walls of low priority). false keeps the side neighbours.
template <typename T, typename P>
void cimgWatershedFilled (cimg_library::CImg<T>& labels, const cimg_library::CImg<P>& priority)
{
    labels.watershed (priority, false);
}

// The smoothing fields are tuned for a picture 1024 pixels across; larger ones scale them.
inline float cimgFieldScale (int width, int height) noexcept
{
    return (float) std::max (width, height) / 1024.0f;
}
