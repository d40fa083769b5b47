/*
 * Builds the rows of the layer panel and keeps them in step with their layers: flags and names are
 * read from the layer, and clicks, slider changes and name edits go back to it. A row is
 * constructed with its layer, given its panel and a four-part bounds expression, and then filled
 * by buildInterface. Clicks lead to the panel's selectItem, while buttons and sliders meet in
 * controlChanged. subLayerItems keeps the order of layer->subLayers, but the screen shows it
 * reversed, so slot k from the top holds entry count - 1 - k. The parent row's animator moves and
 * fades its sub-layer rows.
 */
#include "panels/LayerItem.h"
#include "effects/EffectHost.h"
#include "effects/Layer.h"
#include "effects/LayerCallback.h"
#include "effects/LayerManager.h"
#include "effects/SubLayer.h"
#include "panels/LayerController.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"

namespace
{
const juce::Colour turquoise (142, 210, 219);

// Centres the component on the point, keeping its size.
void centreOn (juce::Component& c, int x, int y)
{
    // Needs the component's final size, so callers set the size first. A 100 x 20 item centred on
    // (130, 22) gets its top left corner at (80, 12).
    c.setTopLeftPosition (x - c.getWidth() / 2, y - c.getHeight() / 2);
}

// The first three parts of the bounds expression joined again, then the new height.
juce::String withHeight (const juce::String& expression, const juce::String& secondPart, int height)
{
    // The parts are left, top, right and bottom. With height 93 and no secondPart, "0, 42, left +
    // parent.width, top + 41" becomes "0, 42, left + parent.width, top + 93".
    auto parts = juce::StringArray::fromTokens (expression, ",", {});
    // An expression that does not split into exactly four parts, such as an empty one, gives an
    // empty string, which rewriteRowHeight takes as "leave the bounds alone".
    if (parts.size() != 4)
        return {};
    for (auto& part : parts)
        part = part.trim();
    if (secondPart.isNotEmpty())
        parts.set (1, secondPart);
    return parts[0] + ", " + parts[1] + ", " + parts[2] + ", top + " + juce::String (height);
}
} // namespace

void setLayerButtonImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& down,
                           bool keepProportions)
{
    button.setImages (false, true, keepProportions, normal, 1.0f, juce::Colours::transparentBlack, normal, 1.0f,
                      juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack, 0.0f);
}

//==============================================================================
LayerCenterItem::LayerCenterItem (juce::String nameIn, LayerCenterItemCallback* callbackIn)
    : SxComponent (juce::String())
    , callback (callbackIn)
    , name (nameIn)
{
}

void LayerCenterItem::buildInterface()
{
    auto* back = new SxImageComponent ({});
    back->setImage (sxUiImage ("layer_name_bkgnd"));
    back->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    // The picture lies over the whole item, so it must let clicks through to the item behind it.
    back->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (back);
    sxSetBoundsExpression (*back, "0, 0, left + parent.width, top + parent.height");

    nameLabel = new SxLabel ({}, {});
    nameLabel->setText (name, juce::dontSendNotification);
    addAndMakeVisible (nameLabel);
    sxSetBoundsExpression (*nameLabel, "3, -1, left + 95, top + 22");
    // Two separate routes: the label listener brings finished edits to labelTextChanged, and the
    // mouse listener brings clicks on the label to mouseUp below, which would otherwise end at the
    // label. The label is not editable yet; LayerItem::updateFromModel turns that on while the
    // layer is selected.
    nameLabel->addListener (this);
    nameLabel->addMouseListener (this, true);
    nameLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    nameLabel->setJustificationType (juce::Justification::centred);
    nameLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel->setColour (juce::Label::backgroundColourId, juce::Colours::white.withAlpha (0.0f));
    nameLabel->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    nameLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameLabel->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    nameLabel->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    nameLabel->setColour (juce::TextEditor::highlightColourId, turquoise);
    nameLabel->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    nameLabel->setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    nameLabel->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
}

