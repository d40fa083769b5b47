/*
 * Checks two rows of segment buttons, SegmentController and SxScrollingSegmentController, and how
 * single buttons paint. A row is used in a fixed order: it gets a size, segments are added,
 * buildSegments creates the buttons and selects the first, and then clicks or setSelectedSegment
 * move the selection. Clicks travel from Window through its peer to a button, and the row's
 * callback, a SegmentRecorder, stores each report's index and sender. The two rows treat clicks on
 * the selected segment and indexes out of range differently, so their expectations are not
 * interchangeable. Click tests skip themselves without a display.
 */
#include "toolkit/SxSegmentControllers.h"
#include "toolkit/SxUiImages.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>

namespace
{
struct SegmentRecorder : SegmentControllerCallback
{
    void segmentChanged (int index, juce::Component* sender) override { reports.push_back ({ index, sender }); }
    struct Report
    {
        int index;
        juce::Component* sender;
    };
    std::vector<Report> reports;
};

// A window on the display that real mouse events go through (its peer), as a user's clicks do.
struct Window
{
    Window (int w, int h)
    {
        top.setBounds (0, 0, w, h);
        top.addToDesktop (0);
        top.setVisible (true);
    }
    // local is relative to target and is converted to the window's coordinates, which the peer
    // expects. A failed ASSERT returns from this function only, so the calling test still goes on
    // to its own checks.
    void click (juce::Component& target, juce::Point<int> local)
    {
        auto* peer = top.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = top.getLocalPoint (&target, local).toFloat();
        auto send = [&] (juce::ModifierKeys mods)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    ++time);
        };
        // A move without buttons first puts the pointer over the target; the press and the release
        // then make up one click.
        send ({});
        send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send ({});
    }
    juce::Component top;
    juce::int64 time = juce::Time::currentTimeMillis();
};

bool haveDisplay()
{
    return std::getenv ("DISPLAY") != nullptr;
}

std::vector<int> widthsOf (const std::vector<SxSegmentButton*>& buttons)
{
    std::vector<int> widths;
    for (auto* b : buttons)
        widths.push_back (b->getWidth());
    return widths;
}
} // namespace

TEST (SegmentController, SegmentsShareTheRowAndTheLastTakesTheRest)
{
    struct Case
    {
        int width, count;
        bool fullWidth;
        std::vector<int> widths;
    };
    // Without fullWidth, 10 pixels come off before the division, yet the last segment still runs
    // to the row's end: 200 - 3 x 47 = 59. A lone segment does not take the rest and stays at (120
    // - 10) / 1 = 110.
    const Case cases[] = {
        { 300, 3, false, { 96, 96, 108 } },    // (300 - 10) / 3 = 96, the last fills up to 300
        { 300, 3, true, { 100, 100, 100 } },   // the whole width shared
        { 301, 2, true, { 150, 151 } },        // 301 / 2 = 150; the right end takes the extra pixel
        { 200, 4, false, { 47, 47, 47, 59 } }, // (200 - 10) / 4 = 47
        { 120, 1, false, { 110 } },            // one segment is the left form, 110 wide
    };
    for (const auto& c : cases)
    {
        SegmentController row (c.fullWidth);
        row.setSize (c.width, 30);
        row.addSegment ("A", c.count);
        row.buildSegments();
        EXPECT_EQ (widthsOf (row.buttons), c.widths) << c.width << " wide, " << c.count << " segments";
        EXPECT_EQ (row.getSelectedSegment(), 0);
        EXPECT_NE (dynamic_cast<SxSegmentLeftButton*> (row.buttons.front()), nullptr);
        if (c.count > 1)
        {
            EXPECT_NE (dynamic_cast<SxSegmentRightButton*> (row.buttons.back()), nullptr);
        }
        // Written as i + 1 < size because size() is unsigned; rows of one or two segments have no
        // centre and skip the loop.
        for (size_t i = 1; i + 1 < row.buttons.size(); ++i)
            EXPECT_NE (dynamic_cast<SxSegmentCenterButton*> (row.buttons[i]), nullptr);
    }
}

