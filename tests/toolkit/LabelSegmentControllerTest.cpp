/*
 * Checks a captioned row of segment buttons, from its comma text to its layout. The text is split
 * into titles, the titles become buttons, and the selected index travels both ways between the row
 * and an int owned by the caller. A click goes from the segments to the row, which writes the int
 * and then reports itself to its owner; updateFromModel goes the other way and reports nothing.
 * Clicks are made by calling buttonClicked directly.
 */
#include "PopupTestHost.h"
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxSegmentControllers.h"
#include "toolkit/SxSmallComponents.h"
#include <gtest/gtest.h>

using tw::test::ReportRecorder;

namespace
{
// Its size does not enter the expectations, since the tests place their rows with explicit bounds.
struct SegmentRowParent : juce::Component
{
    SegmentRowParent() { setSize (300, 100); }
};
} // namespace

// An empty entry survives only at the front: ",Soft,Hard" gives three titles, while "Soft,,,Hard"
// and "Oak,Ash," give two. When fewer than two titles result, two blank ones are appended, so
// "Only" becomes three segments and an empty text two.
TEST (LabelSegmentController, TitlesFromCommaTexts)
{
    struct Case
    {
        const char* text;
        juce::StringArray parsed;
        int segments; // after padding
    };
    const Case cases[] = {
        { "Low,High", { "Low", "High" }, 2 },
        { "Only", { "Only" }, 3 },
        { "", {}, 2 },
        { ",Soft,Hard", { "", "Soft", "Hard" }, 3 },
        { "Soft,,,Hard", { "Soft", "Hard" }, 2 },
        { "Low,Medium,High", { "Low", "Medium", "High" }, 3 },
        { "Oak,Ash,", { "Oak", "Ash" }, 2 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.text);
        EXPECT_EQ (SxLabelSegmentController::parseSegmentTitles (k.text), k.parsed);
        SxLabelSegmentController row ("row", "Caption", nullptr, false, false);
        row.setSegmentTitles (k.text);
        EXPECT_EQ ((int) row.segments->buttons.size(), k.segments);
        // The padding sits at the end: for "Only" it is titles 2 and 1, with title 0 as typed. It
        // is a space and not an empty string, which the segment row would replace with a number.
        if (k.parsed.size() < 2)
        {
            EXPECT_EQ (row.segments->titles[k.segments - 1], " ") << "padded with single blanks";
            EXPECT_EQ (row.segments->titles[k.segments - 2], " ");
        }
    }
}

TEST (LabelSegmentController, TitlesReadBackAsTheyWereWritten)
{
    SxLabelSegmentController row ("row", "Caption", nullptr, false, false);
    row.setSegmentTitles ("Low,Medium,High");
    EXPECT_EQ (row.getSegmentTitles(), "Low,Medium,High");
    // The empty middle entry is dropped on the way in, so two titles are stored and the second
    // comma cannot be read back.
    row.setSegmentTitles ("A,,B");
    EXPECT_EQ (row.getSegmentTitles(), "A,B");
    // An empty first title: the second follows with no comma in front of it.
    row.segments->setSegmentTitle (0, {});
    EXPECT_EQ (row.getSegmentTitles(), "B");
    // An empty title among the titles reaches the segment row as it is, which numbers it (its
    // position, counted from 1): it never shows as a blank segment.
    row.setSegmentTitles (",Soft,Hard");
    EXPECT_EQ (row.segments->titles, juce::StringArray ({ "1", "Soft", "Hard" }));
    // The number has become an ordinary title, so the text read back differs from the one written.
    // Blanking a title through setSegmentTitle, as above, leaves it empty instead.
    EXPECT_EQ (row.getSegmentTitles(), "1,Soft,Hard");
}

