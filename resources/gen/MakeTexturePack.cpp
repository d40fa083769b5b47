// Synthesises every texture of the resource pack and writes "Tarnishworks.bin".
// Usage: tw_make_texture_pack <output.bin> [--plain]
//
// Sizes and encodings: grain masks are 2048 x 1366 and edge masks 2400 x 1600 one-channel
// JPEGs. Every render decodes its textures afresh and stretches them bilinearly over the
// photograph, so the size trades the sharpness of fine marks on a 24-megapixel photograph
// (about 3x enlargement for grain, where a 1-pixel scratch becomes a soft 3-pixel line, as on a
// print; 2.5x for the edges, whose torn outline is the sharpest feature) against decode time
// and pack size (a PNG of such noisy content is several times larger and slower to inflate).
// Papers are three-channel JPEGs, 2048 x 1366, 4:2:0 chroma.
//
// Qualities. Decoding time goes mostly into the entropy decoding of the faint background noise,
// so it follows the quality closely. Measured per item (best of 40 decodes, libjpeg-turbo, one
// core): grain 2048 x 1366 at quality 90 / 85 / 80 / 75: 10.2 / 8.7 / 7.6 / 7.0 ms (a heavy
// mask), 8.4 / 6.7 / 6.0 / 5.5 ms (a lighter one); the paper at 90 / 85 / 80: 8.7-8.9 / 7.0-7.3 /
// 6.3-6.7 ms; an edge mask at 90 / 80: 4.0 / 3.5 ms. A look decodes two grain masks, an edge and
// often a paper on every render, so grain at 80 and paper at 85 save about 3.5 ms a render.
// Enlarged 3x, as on a 24-megapixel photograph, grain at 80 keeps its scratches and specks as
// sharp as at 85 (only the faintest background noise softens; 75 smooths it visibly); the paper
// at 85 keeps its fibres, which fade at 80. Edges stay at 90 (little to gain, sharpest outline).
// A smaller paper (1600 x 1067) would decode in 4.4-5.1 ms, but its speckle and fibres go soft
// at that enlargement. The DCT method is the decoder's choice (the fast integer method saves
// only 0.2-0.4 ms an item and changes the decoded bytes).
#include "Encode.h"
#include "PackWriter.h"
#include "Textures.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>

using namespace twgen;

namespace
{
constexpr int maskWidth = 2048, maskHeight = 1366;
constexpr int borderWidth = 2400, borderHeight = 1600;
constexpr int thumbSize = 128;
constexpr int grainQuality = 80, paperQuality = 85;
constexpr int overlayCount = 95, heavyCount = 15, borderCount = 30, paperCount = 20, sketchCount = 8;

juce::String twoDigits (int n)
{
    return juce::String (n).paddedLeft ('0', 2);
}

struct Job
{
    int entry = 0, item = 0; // texture slot
    int thumbEntry = -1;     // thumbnail slot (same item index), or -1
    std::function<void (Bytes& main, Bytes& thumb)> make;
};

Bytes greyJpeg (const Field& f, int quality, bool invert = false)
{
    const auto grey = toGrey (f, invert);
    return encodeGreyJpeg (grey.data(), f.width, f.height, quality);
}

Bytes greyThumb (const Field& f, bool invert)
{
    return greyJpeg (resampleField (f, thumbSize, thumbSize), 90, invert);
}

Bytes rgbJpeg (const RgbImage& img, int quality)
{
    return encodeRgbJpeg (img.rgb.data(), img.width, img.height, quality);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tw_make_texture_pack <output.bin> [--plain]\n";
        return 2;
    }
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const bool plain = argc > 2 && juce::String (argv[2]) == "--plain";

    std::vector<twpack::Entry> entries;
    auto addEntry = [&entries] (const juce::String& name)
    {
        entries.push_back ({ name, {}, {}, false });
        return (int) entries.size() - 1;
    };
    const int overlays = addEntry ("Tarnishworks_Overlays");
    const int borders = addEntry ("Tarnishworks_Borders");
    const int backgrounds = addEntry ("Tarnishworks_Backgrounds");
    const int thumbOverlays = addEntry ("Tarnishworks_Thumbnail_Overlays");
    const int thumbBorders = addEntry ("Tarnishworks_Thumbnail_Borders");
    const int thumbBackgrounds = addEntry ("Tarnishworks_Thumbnail_Backgrounds");
    const int scrapbook = addEntry ("ScrapbookPapers");
    const int thumbScrapbook = addEntry ("Thumbnail_ScrapbookPapers");
    const int oil = addEntry ("Oil_Effect_General");
    const int shared = addEntry ("Generic_Shared_Content");
    const int quillmere = addEntry ("General_Quillmere_Content");

    std::vector<Job> jobs;
    auto addItem = [&] (int entry, int thumbEntry, const juce::String& name, std::function<void (Bytes&, Bytes&)> make)
    {
        const int item = (int) entries[(size_t) entry].items.size();
        entries[(size_t) entry].items.push_back ({ name.toStdString(), {} });
        if (thumbEntry >= 0)
            entries[(size_t) thumbEntry].items.push_back ({ name.toStdString(), {} });
        jobs.push_back ({ entry, item, thumbEntry, std::move (make) });
    };