TEST (SegmentController, EmptyTitlesAreNumberedAndTitlesCanBeReplaced)
{
    SegmentController row (true);
    row.setSize (300, 30);
    row.addSegment ("One", 1);
    row.addSegment ("Two", 1);
    // Two titles are already there, so the three empty ones get their positions counted from 1: 3,
    // 4 and 5.
    row.addSegment ({}, 3);
    EXPECT_EQ (row.titles, juce::StringArray ({ "One", "Two", "3", "4", "5" }));

    row.buildSegments();
    // Moves the selection off 0 first; otherwise the return to 0 after the rebuild could not be
    // seen.
    row.setSelectedSegment (2);
    row.setSegmentTitle (1, "Deux");
    ASSERT_EQ (row.buttons.size(), 5u);
    auto* label = dynamic_cast<juce::Label*> (row.buttons[1]->getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Deux");
    EXPECT_EQ (row.getSelectedSegment(), 0) << "a rebuild selects the first segment again";

    // Indexes past either end select the last segment.
    for (int index : { 7, -1 })
    {
        // Back to 0 in each pass, so that the 4 found below comes from this index and not from the
        // pass before.
        row.setSelectedSegment (0);
        row.setSelectedSegment (index);
        EXPECT_EQ (row.getSelectedSegment(), 4) << index;
    }
    row.clearSegments();
    EXPECT_TRUE (row.buttons.empty());
    // Here -1 stands for no selection, yet passed to setSelectedSegment above it picks the last
    // segment.
    EXPECT_EQ (row.getSelectedSegment(), -1);
    row.setSelectedSegment (0); // no buttons: nothing happens
    row.buildSegments();        // no titles: nothing is built
    EXPECT_TRUE (row.buttons.empty());
}

TEST (SegmentController, ClicksSelectAndReportOnlyAChange)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    Window window (320, 60);
    SegmentController row (false);
    window.top.addAndMakeVisible (row);
    row.setBounds (10, 10, 300, 30);
    row.addSegment ("A", 3);
    row.buildSegments();
    SegmentRecorder recorder;
    row.callback = &recorder;

    window.click (*row.buttons[1], { 40, 15 });
    ASSERT_EQ (recorder.reports.size(), 1u);
    EXPECT_EQ (recorder.reports[0].index, 1);
    EXPECT_EQ (recorder.reports[0].sender, &row);
    EXPECT_EQ (row.getSelectedSegment(), 1);
    EXPECT_FALSE (row.buttons[0]->selected);

    window.click (*row.buttons[1], { 40, 15 });
    EXPECT_EQ (recorder.reports.size(), 1u) << "the selected segment reports nothing";

    // isEnabled() cannot tell whether the row takes clicks: it stays true while the stored flag
    // blocks them.
    sxSetEnabled (row, false);
    EXPECT_TRUE (row.isEnabled()) << "disabling only stores the flag";
    window.click (*row.buttons[2], { 40, 15 });
    EXPECT_EQ (recorder.reports.size(), 1u);
    EXPECT_EQ (row.getSelectedSegment(), 1);

    sxSetEnabled (row, true);
    row.callback = nullptr;
    window.click (*row.buttons[2], { 40, 15 });
    EXPECT_EQ (row.getSelectedSegment(), 2) << "without a callback a click still selects";
}

