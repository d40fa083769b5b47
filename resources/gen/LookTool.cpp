// Factory data and review sheets of the seven looks, made by the looks themselves.
//
//   tw_look_tool presets <preset folder>
//       Writes the factory preset texts "<type> NN.pre" into <preset folder>/<type>/ from each
//       look's randomiser with fixed seeds ("Grunge 01.pre" is the fixed first preset and is left
//       to the resource generator).
//   tw_look_tool thumbs <output folder> [photo]
//       Renders every compiled-in preset of the seven looks on the sample photograph and writes
//       "<type> NN.jpg" thumbnails.
//   tw_look_tool bundles <output folder> [photo]
//       The build step: the compiled-in preset bundles with every ".jpg" entry replaced by the
//       thumbnail its own look renders of the sample photograph, written as TwPresetData.cpp
//       (tables) over TwPresetData.blob (bytes); both rewritten only when their content changes.
//   tw_look_tool sheet <output folder> <photo> [photo...]
//       looks.png: each photograph at the working size (fitted into 1301 x 975) and the seven
//       looks of it; presets.png: all 140 compiled-in presets rendered as thumbnails.
#include "effects/BuiltInPresets.h"
#include "effects/GrungeLooks.h"
#include "effects/RenderOnce.h"
#include "imagecore/resources/EmbeddedResources.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "imagecore/resources/SxResourcePack.h"
#include "resources/gen/GeneratedTables.h"
#include "TwSamplePhoto.h"
#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>
#include <memory>

namespace
{
const char* const lookTypes[] = { "Grunge", "Pop Grunge", "Bleached", "Distressed", "Gritty", "Worn", "Worn Pop" };
constexpr int thumbnailSize = 200;
constexpr float thumbnailQuality = 0.88f; // of every JPEG the tool writes
// Every render starts the random sequence here, so the factory data never changes between builds.
constexpr int renderSeed = 20261212;
const char* const defaultSample = TW_SAMPLE_PHOTO_PNG;

// A fixed seed per preset, so the factory data never changes between builds.
int presetSeed (const juce::String& typeName, int number)
{
    return (int) (typeName.hashCode() & 0x7fffffff) ^ (number * 7919);
}

// The photograph; null (and said why) when it cannot be read: factory thumbnails of anything
// else would be compiled in as if they were right.
std::unique_ptr<SxImageRgbaBytes> loadPhoto (const juce::String& path)
{
    const juce::Image image = tw::loadImageFrom (juce::File (path));
    if (! image.isValid())
    {
        std::cerr << "tw_look_tool: cannot read the photograph " << path << "\n";
        return nullptr;
    }
    return std::unique_ptr<SxImageRgbaBytes> (SxImageRgbaBytes::createFromJuceImage (image));
}

std::unique_ptr<SxImageRgbaBytes> fitted (const SxImageRgbaBytes& photo, int maxWidth, int maxHeight)
{
    std::unique_ptr<SxImageRgbaBytes> copy (photo.clone());
    const float k = juce::jmin (1.0f, (float) maxWidth / (float) photo.width, (float) maxHeight / (float) photo.height);
    copy->resize (juce::jmax (1, (int) (photo.width * k)), juce::jmax (1, (int) (photo.height * k)), 4);
    return copy;
}

// A centred square of the photograph, thumbnailSize on a side.
std::unique_ptr<SxImageRgbaBytes> thumbnailInput (const SxImageRgbaBytes& photo)
{
    const int side = juce::jmin (photo.width, photo.height);
    auto square = std::make_unique<SxImageRgbaBytes> (thumbnailSize, thumbnailSize);
    const FloatBox from ((float) ((photo.width - side) / 2), (float) ((photo.height - side) / 2),
                         (float) ((photo.width - side) / 2 + side), (float) ((photo.height - side) / 2 + side));
    square->resampleFrom (photo, from, square->getBounds(), 4);
    return square;
}

juce::Image toFrameworkImage (SxImageRgbaBytes& image)
{
    return image.toJuceImage().createCopy();
}

bool writeImage (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    if (file.hasFileExtension ("jpg"))
    {
        tw::JPEGImageFormat jpeg;
        jpeg.setQuality (thumbnailQuality);
        return jpeg.writeImageToStream (image, out);
    }
    tw::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

juce::MemoryBlock jpegBytes (const juce::Image& image)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream stream (block, false);
        tw::JPEGImageFormat jpeg;
        jpeg.setQuality (thumbnailQuality);
        jpeg.writeImageToStream (image, stream);
    }
    return block;
}

bool loadPresetText (Layer& look, const char* data, int size)
{
    auto xml = parsePlistText (juce::String::fromUTF8 (data, size));
    if (xml == nullptr)
        return false;
    SxPropertySet set;
    set.loadFromPlist (*xml);
    LayerSaveOptions options;
    look.loadState (set, options);
    return true;
}

