/*
 * Wraps a caption and a SegmentController and keeps an outside int in step with the chosen
 * segment. Titles are collected first and turned into buttons by buildSegments. Clicks come back
 * through segmentChanged, which stores the index and passes the news on, while updateFromModel
 * carries the int's value the other way. The class also listens to the size of its own row, since
 * a new width requires new buttons.
 */
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxSegmentControllers.h"
#include "toolkit/SxSmallComponents.h"

SxLabelSegmentController::SxLabelSegmentController (const juce::String& name, const juce::String& labelText,
                                                    int* pointer, bool beside, bool compact)
    : SxComponent (name)
    , labelBeside (beside)
    , valuePointer (pointer)
{
    label = new SxLabel ("SxLabelSegmentControllerLabel", labelText);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setBounds (0, 0, 190, 20);
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    const int height = compact ? 22 : 27;
    segments = new SegmentController (true);
    addAndMakeVisible (segments);
    segments->setName ("presetSegmentController");
    sxSetBoundsExpression (*segments, "8, 20, left + parent.width - 8, top + " + juce::String (height));
    segments->callback = this;
    segments->addComponentListener (this);

    if (labelBeside)
    {
        label->setTopLeftPosition (0, 3);
        const auto w = juce::String (label->getTextWidth());
        // The row starts 5 pixels after the text and reaches the parent's right edge: with a text
        // width of 60 it begins at 65 and is parent.width - 65 wide. The text is measured only
        // here, so a later caption change does not move the row.
        sxSetBoundsExpression (*segments,
                               w + " + 5, 0, left + parent.width - " + w + " - 5, top + " + juce::String (height));
    }
}

SxLabelSegmentController::~SxLabelSegmentController()
{
    // The listener goes first, so that deleting the row cannot call back into this half-destroyed
    // object.
    segments->removeComponentListener (this);
    deleteAllChildren();
}

void SxLabelSegmentController::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // A mere move needs no new buttons, and a row not built yet has none to replace.
    if (! wasResized || segments->buttons.empty())
        return;
    // The choice, titles and tooltips are copied before clearSegments, then put back for the
    // rebuild. A negative index means that nothing was chosen, and the new row is left that way.
    const int chosen = segments->getSelectedSegment();
    const auto titles = segments->titles;
    const auto tooltips = segments->tooltips;
    segments->clearSegments();
    segments->titles = titles;
    segments->tooltips = tooltips;
    segments->buildSegments();
    if (chosen >= 0)
        segments->setSelectedSegment (chosen);
}

void SxLabelSegmentController::addSegment (const juce::String& title, int count)
{
    segments->addSegment (title, count);
}

void SxLabelSegmentController::addSegmentTooltip (const juce::String& text)
{
    segments->addSegmentTooltip (text);
}

void SxLabelSegmentController::clearSegments()
{
    segments->clearSegments();
}

void SxLabelSegmentController::buildSegments()
{
    segments->buildSegments();
}

void SxLabelSegmentController::setSelectedSegment (int index)
{
    segments->setSelectedSegment (index);
}

void SxLabelSegmentController::setTooltip (const juce::String& text)
{
    segments->commonTooltip = text;
}

void SxLabelSegmentController::setFontHeight (int height)
{
    segments->fontHeight = height;
}

juce::StringArray SxLabelSegmentController::parseSegmentTitles (const juce::String& commaList)
{
    juce::StringArray titles;
    auto rest = commaList;
    while (rest.isNotEmpty())
    {
        const auto title = rest.upToFirstOccurrenceOf (",", false, false);
        titles.add (title);
        // The trim removes any leading characters found in the title, not the title as a word. It
        // stops at the comma, since a title holds none. For "AB,,BA" the first round leaves
        // ",,BA", the next trim leaves "BA", and the result is AB and BA.
        rest = rest.trimCharactersAtStart (title);
        if (rest.isNotEmpty())
            rest = rest.trimCharactersAtStart (",");
    }
    return titles;
}

void SxLabelSegmentController::setSegmentTitles (const juce::String& commaList)
{
    auto titles = parseSegmentTitles (commaList);
    clearSegments();
    // "One" becomes three segments, the title and two blanks; an empty list becomes two blanks.
    if (titles.size() < 2)
    {
        titles.add (" ");
        titles.add (" ");
    }
    for (const auto& t : titles)
        addSegment (t, 1);
    buildSegments();
}

juce::String SxLabelSegmentController::getSegmentTitles() const
{
    juce::String text;
    for (const auto& t : segments->titles)
    {
        if (text.isNotEmpty())
            text << ",";
        text << t;
    }
    return text;
}

void SxLabelSegmentController::segmentChanged (int index, juce::Component*)
{
    selectedIndex = index;
    // Written before the owner is told, so that it already reads the new index in its callback.
    if (valuePointer != nullptr)
        *valuePointer = index;
    if (controlChangedCallback != nullptr)
        controlChangedCallback->controlChanged (this);
}

void SxLabelSegmentController::updateFromModel()
{
    if (valuePointer == nullptr)
    {
        // Without a bound int only the stored index is reset; the segment shown stays as it is.
        selectedIndex = 0;
        return;
    }
    selectedIndex = *valuePointer;
    setSelectedSegment (selectedIndex);
}
