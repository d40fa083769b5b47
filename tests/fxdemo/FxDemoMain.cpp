/*
 * The demo program: it loads a photograph, runs each registered operation on its own copy, and
 * reports which ones failed. An operation fails if it throws, or if it must change the picture and
 * leaves it identical. Every result is also drawn into a contact sheet, which is written only when
 * --sheet is given. run() does all of this and returns the exit status: 0 for success, 1 for a
 * failure and 2 for bad arguments. The two helpers outside the namespace are shared with the
 * operation files.
 */
#include "FxDemo.h"
#include "imagecore/codecs/ImageFormats.h"
#include "fxlib/paint/FxPackTextures.h"
#include "imagecore/resources/ImagesByName.h"
#include "imagecore/resources/SxResourcePack.h"
#include "TwSamplePhoto.h"
#include <cstdio>
#include <exception>
#include <memory>

namespace
{
constexpr int demoWidth = 300;
// The 8 extra pixels leave a margin of 4 on each side of a picture, matching the offset used in
// drawCell.
constexpr int cellWidth = demoWidth + 8, labelHeight = 18, columns = 5;

std::unique_ptr<SxImageRgbaBytes> loadPhoto (const juce::File& file)
{
    // Through the library's loader by name, as a preset naming a picture would reach it.
    auto photo = loadRgbaImageByName (file.getFullPathName());
    if (photo == nullptr || photo->width <= 0 || photo->height <= 0)
        return nullptr;
    // Keeps the proportions in whole numbers: 1200 by 800 becomes 300 by 200. The lower bound of 1
    // keeps a very wide picture, such as 1000 by 2, from ending with no rows.
    const int height = juce::jmax (1, photo->height * demoWidth / photo->width);
    photo->resize (demoWidth, height, 3);
    // Alpha is forced to full after the resize, so each operation starts from an opaque picture
    // and any transparency on the sheet is its own doing.
    for (int i = 0; i < photo->width * photo->height; ++i)
        photo->pixels[i] |= 0xffu;
    return photo;
}

juce::Image toOpaqueImage (const SxImageRgbaBytes& picture)
{
    // The image is not cleared, since the loops below write every pixel of it.
    juce::Image image (juce::Image::RGB, picture.width, picture.height, false);
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const juce::uint32 p = picture.getPixel (x, y);
            const int a = (int) (p & 0xffu);
            // Shown over a light checkerboard so that transparency reads as such.
            const int back = ((x / 8 + y / 8) % 2) ? 235 : 200;
            // Mixes in whole numbers: a value of 100 with alpha 128 over 200 gives 38200 / 255 =
            // 149. With alpha 255 the value comes through exactly.
            auto channel = [&] (int shift)
            { return (juce::uint8) ((((int) (p >> shift) & 0xff) * a + back * (255 - a)) / 255); };
            bits.setPixelColour (x, y, juce::Colour (channel (8), channel (16), channel (24)));
        }
    return image;
}

