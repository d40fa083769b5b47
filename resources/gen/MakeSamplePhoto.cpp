// Writes the sample photograph that the run command opens and that the walkthroughs, the effects
// demo, the preset thumbnails and the benchmarks start from.
// Usage: tw_make_sample_photo <output folder>
//
// It writes sample-photo.png and sample-photo.jpg (baseline, JFIF only: no Exif, so nothing turns
// it), both 1500 x 1000. That is larger than the working size the window fits a photo into
// (1301 x 975), so a photo opened from it is scaled down as a camera's would be, and small enough
// to draw in a fraction of a second; users that need other sizes scale it.
#include "Encode.h"
#include "GeneratedTables.h"
#include "SamplePhoto.h"
#include <cstdio>

using namespace twgen;

namespace
{
constexpr int photoWidth = 1500, photoHeight = 1000;
constexpr int jpegQuality = 92;
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: tw_make_sample_photo <output folder>\n");
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "tw_make_sample_photo: cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    const auto rgb = renderSamplePhoto (photoWidth, photoHeight);
    const Bytes pngBytes = encodeRgbPhotoPng (rgb.data(), photoWidth, photoHeight);
    const Bytes jpegBytes = encodeRgbJpeg (rgb.data(), photoWidth, photoHeight, jpegQuality);
    // Unchanged bytes keep the files' times, so what is rendered from them is not rendered again.
    if (! writeIfChanged (folder.getChildFile ("sample-photo.png"), pngBytes.data(), pngBytes.size()) ||
        ! writeIfChanged (folder.getChildFile ("sample-photo.jpg"), jpegBytes.data(), jpegBytes.size()))
    {
        std::fprintf (stderr, "tw_make_sample_photo: cannot write into %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}
