/*
 * Checks how a placed item saves and loads its geometry, copies itself, builds its editor panel
 * and chooses its default size. Settings record the size of the image they were saved on, and
 * loading on another size scales and recentres the item to suit. Pictures come in as bare pointers
 * with a flag that says whether the item owns them, and that flag decides whether a copy clones
 * the picture or shares it. Editor panels belong to one item each and are built anew for a copy.
 */
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxPanels.h"
#include "tools/placement/SxFunItem.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
// savedOn and loadedOn are image sizes; the geometry is given as saved on the first and as
// expected after loading on the second.
struct RescaleCase
{
    const char* name;
    SxPoint savedOn, loadedOn;
    SxPoint centre, size;
    SxPoint expectedCentre, expectedSize;
};

class FunItemRescale : public ::testing::TestWithParam<RescaleCase>
{
};

// The caller owns the result: it either hands it to an item with setImage (picture, true) or
// deletes it itself.
SxImageRgbaBytes* makePicture (int w, int h, juce::uint32 pixel)
{
    auto* picture = new SxImageRgbaBytes (w, h);
    for (int i = 0; i < w * h; ++i)
        picture->pixels[i] = pixel;
    return picture;
}
} // namespace

// The factor is the smaller of the width and height ratios, and the centre also moves by half of
// what the scaled image leaves spare. In the "taller" case the ratios are 2 and 3, so the factor
// is 2. The old height becomes 2000 of 3000, half the spare 1000 is 500, and the centre (250, 500)
// goes to (500, 1000 + 500). Size takes the factor alone: (100, 40) becomes (200, 80).
TEST_P (FunItemRescale, FitsAndCentresOnTheNewImageSize)
{
    const auto& c = GetParam();
    SxFunItem saved;
    saved.centre = c.centre;
    saved.size = c.size;
    saved.orientation = 0.5;
    SxPropertySet set;
    saved.saveToSettings (set, c.savedOn);

    SxFunItem loaded;
    loaded.loadFromSettings (set, c.loadedOn);
    EXPECT_FLOAT_EQ (loaded.centre.x, c.expectedCentre.x);
    EXPECT_FLOAT_EQ (loaded.centre.y, c.expectedCentre.y);
    EXPECT_FLOAT_EQ (loaded.size.x, c.expectedSize.x);
    EXPECT_FLOAT_EQ (loaded.size.y, c.expectedSize.y);
    // The angle is a double in the item but is expected at float precision after loading. 0.5 is
    // exact in both.
    EXPECT_DOUBLE_EQ (loaded.orientation, (double) 0.5f);
}

// The lambda turns name into part of the test's name, so the names must be unique and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (
    Sizes, FunItemRescale,
    ::testing::Values (
        // Same aspect ratio, half the size: everything halves.
        RescaleCase { "half", { 1000, 800 }, { 500, 400 }, { 300, 200 }, { 200, 100 }, { 150, 100 }, { 100, 50 } },
        // Wider image: the smaller ratio (1) scales and half the spare width moves the centre.
        RescaleCase {
            "wider", { 1000, 1000 }, { 2000, 1000 }, { 500, 500 }, { 200, 100 }, { 1000, 500 }, { 200, 100 } },
        // Taller image at twice the width: the factor is 2, the spare height centres it.
        RescaleCase { "taller", { 1000, 1000 }, { 2000, 3000 }, { 250, 500 }, { 100, 40 }, { 500, 1500 }, { 200, 80 } },
        // Same size: nothing moves.
        RescaleCase { "same", { 640, 480 }, { 640, 480 }, { 10, 20 }, { 30, 40 }, { 10, 20 }, { 30, 40 } }),
    [] (const ::testing::TestParamInfo<RescaleCase>& param) { return std::string (param.param.name); });

// Without a usable saved size there is no ratio to form; dividing by the zeros would give infinite
// or undefined geometry. Missing keys and stored zeros must both fall back to the values as they
// stand.
TEST (FunItem, SettingsWithoutAnImageSizeKeepTheStoredGeometry)
{
    for (const bool writeZeros : { false, true })
    {
        SxPropertySet set;
        if (writeZeros)
        {
            set.setFloat ("imageSize.x", 0.0f);
            set.setFloat ("imageSize.y", 0.0f);
        }
        // Despite the key names these are the item's width and height in pixels, not factors.
        set.setFloat ("scaleX", 120.0f);
        set.setFloat ("scaleY", 60.0f);
        set.setFloat ("centerX", 300.0f);
        set.setFloat ("centerY", 250.0f);

        SxFunItem item;
        item.loadFromSettings (set, SxPoint (800, 600));
        item.updateCorners();
        EXPECT_EQ (item.size.x, 120.0f) << writeZeros;
        EXPECT_EQ (item.size.y, 60.0f);
        EXPECT_EQ (item.centre.x, 300.0f);
        EXPECT_EQ (item.centre.y, 250.0f);
        for (const auto& corner : { item.corner0, item.corner1, item.corner2, item.corner3 })
            EXPECT_TRUE (std::isfinite (corner.x) && std::isfinite (corner.y));
    }
}

