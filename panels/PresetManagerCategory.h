#pragma once
#include "panels/PresetImageList.h"
#include "panels/PresetManager.h"
#include "toolkit/SxNamingDialog.h"

// The thumbnail strip of the category bar: the presets of the category folder named by the list
// name (in layer mode too). In the "Projects" category, when the application keeps projects
// there, project files come first and then presets.
class PresetImageListCategory : public PresetImageList
{
public:
    using PresetImageList::PresetImageList;

    juce::Array<juce::File> listEffectPresets (const juce::String& subFolder) override;
    juce::String getEffectPresetsFolder (const juce::String& subFolder) override;
};

// The preset bar whose row lists preset categories (the sub-folders of the effect-presets folder)
// instead of the looks. With projects shown, a "Projects" category comes first: choosing a file
// there opens it as a project, and the add button saves the work there as a named project.
// Built only by products that use preset categories; this product does not.
class PresetManagerCategory : public PresetManager, public SxNamingDialogCallback
{
public:
    enum TimerIds
    {
        saveProjectTimer = 1000,
        openProjectTimer = 1001
    };

    PresetManagerCategory() = default;

    virtual void selectCategoryNamed (const juce::String& name);
    virtual void setShowProjects (bool shouldShow) { showProjects = shouldShow; }

    // The category folders, naturally ordered by name; "Projects" first (created) when shown.
    juce::Array<juce::File> listCategories();
    // Writes the work as project n in the strip's folder, after asking before replacing one. A
    // name that cannot be used is refused, and the user is told why.
    void saveProjectNamed (const juce::String& name);
    // "Replace Project?" (OK and Cancel); true to replace. Tests answer it.
    virtual bool askToReplaceProject (const juce::String& name);
    // Tells the user that the project was not saved, and why. Tests record it.
    virtual void tellProjectNotSaved (const juce::String& message);

    void selectStyleByName (juce::String) override {}
    juce::String getEffectPresetsFolder() override;
    std::vector<juce::String> getStyleNames() override;
    void updatePresetStrip() override;
    void selectStyle (int index) override;
    void segmentChosen (int index, juce::Component* row, juce::Button* segment) override;
    void presetChosen (const juce::File& preset) override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;
    void setEnabled (bool enabled) override { PresetManager::setEnabled (enabled); }
    void nameEntered (juce::String name) override { saveProjectNamed (name); }
    PresetImageList* createPresetStrip() override { return new PresetImageListCategory ("presetImageList", 0); }

    bool showProjects = false;
    // The project waiting for its timer (one bar per process).
    static inline juce::File pendingProject;

protected:
    // The category row keeps room for its scroll arrows (shown, with their own hover images), has
    // no "PRESETS" title in layer mode, and puts a "Change App" button where the plain bar puts
    // its row of applications.
    juce::String scrollerParentBounds (bool appRowLayout) override;
    juce::String arrowOverImage (bool left) override { return left ? "tool_arrowL-hover" : "tool_arrowR-hover"; }
    bool showsScrollArrows() override { return true; }
    bool titlesLayerMode() override { return false; }
    void buildAppSelection (juce::Component& back) override;

private:
    std::vector<juce::String> categoryNames();
    void centreOnSegment (juce::Button* segment);
};