// JUCE does not hand a child's click on to its parent, so a click on the name has to select the
// row from here. A layer that is already selected is left alone, because that click opens the name
// editor instead. The click that ends a drag is ignored too.
void LayerCenterItem::mouseUp (const juce::MouseEvent&)
{
    if (ownerRow == nullptr || ownerRow->dragging || ownerRow->panel == nullptr || ownerRow->layer == nullptr ||
        ownerRow->layer->isSelected())
        return;
    ownerRow->panel->selectItem (ownerRow, false, false);
}

void LayerCenterItem::labelTextChanged (juce::Label* label)
{
    if (callback != nullptr && label != nullptr)
        callback->layerNameChanged (label->getText());
}

// Replaces the base version without calling it: there is no background picture, and no label
// listener is added, so no text change reaches the callback. Only the mouse listener is kept, to
// let a click on the name select the sub-layer.
void SubLayerCenterItem::buildInterface()
{
    nameLabel = new SxLabel ({}, {});
    nameLabel->setText (name, juce::dontSendNotification);
    addAndMakeVisible (nameLabel);
    sxSetBoundsExpression (*nameLabel, "0, 0, left + 95, top + 20");
    nameLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    nameLabel->setJustificationType (juce::Justification::centred);
    nameLabel->setColour (juce::Label::textColourId, juce::Colour (52, 52, 52));
    nameLabel->addMouseListener (this, true);
}

void SubLayerCenterItem::mouseUp (const juce::MouseEvent&)
{
    if (ownerRow == nullptr || ownerRow->panel == nullptr || ownerRow->layer == nullptr ||
        ownerRow->layer->isSelected())
        return;
    ownerRow->panel->selectItem (ownerRow, false, false);
}

//==============================================================================
LayerItem::LayerItem (Layer* layerIn)
    : SxComponent (juce::String())
    , layer (layerIn)
    , fixedPosition (layerIn != nullptr && layerIn->isFixedPosition())
{
    setWantsKeyboardFocus (true);
}

// Ends the pending fade-in and the running animations while subLayerItems and the animator still
// exist.
LayerItem::~LayerItem()
{
    stopTimer (fadeInSubLayersTimer);
    animator.cancelAllAnimations (false);
}

// With two sub-layers an expanded row is 41 + 2 * 26 = 93 px high; collapsed it is 41 px, whatever
// the count.
int LayerItem::getRowHeight()
{
    if (layer != nullptr && layer->subLayersExpanded)
        return baseHeight + subLayerPitch * getSubLayerCount();
    return baseHeight;
}

bool LayerItem::hasSelectedSubLayer()
{
    for (auto* row : subLayerItems)
        if (row->subLayer != nullptr && row->subLayer->isSelected())
            return true;
    return false;
}

int LayerItem::getSubLayerCount()
{
    return layer != nullptr ? (int) layer->subLayers.size() : 0;
}

juce::Image LayerItem::getRowImage (bool selected)
{
    return sxUiImage (selected ? "layer_layer_selected" : "layer_layer_inactive");
}

// The down picture shows the state that a click would lead to, so the two pictures are always a
// swapped pair. For a sub-layer row under a hidden parent, "layer_dim" takes the place of
// "layer_show": the sub-layer's own flag is on, but its parent is not shown.
void LayerItem::applyVisibilityImages (bool visible, bool parentVisible, bool isSubLayerRow)
{
    if (visibilityButton == nullptr)
        return;
    const char* normal = visible ? "layer_show" : "layer_hide";
    const char* down = visible ? "layer_hide" : "layer_show";
    if (isSubLayerRow && ! parentVisible)
    {
        normal = visible ? "layer_dim" : "layer_hide";
        down = visible ? "layer_hide" : "layer_dim";
    }
    setLayerButtonImages (*visibilityButton, sxUiImage (normal), sxUiImage (down), true);
}

// Does nothing for a row without a four-part bounds expression, so the panel has to place the row
// before its height can follow the layer.
void LayerItem::rewriteRowHeight (const juce::String& secondPart)
{
    const auto expression = withHeight (getBoundsExpression(), secondPart, getRowHeight());
    if (expression.isNotEmpty())
        setBounds (expression);
}

