/*
 * Paints segment buttons from picture slices and assembles them into two kinds of row: a fixed one
 * that divides its width among the segments, and a strip that slides inside a scroller between two
 * arrows. Titles are collected first and buildSegments turns them into buttons, so a controller
 * needs its size and titles before that call. A segment button's name is its number, which
 * buttonClicked reads back to move the selection and then tell the callback. Selection is held
 * twice, in the buttons' selected flags and in selectedButton, and both must change together. JUCE
 * parents do not delete their children, so the destructors here do.
 */
#include "toolkit/SxSegmentControllers.h"
#include "toolkit/SxUiImages.h"

namespace
{
// Slice names: left cap, middle, right cap, for each form, size and state.
struct SliceSet
{
    const char* normal[3];
    const char* active[3];
};

// These strings are lookup keys for sxUiImage and must match its picture names to the letter: the
// caps of the left form end in -active, those of the other forms in _active. A name that yields no
// valid image is left out when painting. The middle slice is shared by all three forms of a size.
const SliceSet leftTall { { "seg_phone_L_left", "seg_phone_center", "seg_phone_L_right" },
                          { "seg_phone_L_left-active", "seg_phone_center_active", "seg_phone_L_right-active" } };
const SliceSet leftSmall { { "seg_small_L_left", "seg_small_center", "seg_small_L_right" },
                           { "seg_small_L_left-active", "seg_small_center_active", "seg_small_L_right-active" } };
const SliceSet centreTall { { "seg_phone_C_left", "seg_phone_center", "seg_phone_C_right" },
                            { "seg_phone_C_left_active", "seg_phone_center_active", "seg_phone_C_right_active" } };
const SliceSet centreSmall { { "seg_small_C_left", "seg_small_center", "seg_small_C_right" },
                             { "seg_small_C_left_active", "seg_small_center_active", "seg_small_C_right_active" } };
const SliceSet rightTall { { "seg_phone_R_left", "seg_phone_center", "seg_phone_R_right" },
                           { "seg_phone_R_left_active", "seg_phone_center_active", "seg_phone_R_right_active" } };
const SliceSet rightSmall { { "seg_small_R_left", "seg_small_center", "seg_small_R_right" },
                            { "seg_small_R_left_active", "seg_small_center_active", "seg_small_R_right_active" } };

// The segment's title: centred on it, light, and transparent to the mouse.
void addTitleLabel (SxSegmentButton& button, const juce::String& text, int width, int fontHeight)
{
    // The button deletes the label in its destructor.
    auto* label = new juce::Label ("SxSegmentButtonsLabel", text);
    label->setFont (juce::Font ((float) fontHeight, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    // The label is 23 px high whatever the button's height, and centring needs the button's final
    // size: on a 50 by 30 button the label is 45 by 23 with its centre at (25, 15).
    label->setSize (width - 5, 23);
    button.addAndMakeVisible (label);
    label->setCentrePosition (button.getWidth() / 2, button.getHeight() / 2);
}

// The segment number carried by a button's name; names without one (the arrows) read as 0.
int segmentIndexOf (const juce::Button& button)
{
    // Both buildSegments methods name the buttons 0, 1, 2 and so on, so renaming a button would
    // change which segment its click selects.
    return button.getName().getIntValue();
}
} // namespace

//==============================================================================
SxSegmentButton::SxSegmentButton (const juce::String& name)
    : juce::Button (name)
{
    setName (name);
    repaint();
}

SxSegmentButton::~SxSegmentButton()
{
    deleteAllChildren();
}

float SxSegmentButton::baseOpacity() const
{
    // Without a source the segment counts as enabled. The controller's own enabled flag is not
    // read here, only the framework's state.
    return enabledSource != nullptr && ! enabledSource->isEnabled() ? 0.4f : 1.0f;
}

// The caps keep a width of 6 px and only the middle stretches: a 50 px button has caps at x = 0
// and 44 and a 38 px middle starting at 6. At 12 px or less no room is left for the middle and the
// width test skips it.
void SxSegmentButton::paintSlices (juce::Graphics& g, const char* const names[3], float opacity)
{
    const int w = getWidth(), h = getHeight();
    g.setOpacity (opacity);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    auto draw = [&] (const char* name, int x, int width)
    {
        const auto image = sxUiImage (name);
        if (image.isValid() && width > 0)
            g.drawImage (image, x, 0, width, h, 0, 0, image.getWidth(), image.getHeight());
    };
    draw (names[1], 6, w - 12);
    draw (names[0], 0, 6);
    draw (names[2], w - 6, 6);
}

void SxSegmentLeftButton::paintButton (juce::Graphics& g, bool, bool)
{
    // A height of 26 px gives the small pictures, 27 the tall ones. The hover and press arguments
    // are ignored because showsActive asks the button itself, so hovering does not change the
    // picture.
    const auto& set = usesTallImages (getHeight()) ? leftTall : leftSmall;
    paintSlices (g, showsActive() ? set.active : set.normal, baseOpacity());
}

void SxSegmentCenterButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& set = usesTallImages (getHeight()) ? centreTall : centreSmall;
    paintSlices (g, showsActive() ? set.active : set.normal, baseOpacity());
}

void SxSegmentRightButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& set = usesTallImages (getHeight()) ? rightTall : rightSmall;
    paintSlices (g, showsActive() ? set.active : set.normal, selected ? 1.0f : baseOpacity());
}

