/*
 * Checks that the text tool's embedded images can be reached through the general registry and
 * through their own lookup, and that they decode at the expected sizes. One table drives the
 * tests: row i, entry i of the bundle and entry 646 + i of the registry must be the same image.
 * The two lookups differ in strictness, since the bundle's own wants the exact name while the
 * registry ignores case.
 */
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/EmbeddedResources.h"
#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace
{
// One expected image: the lookup name, which has no file extension, and the decoded size in
// pixels.
struct FunStuffEntry
{
    const char* name;
    int width, height;
};

// The text tool's images in their fixed order, with the pixel sizes the editor lays them out by.
const FunStuffEntry funStuffTable[] = {
    { "align_center", 48, 42 },        { "align_left", 48, 42 },          { "align_right", 48, 42 },
    { "butn-text-color", 46, 52 },     { "butn-textured-down", 118, 60 }, { "butn-textured", 118, 60 },
    { "butn-top-down", 118, 54 },      { "butn-top", 118, 54 },           { "butn_calender", 58, 50 },
    { "butn_clear-text", 70, 48 },     { "butn_keyboard", 66, 54 },       { "FunStuff-close-over", 69, 71 },
    { "FunStuff-close", 69, 71 },      { "funStuffrotate", 377, 430 },    { "text-bar", 640, 88 },
    { "text-editor_bkgnd", 640, 960 }, { "text-editor_panel", 640, 176 }, { "tool_text", 38, 34 },
    { "tool_text_wrap", 38, 34 },
};
} // namespace

TEST (FunStuffBundle, RegistryEndsWithTheNineteenImagesInOrder)
{
    const auto& registry = getResourceRegistry();
    const auto& bundle = EmbeddedResources::textToolBundle();
    // These two checks stop the test on a mismatch, because the loop below indexes the bundle and
    // the registry without further bounds checks.
    ASSERT_EQ (bundle.count, 19);
    ASSERT_EQ (registry.names.size(), 646u + 19u);
    for (int i = 0; i < 19; ++i)
    {
        const size_t at = 646u + (size_t) i;
        EXPECT_EQ (registry.names[at], funStuffTable[i].name) << i;
        EXPECT_EQ (registry.data[at], bundle.data[i]) << i;
        EXPECT_EQ (registry.sizes[at], bundle.sizes[i]) << i;
    }
}

TEST (FunStuffBundle, EveryEntryIsFoundExactlyAndDecodesAtItsSize)
{
    const auto& bundle = EmbeddedResources::textToolBundle();
    for (int i = 0; i < 19; ++i)
    {
        const auto& e = funStuffTable[i];
        const char* data = nullptr;
        int size = -1;
        findFunStuffResource (e.name, data, size);
        // Comparing char pointers compares addresses, so the lookup has to hand out the bundle's
        // own bytes and not a copy.
        EXPECT_EQ (data, bundle.data[i]) << e.name;
        EXPECT_EQ (size, bundle.sizes[i]) << e.name;
        EXPECT_GT (size, 0) << e.name;

        auto rgba = loadFunStuffRgbaImage (e.name);
        ASSERT_NE (rgba, nullptr) << e.name;
        EXPECT_EQ (rgba->width, e.width) << e.name;
        EXPECT_EQ (rgba->height, e.height) << e.name;
        // The same bytes also go through the alpha decoder, which must keep the size.
        auto alpha = loadFunStuffAlphaImage (e.name);
        ASSERT_NE (alpha, nullptr) << e.name;
        EXPECT_EQ (alpha->width, e.width) << e.name;
        EXPECT_EQ (alpha->height, e.height) << e.name;
    }
}

// Entry 11, FunStuff-close-over, stands before entry 12, FunStuff-close, so a search that accepted
// a matching prefix would stop too early. butn-top at 7 has the same neighbour in butn-top-down at
// 6.
TEST (FunStuffBundle, APrefixOfALongerNameFindsItsOwnEntry)
{
    const auto& bundle = EmbeddedResources::textToolBundle();
    const char* data = nullptr;
    int size = 0;
    findFunStuffResource ("FunStuff-close", data, size);
    EXPECT_EQ (data, bundle.data[12]);
    EXPECT_NE (data, bundle.data[11]);
    findFunStuffResource ("butn-top", data, size);
    EXPECT_EQ (data, bundle.data[7]);
}

TEST (FunStuffBundle, NamesThatDifferInCaseOrFormAreNotFound)
{
    // The names cover wrong case, an added extension, a missing last letter, a trailing space, the
    // empty name and a name outside the table.
    for (const char* name : { "funstuff-close", "FUNSTUFF-CLOSE", "Tool_Text", "ALIGN_LEFT", "tool_text.png",
                              "tool_tex", "tool_text ", "", "ui_arrow-right" })
    {
        // Both outputs start with values that are not null or zero, so the test sees that a failed
        // lookup clears them.
        const char* data = "not cleared";
        int size = 123;
        findFunStuffResource (name, data, size);
        EXPECT_EQ (data, nullptr) << name;
        EXPECT_EQ (size, 0) << name;
        EXPECT_EQ (loadFunStuffRgbaImage (name), nullptr) << name;
        EXPECT_EQ (loadFunStuffAlphaImage (name), nullptr) << name;
    }
    // The registry's own lookup still ignores case.
    const char* data = nullptr;
    int size = 0;
    // Tool_Text, refused by the exact lookup above, is found here.
    EXPECT_TRUE (getResourceRegistry().find ("Tool_Text", data, size));
}
