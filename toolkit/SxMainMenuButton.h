#pragma once
#include "toolkit/SxButtons.h"
#include <JuceHeader.h>

// The image button of the application's top bar: a transparent 51 x 30 button that shows its
// background only while hovered or pressed, with a centred icon. In hold mode it also reports
// press, release and leaving to the application's own control receiver (the hold-to-compare
// button), which reads the button's down state on each report. Nothing is reported while the
// button or one of its parents is disabled.
class SxMainMenuButton : public SxImageButton
{
public:
    SxMainMenuButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip);
    ~SxMainMenuButton() override;

    // Shows the background at rest too (or not).
    void setHighlighted (bool highlighted);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    // A disabled button (or one in a disabled bar) shows its icon faded, so that what cannot act
    // does not look as if it could.
    void enablementChanged() override;
    static constexpr float disabledIconAlpha = 0.3f;

    bool holdMode = false;
    bool pressed = false;
    SxImageComponent* iconComponent = nullptr;

private:
    void setBackground (float restOpacity);
    bool reports() const;
    void report();
};