//==============================================================================
SegmentController::SegmentController (bool full)
    : fullWidth (full)
{
}

SegmentController::~SegmentController()
{
    // The row is a plain component: its segments go with it here.
    if (row != nullptr)
        row->deleteAllChildren();
    // Deletes the row itself. Buttons in retired are no longer children, so they are not deleted
    // twice; the array frees them after this body.
    deleteAllChildren();
}

void SegmentController::addSegment (const juce::String& text, int count)
{
    // The number is worked out anew on each pass and so continues the list: with two titles
    // present, a count of 3 adds 3, 4 and 5. Nothing shows until buildSegments runs.
    for (int i = 0; i < count; ++i)
        titles.add (text.isEmpty() ? juce::String (titles.size() + 1) : text);
}

void SegmentController::addSegmentTooltip (const juce::String& tooltip)
{
    // Tooltips are matched to segments by position and read only while building, so they must be
    // added before buildSegments.
    tooltips.add (tooltip);
}

// The rebuild returns the selection to the first segment without telling the callback. An index
// outside the titles changes nothing; a valid one also builds the row when there was none.
void SegmentController::setSegmentTitle (int index, const juce::String& text)
{
    if (index < 0 || index >= titles.size())
        return;
    titles.set (index, text);
    if (row != nullptr)
    {
        for (auto* b : buttons)
        {
            row->removeChildComponent (b);
            // Deleting the row would not delete the button, so retired takes it over.
            retired.add (b);
        }
        buttons.clear();
        selectedButton = nullptr;
        delete row;
        row = nullptr;
    }
    buildSegments();
}

void SegmentController::clearSegments()
{
    titles.clear();
    if (row != nullptr)
        for (auto* b : buttons)
        {
            row->removeChildComponent (b);
            retired.add (b);
        }
    buttons.clear();
    selectedButton = nullptr;
}

