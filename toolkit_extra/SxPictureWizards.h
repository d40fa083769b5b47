#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <vector>

// First-run pictures and tip tours that show once per name. Their shown-once keys live in the user
// settings: a key never written reads as true; after showing, it is written with an empty value
// (false). Each pop-up owns itself and deletes itself when it closes. They are made through
// factory functions (never shown by a constructor): a factory returns null when the key says the
// pop-up was shown before and it is not forced.

// One picture at half its pixel size over the application component, centred or with its bottom
// edge a margin above the component's bottom, optionally fading in; a click closes it.
class SxSingleWizardController : public juce::Component
{
public:
    static SxSingleWizardController* show (const juce::Image& image, const juce::String& name, bool forceOpen,
                                           bool fadeIn, int bottomMargin, bool centred);

    static juce::String keyFor (const juce::String& name) { return "SxSingleWizardShouldOpen_" + name; }

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override {}
    // The same as a click.
    void dismiss();

    juce::Image image;
    EaseComponentAnimator animator;

private:
    SxSingleWizardController (const juce::Image& image, bool fadeIn, int bottomMargin, bool centred);
    void close();
};

// A dark veil over the whole application component with the picture centred on it in a grey
// rounded frame; a click anywhere closes it.
class SxWizardController : public SxComponent
{
public:
    // Shows the picture and runs a modal loop until the user clicks it away.
    static void show (const juce::Image& image, const juce::String& name, bool forceOpen);
    // Shows it as a modal pop-up without waiting (the gallery and tests click it away themselves).
    static SxWizardController* open (const juce::Image& image, const juce::String& name, bool forceOpen);

    static juce::String keyFor (const juce::String& name) { return "SxWizardControllerShouldOpen_" + name; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::Image image;

private:
    explicit SxWizardController (const juce::Image& image);
};

// A tip of a tour: its text, the control it points at (not owned; alive and with a parent while
// the tour runs) and whether its call-out goes above or below (true) or right or left (false).
struct PopupWizardTip
{
    juce::String text;
    juce::Component* target = nullptr;
    bool vertical = false;
};

// The tour's labels: the text flows from the top, wrapped over as many lines as it needs, never
// squeezed or centred.
class SxPopupWizardControllerLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
};

// The tour's call-out: blue with a turquoise and a white outline, opening only above or below its
// target (vertical) or only to its right or left.
class SxWizardCallOutBox : public SxCallOutBox
{
public:
    SxWizardCallOutBox (juce::Component* content, const juce::Rectangle<int>& areaToPointTo, juce::Component* parent,
                        bool vertical);

    void paint (juce::Graphics& g) override;
    void updatePosition (const juce::Rectangle<int>& areaToPointTo, const juce::Rectangle<int>& areaToFitIn) override;
};

// Shows a list of tips one after another, each in a call-out pointing at its control, once per
// tour name. It is never added to a parent; it only drives the tour, and deletes itself (and the
// finished call-outs) after the last tip.
class SxPopupWizardController : public SxComponent, public SxControlChangedCallback
{
public:
    // Runs the whole tour, each tip modal until dismissed, and returns after the last.
    static void run (const juce::String& name, const std::vector<PopupWizardTip>& tips, bool forceOpen);
    // Starts the tour without modal loops: each dismissed call-out brings the next tip. Returns
    // the running controller, or null when nothing is shown (the tour ended at once).
    static SxPopupWizardController* start (const juce::String& name, const std::vector<PopupWizardTip>& tips,
                                           bool forceOpen);

    static juce::String keyFor (const juce::String& name) { return "SxPopupWizardController" + name; }
    // The content size of a tip's call-out: its text laid out in bold 15 with balanced lines of at
    // most 250 pixels, plus 5 each way.
    static juce::Rectangle<int> measureTip (const juce::String& text);

    ~SxPopupWizardController() override;

    void controlChanged (juce::Component* sender) override;

    std::unique_ptr<SxPopupWizardControllerLookAndFeel> lookAndFeel;
    int tipIndex = -1;
    std::vector<PopupWizardTip> tips;
    SxWizardCallOutBox* currentCallOut = nullptr;

private:
    SxPopupWizardController (const std::vector<PopupWizardTip>& tips, bool modalLoops);
    // Shows the next tip; after the last, deletes the controller.
    void showNextTip();
    void deleteCurrentCallOut();

    bool modalLoops = true;
};