// The container starts at y 40 and is sized for all sub-layers even when the layer is collapsed.
// The row's own height then hides them, since JUCE clips children to their parent. Call this again
// whenever the number of sub-layers changes.
void LayerItem::placeSubLayerContainer()
{
    if (subLayerContainer != nullptr)
        sxSetBoundsExpression (*subLayerContainer, "0, " + juce::String (baseHeight - 1) +
                                                       ", left + parent.width, top + " +
                                                       juce::String (subLayerPitch * getSubLayerCount()));
}

// Runs once, after panel and the bounds expression are set: the sub-layer rows copy panel from
// here, and the row height is written into the existing expression. Without a layer the row stays
// empty and its child pointers stay null, which is why other methods test them.
void LayerItem::buildInterface()
{
    if (layer == nullptr)
        return;
    background = new SxImageComponent ({});
    background->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (background);
    sxSetBoundsExpression (*background, "0, 0, left + parent.width, top + " + juce::String (getBaseHeight()));

    centerItem = new LayerCenterItem (layer->getDisplayName(), this);
    centerItem->buildInterface();
    centerItem->setSize (100, 20);
    addAndMakeVisible (centerItem);
    centreOn (*centerItem, 130, 22);
    centerItem->ownerRow = this;

    background->setImage (getRowImage (layer->isSelected()));
    background->setInterceptsMouseClicks (false, false);

    if (layer->hasOpacitySlider())
    {
        opacitySlider = new SxSliderBase ("layerOpacitySlider");
        // The listener hears of a new value once, when the slider is let go, and not at every step
        // of the drag.
        opacitySlider->setChangeNotificationOnlyOnRelease (true);
        opacitySlider->setLookAndFeel (getSharedSliderLookAndFeel());
        // The range comes before the value, because JUCE limits a value to the current range. The
        // value is set silently and before addListener, so building a row does not count as an
        // edit.
        opacitySlider->setRange (0.0, 1.0, 0.01);
        opacitySlider->setScrollWheelEnabled (false);
        opacitySlider->setValue (layer->opacity, juce::dontSendNotification);
        opacitySlider->addListener (this);
        opacitySlider->setPopupDisplayEnabled (false, false, nullptr);
        opacitySlider->setSliderStyle (juce::Slider::LinearBar);
        opacitySlider->setTextValueSuffix ("%");
        opacitySlider->setTooltip ("Change the layers opacity click then drag left or right or click in the box then "
                                   "type the number.");
        opacitySlider->setColour (juce::Slider::thumbColourId, juce::Colour (65, 65, 65));
        opacitySlider->setColour (juce::Slider::backgroundColourId, juce::Colour (109, 109, 109));
        opacitySlider->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        opacitySlider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (109, 109, 109));
        opacitySlider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::black);
        opacitySlider->setColour (juce::Slider::textBoxHighlightColourId, turquoise);
        opacitySlider->updateFromModel();
        addAndMakeVisible (opacitySlider);
        opacitySlider->setBounds (192, 15, 33, 14);
    }

    if (fixedPosition)
    {
        const auto lockImage = sxUiImage ("layer_lock");
        auto* lock = new SxImageComponent ({});
        lock->setImage (lockImage);
        lock->setInterceptsMouseClicks (false, false);
        // Shown at half the picture's pixel size; a press on it goes through to the row.
        addAndMakeVisible (lock);
        lock->setBounds (190, 10, lockImage.getWidth() / 2, lockImage.getHeight() / 2);
    }

    // controlChanged recognises its sender by this name, as it does the opacity slider, so a name
    // must be changed in both places.
    visibilityButton = new SxImageButton ("layerVisibleCheckbox");
    applyVisibilityImages (layer->isVisible(), true, false);
    visibilityButton->addListener (this);
    addAndMakeVisible (visibilityButton);
    sxSetBoundsExpression (*visibilityButton, "6, 11, left + 20, top + 20");

    // The button is hidden and not left out, so applyVisibilityImages can still set its pictures.
    if (layer->isAlwaysRendered())
        hideVisibilityCheckbox();

    rewriteRowHeight ({});

    subLayerContainer = new SxComponent ("ItemLayerContainer");
    addAndMakeVisible (subLayerContainer);
    placeSubLayerContainer();

    const int count = getSubLayerCount();
    // Given its full size first because the loop fills it from the back. With three sub-layers,
    // entries 2, 1 and 0 are written in turn, for the rows at y 0, 26 and 52.
    subLayerItems.assign ((size_t) count, nullptr);
    for (int k = 0; k < count; ++k)
    {
        const int index = count - 1 - k; // the last sub-layer stands at the top
        auto* row = new SubLayerItem (layer->subLayers[(size_t) index]);
        // parentRow must be set before the row is built, since its visibility pictures depend on
        // whether the parent layer is visible.
        row->parentRow = this;
        row->panel = panel;
        row->setName ("SubLayer" + juce::String (index));
        subLayerContainer->addAndMakeVisible (row);
        row->setBounds ("0, " + juce::String (subLayerPitch * k) + ", left + parent.width, top + " +
                        juce::String (subLayerPitch));
        row->buildInterface();
        subLayerItems[(size_t) index] = row;
    }
    layoutSubLayerItems();
}

