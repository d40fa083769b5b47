#pragma once
#include "imagecore/datafiles/SettingsFile.h"
#include "support/TestSupport.h"
#include "toolkit/SxColourHistoryStore.h"
#include "toolkit/SxServices.h"
#include <JuceHeader.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tw::test
{
// A component that counts the mouse events it gets.
struct MouseProbe : public juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};

// Records every control report with its sender's name.
struct ReportRecorder : public SxControlChangedCallback
{
    void controlChanged (juce::Component* sender) override
    {
        senders.push_back (sender);
        names.add (sender != nullptr ? sender->getName() : juce::String());
    }
    std::vector<juce::Component*> senders;
    juce::StringArray names;
};

// A colour history that keeps every colour added to it, in order, duplicates included.
struct HistoryRecorder : public SxColourHistoryStore
{
    const std::vector<juce::uint32>& getColors() const noexcept override { return colours; }
    void setChangeCallback (ColorHistoryChangedCallback*) override {}
    ColorHistoryChangedCallback* getChangeCallback() const noexcept override { return nullptr; }
    void addColor (const juce::uint32* colour) override { added.push_back (*colour); }
    void removeColor (const juce::uint32*) override {}
    void setColors (std::vector<juce::uint32> list) override { colours = std::move (list); }
    void reset() override { colours.clear(); }
    void writePaletteSet (SxPropertySet&) override {}

    std::vector<juce::uint32> colours, added;
};

// Stands in for the application component: a 1000 x 700 window (on the desktop when asked, so that
// synthetic mouse and key events can be sent through its peer) with an image view filling its lower
// part, registered as the popup host while it lives. Pop-ups become modal as the frame makes them.
class PopupTestHost : public SxPopupService, public SxSettingsService
{
public:
    explicit PopupTestHost (bool onDesktop)
    {
        // Before anything reaches the desktop: the first use opens the display, and JUCE decides
        // then whether to ignore a bare server's harmless errors.
        if (onDesktop)
            actAsStandaloneApplication();
        window.setBounds (0, 0, 1000, 700);
        window.addAndMakeVisible (behind);
        behind.setBounds (0, 0, 1000, 200);
        window.addAndMakeVisible (imageView);
        imageView.setBounds (0, 200, 1000, 500);
        imageView.setWantsKeyboardFocus (true);
        if (onDesktop)
        {
            window.addToDesktop (0);
            window.setVisible (true);
        }
        previousServices = SxServices::current();
        SxServices::install ({ this, this, nullptr, &history });
    }

    ~PopupTestHost() override
    {
        SxServices::install (previousServices);
        if (window.isOnDesktop())
            window.removeFromDesktop();
    }

    static bool hasDisplay() { return std::getenv ("DISPLAY") != nullptr; }

    void showModalPopup (juce::Component* popup, int mode) override
    {
        shown.push_back (popup);
        modes.push_back (mode);
        popup->enterModalState (false, nullptr, false);
    }
    void hideModalPopup (juce::Component* popup) override
    {
        hidden.push_back (popup);
        if (popup != nullptr)
            popup->exitModalState (1);
    }
    juce::Component* getPopupParent() override { return &window; }
    bool isClosing() override { return closing; }
    juce::Component* getImageView() override { return &imageView; }
    SxControlChangedCallback* getAppControlReceiver() override { return appReceiver; }

    // A mouse event through the window's peer at a point in window coordinates.
    void mouse (juce::Point<float> at, bool buttonDown)
    {
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (
                juce::MouseInputSource::InputSourceType::mouse, at,
                buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, ++eventTime);
    }
    void move (juce::Point<float> at) { mouse (at, false); }
    void press (juce::Point<float> at)
    {
        move (at);
        mouse (at, true);
    }
    void release (juce::Point<float> at) { mouse (at, false); }
    void click (juce::Point<float> at)
    {
        press (at);
        release (at);
    }
    bool key (int keyCode)
    {
        auto* peer = window.getPeer();
        return peer != nullptr && peer->handleKeyPress (juce::KeyPress (keyCode));
    }

    juce::Component window;
    MouseProbe behind;
    MouseProbe imageView;
    ReportRecorder appReports;
    HistoryRecorder history;
    SxControlChangedCallback* appReceiver = &appReports;
    std::vector<juce::Component*> shown, hidden;
    std::vector<int> modes;
    bool closing = false;

private:
    SxServices previousServices;

    // JUCE sets up its X11 error handling (which ignores the harmless errors of a bare X server
    // without a window manager) only when it believes it runs a standalone application, which it
    // recognises by an installed application factory. None is ever called here.
    static void actAsStandaloneApplication()
    {
        if (juce::JUCEApplicationBase::createInstance == nullptr)
            juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }

    juce::int64 eventTime = juce::Time::currentTimeMillis();
};
// A 1200 x 800 main component with 256 x 600 effect controls on its right, where sliding panels
// go, and a settings file of its own in the test's folder.
class SlidingPanelHost : public PopupTestHost
{
public:
    explicit SlidingPanelHost (const TempFolder& temp)
        : PopupTestHost (false)
    {
        window.setSize (1200, 800);
        effectControls.setComponentID ("effectControlComponent");
        window.addAndMakeVisible (effectControls);
        effectControls.setBounds (944, 33, 256, 600);
        settings = std::make_unique<SettingsFile> (temp.file ("settings.xml"), false);
    }
    juce::Component* getEffectControlPanel() override { return &effectControls; }
    SettingsFile* getUserSettingsFile() override { return settings.get(); }

    juce::Component effectControls;
    std::unique_ptr<SettingsFile> settings;
};
} // namespace tw::test
