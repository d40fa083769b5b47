#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <vector>

class Layer;
class LayerController;
class LayerItem;
class SxImageButton;
class SxImageComponent;
class SxLabel;
class SxSliderBase;

// Told when the user has finished editing a row's name.
class LayerCenterItemCallback
{
public:
    virtual ~LayerCenterItemCallback() = default;
    virtual void layerNameChanged (juce::String newName) {}
};

// The name part of a layer row: the layer's name in a label that a single click edits while the
// row's layer is selected.
class LayerCenterItem : public SxComponent, public juce::Button::Listener, public juce::Label::Listener
{
public:
    LayerCenterItem (juce::String name, LayerCenterItemCallback* callback);

    virtual void itemButtonClicked (juce::Button*) {}
    virtual void buildInterface();

    void buttonClicked (juce::Button* button) override { itemButtonClicked (button); }
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override;
    void labelTextChanged (juce::Label* label) override;

    SxLabel* nameLabel = nullptr;
    LayerCenterItemCallback* callback = nullptr;
    juce::String name;
    LayerItem* ownerRow = nullptr;
};

// The name part of a sub-layer row; the name is shown, not edited.
class SubLayerCenterItem : public LayerCenterItem
{
public:
    using LayerCenterItem::LayerCenterItem;

    void itemButtonClicked (juce::Button*) override {}
    void buildInterface() override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override;
};

class SubLayerItem;

// One row of the layer panel: shows and edits its layer's visibility, opacity, selection and name,
// and lays out (and animates) the rows of the layer's sub-layers below its own 41 px strip.
class LayerItem : public SxComponent,
                  public juce::Button::Listener,
                  public SxControlChangedCallback,
                  public juce::MultiTimer,
                  public LayerCenterItemCallback,
                  public juce::Slider::Listener,
                  public juce::ComboBox::Listener
{
public:
    static constexpr int baseHeight = 41;
    static constexpr int subLayerPitch = 26;
    enum TimerIds
    {
        fadeInSubLayersTimer = 150
    };

    explicit LayerItem (Layer* layer);
    ~LayerItem() override;

    virtual int getBaseHeight() { return baseHeight; }
    // The base height, plus one pitch per sub-layer while the layer shows its sub-layers.
    virtual int getRowHeight();
    virtual bool hasSelectedSubLayer();
    virtual void buildInterface();
    virtual juce::Image getRowImage (bool selected);
    virtual int getSubLayerCount();
    // Adds the sub-layer to the layer (index -1: at the end; otherwise after index) and a row for it.
    virtual SubLayerItem* addSubLayerItem (Layer* subLayer, int index);
    virtual void moveSubLayerItem (int index, SubLayerItem* item);
    virtual void layoutSubLayerItems();
    // The sub-layer slot whose centre lies nearest to the row's vertical centre.
    virtual int dropIndexFor (juce::Component* row);
    virtual void hideVisibilityCheckbox();

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override;
    void updateFromModel() override;
    void controlChanged (juce::Component* sender) override;
    void timerCallback (int timerId) override;
    void layerNameChanged (juce::String newName) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void comboBoxChanged (juce::ComboBox* box) override { controlChanged (box); }

    Layer* layer = nullptr;
    LayerController* panel = nullptr;
    EaseComponentAnimator animator;
    bool dragging = false;
    bool fixedPosition = false;
    LayerCenterItem* centerItem = nullptr;
    SxSliderBase* opacitySlider = nullptr;
    std::vector<SubLayerItem*> subLayerItems;
    SxImageComponent* background = nullptr;
    SxImageButton* visibilityButton = nullptr;
    SxComponent* subLayerContainer = nullptr;

protected:
    // Sets the visibility button's pictures for the layer's state (and the parent layer's, for a
    // sub-layer row).
    void applyVisibilityImages (bool visible, bool parentVisible, bool isSubLayerRow);
    // Rewrites the row's bounds expression with its current height; secondPart replaces the
    // expression's y when it is not empty.
    void rewriteRowHeight (const juce::String& secondPart);
    void placeSubLayerContainer();
};

// The row of one sub-layer, inside its parent row.
class SubLayerItem : public LayerItem
{
public:
    explicit SubLayerItem (Layer* subLayer);

    void buildInterface() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void updateFromModel() override;
    void controlChanged (juce::Component* sender) override;

    Layer* subLayer = nullptr;
    LayerItem* parentRow = nullptr;
};

// Gives an image button its pictures the way every layer-panel button takes them: not resized to
// the picture, rescaled with the button, full opacity, no overlays, normal = over.
void setLayerButtonImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& down,
                           bool keepProportions);