void LayerItem::hideVisibilityCheckbox()
{
    if (visibilityButton != nullptr)
        visibilityButton->setVisible (false);
}

// Changes the layer first and the rows after it, because the row height, the container height and
// the row's name are all worked out from the layer's new sub-layer count. Returns null, with
// nothing changed, when either layer is missing.
SubLayerItem* LayerItem::addSubLayerItem (Layer* subLayer, int index)
{
    if (layer == nullptr || subLayer == nullptr)
        return nullptr;
    if (index == -1)
        layer->addSubLayer (subLayer);
    else
        layer->insertSubLayerAfter (subLayer, index);
    subLayer->parent = layer;
    subLayer->owner = layer->owner;

    // The current pixel y replaces the y part of the expression, so the row grows downwards from
    // where it stands now.
    rewriteRowHeight (juce::String (getY()));

    auto* row = new SubLayerItem (subLayer);
    row->parentRow = this;
    row->panel = panel;
    row->setName ("SubLayer" + juce::String (getSubLayerCount() - 1));
    if (subLayerContainer != nullptr)
        subLayerContainer->addAndMakeVisible (row);
    row->setBounds ("0, 0, left + parent.width, top + " + juce::String (subLayerPitch));
    row->buildInterface();

    // Mirrors the insertion into the layer. With three rows, index 0 puts the new row at entry 1,
    // while index 2 or -1 appends it.
    if (index == -1 || index + 1 >= (int) subLayerItems.size())
        subLayerItems.push_back (row);
    else
        subLayerItems.insert (subLayerItems.begin() + index + 1, row);

    placeSubLayerContainer();
    layoutSubLayerItems();
    // An expanded row has just become 26 px higher, so the panel has to place its rows again.
    if (panel != nullptr)
        panel->layoutItems();
    return row;
}

// index is the entry the item has after the move, in both the layer's list and the row list. An
// unknown item, an index out of range or a move to its own place changes nothing.
void LayerItem::moveSubLayerItem (int index, SubLayerItem* item)
{
    if (layer == nullptr || item == nullptr || index < 0 || index >= (int) subLayerItems.size())
        return;
    auto at = std::find (subLayerItems.begin(), subLayerItems.end(), item);
    if (at == subLayerItems.end() || at - subLayerItems.begin() == index)
        return;

    // Taken out first, so index counts in the shortened list. Moving A to 1 in A, B, C leaves B,
    // C, and inserting before C gives B, A, C. Moving A to 2 finds no entry 2 and appends.
    layer->removeSubLayer (item->subLayer);
    if (index >= (int) layer->subLayers.size())
        layer->addSubLayer (item->subLayer);
    else
        layer->insertSubLayerBefore (item->subLayer, layer->subLayers[(size_t) index]);

    subLayerItems.erase (at);
    subLayerItems.insert (subLayerItems.begin() + index, item);

    const int count = (int) subLayerItems.size();
    for (int k = 0; k < count; ++k)
    {
        auto* row = subLayerItems[(size_t) (count - 1 - k)];
        // The moved row is not animated to its slot here; only the others make room for it.
        // layoutSubLayerItems is what brings every row to its slot.
        if (row == item)
            continue;
        animator.animateComponent (row, { 0, 1 + subLayerPitch * k, row->getWidth(), row->getHeight() }, 1.0f, 150,
                                   false, 0.5, 0.5, 0);
    }
}

