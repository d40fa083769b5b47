/*
 * Exercises the application without a user: each call of tick performs at most one action on the
 * target, such as clicking a preset, randomizing, moving a slider or saving. In the normal mode
 * the ids come from a queue that buildActionList refills whenever it runs empty; the alternate
 * mode picks between saving and moving a slider at random. A crop takes two steps, linked by
 * pendingCropApply: one tick opens it and a later one presses its apply button. Most helpers do
 * nothing when the target, layer or control they need is absent, so a run carries on.
 */
#include "tools/addons/TestAutomatedAddon.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "toolkit/SxSlider.h"

namespace
{
// Below root: its children from last to first, then each of them (same order) with its own
// descendants listed the same way.
void collectDescendants (juce::Component& root, std::vector<juce::Component*>& into)
{
    // Appends to a list that may already hold entries, so this level's own children are marked by
    // their index range. For a root with children A and B, where A holds A1, the result is B, A,
    // A1.
    const int first = (int) into.size();
    for (int i = root.getNumChildComponents(); --i >= 0;)
        into.push_back (root.getChildComponent (i));
    // Fixed before the recursion, which appends to the same vector; otherwise the loop would also
    // walk the deeper entries and list their descendants twice. Indices stay valid when the vector
    // reallocates, iterators would not.
    const int last = (int) into.size();
    for (int k = first; k < last; ++k)
        collectDescendants (*into[(size_t) k], into);
}

// Searches depth first and returns the first match: a child is tested, then its whole subtree,
// before the next sibling. It compares the component's name, not its ID, and does not test root
// itself.
juce::Button* findButtonNamed (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == name)
            return button;
        if (auto* found = findButtonNamed (*child, name))
            return found;
    }
    return nullptr;
}
} // namespace

// One round is 21 fixed steps followed by the extra actions. Undo comes right before redo, so that
// redo has a step to bring back.
std::vector<juce::int32> TestAutomatedAddon::buildActionList()
{
    std::vector<juce::int32> list { clickPreset,    clickPreset,
                                    randomizeLocal, randomizeGlobal,
                                    crop,           12,
                                    randomizeLocal, 13,
                                    moveSlider,     randomizeLocal,
                                    undo,           redo,
                                    clickPreset,    randomizeGlobal,
                                    clickPreset,    moveSlider,
                                    randomizeLocal, randomizeLocal,
                                    clickPreset,    saveHires,
                                    imageLoad };
    for (auto id : extraActions())
        list.push_back (id);
    return list;
}

// The checks run in a fixed order: paused or rendering, delay, pending crop, then a new action. A
// tick spent on one of the first three is not counted. Rendering also holds the delay: with
// delayTicks at 2, two ticks without rendering are used up and the third goes on.
void TestAutomatedAddon::tick()
{
    if (paused || (target != nullptr && target->isRendering()))
        return;
    if (delayTicks > 0)
    {
        --delayTicks;
        return;
    }
    if (pendingCropApply)
    {
        // Cleared before the lookup, so a crop panel or button that cannot be found ends the
        // attempt instead of blocking every later tick.
        pendingCropApply = false;
        if (auto* panel = target != nullptr ? target->getCropPanel() : nullptr)
            if (auto* apply = findButtonNamed (*panel, "applyButton"))
                apply->triggerClick();
        return;
    }

    if (alternateMode)
        performAlternateAction();
    else
    {
        // Refilled and used in the same tick, so no tick is lost between rounds.
        if (actionQueue.empty())
            actionQueue = buildActionList();
        if (! actionQueue.empty())
        {
            const int id = actionQueue.front();
            // The id is copied and removed before it is performed, so the action finds a queue
            // that no longer contains it.
            actionQueue.erase (actionQueue.begin());
            performAction (id);
        }
    }

    // Counts the ticks that got this far, whether or not the action found something to act on.
    ++actionCount;
    if (counterLabel != nullptr)
        counterLabel->setText ("Testing Action Count : " + juce::String (actionCount), juce::dontSendNotification);
}

void TestAutomatedAddon::setStatus (const juce::String& text)
{
    if (statusLabel != nullptr)
        statusLabel->setText (text, juce::dontSendNotification);
}

void TestAutomatedAddon::clickTopBarButton (const juce::String& name)
{
    // triggerClick posts the click instead of running it, so the button's handler runs after this
    // method has returned.
    if (auto* button = target != nullptr ? target->findTopBarButton (name) : nullptr)
        button->triggerClick();
}

