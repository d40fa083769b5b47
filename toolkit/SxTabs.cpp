/*
 * Runs a row of tab buttons, the pages they switch between and the short text bubble shown on a
 * click. Pages are added first, each handing its button to the row; layoutTabs then builds the row
 * once and selects the first tab. A click goes from the row to the page controller, which calls
 * back into the row without notification, shows the page by its alpha and tells the page's owner.
 * Tabs and pages are matched by index. The row deletes the buttons it was given, while the page
 * controller only detaches its pages.
 */
#include "toolkit/SxTabs.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"
#include <algorithm>

namespace
{
const juce::Colour transparent (0x00000000);

// A packed colour (bytes alpha, red, green, blue from the lowest) as a framework colour.
juce::Colour fromPacked (juce::uint32 w)
{
    // For example 0x336699ff is alpha 255, red 0x99, green 0x66 and blue 0x33.
    return juce::Colour ((juce::uint8) ((w >> 8) & 0xffu), (juce::uint8) ((w >> 16) & 0xffu),
                         (juce::uint8) ((w >> 24) & 0xffu), (juce::uint8) (w & 0xffu));
}

// The caller owns the new button. The pictures are twice the shown size, so a 60-pixel icon makes
// a 30-pixel button; the first false in setImages keeps that size.
SxTabSegmentButton* makeHomeTabButton()
{
    auto* button = new SxTabSegmentButton();
    button->setName ("SxHomeTabButton");
    const auto home = sxUiImage ("icon_tab_home");
    const auto homeDown = sxUiImage ("icon_tab_home_down");
    button->setSize (home.getWidth() / 2, home.getHeight() / 2);
    button->setImages (false, true, true, home, 1.0f, transparent, home, 1.0f, transparent, homeDown, 1.0f, transparent,
                       0.0f);
    button->normalImage = home;
    button->downImage = homeDown;
    button->selectedImage = homeDown;
    return button;
}
} // namespace

//==============================================================================
SxTabSegmentController::SxTabSegmentController()
    : SxComponent (juce::String())
{
}

SxTabSegmentController::~SxTabSegmentController()
{
    // The tabs first: the row (a child) would otherwise delete them a second time.
    removeAllTabs();
}

void SxTabSegmentController::addTab (juce::Button* b)
{
    if (b == nullptr)
        return;
    b->addListener (this);
    // The name is the tab's index, taken before the push, so the first tab is "0". buttonClicked
    // reads it back, so nothing else may rename the button.
    b->setName (juce::String ((int) buttons.size()));
    buttons.push_back (b);
    // From here on the row deletes the button; the flag keeps the page's destructor and
    // setTabButton from doing so too.
    if (auto* tab = dynamic_cast<SxTabSegmentButton*> (b))
        tab->ownedByTabRow = true;
}

void SxTabSegmentController::showUnselected (juce::Button* b)
{
    if (auto* tab = dynamic_cast<SxTabSegmentButton*> (b))
        tab->setImages (false, true, true, tab->normalImage, 1.0f, transparent, tab->normalImage, 1.0f, transparent,
                        tab->downImage, 1.0f, transparent, 0.0f);
}

void SxTabSegmentController::showSelected (juce::Button* b)
{
    // All three button states get the selected picture, so hovering or pressing changes nothing.
    // Buttons of another class keep their own look.
    if (auto* tab = dynamic_cast<SxTabSegmentButton*> (b))
        tab->setImages (false, true, true, tab->selectedImage, 1.0f, transparent, tab->selectedImage, 1.0f, transparent,
                        tab->selectedImage, 1.0f, transparent, 0.0f);
}

// Moves the selection and, with notify set, asks the page controller to follow. An index out of
// range leaves the old selection alone. storeInLayer is only passed on, so it has no effect
// without notify.
void SxTabSegmentController::selectTab (int index, bool notify, bool storeInLayer)
{
    if (index < 0 || index >= (int) buttons.size())
        return;

    if (selectedButton != nullptr)
    {
        showUnselected (selectedButton);
        // The old tab refused clicks while it was selected; without this it could not be chosen
        // again.
        selectedButton->setInterceptsMouseClicks (true, true);
    }

    selectedButton = buttons[(size_t) index];
    showSelected (selectedButton);
    // The selected tab takes no clicks, so choosing it again does nothing.
    selectedButton->setInterceptsMouseClicks (false, false);

    if (notify && pageController != nullptr)
        pageController->selectPage (index, storeInLayer);
    repaint();
}