// Slides the rows to y 1, 27, 53 and so on from the top, keeping their present alpha, and then has
// the timer fade them in.
void LayerItem::layoutSubLayerItems()
{
    const int count = (int) subLayerItems.size();
    for (int k = 0; k < count; ++k)
    {
        auto* row = subLayerItems[(size_t) (count - 1 - k)];
        // Drops the expression set when the row was made, as the animator now places the row by
        // pixel bounds.
        row->setBounds (juce::String());
        animator.animateComponent (row, { 0, 1 + subLayerPitch * k, row->getWidth(), row->getHeight() },
                                   row->getAlpha(), 150, false, 0.5, 0.5, 0);
    }
    // 175 ms lets the 150 ms slide finish before the fade begins.
    if (count > 0)
        startTimer (fadeInSubLayersTimer, 175);
}

// Returns an entry of subLayerItems, not a slot from the top: with three rows, the top slot is
// entry 2. If no slot is near enough, the row's own entry is returned, or the row count if it is
// not in the list. A null row also gives the count.
int LayerItem::dropIndexFor (juce::Component* row)
{
    const int count = (int) subLayerItems.size();
    auto at = std::find (subLayerItems.begin(), subLayerItems.end(), row);
    int result = at == subLayerItems.end() ? count : (int) (at - subLayerItems.begin());
    if (row == nullptr)
        return result;
    const int centre = row->getY() + row->getHeight() / 2;
    float best = 10000.0f;
    for (int k = 0; k < count; ++k)
    {
        auto* slotRow = subLayerItems[(size_t) (count - 1 - k)];
        const int slotCentre = slotRow->getRowHeight() / 2 + subLayerPitch * k + 1;
        const float distance = std::abs ((float) (centre - slotCentre));
        // On a tie the slot nearer the top wins, because a later one must be strictly closer.
        if (distance < best)
        {
            best = distance;
            result = count - 1 - k;
        }
    }
    return result;
}

// Selects on release, not on press, since a press may still turn into a drag. Holding the command
// key (Ctrl outside macOS) adds to the selection.
void LayerItem::mouseUp (const juce::MouseEvent& e)
{
    if (dragging || panel == nullptr)
        return;
    panel->selectItem (this, e.mods.isCommandDown(), true);
}

void LayerItem::updateFromModel()
{
    if (layer == nullptr)
        return;
    applyVisibilityImages (layer->isVisible(), true, false);
    if (background != nullptr)
        background->setImage (getRowImage (layer->isSelected()));
    // A sub-layer row's pictures depend on this layer's visibility, so those rows are refreshed
    // along with it.
    for (auto* row : subLayerItems)
        row->updateFromModel();
    // A single click opens the editor only while the layer is selected; a click on an unselected
    // layer's name selects it.
    if (centerItem != nullptr && centerItem->nameLabel != nullptr)
        centerItem->nameLabel->setEditable (layer->isSelected(), false, false);
}