// Needs the controller's final size, because segment bounds are computed once here and resized
// does nothing. Earlier buttons must already be out, as setSegmentTitle and clearSegments see to,
// because this appends to buttons and makes a new row.
void SegmentController::buildSegments()
{
    const int n = titles.size();
    if (n == 0)
        return;
    const int width = getWidth(), height = getHeight();
    // Integer division leaves a remainder that the last segment takes up: a full-width row of 200
    // px with 3 segments has s = 66, giving widths of 66, 66 and 68 (200 - 132).
    const int s = fullWidth ? width / n : (width - 10) / n;

    row = new juce::Component();
    addAndMakeVisible (row);
    sxSetBoundsExpression (*row, "0, 0, parent.width, parent.height");

    int x = 0;
    for (int i = 0; i < n; ++i)
    {
        // The first test wins, so a single title gets the left form.
        SxSegmentButton* b;
        int w = s;
        if (i == 0)
            b = new SxSegmentLeftButton (juce::String (i));
        else if (i == n - 1)
        {
            b = new SxSegmentRightButton (juce::String (i));
            if (x + s < width)
                w = width - x;
        }
        else
            b = new SxSegmentCenterButton (juce::String (i));
        b->enabledSource = this;
        row->addAndMakeVisible (b);
        // Every segment gets a tooltip: its own when any are given (the last one repeats for
        // segments beyond the list), else the common one.
        b->setTooltip (tooltips.isEmpty() ? commonTooltip : tooltips[juce::jmin (i, tooltips.size() - 1)]);
        // Bounds come before the title, because addTitleLabel centres the label on the button's
        // current size.
        b->setBounds (x, 0, w, height);
        b->addListener (this);
        b->toFront (false);
        buttons.push_back (b);
        addTitleLabel (*b, titles[i], s, fontHeight);
        x += s;
    }
    setSelectedSegment (0);
}

// Does not tell the callback, so code can set the selection without getting a report back. With 3
// buttons, both 5 and -1 end up as index 2.
void SegmentController::setSelectedSegment (int index)
{
    if (buttons.empty())
        return;
    if (index < 0 || index >= (int) buttons.size())
        index = (int) buttons.size() - 1;
    auto* wanted = buttons[(size_t) index];
    if (selectedButton != nullptr)
    {
        if (wanted->selected)
            return;
        selectedButton->selected = false;
        selectedButton->repaint();
    }
    wanted->selected = true;
    wanted->repaint();
    selectedButton = wanted;
}

int SegmentController::getSelectedSegment() const
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->selected)
            return (int) i;
    return -1;
}

void SegmentController::buttonClicked (juce::Button* button)
{
    if (! enabled || button == selectedButton)
        return;
    const int index = segmentIndexOf (*button);
    // The selection moves before the callback runs, so a receiver that calls getSelectedSegment
    // gets the new index.
    setSelectedSegment (index);
    if (callback != nullptr)
        callback->segmentChanged (index, this);
}

//==============================================================================
SxScrollingSegmentController::SxScrollingSegmentController (bool c)
    : centred (c)
{
}

SxScrollingSegmentController::~SxScrollingSegmentController()
{
    // The row is a plain component: the scroller (with the strip), the bar images and the arrows
    // go with it here.
    if (row != nullptr)
        row->deleteAllChildren();
    deleteAllChildren();
}

void SxScrollingSegmentController::addSegment (const juce::String& text)
{
    titles.add (text);
}

void SxScrollingSegmentController::clearSegments()
{
    // Only the pointers go: the buttons still belong to the strip, and the next buildSegments
    // deletes them together with the old row.
    buttons.clear();
    titles.clear();
    selectedButton = nullptr;
}