void SxTabSegmentController::removeAllTabs()
{
    for (auto* b : buttons)
        delete b;
    buttons.clear();
    selectedButton = nullptr;
    // Clearing tabRow is what lets layoutTabs build a new row later.
    if (tabRow != nullptr)
    {
        tabRow->removeAllChildren();
        delete tabRow;
        tabRow = nullptr;
    }
}

void SxTabSegmentController::layoutTabs()
{
    // An existing row is left as it is, so add every tab before the first call.
    if (buttons.empty() || tabRow != nullptr)
        return;

    const int n = (int) buttons.size();
    auto* first = dynamic_cast<SxTabSegmentButton*> (buttons.front());
    // Widths here are in picture pixels, twice the shown size, so the width of another kind of
    // button is doubled to match.
    const int w = first != nullptr ? first->selectedImage.getWidth() : buttons.front()->getWidth() * 2;
    const int d = rowWidth (n, w, tabSpacing);

    tabRow = new SxComponent (juce::String());
    addAndMakeVisible (tabRow);
    if (centred)
        sxSetBoundsExpression (*tabRow, juce::String::formatted (
                                            "(parent.width / 2) - (%d), 0, left + %d, top + parent.height", d / 2, d));
    else
        sxSetBoundsExpression (*tabRow, juce::String::formatted ("0, 0, left + %d, top + parent.height", d));

    // Half a spacing goes before the first tab and a whole one between tabs. With spacing 10 and
    // 30-pixel buttons the tabs start at 5, 45 and 85, and the highlights drawn in paint meet
    // without gaps.
    int x = tabSpacing / 2;
    for (auto* b : buttons)
    {
        tabRow->addAndMakeVisible (b);
        b->setTopLeftPosition (x, (int) ((float) (tabRow->getHeight() - b->getHeight()) * 0.5f));
        x += b->getWidth() + tabSpacing;
        if (selectedButton == nullptr)
            selectedButton = b;
    }

    tabRow->setVisible (! showOnlyWithTwoTabs || n >= 2);
    // This runs even when the row is hidden, since it also brings up the first page. The choice is
    // not stored because the user did not make it.
    selectTab (0, true, false);
}

void SxTabSegmentController::paint (juce::Graphics& g)
{
    g.fillAll (fromPacked (backgroundColour));
    if (selectedButton != nullptr && tabRow != nullptr && (! showOnlyWithTwoTabs || buttons.size() >= 2))
    {
        g.setColour (fromPacked (highlightColour));
        // The button's position is relative to the row, so the row's own x is added to get this
        // component's coordinates.
        g.fillRect (tabRow->getX() + selectedButton->getX() - tabSpacing / 2, 0,
                    tabSpacing + selectedButton->getWidth(), tabRow->getHeight());
    }
}

void SxTabSegmentController::buttonClicked (juce::Button* b)
{
    if (pageController == nullptr || b == selectedButton)
        return;

    const int index = b->getName().getIntValue();
    if (index < 0 || index >= (int) buttons.size())
        return;

    auto* message = new SxTabTextAnimationComponent(); // ends itself after its fade-out
    if (auto* tab = dynamic_cast<SxTabSegmentButton*> (buttons[(size_t) index]))
        message->setMessage (tab->title);
    // The text must be set before this call, because the bubble's width is measured from it.
    message->positionAbove (b, -5);
    message->showMessage (300);
    lastMessage = message;

    // This comes last because it can run the page owner's callback; the clicked button is not used
    // afterwards.
    selectTab (index, true, true);
}

//==============================================================================
SxTabTextAnimationComponent::SxTabTextAnimationComponent()
    : SxComponent (juce::String())
{
    auto* image = new SxImageComponent (juce::String());
    image->setImage (sxUiImage ("activity-window_small"), juce::RectanglePlacement::stretchToFit);
    image->setInterceptsMouseClicks (false, false);
    bubble = image;
    bubble->setSize (150, 20);
    bubble->setAlpha (0.0f);
    // The bubble becomes a child of the popup parent, not of this object, which only holds the
    // timers and the animator. Without a host it has no parent, and the destructor still deletes
    // it.
    if (auto* parent = host())
        parent->addAndMakeVisible (bubble);

    messageLabel = new SxLabel ("SxTabControllerMessageLabel", juce::String());
    messageLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    messageLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    messageLabel->setJustificationType (juce::Justification::centred);
    bubble->addAndMakeVisible (messageLabel);
    messageLabel->setSize (190, 40);
    messageLabel->setCentrePosition (bubble->getLocalBounds().getCentre());
}