TEST (LabelSegmentController, APickWritesTheModelBeforeTheOwnerIsTold)
{
    SegmentRowParent parent;
    int model = 0;
    SxLabelSegmentController row ("qualityRow", "Image Quality", &model, false, false);
    parent.addAndMakeVisible (row);
    row.setBounds (0, 0, 300, 50);
    row.setSegmentTitles ("Low,Medium,High");

    // Copies the model at the moment of the call. Reading it after the click could not show
    // whether it was written before or after the report.
    struct Owner : SxControlChangedCallback
    {
        void controlChanged (juce::Component* sender) override
        {
            senders.push_back (sender);
            seen.push_back (*model);
        }
        // A local class cannot use the test's own local variables, so the owner is handed a
        // pointer to the model.
        int* model = nullptr;
        std::vector<juce::Component*> senders;
        std::vector<int> seen;
    } owner;
    owner.model = &model;
    row.controlChangedCallback = &owner;

    row.segments->buttonClicked (row.segments->buttons[2]);
    ASSERT_EQ (owner.senders.size(), 1u);
    EXPECT_EQ (owner.senders[0], &row) << "the row, not its segments, is the sender";
    EXPECT_EQ (owner.seen[0], 2) << "the model was written first";
    EXPECT_EQ (row.selectedIndex, 2);

    // Showing a segment from code or from the model tells nobody and leaves the model alone.
    row.setSelectedSegment (0);
    EXPECT_EQ (model, 2);
    EXPECT_EQ (row.segments->getSelectedSegment(), 0);
    // The row cannot notice a change to a plain int; it shows the new value once updateFromModel
    // reads it.
    model = 1;
    row.updateFromModel();
    EXPECT_EQ (row.segments->getSelectedSegment(), 1);
    EXPECT_EQ (row.selectedIndex, 1);
    EXPECT_EQ (owner.senders.size(), 1u);

    // Without a model or an owner a pick still selects.
    SxLabelSegmentController loose ("loose", "Loose", nullptr, false, false);
    loose.setSegmentTitles ("A,B");
    loose.segments->buttonClicked (loose.segments->buttons[1]);
    EXPECT_EQ (loose.selectedIndex, 1);
    loose.updateFromModel();
    EXPECT_EQ (loose.selectedIndex, 0) << "no model: back to 0";
    EXPECT_EQ (loose.segments->getSelectedSegment(), 1) << "the buttons stay as they are";
}

TEST (LabelSegmentController, CaptionAboveOrBeside)
{
    struct Case
    {
        const char* caption;
        bool beside, compact;
    };
    const Case cases[] = {
        { "Image Quality", false, false },
        { "Image Quality", false, true },
        { "Mode", true, false },
        { "Mode", true, true },
        { "", true, false },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.caption) + (k.beside ? " beside" : " above") + (k.compact ? " compact" : ""));
        SegmentRowParent parent;
        SxLabelSegmentController row ("row", k.caption, nullptr, k.beside, k.compact);
        parent.addAndMakeVisible (row);
        row.setBounds (0, 0, 280, 50);
        EXPECT_EQ (row.getName(), "row");
        EXPECT_EQ (row.segments->getName(), "presetSegmentController");
        EXPECT_EQ (row.label->getName(), "SxLabelSegmentControllerLabel");
        EXPECT_EQ (row.label->getText(), k.caption);
        // Compact mode changes the height of the segments and nothing else: the caption and the
        // horizontal positions expected below are the same in both modes.
        const int h = k.compact ? 22 : 27;
        if (! k.beside)
        {
            EXPECT_EQ (row.label->getBounds(), juce::Rectangle<int> (0, 0, 190, 20));
            // The indent of 8 comes off the width, 280 - 8 = 272, so the segments end at the row's
            // right edge and not beyond it.
            EXPECT_EQ (row.segments->getBounds(), juce::Rectangle<int> (8, 20, 280 - 8, h));
        }
        else
        {
            // The text width depends on the font, so it is asked from the label instead of written
            // as a number. The segments start 5 pixels after it and take the rest of the 280.
            const int w = row.label->getTextWidth();
            EXPECT_EQ (row.label->getPosition(), juce::Point<int> (0, 3));
            EXPECT_EQ (row.segments->getBounds(), juce::Rectangle<int> (w + 5, 0, 280 - w - 5, h));
            if (juce::String (k.caption).isEmpty())
            {
                EXPECT_EQ (row.segments->getX(), row.label->getBorderSize().getLeft() + 5)
                    << "an empty caption leaves only its inset";
            }
        }
    }
}

TEST (LabelSegmentController, SegmentsBuiltBeforeSizingSpreadOverTheRowOnceSized)
{
    // The settings panels make the row, build its segments and only then place it.
    SegmentRowParent parent;
    int model = 2;
    SxLabelSegmentController row ("qualityRow", "Image Quality", &model, false, false);
    row.setSegmentTitles ("Low,Medium,High");
    // The choice is made while the row has no size yet, so it has to survive the layout that
    // setBounds triggers later.
    row.updateFromModel();
    parent.addAndMakeVisible (row);
    row.setBounds (10, 35, 280, 50);
    ASSERT_EQ (row.segments->buttons.size(), 3u);
    EXPECT_EQ (row.segments->buttons[0]->getX(), 0);
    EXPECT_EQ (row.segments->buttons[2]->getRight(), row.segments->getWidth());
    // The segments share 280 - 8 = 272 pixels, about 90 each, so more than 80 shows that the
    // middle button was stretched when the row got its size.
    EXPECT_GT (row.segments->buttons[1]->getWidth(), 80);
    EXPECT_EQ (row.segments->getSelectedSegment(), 2) << "the choice survives the new layout";
    EXPECT_EQ (row.getSegmentTitles(), "Low,Medium,High");
}
