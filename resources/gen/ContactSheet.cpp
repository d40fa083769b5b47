// Renders contact sheets of everything the build generated, read back through the image core's
// own readers (the resource pack reader and the named-image registry), into PNG files.
// Usage: tw_contact_sheet <output folder> [pack file]
//   textures-<entry>-<page>.png   every item of every pack entry, with its name
//   interface-<page>.png          every registered interface and text-tool image, with its name
//   named-and-presets.png         the named resources and the factory preset thumbnails
#include "effects/BuiltInPresets.h"
#include "imagecore/resources/EmbeddedResources.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/resources/SxResourcePack.h"
#include <iostream>

namespace
{
const juce::Colour sheetBack (0xff202226), labelColour (0xffd8dcdf);

// Lays 8-pixel squares from the top left corner of r, to show where an image is transparent. The
// intersection trims the last ones: a width of 174 ends with a square 6 wide.
void drawChecker (juce::Graphics& g, juce::Rectangle<int> r)
{
    for (int y = r.getY(); y < r.getBottom(); y += 8)
        for (int x = r.getX(); x < r.getRight(); x += 8)
        {
            g.setColour (((x / 8 + y / 8) & 1) != 0 ? juce::Colour (0xff4a4d52) : juce::Colour (0xff3c3f44));
            g.fillRect (juce::Rectangle<int> (x, y, 8, 8).getIntersection (r));
        }
}

// An invalid image is allowed: its cell keeps its place and label and gets a red frame.
struct Cell
{
    juce::String label;
    juce::Image image;
};

// Lays cells out in pages of columns x rows; each image is fitted into its cell (never enlarged
// for interface images, so their pixel size shows).
void writePages (const juce::File& folder, const juce::String& prefix, const std::vector<Cell>& cells, int columns,
                 int rows, int cellW, int cellH, bool enlarge, bool checker)
{
    // No cells means no pages and no file. 100 cells at 6 x 6 make pages of 36, 36 and 28.
    const int labelH = 16, perPage = columns * rows;
    for (int page = 0; page * perPage < (int) cells.size(); ++page)
    {
        const int count = juce::jmin (perPage, (int) cells.size() - page * perPage);
        // Rounded up, so the last page is only as high as it needs: 28 cells in 6 columns give 33
        // / 6 = 5 rows.
        const int usedRows = (count + columns - 1) / columns;
        juce::Image sheet (juce::Image::RGB, columns * cellW, usedRows * (cellH + labelH), true);
        juce::Graphics g (sheet);
        g.fillAll (sheetBack);
        g.setFont (juce::Font (11.0f));
        for (int i = 0; i < count; ++i)
        {
            const auto& cell = cells[(size_t) (page * perPage + i)];
            // Filled row by row, with a margin of 3 on each side. In 300 x 210 cells with 6
            // columns, cell 8 is in column 2 of row 1, and its box starts at (603, 229) and
            // measures 294 x 204.
            const juce::Rectangle<int> box ((i % columns) * cellW + 3, (i / columns) * (cellH + labelH) + 3, cellW - 6,
                                            cellH - 6);
            if (checker)
                drawChecker (g, box);
            if (cell.image.isValid())
            {
                // A small image gets a target of its own size, centred, unless enlarging is
                // wanted. A larger one is scaled down to the box in either case, keeping its
                // proportions.
                auto target = box;
                if (! enlarge && cell.image.getWidth() <= box.getWidth() && cell.image.getHeight() <= box.getHeight())
                    target = box.withSizeKeepingCentre (cell.image.getWidth(), cell.image.getHeight());
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                g.drawImageWithin (cell.image, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                                   juce::RectanglePlacement::centred);
            }
            else
            {
                g.setColour (juce::Colours::red);
                g.drawRect (box, 2);
            }
            // The label is squeezed to 70 % of its width at the least before it is shortened.
            g.setColour (labelColour);
            g.drawFittedText (cell.label, box.getX(), box.getBottom() + 2, box.getWidth(), labelH,
                              juce::Justification::centred, 1, 0.7f);
        }
        const auto file = folder.getChildFile (prefix + "-" + juce::String (page + 1).paddedLeft ('0', 2) + ".png");
        // JUCE's output stream appends to an existing file, so an old sheet has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (out.openedOk())
            png.writeImageToStream (sheet, out);
        std::cout << file.getFullPathName() << "\n";
    }
}
} // namespace

