/*
 * Builds a scrolling list of share targets and reports clicks on it to the owner. buildScroller
 * has to run first, since headers and rows are added only while content exists; each one is placed
 * at nextY, moves nextY down and grows content to match. A row's button carries its item's id as
 * its name, which buttonClicked turns back into a number. clearShareItems takes the list down and
 * restores the layout values, so that it can be built again.
 */
#include "panels/SxProShareController.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"

ProShareObject::ProShareObject()
    : icon (sxUiImage ("share_unknown_app_icon"))
{
}

// A key that is missing from the record leaves its field empty. The blacklist is split at commas
// and trimmed, so "a, b" adds "a" and "b"; entries are appended to those already there.
void SxBrivProRecommendedApp::readRecord (const juce::StringPairArray& record)
{
    bundleID = record["bundleID"];
    productName = record["productName"];
    iconURL = record["IconURL"];
    itunesURL = record["itunesURL"];
    droidURL = record["DROIDURL"];
    blacklistString = record["blacklistString"];
    if (blacklistString.isNotEmpty())
        for (const auto& entry : juce::StringArray::fromTokens (blacklistString, ",", {}))
            blacklist.push_back (entry.trim());
}

SxProShareController::SxProShareController (SxProShareDialogCallback* ownerIn)
    : SxComponent (juce::String())
    , owner (ownerIn)
{
    setOpaque (true);
}

SxProShareController::~SxProShareController()
{
    // The thread has to end before the records in recommendedApps are deleted below, so this waits
    // without a time limit.
    if (recommendedAppsThread != nullptr)
        recommendedAppsThread->stopThread (-1); // never killed; it polls threadShouldExit
    clearShareItems();
    for (auto* app : recommendedApps)
        delete app;
}

void SxProShareController::parentHierarchyChanged()
{
    if (getParentComponent() != nullptr && isVisible() && getAlpha() > 0.0f)
    {
        setWantsKeyboardFocus (true);
        // JUCE expects a component to be on screen when it takes the keyboard focus, hence the
        // check.
        if (isShowing())
            grabKeyboardFocus();
    }
}

bool SxProShareController::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        if (owner != nullptr)
            owner->closeShareDialog();
        return true;
    }
    return false;
}

void SxProShareController::buttonClicked (juce::Button* button)
{
    if (owner == nullptr || button == nullptr)
        return;
    // The name "closeImage" is reserved for closing; other names are read as decimal ids, and one
    // without leading digits would give 0.
    if (button->getName() == "closeImage")
        owner->closeShareDialog();
    else
        owner->shareItemChosen (button->getName().getIntValue());
}

void SxProShareController::handleAsyncUpdate()
{
    // Waits at most one second for the worker to finish. If it is still running the object is
    // kept, as a running thread must not be deleted, and the destructor then stops it.
    if (recommendedAppsThread != nullptr && recommendedAppsThread->waitForThreadToExit (1000))
        recommendedAppsThread.reset();
}

int SxProShareController::getContentHeight() const
{
    return content != nullptr ? content->getHeight() : 0;
}

void SxProShareController::resizeContent()
{
    if (content != nullptr && scroller != nullptr)
        content->setSize (scroller->getWidth(), nextY + 5);
}

void SxProShareController::buildScroller()
{
    scrollerBuilt = true;
    setOpaque (false);

    scroller = new SxScroller ("SxProShareControllerScroller");
    addAndMakeVisible (scroller);
    scroller->addMouseListener (this, true);
    scroller->setComponentID ("scrollerComponent");
    sxSetBoundsExpression (*scroller, "0, 0, left + parent.width, top + parent.height");
    scroller->setBounds (getLocalBounds()); // placed now as well: the rows are sized from it
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->horizontalDrag = false;

    content = new SxColorComponent();
    content->setOpaque (false);
    content->color = 0xffffff00u; // white at alpha 0 (the low byte): fully transparent
    content->setSize (scroller->getWidth(), nextY + 5);
    // Passing true hands content to the scroller, which deletes it; the content pointer kept here
    // is only a borrowed one.
    scroller->setViewedComponent (content, true);
    content->addMouseListener (scroller, true);

    setWantsKeyboardFocus (true);
    if (isShowing())
        grabKeyboardFocus();
}

void SxProShareController::addDivider (int x, int y, int w)
{
    auto bar = sxUiImage ("breaker-bar_share");
    auto* divider = new SxImageComponent ({});
    divider->setImage (bar, juce::RectanglePlacement::stretchToFit);
    divider->setInterceptsMouseClicks (false, false);
    divider->setBounds (x, y, w, bar.getHeight() / 2);
    content->addAndMakeVisible (divider);
}