    for (int i = 1; i <= overlayCount; ++i)
        addItem (overlays, thumbOverlays, "Overlay_" + twoDigits (i) + ".jpg",
                 [i] (Bytes& m, Bytes& t)
                 {
                     const Field f = makeOverlay (i, maskWidth, maskHeight);
                     m = greyJpeg (f, grainQuality);
                     t = greyThumb (f, true);
                 });
    for (int i = 1; i <= heavyCount; ++i)
        addItem (overlays, thumbOverlays, "h-texture_" + twoDigits (i) + ".jpg",
                 [i] (Bytes& m, Bytes& t)
                 {
                     const Field f = makeHeavyTexture (i, maskWidth, maskHeight);
                     m = greyJpeg (f, grainQuality);
                     t = greyThumb (f, true);
                 });
    for (int i = 1; i <= borderCount; ++i)
        addItem (borders, thumbBorders, "Border_" + twoDigits (i) + ".jpg",
                 [i] (Bytes& m, Bytes& t)
                 {
                     const Field f = makeBorder (i, borderWidth, borderHeight);
                     m = greyJpeg (f, 90);
                     t = greyThumb (f, false);
                 });
    for (int i = 0; i < paperCount; ++i)
        addItem (backgrounds, thumbBackgrounds, "Aged-Paper" + twoDigits (i) + ".jpg",
                 [i] (Bytes& m, Bytes& t)
                 {
                     const RgbImage p = makeAgedPaper (i, maskWidth, maskHeight);
                     m = rgbJpeg (p, paperQuality);
                     t = rgbJpeg (resampleRgb (p, thumbSize, thumbSize), 90);
                 });
    for (int i = 1; i <= sketchCount; ++i)
        addItem (scrapbook, thumbScrapbook, "sketch" + twoDigits (i) + ".jpg",
                 [i] (Bytes& m, Bytes& t)
                 {
                     const RgbImage p = makeSketchPaper (i, maskWidth, maskHeight);
                     m = rgbJpeg (p, 90);
                     t = rgbJpeg (resampleRgb (p, thumbSize, thumbSize), 90);
                 });
    addItem (oil, -1, "Canvas.jpg", [] (Bytes& m, Bytes&) { m = greyJpeg (makeCanvas (1024, 1024), 90); });
    addItem (shared, -1, "Newsprint_t.jpg", [] (Bytes& m, Bytes&) { m = greyJpeg (makeNewsprint (1024, 1024), 90); });
    addItem (shared, -1, "Fibers.jpg", [] (Bytes& m, Bytes&) { m = greyJpeg (makeFibres (1600, 1200, 91), 90); });
    for (int k = 1; k <= 4; ++k)
        addItem (quillmere, -1, "Gouche" + juce::String (k) + ".jpg",
                 [k] (Bytes& m, Bytes&) { m = greyJpeg (makeGouache (k, 1600, 1200), 90); });
    for (int k = 1; k <= 4; ++k)
        addItem (quillmere, -1, "Realism-" + juce::String (k) + ".jpg",
                 [k] (Bytes& m, Bytes&) { m = greyJpeg (makeRealism (k, 1600, 1200), 90); });
    addItem (quillmere, -1, "GrainF_t.jpg", [] (Bytes& m, Bytes&) { m = greyJpeg (makeFibres (1500, 1500, 17), 90); });
    addItem (quillmere, -1, "Fibers.jpg", [] (Bytes& m, Bytes&) { m = greyJpeg (makeFibres (1600, 1200, 92), 90); });

    // Work is spread over the cores; results land in their fixed slots, so the output does not
    // depend on the thread count or scheduling.
    std::atomic<size_t> next { 0 };
    auto worker = [&]
    {
        for (size_t j; (j = next++) < jobs.size();)
        {
            Bytes main, thumb;
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            jobs[j].make (main, thumb);
            if (std::getenv ("TW_GEN_VERBOSE") != nullptr)
                std::cerr << entries[(size_t) jobs[j].entry].items[(size_t) jobs[j].item].name << " "
                          << (int) (juce::Time::getMillisecondCounterHiRes() - t0) << " ms " << main.size() / 1024
                          << " KB\n";
            entries[(size_t) jobs[j].entry].items[(size_t) jobs[j].item].data = std::move (main);
            if (jobs[j].thumbEntry >= 0)
                entries[(size_t) jobs[j].thumbEntry].items[(size_t) jobs[j].item].data = std::move (thumb);
        }
    };
    const unsigned threads = juce::jlimit (1u, 16u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back (worker);
    for (auto& t : pool)
        t.join();

    const auto temp = output.getSiblingFile (output.getFileName() + ".part");
    // rename() replaces the old pack in one step, so a reader never finds the pack missing.
    if (! twpack::writePackFile (temp, entries, plain ? 0 : 1) ||
        std::rename (temp.getFullPathName().toRawUTF8(), output.getFullPathName().toRawUTF8()) != 0)
    {
        std::cerr << "tw_make_texture_pack: cannot write " << output.getFullPathName() << "\n";
        temp.deleteFile();
        return 1;
    }
    std::cout << "texture pack: " << jobs.size() << " textures, " << output.getSize() / (1024 * 1024) << " MB\n";
    return 0;
}