// Returns 2 for missing arguments, 1 when a pack or registry image did not decode, otherwise 0, so
// a build step can test the result.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tw_contact_sheet <output folder> [pack file]\n";
        return 2;
    }
    // JUCE has to be initialised before fonts and images are used, and stay so until main ends.
    const juce::ScopedJuceInitialiser_GUI juceSystem;
    // getChildFile takes an absolute argument as it is, so relative and absolute paths both work.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    // Set before the pack is first asked for its entries.
    if (argc > 2)
        SxResourcePack::setPackFileOverride (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    int missing = 0;
    const auto& entries = SxResourcePack::getEntries();
    // Not fatal: the loop below has nothing to do, and the other sheets are still written.
    if (entries.empty())
        std::cerr << "no resource pack at " << SxResourcePack::getPackFile().getFullPathName() << "\n";
    for (const auto& entry : entries)
    {
        if (entry.count == 0)
            continue;
        std::vector<Cell> cells;
        for (const auto& item : entry.itemNames)
        {
            // The label gets the size of the image as loaded, because the cell holds a reduced
            // copy.
            auto image = SxResourcePack::loadImage (entry.name, item);
            missing += image.isValid() ? 0 : 1;
            const juce::String size =
                image.isValid() ? " " + juce::String (image.getWidth()) + "x" + juce::String (image.getHeight())
                                : " (bad)";
            // Copies are at most 480 wide, which limits the memory a large entry takes: 1920 x
            // 1080 becomes 480 x 270. The height is at least 1, as 2000 x 3 would otherwise round
            // down to 0.
            cells.push_back ({ SxResourcePack::nameWithoutExtension (item) + size,
                               image.isValid() ? image.rescaled (juce::jmin (image.getWidth(), 480),
                                                                 juce::jmax (1, image.getHeight() *
                                                                                    juce::jmin (image.getWidth(), 480) /
                                                                                    image.getWidth()))
                                               : juce::Image() });
        }
        // Thumbnails go 120 to a page in square cells, other entries 36 to a page in wider ones.
        const bool thumbs = entry.name.contains ("Thumbnail");
        writePages (folder, "textures-" + entry.name, cells, thumbs ? 12 : 6, thumbs ? 10 : 6, thumbs ? 140 : 300,
                    thumbs ? 140 : 210, true, false);
    }

    std::vector<Cell> ui;
    const auto& registry = getResourceRegistry();
    for (size_t i = 0; i < registry.names.size(); ++i)
    {
        auto image = tw::loadImageFrom (registry.data[i], (size_t) registry.sizes[i]);
        missing += image.isValid() ? 0 : 1;
        ui.push_back ({ registry.names[i] + (image.isValid() ? " " + juce::String (image.getWidth()) + "x" +
                                                                   juce::String (image.getHeight())
                                                             : ""),
                        image });
    }
    // Not enlarged and on a checkerboard, so both pixel size and transparency can be seen.
    writePages (folder, "interface", ui, 8, 10, 180, 110, false, true);

    std::vector<Cell> other;
    for (const char* name : { "icon_128x128_png", "icon_256x256_png", "icon_512x512_png", "icon_png" })
    {
        int size = 0;
        const char* data = NamedResources::getNamedResource (name, size);
        // Here the label tells the size of the data in bytes, not pixels.
        other.push_back (
            { juce::String (name) + " " + juce::String (size) + " B", tw::loadImageFrom (data, (size_t) size) });
    }
    // A bundle can hold other files too; only names ending in .jpg are taken as thumbnails.
    for (const auto* bundle : BuiltInPresets::bundles())
        for (int i = 0; i < bundle->count; ++i)
            if (juce::String (bundle->names[i]).endsWith (".jpg"))
                other.push_back ({ bundle->names[i], tw::loadImageFrom (bundle->data[i], (size_t) bundle->sizes[i]) });
    writePages (folder, "named-and-presets", other, 4, 4, 280, 280, true, true);

    std::cout << (missing == 0 ? "all images decoded\n" : juce::String (missing) + " images did not decode\n");
    return missing == 0 ? 0 : 1;
}