TEST (SegmentButtons, EachFormPaintsItsSlicesForItsHeightAndState)
{
    // The reference: middle stretched between the caps, caps 6 px wide, the whole picture each.
    auto reference = [] (int w, int h, const char* left, const char* middle, const char* right, float opacity)
    {
        juce::Image out (juce::Image::ARGB, w, h, true);
        juce::Graphics g (out);
        g.setOpacity (opacity);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The middle goes first and the caps after it; at width 80 it covers x 6 to 74 and the
        // caps fill 0 to 6 and 74 to 80, so nothing overlaps.
        for (auto [name, x, width] :
             { std::tuple<const char*, int, int> { middle, 6, w - 12 }, { left, 0, 6 }, { right, w - 6, 6 } })
        {
            const auto image = sxUiImage (name);
            g.drawImage (image, x, 0, width, h, 0, 0, image.getWidth(), image.getHeight());
        }
        return out;
    };
    auto painted = [] (SxSegmentButton& b)
    {
        juce::Image out (juce::Image::ARGB, b.getWidth(), b.getHeight(), true);
        juce::Graphics g (out);
        b.paintEntireComponent (g, false);
        return out;
    };
    // Demands exact equality pixel by pixel over the size of a. Both images must have the same
    // size, which the calls below ensure by building the reference from the button's own width of
    // 80 and its height.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    struct Case
    {
        int form; // 0 left, 1 centre, 2 right
        int height;
        bool selected;
        const char* names[3];
    };
    // The cases put the switch from the small to the phone pictures between heights 26 and 27. The
    // forms share the middle picture and differ in their caps; active caps of the left form end in
    // -active, those of the others in _active.
    const Case cases[] = {
        { 0, 26, false, { "seg_small_L_left", "seg_small_center", "seg_small_L_right" } },
        { 0, 27, false, { "seg_phone_L_left", "seg_phone_center", "seg_phone_L_right" } },
        { 0, 27, true, { "seg_phone_L_left-active", "seg_phone_center_active", "seg_phone_L_right-active" } },
        { 1, 20, true, { "seg_small_C_left_active", "seg_small_center_active", "seg_small_C_right_active" } },
        { 1, 44, false, { "seg_phone_C_left", "seg_phone_center", "seg_phone_C_right" } },
        { 2, 26, true, { "seg_small_R_left_active", "seg_small_center_active", "seg_small_R_right_active" } },
        { 2, 30, false, { "seg_phone_R_left", "seg_phone_center", "seg_phone_R_right" } },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<SxSegmentButton> b;
        if (c.form == 0)
            b = std::make_unique<SxSegmentLeftButton> ("0");
        else if (c.form == 1)
            b = std::make_unique<SxSegmentCenterButton> ("1");
        else
            b = std::make_unique<SxSegmentRightButton> ("2");
        b->setSize (80, c.height);
        b->selected = c.selected;
        EXPECT_TRUE (same (painted (*b), reference (80, c.height, c.names[0], c.names[1], c.names[2], 1.0f)))
            << "form " << c.form << ", height " << c.height << (c.selected ? ", selected" : "");
    }

    // Inside a disabled parent the segments are dimmed, except a selected right end.
    juce::Component parent;
    // Neither button is added to parent. They are tied to it only through enabledSource, so the
    // dimming follows that pointer and not JUCE's component tree.
    parent.setEnabled (false);
    SxSegmentCenterButton centre ("1");
    SxSegmentRightButton right ("2");
    for (auto* b : { (SxSegmentButton*) &centre, (SxSegmentButton*) &right })
    {
        b->setSize (80, 30);
        b->enabledSource = &parent;
    }
    EXPECT_TRUE (
        same (painted (centre), reference (80, 30, "seg_phone_C_left", "seg_phone_center", "seg_phone_C_right", 0.4f)));
    // Selection wins over dimming for the right form: opacity 1.0 here against 0.4 for the centre
    // one above, with the same disabled source.
    right.selected = true;
    EXPECT_TRUE (same (painted (right), reference (80, 30, "seg_phone_R_left_active", "seg_phone_center_active",
                                                   "seg_phone_R_right_active", 1.0f)));
}

