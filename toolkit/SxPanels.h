#pragma once
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <memory>

// The toolkit's framed dark panel: a 27-pixel title bar with a centred title, a body, a 27-pixel
// bottom bar and an inset frame, all drawn from compiled-in image slices and laid out with bounds
// expressions so that the panel follows its own size. The owner sizes the panel, then calls
// buildPanel once.
class SxPanelComponent : public SxComponent
{
public:
    // compactTop: no title strip and no visible title, the body starts higher.
    // extraBottomMargin: the centre inset and the grey body end 10 pixels higher.
    SxPanelComponent (bool compactTop, bool extraBottomMargin);
    ~SxPanelComponent() override;

    // Builds every child (a second call builds a second set). Call it once the panel has its
    // parent and bounds.
    virtual void buildPanel();
    virtual void buildTitleBar (juce::Component* container);

    // Before or after buildPanel; the label takes the text when it is made.
    void setTitle (const juce::String& text);

    bool compactTop = false;
    bool extraBottomMargin = false;
    juce::String title;
    juce::Label* titleLabel = nullptr;

    static constexpr int barHeight = 27;

private:
    // With compactTop the title label is made but never shown; the panel still owns it.
    std::unique_ptr<juce::Label> hiddenTitleLabel;
};

// The panel as the frame of modal dialogs (alerts, the naming dialog, the colour picker's dialog).
class SxDialogPanelComponent : public SxPanelComponent
{
public:
    SxDialogPanelComponent();

    // A flat strip over the top 27 pixels, in place of the title bar's picture.
    virtual void buildTitleStrip();
};
