/*
 * Builds caption, thumbnail and slider rows on a plain JUCE parent and checks where their children
 * land, what a row without a caption leaves out, and how a chosen image, bound floats and
 * thumbnail arrays pass through a row into its parts. The captioned rows take their size from the
 * parent with no call to setBounds, so the geometry test adds a row first and reads bounds
 * afterwards. Rows and parents are stack objects, and a parent is declared before its rows so that
 * it is still there when they are destroyed.
 */
#include "toolkit/GenericImageList.h"
#include "toolkit/SxImageListOptionRows.h"
#include "toolkit/SxImageListVariants.h"
#include "toolkit/SxSmallComponents.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Rows measure themselves against this parent, so its size is set in the constructor, before a row
// can be added.
struct OptionRowParent : juce::Component
{
    explicit OptionRowParent (int width) { setSize (width, 200); }
};

// Describes thumbnails by pack name alone and leaves the count and the arrays at their defaults.
// The last test does the opposite: it fills in the arrays and sets no pack name.
SxRowThumbnails packList (const char* name)
{
    SxRowThumbnails t;
    t.packListName = name;
    return t;
}

// Asks for the parent's full width and height. In a parent of 256 by 200 the rows given this text
// are still expected at 256 by 60, so it does not decide their height.
const juce::String wholeOptionRowParent ("0, 0, left + parent.width, top + parent.height");

void expectRowList (const GenericImageList& list, const juce::String& title)
{
    EXPECT_EQ (list.columns, 3);
    EXPECT_TRUE (list.hasOpener);
    EXPECT_EQ (list.title, title);
    EXPECT_EQ (list.getWidth(), 50);
    EXPECT_EQ (list.getHeight(), 50);
}
} // namespace

// Two widths are needed to tell a position tied to the right edge from a fixed one: the first list
// starts at 201 in a parent of 256 and at 245 in one of 300.
TEST (ImageListRows, GeometryAtSeveralWidths)
{
    const auto overlays = packList ("Tarnishworks_Thumbnail_Overlays");
    const auto borders = packList ("Tarnishworks_Thumbnail_Borders");
    for (int w : { 256, 300 })
    {
        SCOPED_TRACE (w);
        OptionRowParent parent (w);

        SxLabelImageList one ("overlayList", "Overlay", overlays, "Overlays", false, false, wholeOptionRowParent, true,
                              false);
        parent.addAndMakeVisible (one);
        EXPECT_EQ (one.getBounds(), juce::Rectangle<int> (0, 0, w, 60));
        EXPECT_EQ (one.imageList->getBounds(), juce::Rectangle<int> (w - 55, 10, 50, 50));
        // The caption is measured from the right edge as well. At 256 it covers 36 to 186, which
        // leaves 15 pixels before the list at 201.
        EXPECT_EQ (one.label->getBounds(), juce::Rectangle<int> (w - 220, 25, 150, 23));
        EXPECT_EQ (one.imageList->getName(), "overlayList");
        EXPECT_FALSE (one.imageList->showSelectionFrame);
        expectRowList (*one.imageList, "Overlays");

        SxLabelDualImageList two ("frameList", "Frame", borders, "Frames", "Texture", overlays, "Textures", false,
                                  false, wholeOptionRowParent);
        parent.addAndMakeVisible (two);
        EXPECT_EQ (two.label->getBounds(), juce::Rectangle<int> (2, 25, 190, 23));
        EXPECT_EQ (two.secondLabel->getBounds(), juce::Rectangle<int> (w - 130, 25, 68, 23));
        // The first list follows the measured caption text and not the 190 pixel label box, so
        // with a short caption it overlaps the box.
        EXPECT_EQ (two.imageList->getBounds(), juce::Rectangle<int> (two.label->getTextWidth() + 20, 10, 50, 50));
        EXPECT_EQ (two.secondImageList->getBounds(), juce::Rectangle<int> (w - 51, 10, 50, 50));
        EXPECT_EQ (two.secondImageList->getName(), "Frames") << "named after the first list's title";
        expectRowList (*two.secondImageList, "Textures");

        SxLabelDualImageListSlider dual ("dualList", nullptr, "Strength", overlays, "Overlays", borders, "Frames",
                                         false);
        parent.addAndMakeVisible (dual);
        EXPECT_EQ (dual.getBounds(), juce::Rectangle<int> (0, 0, w, 60));
        EXPECT_EQ (dual.label->getBounds(), juce::Rectangle<int> (0, 10, 190, 23));
        EXPECT_EQ (dual.slider->getBounds(), juce::Rectangle<int> (5, 20, w - 132, 34));
        EXPECT_EQ (dual.secondImageList->getRight(), w - 5) << "5 pixels from the right edge";
        EXPECT_EQ (dual.imageList->getX(), dual.secondImageList->getX() - 60) << "the first 60 further left";
        expectRowList (*dual.imageList, "Overlays");
        expectRowList (*dual.secondImageList, "Frames");

        SxLabelMultiSelectionImageListSlider multi ("multiList", nullptr, "Mix", overlays, "Overlays", false, false,
                                                    wholeOptionRowParent, false, true);
        parent.addAndMakeVisible (multi);
        EXPECT_EQ (multi.getBounds(), juce::Rectangle<int> (0, 0, w, 60));
        EXPECT_EQ (multi.label->getBounds(), juce::Rectangle<int> (0, 5, 190, 23));
        EXPECT_EQ (multi.imageList->getBounds(), juce::Rectangle<int> (w - 51, 10, 50, 50));
        EXPECT_EQ (multi.slider->getBounds(), juce::Rectangle<int> (5, 18, w - 60, 34));
        EXPECT_EQ (multi.imageList->getName(), "multiList");
        EXPECT_FALSE (multi.imageList->showNumbers);

        SxLabelImageListTwoSliders twoSliders ("twoList", nullptr, "Strength", "Scale", overlays, "Overlays", false);
        parent.addAndMakeVisible (twoSliders);
        // This row stops 5 pixels short of its parent and places its children from its own right
        // edge: at 256, r is 251 and the list starts at 200.
        const int r = w - 5;
        EXPECT_EQ (twoSliders.getBounds(), juce::Rectangle<int> (0, 0, r, 60));
        EXPECT_EQ (twoSliders.imageList->getBounds(), juce::Rectangle<int> (r - 51, 7, 50, 50));
        // Bounds are the smallest whole-pixel boxes around the expressions' values.
        EXPECT_EQ (twoSliders.slider->getBounds(),
                   juce::Rectangle<int> (5, 22, (int) std::ceil (5 + r / 2.0 - 31) - 5, 30));
        // Both sliders meet at r / 2 - 26, which is 99.5 when r is 251. The first one's box rounds
        // up and ends at 100, the second one's rounds down and starts at 99, so the boxes share
        // one pixel.
        EXPECT_EQ (twoSliders.secondSlider->getX(), (int) std::floor (r / 2.0 - 26));
    }
}

