/*
 * Keeps one page of a stack in view, following an index that the owner holds. The owner changes
 * the index and calls updateFromModel, which refreshes the pages, fades out the old one, starts a
 * timer for the new one and takes over the new page's height. shownIndex moves to a new page only
 * when that timer fires.
 */
#include "panels/SxTabController.h"
#include "toolkit/SxLayout.h"

SxTabController::SxTabController (int* selectedIndexToUse, const juce::String& name)
    : SxComponent (juce::String())
    , selectedIndex (selectedIndexToUse)
{
    setName (name);
}

SxLayoutComponent* SxTabController::pageAt (int index) const
{
    return index >= 0 && index < (int) pages.size() ? pages[(size_t) index] : nullptr;
}

void SxTabController::createPages (int count, int controllerArgument, int spacing)
{
    pages.clear();
    for (int i = 0; i < count; ++i)
    {
        auto* page = new SxLayoutComponent (1, 0);
        page->createLayout (controllerArgument, spacing);
        pages.push_back (page);
        addAndMakeVisible (page);
        sxSetBoundsExpression (*page, "0, 0, left + parent.width, top + parent.height");
        page->setAlpha (0.0f);
    }
}

void SxTabController::switchPage()
{
    const int index = selected();
    if (index == shownIndex)
        return;

    if (auto* old = pageAt (shownIndex))
        animator.fadeOut (old, fadeMs);

    // Starting the timer again restarts it, so after quick changes only the last choice fades in;
    // the 210 ms delay outlasts the 200 ms fade-out.
    if (index >= 0)
        startTimer (fadeInTimer, fadeInDelayMs);
    else
        shownIndex = -1; // no page: a later choice of the old page must show it again
}

void SxTabController::timerCallback (int timerID)
{
    // The timer would repeat, so it is stopped to fire once.
    stopTimer (timerID);
    const int index = selected();
    if (index == -1)
        return;
    if (timerID == fadeInTimer)
        if (auto* page = pageAt (index))
            animator.fadeIn (page, fadeMs);
    shownIndex = index;
}

void SxTabController::updateFromModel()
{
    for (auto* page : pages)
        page->updateFromModel();

    switchPage();

    auto* page = pageAt (selected());
    if (page == nullptr || page->layoutController == nullptr)
        return;
    const int h = page->layoutController->contentHeight;

    juce::StringArray terms;
    terms.addTokens (getBoundsExpression(), ",", juce::StringRef());
    if (terms.size() == 4)
    {
        auto noBlanks = [] (const juce::String& s) { return s.removeCharacters (" "); };
        // Only the last term changes: "0, 40, 300, top + 100" with a content height of 250 becomes
        // "0, 40, 300, top + 250".
        setBounds (noBlanks (terms[0]) + ", " + noBlanks (terms[1]) + ", " + noBlanks (terms[2]) + ", top + " +
                   juce::String (h));
    }
    setSize (getWidth(), h);
}

void SxTabController::resized()
{
    for (auto* page : pages)
    {
        sxSetBoundsExpression (*page, {});
        page->setBounds (0, 0, getWidth(), getHeight());
    }
}