// Saved and loaded on the same 900 x 700, so the factor is 1 and the geometry must return
// unchanged. The fractions chosen are exact in binary, which allows exact comparison. Whole sizes
// are expected as text without decimals and false as "0", so a change in number formatting shows
// up here.
TEST (FunItem, SavesItsKeysAndRoundTrips)
{
    SxFunItem item;
    item.centre = SxPoint (321.5f, 123.25f);
    item.size = SxPoint (80.0f, 40.0f);
    item.orientation = 0.75;
    item.isCurrentlyLocked = true;
    item.isFreeFormAspect = false;
    item.placementImageFileName = "Stamp.png";
    SxPropertySet set;
    item.saveToSettings (set, SxPoint (900, 700));

    EXPECT_EQ (set.getValue ("placementImageFileName"), "Stamp.png");
    EXPECT_EQ (set.getValue ("imageSize.x"), "900");
    EXPECT_EQ (set.getValue ("imageSize.y"), "700");
    EXPECT_EQ (set.getValue ("isFreeFormAspect"), "0");
    EXPECT_TRUE (set.getBoolValue ("isCurrentlyLocked", false));

    SxFunItem loaded;
    loaded.loadFromSettings (set, SxPoint (900, 700));
    EXPECT_EQ (loaded.placementImageFileName, "Stamp.png");
    EXPECT_EQ (loaded.centre.x, 321.5f);
    EXPECT_EQ (loaded.centre.y, 123.25f);
    EXPECT_EQ (loaded.size.x, 80.0f);
    EXPECT_EQ (loaded.size.y, 40.0f);
    EXPECT_DOUBLE_EQ (loaded.orientation, (double) 0.75f);
    EXPECT_TRUE (loaded.isCurrentlyLocked);
    EXPECT_FALSE (loaded.isFreeFormAspect);
}

TEST (FunItem, EmptyFileNameWritesNoKeyAndMissingKeysReadAsDefaults)
{
    SxFunItem item;
    // A new item starts with this flag false, but loading settings that lack the key turns it on,
    // as checked below. The two defaults differ and must not be merged.
    EXPECT_FALSE (item.isFreeFormAspect);
    SxPropertySet set;
    item.saveToSettings (set, SxPoint (100, 100));
    EXPECT_FALSE (set.containsKey ("placementImageFileName"));

    SxFunItem fromEmpty;
    // Values that differ from the defaults, so the test fails if loading skips missing keys
    // instead of resetting them.
    fromEmpty.placementImageFileName = "old.png";
    fromEmpty.isCurrentlyLocked = true;
    fromEmpty.loadFromSettings (SxPropertySet(), SxPoint (100, 100));
    EXPECT_TRUE (fromEmpty.isFreeFormAspect);
    EXPECT_FALSE (fromEmpty.isCurrentlyLocked);
    EXPECT_TRUE (fromEmpty.placementImageFileName.isEmpty());
}

TEST (FunItem, ToggleLockReportsTheNewState)
{
    SxFunItem item;
    EXPECT_TRUE (item.toggleLock());
    EXPECT_FALSE (item.toggleLock());
    EXPECT_FALSE (item.isCurrentlyLocked);
}

