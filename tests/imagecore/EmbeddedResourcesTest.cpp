/*
 * Checks the data compiled into the program against fixed counts, byte sizes and pixel sizes, so
 * adding or removing an interface or text tool image means changing the numbers here. The two
 * bundles are joined in order into one registry, whose names, sizes and data are parallel lists
 * sharing an index. A lookup turns a name into a pointer and a size, and the load calls decode
 * that data into an image or give null for an unknown name. Named resources are reached by a
 * separate route that matches on a hash.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>
#include "imagecore/resources/EmbeddedResources.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "UiImages.h"

namespace
{
TEST (EmbeddedResources, RegistryHoldsTheInterfaceThenTheTextToolImages)
{
    const auto& registry = getResourceRegistry();
    const auto& ui = EmbeddedResources::uiBundle();
    const auto& text = EmbeddedResources::textToolBundle();
    // The counts are asserted rather than expected because the indexing below relies on them: 646
    // + 19 = 665 entries in the registry.
    ASSERT_EQ (ui.count, 646);
    ASSERT_EQ (text.count, 19);
    ASSERT_EQ (registry.names.size(), 665u);
    ASSERT_EQ (registry.sizes.size(), 665u);
    ASSERT_EQ (registry.data.size(), 665u);
    for (int i = 0; i < ui.count; ++i)
    {
        EXPECT_EQ (registry.names[(size_t) i], ui.names[i]);
        EXPECT_EQ (registry.data[(size_t) i], ui.data[i]); // pointers into the program's data, not copies
    }
    // The interface fills indexes 0 to 645, so 646 is where the text tool images start and the
    // last entry, 664, is number 18 of that bundle.
    EXPECT_EQ (registry.names[646], text.names[0]);
    EXPECT_EQ (registry.names.back(), "tool_text_wrap");
}

TEST (EmbeddedResources, BundleLookupsIgnoreAsciiCase)
{
    const auto& ui = EmbeddedResources::uiBundle();
    const char* data = nullptr;
    int size = 0;
    ASSERT_TRUE (ui.findBundleResource ("UI_ARROW-RIGHT", data, size));
    EXPECT_EQ (size, 335);
    // Compares addresses, not contents: the lookup must hand out the compiled-in array itself.
    EXPECT_EQ (data, UiImages::ui_arrow_right_png);
    EXPECT_EQ (size, UiImages::ui_arrow_right_pngSize);
    // Names are stored without a file extension, so this one misses. Both outputs still hold the
    // previous hit, which lets the next two checks show that a miss clears them.
    EXPECT_FALSE (ui.findBundleResource ("ui_arrow-right.png", data, size));
    EXPECT_EQ (data, nullptr);
    EXPECT_EQ (size, 0);

    // Names with spaces are found as they are.
    EXPECT_TRUE (ui.findBundleResource ("icon_tab_selection 2", data, size));
    // The load calls return a bare pointer that the caller owns, hence the unique_ptr around each
    // result that is kept.
    std::unique_ptr<SxImageRgbaBytes> image (ui.loadBundleRgbaImage ("Icon_Tab_Spotlight _Active"));
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->width, 48);
    std::unique_ptr<SxImageAlphaByte> grey (ui.loadBundleAlphaImage ("tool_save"));
    ASSERT_NE (grey, nullptr);
    EXPECT_EQ (grey->width, 64);
    EXPECT_EQ (ui.loadBundleRgbaImage ("no such image"), nullptr);
}

TEST (EmbeddedResources, RegistryLoadsTextToolImagesButNotPresets)
{
    const auto& registry = getResourceRegistry();
    std::unique_ptr<SxImageRgbaBytes> text (registry.loadRgbaImage ("TOOL_TEXT"));
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->width, 38);
    EXPECT_EQ (text->height, 34);
    EXPECT_EQ (registry.loadRgbaImage ("Grunge 01.jpg"), nullptr);
    EXPECT_EQ (registry.loadAlphaImage (""), nullptr);
    std::unique_ptr<SxImageAlphaByte> grey (registry.loadAlphaImage ("text-bar"));
    ASSERT_NE (grey, nullptr);
    EXPECT_EQ (grey->width, 640);
}

// Every compiled-in image decodes, and the sizes the interface relies on are the stated ones.
TEST (EmbeddedResources, EveryImageDecodesAtItsStatedSize)
{
    const auto& registry = getResourceRegistry();
    int bad = 0;
    for (size_t i = 0; i < registry.names.size(); ++i)
        if (! tw::loadImageFrom (registry.data[i], (size_t) registry.sizes[i]).isValid())
        {
            ++bad;
            // A non-fatal failure, so the loop goes on and one run names every image that does not
            // decode.
            ADD_FAILURE() << registry.names[i];
        }
    EXPECT_EQ (bad, 0);

    struct Expected
    {
        const char* name;
        int w, h;
    };
    const Expected sizes[] = {
        { "icon_tab_home", 48, 48 },
        { "activity-window_small", 190, 104 },
        { "icon_vert_divider", 4, 46 },
        { "Button_Cyan_Left", 12, 54 },
        { "butn_blu-dialog-r", 194, 62 },
        { "ui_rpanel-top-center", 118, 54 },
        { "ui_inset-rpanel-center", 446, 54 },
        { "butn_tool", 102, 60 },
        { "check_box_square_active", 32, 32 },
        { "ShareTableButton_Down", 516, 72 },
        { "breaker-bar_share", 294, 2 },
        { "butn_blk-dialog-long", 386, 62 },
        { "activity-window2", 472, 338 },
        { "shadow-preset", 220, 220 },
        { "Thumbnail_Number-Circle", 60, 59 },
        { "ImageListBorder", 108, 108 },
        { "drag-image-here_smaller", 100, 100 },
        { "shadow-image-list", 110, 110 },
        { "bar_top-shadow", 82, 16 },
        { "tool_get-photo", 62, 52 },
        { "tool_crop", 56, 52 },
        { "tool_info", 88, 68 },
        { "tool_randomize", 74, 52 },
        { "ui_arrow-left", 82, 60 },
        { "tool_pan-down", 102, 60 },
        { "tool_random-style-hover_light", 88, 88 },
        { "butn-style-bar", 214, 56 },
        { "tab-app-name-l", 178, 60 },
        { "funStuffrotate", 377, 430 },
        { "text-editor_bkgnd", 640, 960 },
    };
    for (const auto& e : sizes)
    {
        std::unique_ptr<SxImageRgbaBytes> image (registry.loadRgbaImage (e.name));
        // Must be an assert, since the lines below dereference the image; the first name not found
        // ends the test.
        ASSERT_NE (image, nullptr) << e.name;
        EXPECT_EQ (image->width, e.w) << e.name;
        EXPECT_EQ (image->height, e.h) << e.name;
    }

    // The four JPEG files of the interface.
    for (const char* name :
         { "segment-button", "segment-button-pressed", "Quillmere_Wizard_Page_1", "Quillmere_Wizard_Page_1_Phone" })
    {
        const char* data = nullptr;
        int size = 0;
        ASSERT_TRUE (registry.find (name, data, size));
        // The JPEG start marker is FF D8. Without the cast, a signed char would hold FF as -1 and
        // never equal 255.
        EXPECT_EQ ((unsigned char) data[0], 0xFF) << name;
        EXPECT_EQ ((unsigned char) data[1], 0xD8) << name;
    }
}

// A name matches when its hash does, so two resources need different hashes and not just different
// spellings. For the pair tested below, 110*31+103 and 111*31+72 both come to 3513.
TEST (EmbeddedResources, NamedResourcesAreFoundByHash)
{
    int size = -1;
    const char* icon = NamedResources::getNamedResource ("icon_png", size);
    ASSERT_NE (icon, nullptr);
    EXPECT_EQ (size, 1487066);
    int size2 = 0;
    // A second name for the same icon: it must give the same address, not a second copy.
    EXPECT_EQ (NamedResources::getNamedResource ("icon_512x5122x_png", size2), icon);
    EXPECT_EQ (size2, size);
    const auto image = tw::loadImageFrom (icon, (size_t) size);
    EXPECT_EQ (image.getWidth(), 1024);

    const std::pair<const char*, int> others[] = { { "icon_128x128_png", 128 },
                                                   { "icon_256x256_png", 256 },
                                                   { "icon_512x512_png", 512 } };
    // Byte sizes in the same order as the names in others; the two lists are read with one index.
    const int bytes[] = { 37261, 129101, 462414 };
    for (size_t i = 0; i < 3; ++i)
    {
        const char* d = NamedResources::getNamedResource (others[i].first, size);
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (size, bytes[i]);
        EXPECT_EQ (tw::loadImageFrom (d, (size_t) size).getWidth(), others[i].second);
    }
    const char* ent = NamedResources::getNamedResource ("Tarnishworks_entitlements", size);
    ASSERT_NE (ent, nullptr);
    EXPECT_EQ (size, 438);
    // The size limits how many characters are read, so for ASCII text the conversion needs no
    // terminating zero.
    EXPECT_TRUE (juce::String (juce::CharPointer_UTF8 (ent), (size_t) size).contains ("<plist version=\"1.0\">"));

    // Only hashes are compared: "icon_poH" has the same hash as "icon_png" (n*31+g == o*31+H).
    EXPECT_EQ (NamedResources::getNamedResource ("icon_poH", size), icon);
    EXPECT_EQ (NamedResources::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);
    // The call before left size at 0, so it is set to another value to prove that the null name
    // really resets it.
    size = 5;
    EXPECT_EQ (NamedResources::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    // The start of a known name is not enough to find it.
    EXPECT_EQ (NamedResources::getNamedResource ("icon", size), nullptr);
}
} // namespace
