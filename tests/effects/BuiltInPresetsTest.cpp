/*
 * Checks one preset bundle closely: the Grunge bundle is fetched by its type name, its first
 * settings text is measured and sampled at both ends, and its first thumbnail is decoded.
 */
#include "effects/BuiltInPresets.h"
#include "imagecore/pixels/SxImage.h"
#include <gtest/gtest.h>
#include <memory>

TEST (BuiltInPresets, GrungePresetOneIsExactAndFoundByItsFullName)
{
    const auto* bundle = BuiltInPresets::bundle ("Grunge");
    ASSERT_NE (bundle, nullptr);
    EXPECT_EQ (BuiltInPresets::bundles().size(), 7u);
    EXPECT_EQ (BuiltInPresets::bundle ("Sepia"), nullptr);
    EXPECT_EQ (juce::String (bundle->names[0]), "Grunge 01.jpg");
    EXPECT_EQ (juce::String (bundle->names[1]), "Grunge 01.pre");

    const char* data = nullptr;
    int size = 0;
    // The lookup ignores case, so ".PRE" finds the ".pre" entry, but the number must match as
    // written: "Grunge 1.pre", without the leading zero, is not found below.
    ASSERT_TRUE (bundle->findBundleResource ("Grunge 01.PRE", data, size));
    EXPECT_EQ (size, 1488);
    // The text is built with the explicit size, so endsWith tests the resource's real end.
    const juce::String text (juce::CharPointer_UTF8 (data), (size_t) size);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist>\r\n  <dict>\r\n"
                                  "    <key>imageFadeOut</key>\r\n    <string>0.0101884492</string>\r\n"));
    EXPECT_TRUE (
        text.endsWith ("    <key>borderFileName</key>\r\n    <string>Border_04</string>\r\n  </dict>\r\n</plist>\r\n"));
    EXPECT_TRUE (text.contains ("<key>grunge2FileName</key>\r\n    <string>h-texture_13</string>"));
    EXPECT_FALSE (bundle->findBundleResource ("Grunge 1.pre", data, size));

    std::unique_ptr<SxImageRgbaBytes> thumb (bundle->loadBundleRgbaImage ("grunge 01.jpg"));
    EXPECT_NE (thumb, nullptr);
}
