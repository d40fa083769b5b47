#pragma once
#include "effects/AddonCallback.h"
#include "geometry/strokes/SxHandTintStroke.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPointList.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxColorPicker.h"
#include "tools/addons/PublishedCopy.h"
#include "tools/addons/RecordedStrokes.h"
#include "tools/brushes/SxBrushLineTool.h"
#include "tools/brushes/SxEyeDropperTool.h"
#include <JuceHeader.h>
#include <memory>

class SxLayoutComponent;
class SxImageButton;
class SxLabelColorPickerWithColorHistory;
class SxTabController;
class SxThreeImageButton;

// Shared by every hand-tint add-on in the process (one value each, not one per add-on); the layer
// state saves and restores the size, the opacity and the selected tool.
inline float handTintBrushSize = 120.0f;   // both brushes' diameter and every new stroke's, 5..250
inline float handTintBrushOpacity = 1.0f;  // both brushes' and every finished stroke's, 0..1
inline float handTintToolSoftness = 1.0f;  // given to both brushes when they are made
inline float handTintColorVariance = 0.5f; // the "Color Variance" stored in finished strokes
inline int handTintSelectedTool = 0;       // 0 paint, 1 erase, 2 eye-dropper, -1 none

// Whoever computes the colour selection the eye-dropper is about: hears every stroke point and
// finished stroke after the add-on, and every pick.
class HandTintDelegate : public SxBrushLineToolCallback
{
public:
    virtual void colorPicked (SxTool* tool, SxPoint imagePoint, bool shift) = 0;

protected:
    ~HandTintDelegate() = default;
};

