// Draws the interface images and icons, writes the factory preset files that exist so far and
// packs all of it into one blob with the tables of the compiled-in bundles.
// Usage: tw_make_resource_data <data folder> <preset folder> <output folder>
//
// Output (rewritten only when the content changes, so the build does not recompile needlessly):
//   tw_resources.blob      every file's bytes, back to back
//   TwResourceData.cpp     the bundle and named-resource tables over the blob (.incbin)
//   UiImages.h             a pointer and size constant per interface and text-tool image
#include "Encode.h"
#include "GeneratedTables.h"
#include "InterfaceArt.h"
#include <iostream>
#include <map>
#include <set>

using namespace twgen;

namespace
{
struct FileItem
{
    juce::String name;
    Bytes bytes;
    size_t offset = 0;
};

struct Bundle
{
    juce::String title;
    std::vector<FileItem> files;
};

// The file's bytes; empty when it cannot be read.
Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock m;
    if (! file.loadFileAsData (m))
        return {};
    return Bytes ((const uint8_t*) m.getData(), (const uint8_t*) m.getData() + m.getSize());
}

juce::StringArray readLines (const juce::File& f)
{
    juce::StringArray lines;
    lines.addLines (f.loadFileAsString());
    lines.removeEmptyStrings();
    juce::StringArray out;
    for (auto& l : lines)
        if (! l.startsWith ("#"))
            out.add (l.trimEnd());
    return out;
}

std::map<juce::String, ArtSize> readSizes (const juce::File& f)
{
    std::map<juce::String, ArtSize> sizes;
    for (auto& line : readLines (f))
    {
        juce::StringArray parts;
        parts.addTokens (line, "|", "");
        if (parts.size() == 3)
            sizes[parts[0]] = { parts[1].getIntValue(), parts[2].getIntValue() };
    }
    return sizes;
}

// The images that are JPEG files; everything else is PNG.
bool isJpegImage (const juce::String& name)
{
    return name == "segment-button" || name == "segment-button-pressed" || name == "Quillmere_Wizard_Page_1" ||
           name == "Quillmere_Wizard_Page_1_Phone";
}

// Some files have a fixed byte count; a PNG smaller than that is filled up with a private chunk.
size_t fixedSize (const juce::String& name)
{
    if (name == "ui_arrow-right")
        return 335;
    return 0;
}

Bytes drawImageFile (const juce::String& name, const std::map<juce::String, ArtSize>& sizes)
{
    const auto it = sizes.find (name);
    const ArtSize size = it != sizes.end() ? it->second : defaultArtSize (name);
    const juce::Image image = drawInterfaceImage (name, size.width, size.height);
    if (isJpegImage (name))
        return encodeImageJpeg (image, 88);
    return encodePng (image, fixedSize (name));
}

// "Grunge 01.pre": the first factory preset of the grunge look, in the document layout of the
// property-list text (CR LF line ends, two-space indentation, every value a string).
Bytes grungePresetOne()
{
    static const char* const pairs[][2] = { { "imageFadeOut", "0.0101884492" },
                                            { "toneColorRed", "83" },
                                            { "toneColorGreen", "108" },
                                            { "toneColorBlue", "71" },
                                            { "toneColorAlpha", "255" },
                                            { "toneColorStrength", "0.2218059" },
                                            { "agedColorRed", "68" },
                                            { "agedColorGreen", "68" },
                                            { "agedColorBlue", "2" },
                                            { "agedColorAlpha", "255" },
                                            { "strength", "0.431261152" },
                                            { "grunge2ColorRed", "108" },
                                            { "grunge2ColorGreen", "60" },
                                            { "grunge2ColorBlue", "70" },
                                            { "grunge2ColorAlpha", "255" },
                                            { "grunge2Strength", "0.214607462" },
                                            { "paperColorRed", "0" },
                                            { "paperColorGreen", "0" },
                                            { "paperColorBlue", "0" },
                                            { "paperColorAlpha", "255" },
                                            { "borderStrength", "1" },
                                            { "grungeFileName", "Overlay_06" },
                                            { "grunge2FileName", "h-texture_13" },
                                            { "borderFileName", "Border_04" } };
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist>\r\n  <dict>\r\n";
    for (const auto& p : pairs)
        text += std::string ("    <key>") + p[0] + "</key>\r\n    <string>" + p[1] + "</string>\r\n";
    text += "  </dict>\r\n</plist>\r\n";
    return Bytes (text.begin(), text.end());
}