// Buttons, sliders and combo boxes all arrive here and are told apart by component name. The
// visibility button is dealt with completely here and returns early; other senders are passed on
// to the layer.
void LayerItem::controlChanged (juce::Component* sender)
{
    if (sender == nullptr || layer == nullptr)
        return;
    const auto senderName = sender->getName();
    if (senderName == "layerVisibleCheckbox")
    {
        layer->setVisible (! layer->isVisible());
        bool marked = false;
        if (layer->manager != nullptr)
            marked = layer->manager->invalidateAbove (layer, false);
        // Applies when nothing was marked and the layer is now hidden or not dirty. A layer that
        // has just been shown and is dirty gets an ordinary render.
        if (! marked && (! layer->isVisible() || ! layer->isDirty()))
            EffectHost::getInstance().quietenNextRender();
        if (panel != nullptr && panel->layerManager != nullptr)
            panel->layerManager->requestRender (nullptr);
        updateFromModel();
        if (auto* document = EffectHost::getInstance().getDocumentCallback())
            document->pushUndoState();
        return;
    }
    // The new opacity is stored before the layer is told, so the layer's controlChanged already
    // finds it in place.
    if (senderName == "layerOpacitySlider")
        if (auto* slider = dynamic_cast<juce::Slider*> (sender))
            layer->opacity = (float) slider->getValue();
    layer->controlChanged (sender);
}

void LayerItem::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped; this makes each one fire once.
    stopTimer (timerId);
    if (timerId == fadeInSubLayersTimer)
        for (auto* row : subLayerItems)
            animator.fadeIn (row, 150);
}

void LayerItem::layerNameChanged (juce::String newName)
{
    if (layer != nullptr)
        layer->name = newName;
}

//==============================================================================
SubLayerItem::SubLayerItem (Layer* subLayerIn)
    : LayerItem (subLayerIn)
    , subLayer (subLayerIn)
{
}

// Builds a smaller row without calling the base version: no opacity slider, lock or container, so
// subLayerItems stays empty here.
void SubLayerItem::buildInterface()
{
    if (subLayer == nullptr)
        return;
    background = new SxImageComponent ({});
    background->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    background->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);
    sxSetBoundsExpression (*background, "0, 0, left + parent.width, top + " + juce::String (subLayerPitch));
    background->setImage (sxUiImage (subLayer->isSelected() ? "sublayer_fx_selected" : "sublayer_fx_inactive"));

    centerItem = new SubLayerCenterItem (subLayer->getDisplayName(), this);
    centerItem->buildInterface();
    centerItem->setSize (100, 20);
    addAndMakeVisible (centerItem);
    centreOn (*centerItem, 130, 14);
    centerItem->ownerRow = this;

    visibilityButton = new SxImageButton ("layerVisibleCheckbox");
    visibilityButton->setTooltip ("Click to hide or show the chosen layer");
    // Must follow the creation of the button, because the pictures are set only on an existing
    // one.
    updateFromModel();
    visibilityButton->addListener (this);
    addAndMakeVisible (visibilityButton);
    sxSetBoundsExpression (*visibilityButton, "43, 3, left + 20, top + 20");
}

// Unlike a layer row, a sub-layer row is selected as soon as it is pressed; the release selects it
// again unless a drag is running. No key adds to the selection here.
void SubLayerItem::mouseDown (const juce::MouseEvent&)
{
    if (! dragging && panel != nullptr)
        panel->selectItem (this, false, false);
}

void SubLayerItem::mouseUp (const juce::MouseEvent&)
{
    if (! dragging && panel != nullptr)
        panel->selectItem (this, false, false);
}

// Does not call the base version, so the name label is never made editable. A row without a parent
// counts as having a visible one.
void SubLayerItem::updateFromModel()
{
    if (subLayer == nullptr)
        return;
    const bool parentVisible = parentRow == nullptr || parentRow->layer == nullptr || parentRow->layer->isVisible();
    applyVisibilityImages (subLayer->isVisible(), parentVisible, true);
    if (background != nullptr)
        background->setImage (sxUiImage (subLayer->isSelected() ? "sublayer_fx_selected" : "sublayer_fx_inactive"));
}

void SubLayerItem::controlChanged (juce::Component* sender)
{
    if (sender != nullptr && sender->getName() == "layerVisibleCheckbox" && subLayer != nullptr)
    {
        // The flag is flipped before subLayerChanged, so that call sees the new state. Visibility
        // clicks stop here; anything else takes the base class route.
        subLayer->setVisible (! subLayer->isVisible());
        if (auto* sub = dynamic_cast<SubLayer*> (subLayer))
            sub->subLayerChanged();
        updateFromModel();
        return;
    }
    LayerItem::controlChanged (sender);
}