// Starts from scratch each time, so it can be called again after the titles change. The height is
// read once and written into the segments, bar images and arrows, so a new height needs another
// build.
void SxScrollingSegmentController::buildSegments()
{
    const int h = getHeight();
    if (row != nullptr)
    {
        // The scroller deletes its content and the content's segments.
        row->deleteAllChildren();
        delete row;
        row = nullptr;
        scroller = nullptr;
        content = nullptr;
        leftArrow = rightArrow = nullptr;
        buttons.clear();
        selectedButton = nullptr;
    }

    row = new juce::Component();
    addAndMakeVisible (row);
    // The last two entries are the right and bottom edges, hence "left +" before a width.
    sxSetBoundsExpression (*row, "0, 0, left + parent.width, top + parent.height");

    scroller = new SxScroller ("SxScrollingSegementControllerScroller");
    row->addAndMakeVisible (scroller);
    scroller->addMouseListener (this, true);
    scroller->setComponentID ("PresetScrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);
    // Leaves 40 px at each side, so 220 px in a 300 px row; the centred layout below and resized
    // replace these bounds.
    sxSetBoundsExpression (*scroller, "40, 0, left + parent.width-80, top + parent.height");
    // Only the horizontal bar is switched on, and the zero thickness below keeps it from taking up
    // height.
    scroller->setScrollBarsShown (false, true);
    scroller->horizontalDrag = true;
    scroller->callback = this;
    // The bar images join the row later and would otherwise lie over the strip.
    scroller->setAlwaysOnTop (true);
    scroller->setScrollBarThickness (0);

    content = new juce::Component();
    // The scroller now owns the strip and deletes the segments on it too, so nothing here may
    // delete them separately.
    scroller->setViewedComponent (content, true);
    // Plain bounds: an expression would pin the strip at x = 0 and keep it from scrolling.
    content->setBounds (0, 0, titles.size() * segmentWidth, h);
    // Lets a drag that begins on a segment reach the scroller; true includes nested components.
    content->addMouseListener (scroller, true);
    content->setVisible (true);

    auto addBarImage = [this] (const char* name, const juce::String& bounds)
    {
        auto* image = new juce::ImageComponent (name);
        image->setImage (sxUiImage (name), juce::RectanglePlacement::stretchToFit);
        image->setInterceptsMouseClicks (false, false);
        row->addAndMakeVisible (image);
        sxSetBoundsExpression (*image, bounds);
    };
    addBarImage ("ui_butn-bar_shadowtop", "1, 0, left + parent.width - 2, top + 2");
    addBarImage ("ui_butn-bar_shadowbottom", "1, 0 + " + juce::String (h) + ", left + parent.width - 2, top + 2");
    addBarImage ("ui_butn-bar_preset", "1, 0, left + parent.width - 2, top + " + juce::String (h));

    auto makeArrow =
        [this] (const char* name, const char* normal, const char* over, const char* down, const juce::String& bounds)
    {
        auto* arrow = new juce::ImageButton (name);
        arrow->setImages (false, true, true, sxUiImage (normal), 1.0f, {}, sxUiImage (over), 1.0f, {}, sxUiImage (down),
                          1.0f, {});
        // Added hidden: resized and updateArrowButtons decide whether an arrow shows.
        row->addChildComponent (arrow);
        sxSetBoundsExpression (*arrow, bounds);
        arrow->addListener (this);
        return arrow;
    };
    leftArrow = makeArrow ("leftArrowButton", "tool_arrowL", "tool_arrowL-hover", "tool_arrowL-down",
                           "0, 0, left + 30, top + " + juce::String (h));
    rightArrow = makeArrow ("rightArrowButton", "tool_arrowR", "tool_arrowR-hover", "tool_arrowR-down",
                            "parent.width-30, 0, left + 30, top + " + juce::String (h));

    int x = 0;
    const int n = titles.size();
    for (int i = 0; i < n; ++i)
    {
        SxSegmentButton* b;
        if (i == 0)
            b = new SxSegmentLeftButton (juce::String (i));
        else if (i == n - 1)
            b = new SxSegmentRightButton (juce::String (i));
        else
            b = new SxSegmentCenterButton (juce::String (i));
        b->enabledSource = this;
        content->addAndMakeVisible (b);
        b->setBounds (x, 0, segmentWidth, h);
        b->addListener (this);
        b->toFront (false);
        buttons.push_back (b);
        addTitleLabel (*b, titles[i], segmentWidth, 12);
        x += segmentWidth;
    }

    if (centred)
    {
        // Five segments of 50 px make a strip of 250; in a 400 px row the scroller then runs from
        // 75 (200 - 125) to 325.
        const double strip = (double) buttons.size() * segmentWidth;
        sxSetBoundsExpression (*scroller, juce::String::formatted ("(parent.width / 2) - %f, 0, left + %f, top + "
                                                                   "parent.height",
                                                                   strip / 2.0, strip));
    }
    if (! buttons.empty())
    {
        buttons.front()->selected = true;
        buttons.front()->repaint();
        selectedButton = buttons.front();
    }
}

// Neither scrolls the strip nor tells the callback, so the chosen segment may lie outside the
// visible part.
void SxScrollingSegmentController::setSelectedSegment (int index)
{
    if (index < 0 || index >= (int) buttons.size())
        return;
    auto* wanted = buttons[(size_t) index];
    if (selectedButton == wanted)
        return;
    if (selectedButton != nullptr)
    {
        selectedButton->selected = false;
        selectedButton->repaint();
    }
    wanted->selected = true;
    wanted->repaint();
    selectedButton = wanted;
}

int SxScrollingSegmentController::getSelectedSegment() const
{
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->selected)
            return (int) i;
    return -1;
}