// Hand tinting: the user paints colour onto the picture with a paint brush, takes it off with an
// erase brush and picks colours with an eye-dropper ("Color Selection Tool"). The strokes are kept
// as SxHandTintStroke records (the colour, variance and the brush diameter at every point) so that
// they can be drawn again at any picture size; the owning layer stamps them into a mask with
// renderStrokes (or, from its render thread, renderPublishedMask) and composites the colour through
// it. `filled` is the mask's starting state: Fill sets it, Clear clears it, Invert toggles it and
// swaps every stroke between painting and erasing.
//
// Paint strokes have paintStrokeStyle (0 here: the chosen colour; 2 in the colorize variant: the
// picture's own colour), erase strokes style 1.
//
// Saved keys: the layer state holds "HandTintBrushBrushSize", "HandTintBrushBrushOpacity" and
// "HandTintBrushSelectedTool" for the shared size, opacity and selected tool. The point-list
// add-on with its own panel writes the same three keys for its own brush settings; they are kept
// for file compatibility, so a layer carrying both keeps what the last writer put there. The paint
// colour also lives in the application's settings file ("BrushAddonColor.*"), written after half a
// second without a further change, at a mouse release and when the controls go (not at every step
// of a colour drag).
//
// The add-on protocol's operations are named by the host (AddonCallback):
//   refreshFromStrokes - a new source picture: the active brush's cursor is rebuilt
//   rememberActiveTool - the host takes its controls down: the tools are removed and deleted
//   rescaleStrokes     - snapshot the strokes and rescale them to the other picture
//   renderMask         - put the snapshot back
// and the host's flag `enabled`, when set, means "build no option controls".
//
// Threads: everything runs on the message thread except renderPublishedMask, which draws from a
// copy of the strokes that every change on the message thread replaces whole.
class HandTintBrushPointListAddon : public SxBrushLineToolCallback,
                                    public AddonCallback,
                                    public SxColorPickerCallback,
                                    public SxToolCallback,
                                    public juce::Button::Listener,
                                    public juce::Slider::Listener,
                                    public SxControlChangedCallback,
                                    public SxEyeDropperToolCallback
{
public:
    // What a render draws from: the starting state, the finished strokes and the one being drawn,
    // and the paint colour.
    struct StrokeState
    {
        bool filled = false;
        juce::uint32 color = 0;
        std::shared_ptr<const SxHandTintStrokeList> finished;
        SxHandTintStroke current;
        bool drawing = false;
    };

    HandTintBrushPointListAddon (Layer* host, bool filled);
    ~HandTintBrushPointListAddon() override;

    // SxBrushLineToolCallback
    float getDabSpacing (float dabWidth) override { return dabWidth / 5.0f; }
    void lineStrokePoint (SxTool* tool, SxPoint point, SxPoint previous, SxBrush* brush, bool erase) override;
    void lineStrokeFinished (SxTool* tool, const SxPointList& points) override;
    // The add-on asks for the renders of its strokes itself.
    bool rendersStrokeArea() override { return false; }

    // A copy of the points recorded since the last call (or the last mode 1 or 2 render), which
    // empties them.
    virtual SxPointList takeCurrentPointList();
    virtual void invertStrokes();
    virtual bool isPaintToolSelected();
    virtual bool isEraseToolSelected();
    // Stamps strokes into the mask, which is neither cleared nor filled first:
    //   0 every finished stroke;
    //   1 the points recorded since the last mode 1 or 2 render, as the stroke being drawn (none
    //     outside a stroke), then forgets them: called after every point it stamps each once;
    //   2 the whole stroke being drawn (none outside a stroke), then forgets the pending points;
    //   3 every finished stroke, then the one being drawn.
    // Other modes stamp nothing. Each stroke is resampled to a fifth of its diameter; a paint
    // stroke raises the mask towards 255, an erase stroke lowers it (the stroke's colour, opacity
    // and diameter list are not used here).
    virtual void renderStrokes (SxImageAlphaByte* mask, int mode);
    virtual int paintStrokeStyle() { return 0; }
    // B or O: the paint tool, E: the erase tool, I: the eye-dropper becomes the current tool (the
    // key is left to others: false). '[' and ']' step the shared size by 6 below 50, else by 12,
    // within 5..250 (true; false at the end it moves towards).
    virtual bool handleKeyPress (const juce::KeyPress& key);
    // Makes the saved tool (handTintSelectedTool) the application's and the layer's current tool.
    virtual void activateSelectedTool();
    virtual void updateActiveBrushCursor();
    // The "Brushes" panel into the host's effect-panel layout (see HandTintPanels.cpp).
    virtual void buildToolPanel (SxLayoutComponent* layout);

    // What Fill and Clear do: every stroke dropped, the mask starting full or empty.
    void fillStrokes() { dropStrokes (true); }
    void clearStrokes() { dropStrokes (false); }

    // A mask of that size: the starting state, then every stroke of the published copy (the one
    // being drawn included). Any thread.
    std::shared_ptr<SxImageAlphaByte> renderPublishedMask (int width, int height) const;
    std::shared_ptr<const StrokeState> getPublishedStrokes() const { return published.get(); }

    // AddonCallback
    void refreshTools() override;
    void controlChangedByName (juce::Component* sender) override;
    void buildToolButtons() override;
    void buildOptionUi (Layer* host) override;
    void loadSettings (SxPropertySet& set, const LayerSaveOptions& options) override;
    void saveSettings (SxPropertySet& set, const LayerSaveOptions& options) override;
    void refreshFromStrokes (SxImageRgbaBytes* newSource, bool flag) override;
    void rememberActiveTool() override;
    void rescaleStrokes (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void renderMask (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;

    // SxColorPickerCallback, SxToolCallback, the framework listeners, SxControlChangedCallback
    void colorChanged (juce::Component* picker, juce::uint32 packed) override;
    void toolChanged (SxTool* tool, bool active) override;
    void buttonClicked (juce::Button* button) override { controlChangedByName (button); }
    void sliderValueChanged (juce::Slider* slider) override { controlChangedByName (slider); }
    void controlChanged (juce::Component* sender) override { controlChangedByName (sender); }
    // SxEyeDropperToolCallback
    void eyeDropperColorPicked (SxTool* tool, SxPoint imagePoint, bool shift) override;

    SxBrushLineTool* getPaintTool() const { return paintTool.getComponent(); }
    SxBrushLineTool* getEraseTool() const { return eraseTool.getComponent(); }
    SxEyeDropperTool* getEyeDropperTool() const { return eyeDropperTool.getComponent(); }
    SxTabController* getTabController() const;
    SxLabelColorPickerWithColorHistory* getColorPicker() const;
    juce::Button* getClearSelectionButton() const;
    bool isDrawing() const noexcept { return strokeInProgress; }
    const SxHandTintStroke& getCurrentStroke() const noexcept { return currentStroke; }
    bool isPanelBuilt() const noexcept { return panelBuilt; }

    // Writes the paint colour to the application's settings file, at most once per half second
    // of quiet: each change rearms the wait; a mouse release anywhere, the controls going and the
    // add-on going write a pending colour at once. Its timer runs on the toolkit's clock.
    class ColourWriter : public SxClockedTimers, public juce::MouseListener
    {
    public:
        explicit ColourWriter (HandTintBrushPointListAddon& owner);
        ~ColourWriter() override;

        static constexpr int quietMs = 500;
        // The colour may have changed: a write is due after the quiet time unless it is already
        // the one in the file.
        void colourChanged();
        // Writes a pending colour now.
        void flush();
        bool isPending() const noexcept { return pending; }

        void timerCallback (int) override { flush(); }
        void mouseUp (const juce::MouseEvent&) override { flush(); }

    private:
        void setPending (bool on);

        HandTintBrushPointListAddon& addon;
        juce::uint32 written;
        bool pending = false;
    };

    bool filled = false;
    // Packed: alpha in the lowest byte, then red, green, blue.
    juce::uint32 color = 0;
    juce::String paletteName { "Color Palette : " };
    SxHandTintStrokeList strokes;
    // Hears the stroke points, the finished strokes and the picks after the add-on; not owned.
    HandTintDelegate* downstreamCallback = nullptr;
    ColourWriter colourWriter { *this };

    // The settings file's keys of the paint colour.
    static juce::uint32 readColourFromSettings();
    static void writeColourToSettings (juce::uint32 colour);

protected:
    // The paint tool's button pictures and tooltip; the colorize variant paints another colour.
    virtual juce::String paintToolImageName() const { return "icon_Mtab_brush_paint"; }
    virtual juce::String paintToolTooltip() const { return "Paint using a custom color : keyboard ( B )"; }

private:
    // The shared size and opacity on both brushes, their cursors rebuilt.
    void applySharedBrushSettings();
    void setSharedSize (float size);
    // Every change to the strokes or the starting state ends here: the renders' copy is replaced.
    void publishStrokes (bool finishedChanged);
    void dropStrokes (bool fill);
    int styleForTool (SxTool* tool, int otherwise);
    void makeCurrent (SxTool* tool);
    // Reads the component's host layer's cached picture for the area a point touches.
    FloatBox areaAround (SxPoint point) const;

    bool strokeInProgress = false;
    juce::Component::SafePointer<SxBrushLineTool> paintTool, eraseTool;
    juce::Component::SafePointer<SxEyeDropperTool> eyeDropperTool;
    juce::Component::SafePointer<juce::Button> clearSelectionButton;
    juce::Component::SafePointer<juce::Component> colorPicker;
    juce::Component::SafePointer<SxLayoutComponent> panelLayout;
    SxHandTintStroke currentStroke;
    juce::Component::SafePointer<juce::Component> tabController;
    bool panelBuilt = false;
    recordedstrokes::ScaledForRender<SxHandTintStroke> scaledForRender;
    SxPointList pendingPoints;
    std::shared_ptr<const SxHandTintStrokeList> publishedFinished;
    PublishedCopy<StrokeState> published;
};

// The variant that paints with the picture's own unedited colour: no colour picker, its own paint
// button, paint strokes of style 2.
class HandTintColorizeBrushPointListAddon : public HandTintBrushPointListAddon
{
public:
    using HandTintBrushPointListAddon::HandTintBrushPointListAddon;

    int paintStrokeStyle() override { return 2; }

protected:
    juce::String paintToolImageName() const override { return "icon_Mtab_brush_orig"; }
    juce::String paintToolTooltip() const override { return "Paint using the original color : keyboard ( B )"; }
};

// Every point of the stroke's line, resampled to a fifth of its diameter, stamped with a brush of
// that diameter (softness 0.2, opacity 0.75): style 1 lowers the mask, any other raises it.
// Strokes without a usable diameter stamp nothing.
void stampHandTintStroke (SxImageAlphaByte& mask, const SxHandTintStroke& stroke);