TEST (SxScrollingSegmentController, CentresAStripThatFitsAndScrollsOneThatDoesNot)
{
    struct Case
    {
        int segments;
        bool arrows;
        juce::Rectangle<int> scroller;
    };
    // A strip that fits is centred: (400 - 200) / 2 = 100 and (400 - 300) / 2 = 50. Otherwise 30
    // pixels are kept free at each end and the scroller gets 400 - 60 = 340.
    const Case cases[] = {
        { 2, false, { 100, 0, 200, 27 } }, // 200 px of segments in 400: centred, no arrows
        { 3, false, { 50, 0, 300, 27 } },
        { 6, true, { 30, 0, 340, 27 } }, // 600 px: between the arrows
    };
    for (const auto& c : cases)
    {
        SxScrollingSegmentController strip (true);
        strip.segmentWidth = 100;
        strip.setBounds (0, 0, 400, 27);
        for (int i = 0; i < c.segments; ++i)
            strip.addSegment ("S" + juce::String (i));
        strip.buildSegments();
        // setBounds with unchanged bounds does not call resized() in JUCE, so the height goes to
        // 28 and back to get a layout after the segments are built.
        strip.setBounds (0, 0, 400, 28);
        strip.setBounds (0, 0, 400, 27); // a resize lays the strip out
        EXPECT_EQ (strip.scroller->getBounds(), c.scroller) << c.segments;
        EXPECT_EQ (strip.content->getWidth(), c.segments * 100);
        EXPECT_EQ (strip.rightArrow->isVisible(), c.arrows) << c.segments;
        EXPECT_FALSE (strip.leftArrow->isVisible());
        EXPECT_EQ (strip.getSelectedSegment(), 0);
        if (c.arrows)
        {
            // 600 pixels of content less the 340 visible give 260, the farthest the view can
            // scroll.
            strip.scroller->setViewPosition (260, 0); // the far end
            strip.updateArrowButtons (strip.scroller->getViewArea());
            EXPECT_TRUE (strip.leftArrow->isVisible());
            EXPECT_FALSE (strip.rightArrow->isVisible());
        }
    }
}

TEST (SxScrollingSegmentController, EveryClickReportsAndRebuildsReplaceTheSegments)
{
    if (! haveDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    Window window (400, 40);
    SxScrollingSegmentController strip (true);
    strip.segmentWidth = 100;
    window.top.addAndMakeVisible (strip);
    strip.setBounds (0, 5, 400, 27);
    strip.addSegment ("Custom");
    strip.addSegment ("Square");
    strip.buildSegments();
    sxSetEnabled (strip, true);
    SegmentRecorder recorder;
    strip.callback = &recorder;

    window.click (*strip.buttons[1], { 50, 13 });
    window.click (*strip.buttons[1], { 50, 13 });
    ASSERT_EQ (recorder.reports.size(), 2u) << "a click on the selected segment reports again";
    EXPECT_EQ (recorder.reports[1].index, 1);
    EXPECT_EQ (recorder.reports[1].sender, &strip);
    EXPECT_EQ (strip.getSelectedSegment(), 1);

    // SegmentController would select its last segment here instead.
    strip.setSelectedSegment (5); // outside: nothing changes
    EXPECT_EQ (strip.getSelectedSegment(), 1);

    sxSetEnabled (strip, false);
    window.click (*strip.buttons[0], { 50, 13 });
    EXPECT_EQ (recorder.reports.size(), 2u) << "disabled: clicks are ignored";
    EXPECT_EQ (strip.getSelectedSegment(), 1);

    // The rebuild replaces strip.row, so the old one is watched through a SafePointer, which turns
    // null on deletion where a plain pointer would dangle.
    juce::Component::SafePointer<juce::Component> oldRow (strip.row);
    strip.clearSegments();
    strip.addSegment ("Only");
    strip.buildSegments();
    EXPECT_EQ (oldRow.getComponent(), nullptr) << "a rebuild deletes the old components";
    ASSERT_EQ (strip.buttons.size(), 1u);
    EXPECT_EQ (strip.getSelectedSegment(), 0);
}