int run (const juce::StringArray& args)
{
    juce::File sheetFile;
    juce::File photoFile (TW_SAMPLE_PHOTO_PNG);
    bool sheet = false, check = false;
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--sheet")
        {
            sheet = true;
            // The next argument is taken as the file only if it does not begin with two dashes, so
            // "--sheet --check" keeps the default name and still turns on the check.
            const bool hasPath = i + 1 < args.size() && ! args[i + 1].startsWith ("--");
            sheetFile =
                juce::File::getCurrentWorkingDirectory().getChildFile (hasPath ? args[++i] : "fxdemo-sheet.png");
        }
        else if (args[i] == "--check")
            check = true;
        else if (args[i] == "--photo" && i + 1 < args.size())
            photoFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else
        {
            std::fprintf (stderr, "usage: tw_fxdemo [--sheet [file.png]] [--check] [--photo file]\n");
            return 2;
        }
    }
    // With neither mode asked for, the program checks, so a plain run returns a useful status.
    if (! sheet && ! check)
        check = true;

    auto photo = loadPhoto (photoFile);
    if (photo == nullptr)
    {
        std::fprintf (stderr, "tw_fxdemo: cannot read %s\n", photoFile.getFullPathName().toRawUTF8());
        return 1;
    }

    // The painted looks read their textures from the pack beside the program.
    setPackTextureReader (&SxResourcePack::loadAlphaImage);
    // The lambdas are only collected here; none runs until the loop below.
    FxDemoRegistry registry;
    registerNoiseOperations (registry);
    registerCompositingOperations (registry);
    registerColourOperations (registry);
    registerBlendOperations (registry);
    registerSketchOperations (registry);
    registerBlurOperations (registry);
    registerShadingOperations (registry);
    registerCurveOperations (registry);
    registerToneOperations (registry);
    registerEqualizeOperations (registry);
    registerGrainOperations (registry);
    registerCreaseOperations (registry);
    registerStrokeOperations (registry);
    registerShadowOperations (registry);
    registerPaletteOperations (registry);
    registerCImgOperations (registry);
    registerSegmentOperations (registry);
    registerPathOperations (registry);
    registerPencilOperations (registry);
    registerPaintOperations (registry);
    registerMosaicOperations (registry);

    const auto& operations = registry.all();
    const int cells = (int) operations.size() + 1;
    // Rounds up: 12 cells in 5 columns give (12 + 4) / 5 = 3 rows. The extra cell counted above is
    // the untouched photograph.
    const int rows = (cells + columns - 1) / columns;
    const int cellHeight = photo->height + labelHeight + 8;
    juce::Image sheetImage (juce::Image::RGB, columns * cellWidth, rows * cellHeight, true);
    juce::Graphics g (sheetImage);
    g.fillAll (juce::Colour (0xff202428));
    g.setFont (13.0f);
    auto drawCell = [&] (int index, const SxImageRgbaBytes& picture, const juce::String& label, bool failed)
    {
        // Cells fill row by row. Index 7 falls in column 2 of row 1, so x is 2 * 308 + 4 = 620.
        const int x = (index % columns) * cellWidth + 4, y = (index / columns) * cellHeight + 4;
        g.drawImageAt (toOpaqueImage (picture), x, y);
        g.setColour (failed ? juce::Colours::orangered : juce::Colour (0xffd8e0e4));
        g.drawText (label, x, y + picture.height + 1, demoWidth, labelHeight, juce::Justification::centredLeft, true);
    };
    drawCell (0, *photo, "photograph", false);

    int failures = 0;
    for (size_t i = 0; i < operations.size(); ++i)
    {
        const auto& op = operations[i];
        // A fresh copy for each operation, so no result depends on those before it.
        SxImageRgbaBytes picture (*photo);
        juce::String problem;
        try
        {
            op.run (picture);
            // The sizes are compared first, so pixels are compared only between pictures of equal
            // size; a changed size counts as a change.
            if (op.mustChange && picture.width == photo->width && picture.height == photo->height &&
                picture.hasSamePixels (*photo))
                problem = "left the picture unchanged";
        }
        catch (const std::exception& e)
        {
            // A throw is recorded and the loop goes on, so one failing operation does not hide the
            // results of the rest.
            problem = juce::String ("threw: ") + e.what();
        }
        catch (...)
        {
            problem = "threw";
        }
        if (problem.isNotEmpty())
        {
            ++failures;
            std::fprintf (stderr, "FAIL %s: %s\n", op.name.c_str(), problem.toRawUTF8());
        }
        else
            std::printf ("ok   %s\n", op.name.c_str());
        // Failed operations are drawn too, with the picture as it stood at that point and an
        // orange label. The index is one higher because cell 0 holds the photograph.
        drawCell ((int) i + 1, picture, juce::String (op.name), problem.isNotEmpty());
    }

    if (sheet)
    {
        // juce::FileOutputStream adds to the end of an existing file, so an old sheet has to be
        // deleted first or the new image would land behind it.
        sheetFile.deleteFile();
        juce::FileOutputStream out (sheetFile);
        tw::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (sheetImage, out))
        {
            std::fprintf (stderr, "tw_fxdemo: cannot write %s\n", sheetFile.getFullPathName().toRawUTF8());
            return 1;
        }
        std::printf ("sheet: %s (%d operations)\n", sheetFile.getFullPathName().toRawUTF8(), (int) operations.size());
    }
    // Comes after the sheet is written, so a failing run still leaves a sheet to look at. Without
    // --check, failures are printed but do not affect the status.
    if (check && failures > 0)
    {
        std::fprintf (stderr, "tw_fxdemo: %d of %d operations failed\n", failures, (int) operations.size());
        return 1;
    }
    return 0;
}
} // namespace

void fxDemoShowMask (SxImageRgbaBytes& picture, const SxImageAlphaByte& mask)
{
    picture.copyFromAlpha (mask);
}

std::unique_ptr<SxImageRgbaBytes> fxDemoSecondPicture (const SxImageRgbaBytes& picture)
{
    // The unique_ptr takes over the picture that rotate180 returns, and ownership then passes to
    // the caller. The source is left untouched.
    auto second = std::unique_ptr<SxImageRgbaBytes> (picture.rotate180());
    for (int i = 0; i < second->width * second->height; ++i)
    {
        const juce::uint32 p = second->pixels[i];
        // Red, green, blue become green, blue, red.
        second->pixels[i] =
            (p & 0xffu) | (((p >> 16) & 0xffu) << 8) | (((p >> 24) & 0xffu) << 16) | (((p >> 8) & 0xffu) << 24);
    }
    return second;
}

int main (int argc, char** argv)
{
    // Must stay alive until run returns, because the drawing and fonts used there depend on JUCE
    // being initialised.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    // Starts at 1 to leave out the program's own name, which run would otherwise reject as an
    // unknown argument.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