void SxProShareController::addSectionHeader (const juce::String& title)
{
    if (content == nullptr)
        return;
    // A header that opens the list gets no extra space; later ones stand 15 pixels further from
    // the row above. Starting at 8, the first divider lies at 18 and the next row begins at 23.
    if (nextY != rowGap)
        nextY += 15;
    auto* label = new juce::Label ("SxShareDialogButtonLabel", title);
    label->setFont (juce::Font (18.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    label->setBounds (leftMargin - 15, nextY - 10, 260, 20);
    content->addAndMakeVisible (label);
    nextY += 10;
    addDivider (10, nextY, content->getWidth() - 20);
    nextY += 5;
    resizeContent();
}

void SxProShareController::addShareItem (const juce::String& name, const juce::Image& icon, int id)
{
    if (content == nullptr)
        return;
    auto* item = new ProShareObject();
    item->name = name;
    item->icon = icon;
    item->id = id;
    // The list owns the item through this raw pointer until clearShareItems deletes it.
    items.push_back (item);

    // The row shows its highlight bar only under the pointer.
    const auto bar = sxUiImage ("ShareTableButton_Down");
    auto* row = new SxImageButton (juce::String (id));
    row->setImages (false, true, false, bar, 0.0f, juce::Colours::transparentBlack, bar, 0.9f,
                    juce::Colours::transparentBlack, bar, 1.0f, juce::Colours::transparentBlack);
    row->setBounds (leftMargin, nextY, content->getWidth() - 2 * leftMargin, rowHeight);
    content->addAndMakeVisible (row);
    row->addListener (this);

    auto* picture = new SxImageComponent ({});
    picture->setImage (icon, juce::RectanglePlacement::stretchToFit);
    picture->setInterceptsMouseClicks (false, false);
    picture->setBounds (5, 2, rowHeight - 4, rowHeight - 4);
    row->addAndMakeVisible (picture);
    auto* label = new juce::Label ("SxShareDialogButtonLabel", name);
    label->setFont (juce::Font (14.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::left);
    label->setInterceptsMouseClicks (false, false);
    label->setBounds (picture->getRight() + 3, 7, 190, 20);
    row->addAndMakeVisible (label);

    // With content 400 wide and a left margin of 20, the line runs from 23 to 390, the same right
    // end as a header's divider.
    addDivider (leftMargin + 3, nextY + rowHeight + 5, content->getWidth() - leftMargin - 13);
    // With a gap of 8 and a height of 32 each row advances nextY by 45: a row at 23 ends at 55,
    // its line lies at 60 and the next row starts at 68.
    nextY += rowGap + rowHeight + 5;
    resizeContent();
}

void SxProShareController::clearShareItems()
{
    if (! scrollerBuilt || scroller == nullptr)
        return;
    setOpaque (true);
    removeChildComponent (scroller);
    // Every row's object goes; the records behind recommended rows stay in recommendedApps.
    for (auto* item : items)
        delete item;
    items.clear();
    shownRecommendedApps.clear();
    // A JUCE component does not delete its children when it is destroyed, so the pictures and
    // labels inside the rows go first, then the rows, headers and dividers, and last the scroller.
    if (content != nullptr)
        for (auto* row : content->getChildren())
            row->deleteAllChildren();
    if (content != nullptr)
        content->deleteAllChildren();
    delete scroller; // deletes content with it
    scroller = nullptr;
    content = nullptr;
    // Back to the starting layout; nextY must equal rowGap here, because addSectionHeader
    // recognises an empty list by that.
    rowHeight = 32;
    rowGap = 8;
    leftMargin = 20;
    nextY = 8;
    scrollerBuilt = false;
}

void SxProShareController::addRecommendedApps()
{
    if (recommendedApps.empty())
        return;
    shownRecommendedApps.clear();
    if (recommendedApps.size() <= 3)
    {
        shownRecommendedApps = recommendedApps;
    }
    else
    {
        auto remaining = recommendedApps;
        auto& random = juce::Random::getSystemRandom();
        for (int i = 0; i < 3; ++i)
        {
            // nextDouble stays below 1, so the index is always valid: 0.5 with five apps left
            // gives 2. Erasing the chosen app from the copy keeps it from being drawn twice, and
            // recommendedApps itself is untouched.
            const auto index = (size_t) (random.nextDouble() * (double) remaining.size());
            shownRecommendedApps.push_back (remaining[index]);
            remaining.erase (remaining.begin() + (std::ptrdiff_t) index);
        }
    }
    addSectionHeader ("Recommended Apps");
    // Ids count up from firstRecommendedId in the order of shownRecommendedApps, so a chosen id
    // minus that base is the index of its app.
    for (size_t i = 0; i < shownRecommendedApps.size(); ++i)
        addShareItem (shownRecommendedApps[i]->productName, shownRecommendedApps[i]->icon,
                      firstRecommendedId + (int) i);
}