SxTabTextAnimationComponent::~SxTabTextAnimationComponent()
{
    for (int id : { unusedTimer, displayEndTimer, fadeOutEndTimer })
        stopTimer (id);
    animator.cancelAllAnimations (false);
    delete bubble.getComponent(); // with its label
}

juce::Component* SxTabTextAnimationComponent::host() const
{
    auto* popupHost = SxServices::current().popups;
    return popupHost != nullptr ? popupHost->getPopupParent() : nullptr;
}

void SxTabTextAnimationComponent::setMessage (const juce::String& text)
{
    // The label is a child of the bubble, so a missing bubble means the label must not be touched
    // either.
    if (bubble == nullptr)
        return;
    messageLabel->setText (text, juce::dontSendNotification);
}

void SxTabTextAnimationComponent::showMessage (int fadeMs)
{
    animator.cancelAllAnimations (false);
    for (int id : { unusedTimer, displayEndTimer, fadeOutEndTimer })
        stopTimer (id);
    fadingOut = false;
    sxFadeIn (animator, bubble.getComponent(), fadeMs, true);
    // The display time starts counting after the fade-in. Stopping the timers above lets a
    // repeated call start the sequence afresh.
    startTimer (displayEndTimer, fadeMs + displayMs);
}

void SxTabTextAnimationComponent::hideMessage (int fadeMs)
{
    fadingOut = true;
    animator.fadeOut (bubble.getComponent(), fadeMs);
    // The extra 50 ms let the fade finish before the object deletes itself: a fade of 300 ends at
    // 350.
    startTimer (fadeOutEndTimer, fadeMs + 50);
}

void SxTabTextAnimationComponent::positionAbove (juce::Component* target, int yOffset)
{
    auto* app = host();
    if (target == nullptr || bubble == nullptr)
        return;

    const int w = messageLabel->getTextWidth();
    const auto r =
        app != nullptr ? app->getLocalArea (target->getParentComponent(), target->getBounds()) : target->getBounds();
    const int h = bubble->getHeight();
    const int appWidth = app != nullptr ? app->getWidth() : r.getRight();

    // The bubble is centred on the target with 30 pixels added to the text width. The next line
    // shifts it left at the right edge, but not below 0. With text 70 wide, a target at 360 of
    // width 30 and a parent 400 wide, x is 325 and becomes 300.
    int x = r.getX() + r.getWidth() / 2 - (w + 30) / 2;
    x = juce::jmax (x + juce::jmin (appWidth - x - w - 30, 0), 0);

    bubble->setSize (w + 30, h);
    bubble->setTopLeftPosition (x, yOffset + r.getY() - h - 4);
    messageLabel->setCentrePosition (bubble->getLocalBounds().getCentre());
}

void SxTabTextAnimationComponent::timerCallback (int timerID)
{
    // The timers repeat by themselves, so each is stopped at its first tick to act once.
    stopTimer (timerID);
    if (timerID == displayEndTimer)
    {
        hideMessage (300);
    }
    else if (timerID == fadeOutEndTimer)
    {
        fadingOut = false;
        delete this; // and the bubble with it; nothing may follow
    }
}

//==============================================================================
SxMainTabController::SxMainTabController()
    : SxComponent (juce::String())
{
}

SxMainTabController::~SxMainTabController()
{
    // Detaches the pages so that they outlive the controller; whoever made them deletes them.
    removeAllChildren();
}

// Drops pages that were deleted elsewhere and keeps selectedIndex on the same page. pages and
// watchedPages run in parallel, and an empty watch marks a dead entry whose raw pointer is
// compared but not followed. With three pages and index 2 selected, losing the first gives 1;
// losing the selected one gives -1.
void SxMainTabController::forgetDeletedPages()
{
    SxMainTabComponent* selected =
        selectedIndex >= 0 && selectedIndex < (int) pages.size() ? pages[(size_t) selectedIndex] : nullptr;
    bool selectedGone = false;
    // Going backwards keeps the indices still to be visited valid after an erase.
    for (size_t i = watchedPages.size(); i-- > 0;)
    {
        if (watchedPages[i] == nullptr)
        {
            selectedGone = selectedGone || pages[i] == selected;
            pages.erase (pages.begin() + (std::ptrdiff_t) i);
            watchedPages.erase (watchedPages.begin() + (std::ptrdiff_t) i);
        }
    }
    if (selectedGone)
        selectedIndex = -1;
    else if (selected != nullptr)
        selectedIndex = (int) (std::find (pages.begin(), pages.end(), selected) - pages.begin());
}

