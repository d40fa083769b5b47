#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <vector>

class SxScroller;
class SxColorComponent;

// Owner of the share panel: told of a picked row and asked to close the panel.
class SxProShareDialogCallback
{
public:
    virtual ~SxProShareDialogCallback() = default;
    virtual void shareDialogOpened() {}
    virtual void shareItemChosen (int) {}
    virtual void closeShareDialog() {}
};

// One row of the share panel.
class ProShareObject
{
public:
    ProShareObject();
    virtual ~ProShareObject() = default;

    juce::String name { "Blank" };
    juce::Image icon;
    int id = 0;
};

// A recommended application of the maker, as its record describes it. Nothing in this application
// loads the records, so the panel's recommended section stays empty.
class SxBrivProRecommendedApp : public juce::Button::Listener
{
public:
    void buttonClicked (juce::Button*) override {}

    // Fills the fields from a record's values; the blacklist holds the trimmed comma-separated
    // entries of blacklistString.
    void readRecord (const juce::StringPairArray& record);

    juce::String bundleID, productName;
    juce::Image icon;
    juce::String iconURL, itunesURL, droidURL, blacklistString;
    std::vector<juce::String> blacklist;
    bool iconFromCache = false;
};

// The share panel: a scrolling list of one-click rows under section headers. The owner builds the
// rows each time it shows the panel (while scrollerBuilt is false) and empties it when it closes.
class SxProShareController : public SxComponent, public juce::Button::Listener, public juce::AsyncUpdater
{
public:
    explicit SxProShareController (SxProShareDialogCallback* owner);
    ~SxProShareController() override;

    virtual void addSectionHeader (const juce::String& title);
    virtual void addShareItem (const juce::String& name, const juce::Image& icon, int id);
    virtual void extensionHookA() {}
    virtual void clearShareItems();
    virtual void buildScroller();
    virtual void extensionHookB() {}
    virtual void addRecommendedApps();

    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics&) override {}
    void buttonClicked (juce::Button* button) override;
    void handleAsyncUpdate() override;

    // The height the rows need (the content's height); 0 before buildScroller.
    int getContentHeight() const;

    SxProShareDialogCallback* owner = nullptr;
    std::vector<ProShareObject*> items;
    SxScroller* scroller = nullptr;
    SxColorComponent* content = nullptr;
    int rowHeight = 32, rowGap = 8, leftMargin = 20, nextY = 8;
    bool scrollerBuilt = false;
    std::unique_ptr<juce::Thread> recommendedAppsThread; // never started in this application
    std::vector<SxBrivProRecommendedApp*> recommendedApps;
    std::vector<SxBrivProRecommendedApp*> shownRecommendedApps;
    // Ids from this value on are the recommended rows; their records belong to recommendedApps.
    static constexpr int firstRecommendedId = 15050;

private:
    void resizeContent();
    void addDivider (int x, int y, int w);

    JUCE_DECLARE_NON_COPYABLE (SxProShareController)
};
