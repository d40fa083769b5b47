#pragma once
#include <JuceHeader.h>
#include <vector>

class LayerManager;
class SxSliderBase;

// What the automated tester drives: the running application, reached only through what a user
// could press and through the application component's public hooks. The application component's
// owner implements it over the real component; a test implements it over stand-ins.
class TestAutomatedAddonTarget
{
public:
    virtual ~TestAutomatedAddonTarget() = default;

    // True while a render is running: the tester then waits.
    virtual bool isRendering() = 0;
    // A button of the top bar by its component name ("savePhotoButton", "cropButton",
    // "zoomInButton", "zoomOutButton", "randomizeButton"); null when the bar has none of that name.
    virtual juce::Button* findTopBarButton (const juce::String& name) = 0;
    // The crop panel while its call-out is open; null otherwise.
    virtual juce::Component* getCropPanel() = 0;
    // The preset buttons of the preset bar's thumbnail strip, in strip order.
    virtual std::vector<juce::Button*> getPresetButtons() = 0;
    // The preset files of the current effect's folder, in the strip's order.
    virtual juce::Array<juce::File> listEffectPresets() = 0;
    // Randomizes the current effect's settings (the preset bar's local randomize).
    virtual void randomizeCurrentEffect() = 0;
    virtual void undoLastChange() = 0;
    virtual void redoLastChange() = 0;
    // Invokes an application command directly, as its menu item would.
    virtual void invokeCommand (juce::CommandID command) = 0;
    // The document's layer stack; null before there is one.
    virtual LayerManager* getLayerManager() = 0;
};

// Exercises the running application by itself: every tick performs the next action of a fixed
// script (save at full resolution, click a preset, randomise globally or locally, crop, move a
// slider, undo, redo), with the randomness inside the actions, shows the action in the status
// label and counts the actions in the counter label. The owner sets the target and both labels
// before the first tick and calls tick on the message thread at an interval of its choice; the
// tester schedules nothing itself.
//
// Subclasses add actions by returning their ids from extraActions and handling them (and the
// reserved ids 9 to 13) in performAction.
class TestAutomatedAddon
{
public:
    enum Action
    {
        saveHires = 0,
        imageLoad = 1,
        clickPreset = 2,
        randomizeGlobal = 3,
        randomizeLocal = 4,
        crop = 5,
        moveSlider = 6,
        undo = 7,
        redo = 8,
        zoomIn = 14,
        zoomOut = 15
    };
    // The application command that saves the picture at full resolution.
    static constexpr juce::CommandID savePhotoCommand = 0x2001;

    TestAutomatedAddon() = default;
    virtual ~TestAutomatedAddon() = default;

    virtual std::vector<juce::int32> buildActionList();
    virtual std::vector<juce::int32> extraActions() { return {}; }
    virtual void performAction (int id) { performBuiltInAction (id); }
    virtual void performBuiltInAction (int id);
    // Half of the time a save of the picture, otherwise a slider of the selected layer moved.
    virtual void performAlternateAction();

    // One step: nothing while rendering or paused, a skipped tick while delayTicks lasts, the
    // crop's apply after a crop action (uncounted), else the next action (counted).
    void tick();

    // The sliders a moved-slider action picks from: every slider below root, root's children from
    // last to first, then, child by child in that order, the child's own descendants listed the
    // same way.
    static std::vector<SxSliderBase*> collectSliders (juce::Component& root);
    // The name a preset is shown by: its file name without folder and extension.
    static juce::String presetNameOf (const juce::File& preset);

    // Set directly by the owner; the labels and the target belong to the owner.
    TestAutomatedAddonTarget* target = nullptr;
    bool paused = false;
    bool pendingCropApply = false;
    juce::int32 delayTicks = 0;
    bool alternateMode = false;
    juce::Label* counterLabel = nullptr;
    juce::int32 actionCount = 0;
    juce::Label* statusLabel = nullptr;
    std::vector<juce::int32> actionQueue;

private:
    void setStatus (const juce::String& text);
    void clickTopBarButton (const juce::String& name);
    void clickRandomPreset();
    void moveRandomSliderOf (juce::Component* root);
    juce::Component* sliderRootOf (bool selectedLayerOnly);

    JUCE_DECLARE_NON_COPYABLE (TestAutomatedAddon)
};
