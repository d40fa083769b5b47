#pragma once
#include "effects/LayerSaveOptions.h"
#include "effects/RenderContext.h"
#include "toolkit/SxCallbacks.h"
#include <JuceHeader.h>
#include <vector>

class SxImageRgbaBytes;
class SxPropertySet;
class SxTool;
class SxPanTool;
class LayerItem;
class LayerManager;
class LayerCallback;
class AddonCallback;
class GenericAppDocument;

// One layer of a document's layer stack. The base layer holds the source image; every effect
// is a Layer above it. A layer renders an output image from the image the stack hands it and
// keeps that output as a cache until it is marked dirty; it saves and loads its settings
// through a property set, owns the settings pages and tools of its user interface while it is
// the current effect, hosts add-ons and may hold sub-layers.
//
// The base class renders nothing: its render only prepares an empty output buffer of the
// input's size. Renders run on whichever thread renders the stack; everything touching the
// user interface runs on the message thread. No locks: the owner keeps one stack to one
// rendering thread at a time.
class Layer : public GenericImageListCallback,
              public SegmentControllerCallback,
              public juce::Button::Listener,
              public SxControlChangedCallback,
              public juce::Slider::Listener,
              public juce::MultiTimer,
              public SxMainTabComponentCallback,
              public SxComboBoxCallback
{
public:
    Layer();
    ~Layer() override;

    Layer (const Layer&) = delete;
    Layer& operator= (const Layer&) = delete;

    //==========================================================================
    // Identity. The class name is what stored stacks contain ("ClassName" keys) and what the
    // effect registry matches; every concrete layer class returns its own, exactly as it is
    // stored in files, and overrides createInstance to make an object of its own class.
    virtual juce::String getClassName() const { return "Layer"; }

    void imageChosen (juce::Component* list, int index) override {}
    virtual void deleteTools();
    // A new default object of the layer's own class, owned by the caller.
    virtual Layer* createInstance();
    // Makes this layer a copy of the other (normally of the same class), sub-layers included.
    virtual void copyFrom (Layer* other);
    // The layer panel's row for this layer, owned by the caller; null while no layer panel can
    // make rows (the panel lives above this library and installs its row maker).
    virtual LayerItem* createLayerItem();
    virtual void releaseUserInterface();
    virtual bool hasOpacitySlider() { return showsOpacitySlider; }
    virtual void resetToDefaults() {}
    virtual void randomize() {}
    virtual void randomizeForRandomPreset() { randomize(); }
    virtual juce::String getTypeName() { return "Layer"; }
    // Also the name of the folder that holds the layer's presets.
    virtual juce::String getStyleName() { return getTypeName(); }
    virtual juce::String getDisplayName() { return name.isEmpty() ? getTypeName() : name; }

    //==========================================================================
    // Tools and add-ons.
    virtual void addTool (SxTool* tool);
    virtual void removeTool (SxTool* tool);
    virtual SxTool* getActiveTool() { return activeTool; }
    virtual bool hasTools() { return ! tools.empty(); }
    // Lets each add-on build its option controls; returns the component to show, or null.
    virtual juce::Component* buildAddonControls();
    // Asked before the application switches tools; false vetoes the switch.
    virtual bool allowsToolChange (SxTool* newTool) { return true; }
    virtual void setActiveTool (SxTool* tool);
    virtual void addAddon (AddonCallback* addon);
    virtual void removeAddon (AddonCallback* addon);

    //==========================================================================
    // Settings pages.
    // Empties the tool list (the tools are not deleted), then builds the pages.
    virtual void buildControls();
    virtual bool hasScrollingTabs() { return false; }
    // Builds the settings pages (at least one), named "0", "1", ..., 256 x 1000, only the first
    // visible. Subclasses fill them after calling buildControls.
    virtual void buildTabs();
    virtual int getTabCount() { return 0; }
    // Makes the pages and the add-ons re-read their bound values; nothing is notified.
    virtual void refreshControls();
    virtual void pushUndoState();
    virtual std::vector<juce::Component*> getTabs() { return tabs; }
    // The document's pan tool (held by the application), or null.
    virtual SxPanTool* getPanTool();

    //==========================================================================
    // Presets and settings.
    // Whether the user's preset folder of this layer's style holds more than one file.
    virtual bool hasUserPresets();
    virtual void registerBuiltInPresets() {}
    virtual void saveState (SxPropertySet& set, const LayerSaveOptions& options);
    virtual void loadState (SxPropertySet& set, const LayerSaveOptions& options);
    virtual void loadLegacyValues (juce::StringArray& lines) { setDirty (true); }

    //==========================================================================
    // Images and rendering.
    virtual void sourceImageChanged (SxImageRgbaBytes* source, bool flag);
    virtual void releaseCachedImages();
    // A photo is being opened and this layer renders it first: what its render reads from disk
    // may be decoded now, beside the opening, so the render finds it ready. Message thread.
    virtual void prepareFirstRender() {}
    // The image a full-resolution render starts from; the caller deletes the result when it
    // differs from the argument.
    virtual SxImageRgbaBytes* getHiResSourceImage (SxImageRgbaBytes* fullResolution) { return fullResolution; }
    virtual void rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void renderAddonMasks (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* baseImage);
    // Marks this layer and the dependent layers above it dirty and asks for a render of the
    // area (null: a preview render of the whole image).
    virtual void invalidateAndRender (FloatBox* area);
    // A layer that must stay directly above the base layer.
    virtual bool isFixedPosition() { return false; }
    virtual bool isSelected() { return selected; }
    virtual void setSelected (bool shouldBeSelected) { selected = shouldBeSelected; }
    virtual int getLayerNumber() { return layerNumber == -1 ? getDefaultLayerNumber() : layerNumber; }
    virtual int getDefaultLayerNumber() { return 0; }
    virtual bool isVisible() { return visible; }
    virtual void setVisible (bool shouldBeVisible) { visible = shouldBeVisible; }
    virtual bool isDirty() { return dirty; }
    // Sets the flag on this layer and, depth first, on all of its sub-layers.
    virtual void setDirty (bool shouldBeDirty);
    // Base: add-on hooks, then an output buffer of the input's size. Subclasses fill it.
    virtual void render (RenderContext* context);
    // The cached output while clean and of the input's size, otherwise a fresh render.
    virtual SxImageRgbaBytes* getOutput (RenderContext* context);
    // The picture whose size a whole render of a stack with this layer at its base covers: the
    // output, unless the layer can name it without rendering.
    virtual SxImageRgbaBytes* getPictureForSize (RenderContext* context) { return getOutput (context); }
    virtual void ensureOutputImage (RenderContext* context);
    virtual void deleteOutputImage();
    // Rendered by the stack even when hidden.
    virtual bool isAlwaysRendered() { return false; }
    virtual bool hasSecondPass() { return false; }
    virtual SxImageRgbaBytes* renderSecondPass (RenderContext* context) { return nullptr; }
    virtual void deleteSecondPassImage();
    // Draws marks of the layer over the document while the view paints.
    virtual void paintOverlay (juce::Graphics& g, GenericAppDocument* view, juce::Rectangle<float> imageArea,
                               const FloatBox& viewBox)
    {
    }
    virtual void penGesture() {}
    // Offered every key before the active tool; true means handled.
    virtual bool keyPressed (const juce::KeyPress& key) { return false; }
    virtual bool keyStateChanged (bool isKeyDown) { return false; }
    virtual RenderContext* getRenderContext() { return &renderContext; }
    // A synchronous render and repaint of the area through the application.
    virtual void requestAreaRender (const FloatBox& area, bool flag);
    // requestAreaRender over the whole output image; nothing without one.
    virtual void requestFullRender (bool flag);
    virtual void ensureAuxImage (RenderContext* context);

    //==========================================================================
    // Sub-layers. A layer owns its sub-layers and deletes those still listed when it dies.
    virtual void addSubLayer (Layer* layer);
    virtual void insertSubLayerAfter (Layer* layer, int index);
    // Inserts in front of the other layer, or at the end when that one is not in the list.
    virtual void insertSubLayerBefore (Layer* layer, Layer* before);
    // Takes the first occurrence out of the list without deleting it.
    virtual void removeSubLayer (Layer* layer);
    virtual void rescaleSubLayers (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void renderSubLayerAddonMasks (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* baseImage);

    //==========================================================================
    void ensureSecondPassImage (RenderContext* context);

    // Writes one preset file into the preset folder of this layer's style (or of subfolder
    // when it is not empty), replacing a file of the same name. File-system errors are ignored.
    void installPresetFile (const juce::String& fileName, const void* data, int size, const juce::String& subfolder);
    // The folder that holds the presets of a style: <user data>/<application>/EffectPresets/<style>.
    static juce::File getPresetFolder (const juce::String& styleName);
    // The folder that holds every style's preset folder.
    static juce::File getPresetsRoot();

    // Control notifications: button, slider and combo-box events all reach controlChanged.
    void controlChanged (juce::Component* sender) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void buttonStateChanged (juce::Button*) override {}
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void comboBoxChanged (juce::Component* comboBox) override { controlChanged (comboBox); }
    void segmentChanged (int index, juce::Component* sender) override {}
    void mainTabChanged (SxMainTabComponent* page) override {}
    // A timer started on a layer fires once.
    void timerCallback (int timerID) override { stopTimer (timerID); }

    //==========================================================================
    float opacity = 1.0f;
    bool showsOpacitySlider = false;
    juce::String name;
    SxTool* activeTool = nullptr;       // not owned
    std::vector<SxTool*> tools;         // owned
    std::vector<AddonCallback*> addons; // owned, in attachment order
    // The settings pages, owned while the layer is the current effect.
    std::vector<juce::Component*> tabs;
    // The settings page last chosen; -1 answers getDefaultLayerNumber.
    int layerNumber = -1;
    SxImageRgbaBytes* outputImage = nullptr;     // owned: the cached output
    SxImageRgbaBytes* secondPassImage = nullptr; // owned
    SxImageRgbaBytes* auxImage = nullptr;        // owned
    LayerCallback* owner = nullptr;              // not owned
    LayerManager* manager = nullptr;             // not owned
    RenderContext renderContext;
    bool selected = false;
    bool visible = true;
    bool dirty = true;
    bool dependsOnLowerLayers = true;
    bool subLayersExpanded = true;
    std::vector<Layer*> subLayers; // owned
    Layer* parent = nullptr;       // not owned

    //==========================================================================
    // SxTool belongs to the toolkit's tool classes, which live outside this library. The two
    // things a layer needs of a tool it cannot see (whether it is active, and destroying it)
    // come through these, installed once by the composition root at start-up. Until they are
    // installed no tool object exists, so a layer never has one to ask about.
    struct ToolAccess
    {
        bool (*isActive) (SxTool*) = nullptr;
        void (*destroy) (SxTool*) = nullptr;
    };
    static void setToolAccess (ToolAccess access);

    // The layer panel's row maker: builds the row of a layer (hiding the visibility button of an
    // always-rendered one). Installed by the composition root at start-up; until then no rows.
    using LayerItemMaker = LayerItem* (*) (Layer*);
    static void setLayerItemMaker (LayerItemMaker maker);

private:
    static void ensureImage (SxImageRgbaBytes*& image, const RenderContext* context);
};