// The empty caption is what turns these rows into bare sliders. Thumbnails and a list title are
// still passed in, and no list may be made from them.
TEST (ImageListRows, RowsWithoutCaptionAreBareSliders)
{
    const auto overlays = packList ("Tarnishworks_Thumbnail_Overlays");
    SxLabelMultiSelectionImageListSlider multi ("m", nullptr, {}, overlays, "O", false, false, wholeOptionRowParent,
                                                true, true);
    SxLabelImageListTwoSliders two ("t", nullptr, {}, "Scale", overlays, "O", false);
    // The casts give both pointers one type; a braced list of two different pointer types would
    // not compile here.
    for (SxSlider* row : { (SxSlider*) &multi, (SxSlider*) &two })
    {
        EXPECT_EQ (row->getNumChildComponents(), 1) << "only the default slider";
        EXPECT_TRUE (row->getBoundsExpression().isEmpty());
    }
    EXPECT_EQ (multi.imageList, nullptr);
    EXPECT_EQ (two.imageList, nullptr);
    // Nothing to select, bind or enable beyond the slider: harmless.
    float v = 0.3f;
    multi.selectImageNamed ("Overlay_02");
    two.selectImageNamed ("Overlay_02");
    two.setSecondValuePointer (&v);
    two.setSliderEnabled (false);
    EXPECT_FALSE (two.slider->isEnabled());
    two.updateFromModel();
}

TEST (ImageListRows, TheTwoSliderRowRefreshesBothSlidersAndKeepsItsChoice)
{
    OptionRowParent parent (300);
    SxLabelImageListTwoSliders row ("twoList", nullptr, "Strength", "Scale",
                                    packList ("Tarnishworks_Thumbnail_Overlays"), "Overlays", false);
    parent.addAndMakeVisible (row);
    row.selectImageNamed ("Overlay_03");
    // Recorded instead of written as a number, because the index depends on the order of the
    // images in the pack. Comparing it later shows that refreshing the values leaves the selection
    // alone.
    const int chosen = row.imageList->selectedIndex;
    float a = 0.2f, b = 0.9f;
    row.setValuePointer (&a);
    row.setSecondValuePointer (&b);
    row.updateFromModel();
    // The model is a float and the slider holds a double, so 0.2f arrives as about 0.200000003 and
    // needs a tolerance.
    EXPECT_NEAR (row.slider->getValue(), 0.2, 1e-6);
    EXPECT_NEAR (row.secondSlider->getValue(), 0.9, 1e-6);
    EXPECT_EQ (row.imageList->selectedIndex, chosen);

    struct Count : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++calls; }
        int calls = 0;
    } layer;
    row.addLayerAsListener (&layer);
    // A synchronous notification calls the listener before setValue returns, so the count can be
    // read without a message loop. One call from each slider makes 2.
    row.slider->setValue (0.5, juce::sendNotificationSync);
    row.secondSlider->setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (layer.calls, 2);
    row.setSliderEnabled (false);
    EXPECT_FALSE (row.secondSlider->isEnabled());
}

// The names end up in the list's own collection, but the data pointer stays the caller's, as the
// last check compares addresses. The arrays therefore have to outlive the row; here they are
// declared before it and so go after it.
TEST (ImageListRows, CompiledInThumbnailsAreCopiedIntoTheList)
{
    static const unsigned char bytes[] = { 1, 2, 3 };
    const void* const data[] = { bytes, bytes };
    const char* const names[] = { "First", "Second" };
    const int sizes[] = { 3, 3 };
    SxRowThumbnails t;
    t.count = 2;
    t.data = data;
    t.names = names;
    t.sizes = sizes;
    SxLabelImageList row ("list", "Caption", t, "Title", false, false, wholeOptionRowParent, true, true);
    EXPECT_EQ (row.imageList->imageCount, 2);
    // Stops the test if the names are missing, so that names[1] is not read out of range.
    ASSERT_EQ (row.imageList->names.size(), 2u);
    EXPECT_EQ (row.imageList->names[1], "Second");
    EXPECT_EQ (row.imageList->imageData, data);
}
