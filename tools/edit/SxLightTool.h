#pragma once
#include "geometry/shading/SxShading.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxTool.h"
#include "tools/edit/SxDocumentHandleView.h"
#include "tools/edit/SxHandleCallout.h"
#include "tools/edit/SxHandleView.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxCallOutBox;
class SxImageButton;
class SxLayoutComponent;

// The owner of the lights the light tool edits; it renders the shading again on each report.
class SxLightToolCallback
{
public:
    // A light's settings or the list of lights changed; light is the selected one (may be null).
    virtual void lightChanged (SxLight* light) = 0;
    // The selection moved; null when the shading has no light.
    virtual void lightSelected (SxLight* light) = 0;

protected:
    ~SxLightToolCallback() = default;
};

// Shows the lights of a 3-D shading as bulb handles over the picture. A handle's place encodes its
// light's direction: the picture's centre is straight above, the rim of an ellipse 1.4142133 times
// the picture's half-size is the horizon, and the angle round the centre is the azimuth. The user
// drags a handle to re-aim its light (committed on release), clicks one to select it, removes,
// duplicates or edits the selected light with the icons beside its handle, and resets the lights
// with a tool button. The call-out edits light strength and colour, shadow strength and colour,
// shadow height and softness.
//
// The shading owns its lights: a light the close icon or the reset button takes out is destroyed
// there. The call-out's controls point into the selected light, so the tool closes the call-out
// before any change to the list.
class SxLightTool : public SxTool, public SxControlChangedCallback, public juce::Slider::Listener
{
public:
    enum HitPart
    {
        nothing = 0,
        handle = 1,
        closeIcon = 2,
        cloneIcon = 3,
        editIcon = 4
    };

    static constexpr const char* calloutName = "LightEditCalloutBox";
    static constexpr const char* resetButtonName = "resetLightButton";
    static constexpr float horizonScale = 1.4142133f;

    // callback may be null; the tool then ignores every event.
    SxLightTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                 SxLightToolCallback* callback, SxShading* shading);
    ~SxLightTool() override;

    // The view the gestures are mapped through; null (the default) uses the tool's document.
    void setHandleView (SxHandleView* view) noexcept { handleViews.set (view); }
    SxHandleView* getHandleView() { return handleViews.get (document); }

    void setActive (bool on) override;
    void paintOverlay (juce::Graphics& g, const FloatBox& imageRect) override;
    void toolMouseDown (const juce::MouseEvent& e) override;
    void toolMouseDrag (const juce::MouseEvent& e) override;
    void toolMouseUp (const juce::MouseEvent& e) override;
    // The gestures on view points; e is the view's event (null from tests).
    void pressAt (SxPoint viewPoint, const juce::MouseEvent* e = nullptr);
    void dragTo (SxPoint viewPoint, const juce::MouseEvent* e = nullptr);
    void releaseAt (SxPoint viewPoint, const juce::MouseEvent* e = nullptr);

    // Adds the reset button to parent (the tool keeps it and takes it away when destroyed).
    virtual void buildToolButtons (juce::Component& parent);
    virtual SxLight* getSelectedLight();
    // Appends a selected copy of the selected light, its angles moved by up to +0.0475.
    virtual void duplicateSelectedLight();
    // Removes the selected light unless it is the last one and selects the first light.
    virtual void removeSelectedLight();
    // Replaces every light by one selected default light.
    void resetLights();
    virtual void setShading (SxShading* newShading);
    virtual void showLightCallout (SxLight* light);
    virtual void buildCalloutControls (SxLight* light);
    // Builds the controls into an owner's component from now on (not owned).
    virtual void setCalloutContent (SxLayoutComponent* content);
    virtual void refreshCalloutControls();
    FloatBox iconRect (const SxPoint& h, int kind) const noexcept;
    bool canEditLight (const SxLight* light) const noexcept;
    SxPoint getHandlePosition (const SxLight& light);
    void setLightFromHandlePosition (SxLight& light, const SxPoint& p);
    void resyncFirstLight();
    void closeCallout();

    // The handle of light over a picture shown in area (view coordinates, inclusive).
    static SxPoint handlePositionIn (const SxLight& light, const FloatBox& area) noexcept;
    // The inverse: aims light at handle position p.
    static void aimFromHandlePosition (SxLight& light, const SxPoint& p, const FloatBox& area) noexcept;
    // The call-out's content height for a set of shown rows.
    static int calloutHeightFor (bool lightRow, bool shadowRows, bool softnessRow) noexcept;

    void controlChanged (juce::Component* sender) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override;

    bool isCalloutOpen() const noexcept { return callout.isOpen(); }
    SxCallOutBox* getCalloutBox() const noexcept { return callout.getBox(); }
    SxLayoutComponent* getCalloutContent() const noexcept { return callout.getContent(); }
    SxImageButton* getResetButton() const noexcept { return resetButton.get(); }

    SxShading* shading = nullptr;
    bool gestureActive = false;
    bool showEditIcon = true;
    bool lockedIcons = false;
    bool externalContent = false;
    bool showLightControls = true;
    bool showShadowControls = true;
    bool showSoftnessControl = true;
    bool alternateBulbImages = false;
    SxHandleCallout callout;
    std::vector<juce::Component*>& calloutControls = callout.controls;
    SxLightToolCallback* callback = nullptr;
    bool overlayHidden = false;
    int hitPart = nothing;
    SxLight* lightAtPress = nullptr;
    SxPoint pressPoint;
    SxPoint dragPoint;
    SxPoint grabOffset;

private:
    bool hasLights() const noexcept { return shading != nullptr && ! shading->lights.empty(); }
    void selectOnly (SxLight* light) noexcept;

    SxHandleViewSource handleViews;
    std::unique_ptr<SxImageButton> resetButton;
};

// Keeps a light's strengths, shadow height and softness within the call-out sliders' ranges.
// Returns true when anything changed.
bool clampLightForControls (SxLight& light) noexcept;