Bytes entitlements()
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\r\n"
        "<plist version=\"1.0\">\r\n<dict>\r\n"
        "\t<key>com.apple.security.app-sandbox</key>\r\n\t<true/>\r\n"
        "\t<key>com.apple.security.assets.pictures.read-write</key>\r\n\t<true/>\r\n"
        "\t<key>com.apple.security.files.user-selected.read-write</key>\r\n\t<true/>\r\n"
        "\t<key>com.apple.security.print</key>\r\n\t<true/>\r\n"
        "</dict>\r\n</plist>\r\n";
    return Bytes (text.begin(), text.end());
}

juce::Image scaled (const juce::Image& src, int size)
{
    juce::Image out (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageWithin (src, 0, 0, size, size, juce::RectanglePlacement::stretchToFit);
    return out;
}

juce::String identifierFor (const juce::String& name, const juce::String& extension)
{
    juce::String id;
    for (auto c : name)
        id << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("_"));
    if (juce::CharacterFunctions::isDigit (id[0]))
        id = "_" + id;
    return id + "_" + extension;
}

std::vector<TableEntry> tableEntries (const std::vector<FileItem>& files)
{
    std::vector<TableEntry> entries;
    for (const auto& f : files)
        entries.push_back ({ f.name, f.bytes.size(), f.offset });
    return entries;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::cerr << "usage: tw_make_resource_data <data folder> <preset folder> <output folder>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juceSystem;
    const juce::File dataDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File presetDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::File outDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
    outDir.createDirectory();

    const auto sizes = readSizes (dataDir.getChildFile ("image_sizes.txt"));
    const auto uiNames = readLines (dataDir.getChildFile ("ui_images.txt"));
    const auto textToolNames = readLines (dataDir.getChildFile ("text_tool_images.txt"));

    // Names that differ only in case would make lookups depend on table order.
    {
        std::set<juce::String> seen;
        for (const auto& list : { uiNames, textToolNames })
            for (const auto& n : list)
                if (! seen.insert (n.toLowerCase()).second)
                {
                    std::cerr << "duplicate image name " << n << "\n";
                    return 1;
                }
    }

    std::vector<Bundle> bundles;
    Bundle ui { "UI", {} };
    for (const auto& n : uiNames)
        ui.files.push_back ({ n, drawImageFile (n, sizes) });
    Bundle textTool { "Text tool", {} };
    for (const auto& n : textToolNames)
        textTool.files.push_back ({ n, drawImageFile (n, sizes) });

    for (const auto& f : ui.files)
        if (fixedSize (f.name) != 0 && f.bytes.size() != fixedSize (f.name))
            std::cerr << "note: " << f.name << " is " << f.bytes.size() << " bytes\n";

    // Preset bundles: per look, the files of its preset folder in number order ("<type> NN.jpg",
    // "<type> NN.pre"); the first grunge preset is written here when the folder lacks it, and a
    // preset without a rendered thumbnail gets a placeholder.
    const char* const presetTypes[] = {
        "Bleached", "Grunge", "Distressed", "Gritty", "Pop Grunge", "Worn", "Worn Pop"
    };
    std::vector<Bundle> presets;
    for (const char* type : presetTypes)
    {
        Bundle b { type, {} };
        const auto folder = presetDir.getChildFile (type);
        for (int k = 1; k <= 20; ++k)
        {
            const juce::String base = juce::String (type) + " " + juce::String (k).paddedLeft ('0', 2);
            const auto preFile = folder.getChildFile (base + ".pre"), jpgFile = folder.getChildFile (base + ".jpg");
            Bytes pre;
            if (preFile.existsAsFile())
                pre = readBytes (preFile);
            else if (juce::String (type) == "Grunge" && k == 1)
                pre = grungePresetOne();
            if (pre.empty())
                continue;
            const Bytes jpg = jpgFile.existsAsFile() ? readBytes (jpgFile)
                                                     : encodeImageJpeg (drawPresetPlaceholder (base, 200, 200), 88);
            b.files.push_back ({ base + ".jpg", jpg });
            b.files.push_back ({ base + ".pre", pre });
        }
        presets.push_back (std::move (b));
    }

    // Named resources: the icons (each filled to its fixed byte count) and the entitlements.
    const juce::Image icon = drawAppIcon (1024);
    std::vector<FileItem> named;
    named.push_back ({ "icon_128x128_png", encodePng (scaled (icon, 128), 37261) });
    named.push_back ({ "icon_256x256_png", encodePng (scaled (icon, 256), 129101) });
    named.push_back ({ "icon_512x512_png", encodePng (scaled (icon, 512), 462414) });
    named.push_back ({ "icon_512x5122x_png", encodePng (icon, 1487066) });
    named.push_back ({ "Tarnishworks_entitlements", entitlements() });

    // One blob; each file 16-byte aligned.
    Bytes blob;
    auto place = [&blob] (FileItem& f)
    {
        while (blob.size() % 16 != 0)
            blob.push_back (0);
        f.offset = blob.size();
        blob.insert (blob.end(), f.bytes.begin(), f.bytes.end());
    };
    for (auto& f : ui.files)
        place (f);
    for (auto& f : textTool.files)
        place (f);
    for (auto& b : presets)
        for (auto& f : b.files)
            place (f);
    for (auto& f : named)
        place (f);
    blob.push_back (0);

    const juce::File blobFile = outDir.getChildFile ("tw_resources.blob");
    if (! writeIfChanged (blobFile, blob.data(), blob.size()))
        return 1;

    // Tables.
    juce::String cpp;
    const juce::String blobSymbol = "tw_resource_blob";
    cpp << blobSourceOpening ("tw_make_resource_data", blobSymbol, blobFile)
        << bundleTables ("ui", blobSymbol, tableEntries (ui.files))
        << bundleTables ("textTool", blobSymbol, tableEntries (textTool.files));
    for (size_t i = 0; i < presets.size(); ++i)
        cpp << bundleTables ("preset" + juce::String ((int) i), blobSymbol, tableEntries (presets[i].files));
    cpp << "}\n\n";
    cpp << "extern const EmbeddedResourceBundle uiBundle { \"UI\", " << (int) ui.files.size()
        << ", uiNames, uiSizes, uiData };\n";
    cpp << "extern const EmbeddedResourceBundle textToolBundle { \"Text tool\", " << (int) textTool.files.size()
        << ", textToolNames, textToolSizes, textToolData };\n";
    cpp << "extern const int placeholderPresetBundleCount = " << (int) presets.size() << ";\n";
    cpp << "extern const EmbeddedResourceBundle placeholderPresetBundles[" << (int) presets.size() << "] {";
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const juce::String p = "preset" + juce::String ((int) i);
        cpp << "\n    { " << cString (presets[i].title) << ", " << (int) presets[i].files.size() << ", " << p
            << "Names, " << p << "Sizes, " << p << "Data },";
    }
    cpp << "\n};\n\n";
    // "icon_png" is the same file as the 1024-pixel icon.
    cpp << "extern const int namedCount = " << (int) named.size() + 1 << ";\n";
    cpp << "extern const char* const namedNames[] = {";
    for (auto& f : named)
        cpp << " " << cString (f.name) << ",";
    cpp << " \"icon_png\" };\nextern const int namedSizes[] = {";
    for (auto& f : named)
        cpp << " " << (int) f.bytes.size() << ",";
    cpp << " " << (int) named[3].bytes.size() << " };\nextern const char* const namedData[] = {";
    for (auto& f : named)
        cpp << " tw_resource_blob + " << (juce::int64) f.offset << ",";
    cpp << " tw_resource_blob + " << (juce::int64) named[3].offset << " };\n}\n";
    const auto cppText = cpp.toStdString();
    if (! writeIfChanged (outDir.getChildFile ("TwResourceData.cpp"), cppText.data(), cppText.size()))
        return 1;

    // Per-image constants for code that hands images to the framework's image cache.
    juce::String h;
    h << "// Generated by tw_make_resource_data. Do not edit.\n#pragma once\n\n"
      << "extern \"C\" const char tw_resource_blob[];\n\n";
    auto emitConstants = [&h] (const juce::String& ns, const std::vector<FileItem>& files)
    {
        h << "namespace " << ns << "\n{\n";
        std::set<juce::String> used;
        for (auto& f : files)
        {
            juce::String id = identifierFor (f.name, isJpegImage (f.name) ? "jpg" : "png");
            while (! used.insert (id).second)
                id << "_";
            h << "inline const char* const " << id << " = tw_resource_blob + " << (juce::int64) f.offset << ";\n"
              << "constexpr int " << id << "Size = " << (int) f.bytes.size() << ";\n";
        }
        h << "}\n\n";
    };
    emitConstants ("UiImages", ui.files);
    emitConstants ("TextToolImages", textTool.files);
    const auto hText = h.toStdString();
    if (! writeIfChanged (outDir.getChildFile ("UiImages.h"), hText.data(), hText.size()))
        return 1;

    std::cout << "resource data: " << ui.files.size() << " interface images, " << textTool.files.size()
              << " text-tool images, " << blob.size() / 1024 << " KB\n";
    return 0;
}