// Most cases set the status before looking at the target, so the label names the action even when
// there is no target. An id without a case is ignored here.
void TestAutomatedAddon::performBuiltInAction (int id)
{
    switch (id)
    {
    case saveHires:
        setStatus ("Image Save Hires");
        if (target != nullptr)
            target->invokeCommand (savePhotoCommand);
        break;
    case imageLoad:
        setStatus ("Image Load");
        break;
    case clickPreset:
        clickRandomPreset();
        break;
    case randomizeGlobal:
        setStatus ("Randomized Global");
        clickTopBarButton ("randomizeButton");
        break;
    case randomizeLocal:
        setStatus ("Randomized Local");
        if (target != nullptr)
            target->randomizeCurrentEffect();
        break;
    case crop:
        setStatus ("Crop");
        pendingCropApply = true;
        clickTopBarButton ("cropButton");
        break;
    case moveSlider:
        moveRandomSliderOf (sliderRootOf (false));
        break;
    case undo:
        setStatus ("Undo");
        if (target != nullptr)
            target->undoLastChange();
        break;
    case redo:
        setStatus ("Redo");
        if (target != nullptr)
            target->redoLastChange();
        break;
    case zoomIn:
        setStatus ("Zoom In");
        clickTopBarButton ("zoomInButton");
        break;
    case zoomOut:
        setStatus ("Zoom Out");
        clickTopBarButton ("zoomOutButton");
        break;
    default:
        break;
    }
}

void TestAutomatedAddon::performAlternateAction()
{
    // The product is cut to a whole number: 0.499 gives 49 and saves, 0.5 gives 50 and moves a
    // slider.
    const float r = randomFloat();
    if ((int) (r * 100.0f) < 50)
    {
        setStatus ("Image Save Hires");
        clickTopBarButton ("savePhotoButton");
    }
    else
        moveRandomSliderOf (sliderRootOf (true));
}

juce::String TestAutomatedAddon::presetNameOf (const juce::File& preset)
{
    return preset.getFileNameWithoutExtension();
}

void TestAutomatedAddon::clickRandomPreset()
{
    if (target == nullptr)
        return;
    const auto buttons = target->getPresetButtons();
    const int n = (int) buttons.size();
    if (n == 0)
        return;
    // With 8 buttons, 0.6 gives 4.8 and so index 4. The limit matters if the random value reaches
    // 1.0, which would give 8, one past the end.
    const int i = juce::jlimit (0, n - 1, (int) (randomFloat() * (float) n));
    const auto files = target->listEffectPresets();
    if (auto* button = buttons[(size_t) i])
        button->triggerClick();
    // The same index is used for the buttons and the files, so the name is right only while both
    // lists have the same order. With fewer files than buttons the name is left empty.
    setStatus ("Clicking Preset : " +
               (juce::isPositiveAndBelow (i, files.size()) ? presetNameOf (files[i]) : juce::String()));
}

// Returns the first tab of the selected layer. Without a selection, false falls back to the first
// effect layer and true gives null; a layer without tabs gives null too.
juce::Component* TestAutomatedAddon::sliderRootOf (bool selectedLayerOnly)
{
    auto* layers = target != nullptr ? target->getLayerManager() : nullptr;
    if (layers == nullptr)
        return nullptr;
    Layer* layer = layers->getSelectedLayer();
    if (layer == nullptr && ! selectedLayerOnly)
        layer = layers->getFirstEffectLayer();
    if (layer == nullptr)
        return nullptr;
    const auto tabs = layer->getTabs();
    return tabs.empty() ? nullptr : tabs.front();
}

// Keeps the order of collectDescendants, so the number shown after "Moved Slider" is a position in
// that walk, not on the screen.
std::vector<SxSliderBase*> TestAutomatedAddon::collectSliders (juce::Component& root)
{
    std::vector<juce::Component*> all;
    collectDescendants (root, all);
    std::vector<SxSliderBase*> sliders;
    for (auto* c : all)
        if (auto* slider = dynamic_cast<SxSliderBase*> (c))
            sliders.push_back (slider);
    return sliders;
}

void TestAutomatedAddon::moveRandomSliderOf (juce::Component* root)
{
    if (root == nullptr)
        return;
    const auto sliders = collectSliders (*root);
    if (sliders.empty())
        return;
    const int count = (int) sliders.size();
    const int i = juce::jlimit (0, count - 1, (int) (randomFloat() * (float) count));
    const float v = randomFloat();
    // With the asynchronous notification, the slider's listeners react after this tick instead of
    // inside it.
    sliders[(size_t) i]->setValue (v, juce::sendNotificationAsync);
    setStatus ("Moved Slider : " + juce::String (i));
}