// An owned picture has to be cloned, as two owners would each delete it. A borrowed one is shared
// by pointer and released by neither item.
TEST (FunItem, CopyClonesAnOwnedPictureAndSharesABorrowedOne)
{
    auto* owned = makePicture (4, 3, 0xff102030u);
    auto* borrowed = makePicture (5, 2, 0xff405060u);
    {
        SxFunItem original;
        original.setImage (owned, true);
        original.centre = SxPoint (40, 50);
        original.hasLockButton = true;
        original.isCurrentlyLocked = true;
        original.placementImageFileName = "a.png";

        SxFunItem copy;
        copy.copyFrom (original);
        ASSERT_NE (copy.image, nullptr);
        EXPECT_NE (copy.image, owned);
        EXPECT_TRUE (copy.ownsImage);
        EXPECT_EQ (copy.image->width, 4);
        // Index 11 is the last of the 4 x 3 pixels, so the clone must hold the whole picture.
        EXPECT_EQ (copy.image->pixels[11], 0xff102030u);
        EXPECT_EQ (copy.centre.x, 40.0f);
        EXPECT_TRUE (copy.hasLockButton);
        EXPECT_TRUE (copy.isCurrentlyLocked);
        EXPECT_EQ (copy.placementImageFileName, "a.png");

        SxFunItem sharer;
        sharer.setImage (borrowed, false);
        {
            // The inner scope destroys the sharing copy before the reference count is read.
            SxFunItem shared;
            shared.copyFrom (sharer);
            EXPECT_EQ (shared.image, borrowed);
            EXPECT_FALSE (shared.ownsImage);
        }
        // Neither copy nor original released the borrowed picture.
        EXPECT_EQ (borrowed->getReferenceCount(), 1);
    }
    // The items only borrowed this picture, so the test deletes it, after the scope above has
    // ended both of them. owned needs no delete because original took it over.
    delete borrowed;
}

// A juce component can have only one parent at a time, so two items could not show the same panel.
// copyFrom therefore builds a new one when the source has an editor.
TEST (FunItem, EachCopyBuildsAnEditorOfItsOwn)
{
    SxFunItem original;
    original.buildEditor();
    ASSERT_NE (original.editorPanel, nullptr);
    SxFunItem copy;
    copy.copyFrom (original);
    ASSERT_NE (copy.editorPanel, nullptr);
    EXPECT_NE (copy.editorPanel.get(), original.editorPanel.get());
    EXPECT_TRUE (copy.hasEditor);
}

TEST (FunItem, EditorContentSitsInsideTheFrameOrFillsTheBarePanel)
{
    struct Case
    {
        bool framed;
        juce::Rectangle<int> expected;
    };
    // In the 320 x 320 panel the frame takes 10 pixels on the left and right, 30 at the top and 14
    // at the bottom, which leaves 300 x 276. Without a frame the content covers the panel.
    for (const auto& c : { Case { true, { 10, 30, 300, 276 } }, Case { false, { 0, 0, 320, 320 } } })
    {
        SxFunItem item;
        item.framedEditor = c.framed;
        EXPECT_FALSE (item.hasEditor);
        item.buildEditor();
        ASSERT_NE (item.editorPanel, nullptr);
        EXPECT_TRUE (item.hasEditor);
        EXPECT_EQ (item.editorPanel->getWidth(), 320);
        EXPECT_EQ (item.editorPanel->getHeight(), 320);
        juce::Component* content = nullptr;
        // The content has no name to search for, so it is recognised by its type, its empty name
        // and its exact bounds.
        for (auto* child : item.editorPanel->getChildren())
            if (dynamic_cast<SxComponent*> (child) != nullptr && child->getName().isEmpty() &&
                child->getBounds() == c.expected)
                content = child;
        EXPECT_NE (content, nullptr) << "framed " << c.framed;
    }
}

// The height stays 150 and the width follows the picture: 300 x 100 is three times as wide as
// high, which gives 450. Without a picture the result is a square.
TEST (FunItem, DefaultSizeFollowsThePicturesAspectRatio)
{
    SxFunItem item;
    SxPoint square = item.getDefaultSize();
    EXPECT_EQ (square.x, 150.0f);
    EXPECT_EQ (square.y, 150.0f);
    item.setImage (makePicture (300, 100, 0), true);
    SxPoint wide = item.getDefaultSize();
    EXPECT_EQ (wide.x, 450.0f);
    EXPECT_EQ (wide.y, 150.0f);
}

// The values set on the source must not show up in the new item, which starts at centre 0, size 1
// and unlocked. The type name must read the same from the object and from the static function.
TEST (FunItem, NewInstanceIsAFreshItemNotACopy)
{
    SxFunItem item;
    item.centre = SxPoint (5, 6);
    item.isCurrentlyLocked = true;
    auto fresh = item.newInstance();
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->centre.x, 0.0f);
    EXPECT_EQ (fresh->size.x, 1.0f);
    EXPECT_FALSE (fresh->isCurrentlyLocked);
    EXPECT_TRUE (fresh->hasCloseButton);
    EXPECT_EQ (fresh->getTypeName(), "FunItem");
    EXPECT_EQ (SxFunItem::staticTypeName(), "FunItem");
}