void SxScrollingSegmentController::updateArrowButtons (const juce::Rectangle<int>& visibleArea)
{
    // The scroller can report a move while buildSegments is still running, before the arrows
    // exist.
    if (content == nullptr || leftArrow == nullptr || rightArrow == nullptr)
        return;
    // With a 400 px strip and a 240 px view, x = 0 shows only the right arrow (240 < 400) and x =
    // 160 only the left one, since the view then ends at 400.
    rightArrow->setVisible (visibleArea.getX() + visibleArea.getWidth() < content->getWidth());
    leftArrow->setVisible (visibleArea.getX() != 0);
}

void SxScrollingSegmentController::resized()
{
    juce::Component::resized();
    if (content == nullptr || scroller == nullptr)
        return;
    // The 60 px are the two 30 px arrows. In a 400 px controller a 250 px strip is below 340, so
    // the arrows go and the scroller becomes exactly as wide as the strip and centred.
    if (content->getWidth() < getWidth() - 60)
    {
        leftArrow->setVisible (false);
        rightArrow->setVisible (false);
        sxSetBoundsExpression (*scroller, "(parent.width / 2) - (width / 2), 0, left + " +
                                              juce::String (content->getWidth()) + ", top + " +
                                              juce::String (scroller->getHeight()));
    }
    else
    {
        sxSetBoundsExpression (*scroller,
                               "30, 0, left + parent.width-60, top + " + juce::String (scroller->getHeight()));
        updateArrowButtons (scroller->getViewArea());
    }
}

// The width test must match the one in resized, or arrows hidden there for a strip that fits could
// come back.
void SxScrollingSegmentController::scrollerMoved (SxScroller*, const juce::Rectangle<int>& visibleArea)
{
    // The arrows stay in step with the strip while it scrolls (only while the strip overflows).
    if (content != nullptr && content->getWidth() >= getWidth() - 60)
        updateArrowButtons (visibleArea);
}

void SxScrollingSegmentController::buttonClicked (juce::Button* button)
{
    if (! enabled)
        return;
    // The arrows scroll the strip by one visible width; they choose no segment.
    if (scroller != nullptr && (button == leftArrow || button == rightArrow))
    {
        const auto view = scroller->getViewArea();
        // At least 1, so that a view without width still asks for a move. From x = 100 with a 240
        // px view, the right arrow aims at 340 and the left one at -140; the target is not limited
        // here.
        const int step = juce::jmax (1, view.getWidth());
        scroller->scrollToAnimated ({ view.getX() + (button == rightArrow ? step : -step), view.getY() }, false, true);
        return;
    }
    // Arrows must have returned by now: their names read as 0 and would select the first segment.
    const int index = segmentIndexOf (*button);
    setSelectedSegment (index);
    if (callback != nullptr)
        callback->segmentChanged (index, this);
}