//==============================================================================
int writePresets (const juce::File& folder)
{
    for (const char* type : lookTypes)
    {
        const auto dir = folder.getChildFile (type);
        dir.createDirectory();
        for (int k = 1; k <= 20; ++k)
        {
            if (juce::String (type) == "Grunge" && k == 1)
                continue;
            seedGlobalRandom (presetSeed (type, k));
            auto look = createGrungeLook (type);
            look->randomize();

            SxPropertySet set;
            {
                const Grunge::ScopedPresetPrecision precision;
                LayerSaveOptions options;
                look->saveState (set, options);
            }
            for (const char* layerKey : { "layerName", "layerOpacity", "visible" })
                set.removeValue (layerKey);
            const auto text = createPlistDocumentText (*set.createPlistXml());
            const auto file =
                dir.getChildFile (juce::String (type) + " " + juce::String (k).paddedLeft ('0', 2) + ".pre");
            if (! file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
        }
    }
    return 0;
}

// Every ".pre" entry of the compiled-in bundles rendered as a thumbnail, spread over a few threads
// (each render seeds its own thread's generator, so the bytes do not depend on the spread), in
// bundle order; presets that cannot be read or rendered are left out.
struct Thumbnail
{
    juce::String type;
    int entryIndex = 0; // of the ".pre" entry in its look's bundle
    juce::String name;  // the entry's name without ".pre"
    juce::Image image;
};

std::vector<Thumbnail> renderPresetThumbnails (const SxImageRgbaBytes& photo)
{
    std::vector<Thumbnail> thumbs;
    for (const char* type : lookTypes)
        if (const auto* bundle = BuiltInPresets::bundle (type))
            for (int i = 0; i < bundle->count; ++i)
                if (juce::String (bundle->names[i]).endsWithIgnoreCase (".pre"))
                    thumbs.push_back ({ type, i, juce::String (bundle->names[i]).dropLastCharacters (4), {} });

    auto input = thumbnailInput (photo);
    const float scale = (float) thumbnailSize / (float) juce::jmin (photo.width, photo.height);
    std::atomic<size_t> next { 0 };
    auto work = [&]
    {
        for (size_t j = next++; j < thumbs.size(); j = next++)
        {
            auto& thumb = thumbs[j];
            const auto* bundle = BuiltInPresets::bundle (thumb.type);
            auto look = createGrungeLook (thumb.type);
            std::unique_ptr<SxImageRgbaBytes> copy (input->clone());
            if (! loadPresetText (*look, bundle->data[thumb.entryIndex], bundle->sizes[thumb.entryIndex]))
                continue;
            if (auto out = renderLayerOnce (*look, *copy, renderSeed, scale))
                thumb.image = toFrameworkImage (*out);
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back (work);
    for (auto& w : workers)
        w.join();
    thumbs.erase (
        std::remove_if (thumbs.begin(), thumbs.end(), [] (const Thumbnail& t) { return ! t.image.isValid(); }),
        thumbs.end());
    return thumbs;
}

int writeBundles (const juce::File& folder, const juce::String& photoPath)
{
    // Thumbnails rendered without textures would be compiled in as if they were right.
    if (SxResourcePack::getEntries().empty())
    {
        std::cerr << "tw_look_tool: no texture pack beside the tool; the preset thumbnails need it\n";
        return 1;
    }
    folder.createDirectory();
    auto photo = loadPhoto (photoPath);
    if (photo == nullptr)
        return 1;
    const auto thumbs = renderPresetThumbnails (*photo);

    const juce::String blobSymbol = "tw_preset_blob";
    juce::MemoryBlock blob;
    juce::String tables, bundles;
    int bundleIndex = 0;
    for (const auto* bundle : BuiltInPresets::bundles())
    {
        const juce::String p = "preset" + juce::String (bundleIndex++);
        std::vector<twgen::TableEntry> entries;
        for (int i = 0; i < bundle->count; ++i)
        {
            const juce::String name (bundle->names[i]);
            const void* bytes = bundle->data[i];
            size_t size = (size_t) bundle->sizes[i];
            // A thumbnail entry takes the render of the ".pre" entry that follows it.
            juce::MemoryBlock jpeg;
            if (name.endsWithIgnoreCase (".jpg") && i + 1 < bundle->count)
                for (const auto& thumb : thumbs)
                    if (thumb.type == juce::String (bundle->bundleName) && thumb.entryIndex == i + 1)
                        jpeg = jpegBytes (thumb.image);
            if (jpeg.getSize() > 0)
            {
                bytes = jpeg.getData();
                size = jpeg.getSize();
            }
            while (blob.getSize() % 16 != 0)
                blob.append ("", 1);
            const size_t offset = blob.getSize();
            blob.append (bytes, size);
            entries.push_back ({ name, size, offset });
        }
        tables << twgen::bundleTables (p, blobSymbol, entries);
        bundles << "\n    { " << twgen::cString (bundle->bundleName) << ", " << bundle->count << ", " << p << "Names, "
                << p << "Sizes, " << p << "Data },";
    }
    blob.append ("", 1);

    const auto blobFile = folder.getChildFile ("TwPresetData.blob");
    if (! twgen::writeIfChanged (blobFile, blob.getData(), blob.getSize()))
        return 1;
    juce::String cpp;
    cpp << twgen::blobSourceOpening ("tw_look_tool bundles", blobSymbol, blobFile) << tables
        << "const EmbeddedResourceBundle renderedPresetBundles[" << bundleIndex << "] {" << bundles << "\n};\n}\n\n"
        << "const EmbeddedResourceBundle* presetBundleTable() { return renderedPresetBundles; }\n"
        << "int presetBundleCount() { return " << bundleIndex << "; }\n}\n";
    const auto cppFile = folder.getChildFile ("TwPresetData.cpp");
    return twgen::writeIfChanged (cppFile, cpp.toRawUTF8(), cpp.getNumBytesAsUTF8()) ? 0 : 1;
}

int writeThumbnails (const juce::File& folder, const juce::String& photoPath)
{
    auto photo = loadPhoto (photoPath);
    if (photo == nullptr)
        return 1;
    folder.createDirectory();
    for (auto& t : renderPresetThumbnails (*photo))
        if (! writeImage (t.image, folder.getChildFile (t.name + ".jpg")))
            return 1;
    return 0;
}

int writeSheets (const juce::File& folder, const juce::StringArray& photos)
{
    folder.createDirectory();
    const int cellW = 420, cellH = 330, label = 22;

    // The looks on every photograph.
    juce::Image sheet (juce::Image::RGB, cellW * 8, (cellH + label) * photos.size(), true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff202428));
        g.setFont (16.0f);
        for (int row = 0; row < photos.size(); ++row)
        {
            auto photo = loadPhoto (photos[row]);
            if (photo == nullptr)
                return 1;
            auto working = fitted (*photo, 1301, 975);
            const float scale = (float) working->width / (float) photo->width;
            auto draw = [&] (int column, SxImageRgbaBytes& image, const juce::String& title)
            {
                const juce::Rectangle<int> area (column * cellW, row * (cellH + label), cellW, cellH);
                g.drawImageWithin (toFrameworkImage (image), area.getX() + 4, area.getY() + 4, cellW - 8, cellH - 8,
                                   juce::RectanglePlacement::centred);
                g.setColour (juce::Colours::white);
                g.drawText (title, area.getX(), area.getBottom(), cellW, label, juce::Justification::centred);
            };
            draw (0, *working, "Original");
            int column = 1;
            for (const char* type : lookTypes)
            {
                seedGlobalRandom (presetSeed (type, 99));
                auto look = createGrungeLook (type);
                look->randomize();
                if (auto out = renderLayerOnce (*look, *working, renderSeed, scale))
                    draw (column, *out, look->getStyleName());
                ++column;
            }
        }
    }
    if (! writeImage (sheet, folder.getChildFile ("looks.png")))
        return 1;

    // Every preset as its thumbnail.
    auto photo = loadPhoto (photos[0]);
    if (photo == nullptr)
        return 1;
    const auto thumbs = renderPresetThumbnails (*photo);
    const int t = 150, columns = 20;
    const int rows = ((int) thumbs.size() + columns - 1) / columns;
    juce::Image presetSheet (juce::Image::RGB, columns * (t + 6), juce::jmax (1, rows) * (t + 24), true);
    {
        juce::Graphics g (presetSheet);
        g.fillAll (juce::Colour (0xff202428));
        g.setFont (11.0f);
        for (size_t i = 0; i < thumbs.size(); ++i)
        {
            const int x = (int) (i % columns) * (t + 6), y = (int) (i / columns) * (t + 24);
            g.drawImageWithin (thumbs[i].image, x + 3, y + 3, t, t, juce::RectanglePlacement::centred);
            g.setColour (juce::Colours::white);
            g.drawText (thumbs[i].name, x, y + t + 4, t + 6, 16, juce::Justification::centred);
        }
    }
    return writeImage (presetSheet, folder.getChildFile ("presets.png")) ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceSystem;
    const juce::StringArray args (argv + 1, argc - 1);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (args.size() >= 2 && args[0] == "presets")
        return writePresets (cwd.getChildFile (args[1]));
    if (args.size() >= 2 && args[0] == "thumbs")
        return writeThumbnails (cwd.getChildFile (args[1]), args.size() > 2 ? args[2] : juce::String (defaultSample));
    if (args.size() >= 2 && args[0] == "bundles")
        return writeBundles (cwd.getChildFile (args[1]), args.size() > 2 ? args[2] : juce::String (defaultSample));
    if (args.size() >= 3 && args[0] == "sheet")
    {
        juce::StringArray photos;
        for (int i = 2; i < args.size(); ++i)
            photos.add (args[i]);
        return writeSheets (cwd.getChildFile (args[1]), photos);
    }
    std::cerr << "usage: tw_look_tool presets <folder> | thumbs <folder> [photo] | bundles <folder> [photo]"
                 " | sheet <folder> <photo>...\n";
    return 2;
}
