#pragma once
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxLayout.h"
#include <JuceHeader.h>
#include <functional>
#include <vector>

class SxLabel;
class SxMainTabController;
class SxTabTextAnimationComponent;

// One tab of a tab row: an image button with a selected look and a title for its bubble. It has
// no behaviour of its own; the tab row gives it its images as it is selected and deselected.
class SxTabSegmentButton : public juce::ImageButton
{
public:
    SxTabSegmentButton()
        : juce::ImageButton (juce::String())
    {
    }

    juce::Image normalImage;   // unselected, at rest and under the mouse
    juce::Image downImage;     // unselected, pressed
    juce::Image selectedImage; // selected, in every state
    juce::String title;        // the text of the tab's bubble
    // Set once a tab row took the button over; until then the page that made it deletes it.
    bool ownedByTabRow = false;
};

// A row of small image tabs that switches the pages of a page switcher. The row owns its tabs.
class SxTabSegmentController : public SxComponent, public juce::Button::Listener
{
public:
    SxTabSegmentController();
    ~SxTabSegmentController() override;

    // The tab's name becomes its index ("0", "1", ...).
    virtual void addTab (juce::Button* b);
    // Ignored for an index past the last tab. With notify, the page switcher shows the page too.
    virtual void selectTab (int index, bool notify, bool storeInLayer);
    virtual void removeAllTabs();
    // Builds the row once (nothing without tabs or when it exists) and selects the first tab.
    virtual void layoutTabs();

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* b) override;

    // The row's width for n tabs whose selected image is w pixels wide (drawn at half size).
    static int rowWidth (int n, int w, int spacing) { return n * (w / 2) + n * spacing; }

    bool centred = true;
    juce::int32 tabSpacing = 14;
    bool showOnlyWithTwoTabs = true;
    // Packed colours: bytes alpha, red, green, blue from the lowest.
    juce::uint32 highlightColour = 0x343434ffu;    // alpha 255, (52, 52, 52)
    juce::uint32 backgroundColour = 0xffffff00u;   // alpha 0, (255, 255, 255): invisible
    SxMainTabController* pageController = nullptr; // not owned
    SxComponent* tabRow = nullptr;                 // child
    juce::Button* selectedButton = nullptr;
    std::vector<juce::Button*> buttons; // owned
    // The title bubble of the last click while it lives (it deletes itself).
    juce::Component::SafePointer<SxTabTextAnimationComponent> lastMessage;

private:
    static void showUnselected (juce::Button* b);
    static void showSelected (juce::Button* b);

    JUCE_DECLARE_NON_COPYABLE (SxTabSegmentController)
};

// The bubble with a tab's title shown above the tab for a moment after it was chosen. The bubble
// lives on the application component (the popup host's parent), above everything else; the
// message object deletes the bubble and itself once it has faded out. Without a popup host
// nothing is shown, and the object still ends itself on its timers.
class SxTabTextAnimationComponent : public SxComponent, public juce::MultiTimer
{
public:
    enum TimerIds
    {
        unusedTimer = 100,
        displayEndTimer = 101,
        fadeOutEndTimer = 103
    };

    SxTabTextAnimationComponent();
    ~SxTabTextAnimationComponent() override;

    virtual void setMessage (const juce::String& text);
    virtual void showMessage (int fadeMs);
    virtual void hideMessage (int fadeMs);
    // Centres the bubble over target, yOffset pixels higher than 4 above it, kept inside the
    // application component.
    virtual void positionAbove (juce::Component* target, int yOffset);

    void timerCallback (int timerID) override;

    juce::ComponentAnimator animator;
    // On the application component; deleted with this object (unless the application went first).
    juce::Component::SafePointer<juce::Component> bubble;
    SxLabel* messageLabel = nullptr; // child of the bubble
    bool fadingOut = false;
    juce::int32 displayMs = 1000;

private:
    juce::Component* host() const;

    JUCE_DECLARE_NON_COPYABLE (SxTabTextAnimationComponent)
};

class SxMainTabComponent;

// Told when a page switcher shows another page (the tool strip implements it; nothing calls it).
class SxMainTabControllerCallback
{
public:
    virtual ~SxMainTabControllerCallback() = default;
    virtual void pageSelected() {}
};

// The page switcher: holds the pages of one layer stacked on each other; the shown page has
// alpha 1 and the others alpha 0 (never hidden, so their controls stay alive).
class SxMainTabController : public SxComponent, public juce::MultiTimer
{
public:
    SxMainTabController();
    // The pages are their layer's: they are taken off, not deleted.
    ~SxMainTabController() override;

    // The pages are not deleted (their layer owns them); the linked tab row loses its tabs.
    virtual void clearPages();
    virtual void addPage (SxMainTabComponent* page);
    virtual void layoutTabs();
    // Nothing for the page already shown or an index with no page.
    virtual void selectPage (int index, bool storeInLayer);
    virtual void selectPageComponent (juce::Component* page);

    void timerCallback (int) override {}

    // Keeps the page the user chose (the frame stores it in the layer whose pages these are);
    // empty: the choice is kept nowhere.
    std::function<void (int)> storeChosenPage;
    SxTabSegmentController* tabRow = nullptr; // not owned
    juce::int32 selectedIndex = -1;
    std::vector<SxMainTabComponent*> pages; // children, owned by their layer

private:
    // A page its layer deleted while shown here drops out of the list (and out of the selection);
    // every operation starts with this.
    void forgetDeletedPages();
    std::vector<juce::Component::SafePointer<SxMainTabComponent>> watchedPages; // parallel to pages

    JUCE_DECLARE_NON_COPYABLE (SxMainTabController)
};

// One settings page: a layout container that carries its own tab button.
class SxMainTabComponent : public SxLayoutComponent, public SxToolCallback, public SxControlChangedCallback
{
public:
    SxMainTabComponent (int fullWidth, int scrollBarsShown);
    // Deletes the tab button unless a tab row took it over.
    ~SxMainTabComponent() override;

    // A new tab button with these images; the page's title becomes empty.
    virtual void setTabImages (const juce::Image& normal, const juce::Image& pressed, const juce::Image& selected);
    virtual void appendComponent (juce::Component* c);
    virtual void addComponentTriple (juce::Component* a, juce::Component* b, juce::Component* c, bool keepOwnBounds);
    // The first stacked slider row whose name contains text.
    virtual juce::Component* findComponentNamed (const juce::String& text);

    // Sets the component name, the page title and the tab's title.
    void setName (const juce::String& newName) override;
    // Makes button the page's tab (a page that builds its own tab button hands it over here).
    void setTabButton (SxTabSegmentButton* button);

    void toolControlChanged (juce::Component*) override {}
    void toolChanged (SxTool*, bool) override {}
    void controlChanged (juce::Component*) override {}
    void paint (juce::Graphics&) override {}
    void resized() override {}

    SxMainTabComponentCallback* ownerCallback = nullptr; // not owned
    // Watched: a tab row that took the button over deletes it with its tabs, before or after
    // this page goes.
    juce::Component::SafePointer<SxTabSegmentButton> tabButton;
    juce::String title;
    juce::Component* ownerApplication = nullptr; // kept for the layers that fill the page; not read

private:
    JUCE_DECLARE_NON_COPYABLE (SxMainTabComponent)
};