void SxMainTabController::clearPages()
{
    removeAllChildren();
    pages.clear();
    watchedPages.clear();
    if (tabRow != nullptr)
        tabRow->removeAllTabs();
    selectedIndex = -1;
}

void SxMainTabController::addPage (SxMainTabComponent* page)
{
    if (page == nullptr)
        return;
    forgetDeletedPages();
    pages.push_back (page);
    watchedPages.emplace_back (page);
    addAndMakeVisible (page);
    page->setName (page->title);
    sxSetBoundsExpression (*page, "0, 0, parent.width, parent.height");
    // Pages lie on top of each other at full size, so a new one stays transparent until selectPage
    // shows it.
    page->setAlpha (0.0f);
    if (tabRow != nullptr)
        tabRow->addTab (page->tabButton);
}

void SxMainTabController::layoutTabs()
{
    if (tabRow != nullptr)
        tabRow->layoutTabs();
}

void SxMainTabController::selectPage (int index, bool storeInLayer)
{
    forgetDeletedPages();
    // Returning for the page already shown also makes repeated requests harmless: no second store
    // and no second callback.
    if (index == selectedIndex || index < 0 || index >= (int) pages.size())
        return;

    if (tabRow != nullptr)
        tabRow->selectTab (index, false, true);

    if (selectedIndex >= 0 && selectedIndex < (int) pages.size())
        pages[(size_t) selectedIndex]->setAlpha (0.0f);
    auto* page = pages[(size_t) index];
    page->setAlpha (1.0f);
    // The index is set before the callbacks, so a callback asking for this same page returns at
    // once.
    selectedIndex = index;

    if (storeInLayer && storeChosenPage)
        storeChosenPage (index);
    if (page->ownerCallback != nullptr)
        page->ownerCallback->mainTabChanged (page);
}

void SxMainTabController::selectPageComponent (juce::Component* page)
{
    forgetDeletedPages();
    if (selectedIndex >= 0 && selectedIndex < (int) pages.size() && pages[(size_t) selectedIndex] == page)
        return;
    auto it = std::find (pages.begin(), pages.end(), page);
    if (it != pages.end())
        selectPage ((int) (it - pages.begin()), true);
}

//==============================================================================
SxMainTabComponent::SxMainTabComponent (int fullWidthToUse, int scrollBarsShownToUse)
    : SxLayoutComponent (fullWidthToUse, scrollBarsShownToUse)
{
    fullWidth = false;
    tabButton = makeHomeTabButton();
    tabButton->title = title;
}

SxMainTabComponent::~SxMainTabComponent()
{
    // A button that never reached a row still belongs to the page. One the row has already deleted
    // reads as null here.
    if (tabButton != nullptr && ! tabButton->ownedByTabRow)
        delete tabButton.getComponent();
}

// Call this before addPage: a row that already holds the old button keeps it and is not given the
// new one.
void SxMainTabComponent::setTabButton (SxTabSegmentButton* button)
{
    if (tabButton != nullptr && tabButton != button && ! tabButton->ownedByTabRow)
        delete tabButton.getComponent();
    tabButton = button;
}

void SxMainTabComponent::setName (const juce::String& newName)
{
    SxLayoutComponent::setName (newName);
    // The text goes into the button's title, not its name, which holds the index in the row.
    if (tabButton != nullptr)
        tabButton->title = newName;
    title = newName;
}

void SxMainTabComponent::setTabImages (const juce::Image& normal, const juce::Image& pressed,
                                       const juce::Image& selected)
{
    auto* button = new SxTabSegmentButton();
    button->setName ("SxHomeTabButton");
    button->setSize (normal.getWidth() / 2, normal.getHeight() / 2);
    button->setImages (false, true, true, normal, 0.9f, transparent, normal, 1.0f, transparent, pressed, 1.0f,
                       transparent, 0.0f);
    button->normalImage = normal;
    button->downImage = pressed;
    button->selectedImage = selected;
    setTabButton (button);
    // The title is emptied, so set the page's name after its pictures; addPage passes the title on
    // to the new button.
    title = juce::String();
}

void SxMainTabComponent::appendComponent (juce::Component* c)
{
    registerChild (c);
    layoutController->addComponent (c);
}

void SxMainTabComponent::addComponentTriple (juce::Component* a, juce::Component* b, juce::Component* c,
                                             bool keepOwnBounds)
{
    registerChild (a);
    registerChild (b);
    registerChild (c);
    layoutController->addComponentTriple (a, b, c, keepOwnBounds);
}

juce::Component* SxMainTabComponent::findComponentNamed (const juce::String& text)
{
    return layoutController->findComponentNamed (text);
}
