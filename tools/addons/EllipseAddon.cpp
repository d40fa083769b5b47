/*
 * Keeps a short list of ellipses that the user edits and turns them into an alpha mask for
 * rendering. Edits are made to the live list, and publishEllipses hands it to the render side,
 * which reads only what was published. addonHook draws that list into a new mask and publishes the
 * mask for getDetailMask. Live ellipses are measured in the preview picture's pixels, while saved
 * ones use a fixed reference frame, so loading and saving convert between the two. Button clicks
 * arrive through the host layer and are told apart by the button's name.
 */
#include "tools/addons/EllipseAddon.h"
#include "effects/Layer.h"
#include "effects/LayerCallback.h"
#include "effects/RenderContext.h"
#include "imagecore/pixels/MaskScreen.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxUiImages.h"
#include <algorithm>
#include <cmath>

namespace
{
juce::String ellipseKey (const char* base, int index)
{
    // The first ellipse has no number in its keys: index 0 gives "ellipseXValue", index 1 gives
    // "ellipseXValue1".
    return index == 0 ? juce::String (base) : juce::String (base) + juce::String (index);
}

int ellipsePackedOpaque (int r, int g, int b)
{
    return (int) sxpixel::makeWord (255, r, g, b);
}

juce::ImageButton* makeEllipseImageButton (const juce::String& name, const char* image, const juce::String& tooltip)
{
    auto* button = new juce::ImageButton (name);
    const auto transparent = juce::Colours::transparentBlack;
    // The image name is the base for all three states, so "_hover" and "_active" images must exist
    // beside it. The first false leaves the button's size alone; callers set the bounds
    // themselves.
    button->setImages (false, true, true, sxUiImage (image), 1.0f, transparent,
                       sxUiImage (juce::String (image) + "_hover"), 1.0f, transparent,
                       sxUiImage (juce::String (image) + "_active"), 1.0f, transparent);
    button->setTooltip (tooltip);
    return button;
}

juce::Label* makeEllipseLabel (const juce::String& name, const juce::String& text)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId,
                      juce::Colour ((juce::uint8) 250, (juce::uint8) 250, (juce::uint8) 250));
    // A scale of 1 keeps JUCE from squeezing the text when the label is narrow.
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::centredLeft);
    // The labels reach into the buttons beside them: "Add Detail:" covers 0 to 90 and its button
    // starts at 52. Passing clicks through keeps a label from taking one.
    label->setInterceptsMouseClicks (false, false);
    return label;
}
} // namespace

EllipseAddon::EllipseAddon (Layer* layer)
    : AddonCallback (layer)
{
}

EllipseAddon::~EllipseAddon() = default;

// Gives the frame the live ellipses are in: loadSettings converts into it and saveSettings out of
// it.
SxPoint EllipseAddon::previewSize() const
{
    auto* layer = getHost();
    auto* preview = layer != nullptr && layer->owner != nullptr ? layer->owner->getPreviewImage() : nullptr;
    if (preview == nullptr || preview->width <= 0 || preview->height <= 0)
        return SxPoint (referenceSize, referenceSize); // nothing to scale to: keep the stored frame
    return SxPoint ((float) preview->width, (float) preview->height);
}

void EllipseAddon::publishEllipses()
{
    // Has to follow each change that a render should see, because renders do not read the live
    // list.
    published.publish (ellipses);
}

std::vector<SxEllipse> EllipseAddon::getPublishedEllipses() const
{
    const auto list = published.get();
    // Before the first publish there is no list, which counts as no ellipses.
    return list != nullptr ? *list : std::vector<SxEllipse>();
}

std::shared_ptr<const SxImageAlphaByte> EllipseAddon::getDetailMask() const
{
    // Null until addonHook has published a mask. A caller that holds the pointer keeps its mask
    // alive when a newer one replaces it.
    return detailMask.get();
}

void EllipseAddon::ellipseChanged()
{
    // The list is published first, so a render started by the refresh or the undo step already
    // sees the change.
    publishEllipses();
    if (auto* layer = getHost())
    {
        layer->refreshControls();
        if (layer->owner != nullptr)
            layer->owner->pushUndoState();
    }
}

void EllipseAddon::deselectAll()
{
    for (auto& e : ellipses)
        e.isSelected = false;
}

SxEllipse EllipseAddon::makeDefaultEllipse()
{
    const SxPoint size = previewSize();
    // Whole-number division: a preview of 1001 by 600 gives the centre 500, 300 and the radii 200,
    // 120.
    const int w = (int) size.x, h = (int) size.y;
    auto* tools = SxServices::current().tools;
    const bool photoLibrary = tools != nullptr && tools->isHostMode (7);
    // A random value of 0.75 gives 0.75 * 0.2 - 0.1 = 0.05. Without a tool service the tilt is
    // random as well.
    const float tilt = photoLibrary ? 0.0f : randomFloat() * 0.2f - 0.1f;
    SxEllipse e (SxPoint ((float) (w / 2), (float) (h / 2)), SxPoint ((float) (w / 5), (float) (h / 5)), (double) tilt);
    e.innerFraction = 0.4;
    e.isSelected = true;
    return e;
}

bool EllipseAddon::toggleInvert()
{
    // Nothing is published here: renders read the flag when they start, so the next one picks up
    // the change.
    invertMask = ! invertMask.load();
    return invertMask.load();
}

void EllipseAddon::setInvert (bool shouldInvert)
{
    invertMask = shouldInvert;
}

void EllipseAddon::updateButtons()
{
    auto* tool = getTool();
    // Without a tool the limit is 4, the same number at which loadSettings stops.
    const int limit = tool != nullptr ? tool->maxEllipses : 4;
    // Both buttons are null between rememberActiveTool and the next buildOptionUi, so each is
    // tested on its own.
    if (addButton != nullptr)
        addButton->setEnabled ((int) ellipses.size() < limit);
    if (removeButton != nullptr)
        removeButton->setEnabled (! ellipses.empty());
}

void EllipseAddon::controlChangedByName (juce::Component* sender)
{
    if (sender == nullptr)
        return;
    const auto name = sender->getName();
    auto* tool = getTool();
    if (name == "invertEllipseButton")
    {
        // Inverting changes only how the mask is drawn, so the ellipse tool is not brought forward
        // and the buttons stay as they are.
        toggleInvert();
        return;
    }
    if (name == "addEllipseTool")
    {
        // The limit is checked again here, since this call does not depend on the button having
        // been disabled in time.
        if (tool == nullptr || (int) ellipses.size() >= tool->maxEllipses)
            return;
        // The default ellipse arrives selected, so the others are deselected first and the new one
        // is the only one selected.
        deselectAll();
        tool->addEllipse (makeDefaultEllipse());
    }
    else if (name == "removeEllipseTool")
    {
        if (tool == nullptr)
            return;
        tool->removeSelectedEllipses (true);
    }
    else
    {
        // Controls with other names end here, the Apply button among them; they leave the tool and
        // its overlay alone.
        return;
    }
    updateButtons();
    // tool is not null at this point, because both branches that lead here have already returned
    // without one.
    tool->overlayHidden = false;
    auto* layer = getHost();
    // Adding or deleting while another tool is current makes the ellipse tool the current one, so
    // the ellipses can be handled at once.
    if (! tool->isActive() && layer != nullptr && layer->owner != nullptr)
    {
        layer->owner->setActiveTool (nullptr);
        layer->owner->setActiveTool (tool);
    }
    if (layer != nullptr && layer->owner != nullptr)
        layer->owner->repaintDocument();
}

void EllipseAddon::buildOptionUi (Layer* layer)
{
    if (! showsOptionUi() || layer == nullptr)
        return;
    auto* tool = new SxEllipseTool ("ellipseTool", sxUiImage ("Ellipse_New_Toolbar"), sxUiImage ("Ellipse_New_Toolbar"),
                                    sxUiImage ("Ellipse_New_Toolbar_Active"));
    layer->addTool (tool);
    tool->setTopLeftPosition (115, 0);
    tool->setSize (50, 27);
    // The tool reports to this add-on, while the buttons below report to the layer.
    tool->callback = this;
    tool->setTooltip ("Show or hide the detail tool ellipse. Move and resize the ellipse to an area where fine detail "
                      "or focus is needed.");
    ellipseTool = tool;

    // Without an option panel the tool works alone and none of the buttons are made.
    auto* panel = tool->optionPanel;
    if (panel == nullptr)
        return;
    auto* addLabel = makeEllipseLabel ("Add Detail", "Add Detail:");
    addLabel->setBounds (0, 2, 90, 23);
    panel->addAndMakeVisible (addLabel);

    addButton = makeEllipseImageButton ("addEllipseTool", "tool_ellipseadd",
                                        "Add a detail tool ellipse or several. Move and resize each ellipse to the "
                                        "area where fine detail or focus is needed.");
    addButton->setBounds (52, 0, 52, 27);
    // The layer is the listener, and controlChangedByName picks the button by name. The names
    // given here and those tested there have to stay equal.
    addButton->addListener (layer);
    panel->addAndMakeVisible (addButton);

    auto* removeLabel = makeEllipseLabel ("Delete Detail", "Delete Detail:");
    removeLabel->setBounds (103, 2, 99, 23);
    panel->addAndMakeVisible (removeLabel);

    removeButton = makeEllipseImageButton ("removeEllipseTool", "tool_ellipsedelete",
                                           "Use this to delete the detail tool ellipse(s).");
    removeButton->setBounds (167, 0, 50, 27);
    removeButton->addListener (layer);
    panel->addAndMakeVisible (removeButton);

    // Invert and Apply are not kept in members, as nothing enables or disables them later.
    auto* invert = new SxRoundRectangleButton ("invertEllipseButton", "Invert", "Invert the strokes in the image.", 3,
                                               ellipsePackedOpaque (69, 69, 69), ellipsePackedOpaque (129, 129, 129),
                                               ellipsePackedOpaque (79, 195, 212), ellipsePackedOpaque (59, 59, 59));
    invert->setBounds (220, 5, 65, 20);
    invert->addListener (layer);
    panel->addAndMakeVisible (invert);

    auto* apply = new SxRoundRectangleButton (
        "applyButton", "Apply",
        "Apply your ellipse changes to the image. You can also see the changes by changing any other control in the "
        "adjust area.",
        3, ellipsePackedOpaque (79, 195, 212), ellipsePackedOpaque (79, 195, 212), ellipsePackedOpaque (81, 196, 212),
        ellipsePackedOpaque (61, 176, 192));
    apply->setBounds (412, 6, 75, 18);
    apply->addListener (layer);
    panel->addAndMakeVisible (apply);
}

void EllipseAddon::loadSettings (SxPropertySet& set, const LayerSaveOptions&)
{
    // The old list goes in any case, so settings without ellipses leave none behind.
    ellipses.clear();
    // Settings come from files: a count that is negative, huge or no number loads at most the
    // tool's limit of ellipses.
    const juce::int64 stored = set.getValue ("numberEllipses", "0").getLargeIntValue();
    // A stored -3 gives 0, 900 gives 4 and plain text gives 0. The limit is applied in 64 bits,
    // before the number is narrowed to an int.
    const int count = (int) juce::jlimit<juce::int64> (0, 4, stored);
    const SxPoint reference (referenceSize, referenceSize), target = previewSize();
    for (int i = 0; i < count; ++i)
    {
        SxEllipse e = loadEllipseRecord (set, i);
        e.rescale (target, reference, 1);
        e.updateCache();
        ellipses.push_back (e);
    }
    // Published once, after the loop, so a render is never handed a partly loaded list.
    publishEllipses();
    // The number of ellipses may have crossed the limit or reached zero, and both buttons depend
    // on it.
    updateButtons();
}

void EllipseAddon::saveSettings (SxPropertySet& set, const LayerSaveOptions&)
{
    // No count is written for an empty list; loadSettings reads a missing count as 0.
    if (ellipses.empty())
        return;
    // Copies go to the reference frame: rescaling the live ellipses there and back would drift
    // them a little at every save and move them under a running render.
    const SxPoint reference (referenceSize, referenceSize), from = previewSize();
    set.setInt ("numberEllipses", (int) ellipses.size());
    for (int i = 0; i < (int) ellipses.size(); ++i)
    {
        // A copy by value, so the conversion below does not touch the live ellipse.
        SxEllipse e = ellipses[(size_t) i];
        e.rescale (reference, from, 1);
        // Centre, radii and orientation are all that is stored for an ellipse; its selection and
        // inner fraction are not. The third ellipse, index 2, writes its centre under
        // "ellipseXValue2" and "ellipseYValue2".
        set.setFloat (ellipseKey ("ellipseXValue", i), e.centre.x);
        set.setFloat (ellipseKey ("ellipseYValue", i), e.centre.y);
        set.setFloat (ellipseKey ("ellipseRadiusXValue", i), e.radius.x);
        set.setFloat (ellipseKey ("ellipseRadiusYValue", i), e.radius.y);
        set.setFloat (ellipseKey ("mOrientation", i), (float) e.orientation);
    }
}

void EllipseAddon::refreshFromStrokes (SxImageRgbaBytes*, bool)
{
    // Neither argument is used; only the delete button follows the list here.
    if (removeButton != nullptr)
        removeButton->setEnabled (! ellipses.empty());
}

void EllipseAddon::rememberActiveTool()
{
    // updateButtons and refreshFromStrokes test for null, so calls made before the next build pass
    // over the released buttons.
    addButton = nullptr;
    removeButton = nullptr;
}

void EllipseAddon::rescaleEllipses (const SxImageRgbaBytes* from, const SxImageRgbaBytes* to)
{
    // Without both pictures there is no ratio to scale by, so the ellipses stay as they are.
    if (from == nullptr || to == nullptr)
        return;
    const SxPoint fromSize ((float) from->width, (float) from->height), toSize ((float) to->width, (float) to->height);
    for (auto& e : ellipses)
    {
        e.updateCache();
        e.rescale (fromSize, toSize, 1);
    }
    // Published after the loop, so a render gets the list only once every ellipse has been scaled.
    publishEllipses();
}

// The host calls this to undo a scale it asked for: the ellipses go back from the second picture's size to the first's.
void EllipseAddon::rescaleStrokes (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    rescaleEllipses (to, from);
}

void EllipseAddon::renderMask (SxImageRgbaBytes* from, SxImageRgbaBytes* to)
{
    // Despite its name this draws nothing. It passes the two pictures on in the order given, where
    // rescaleStrokes swaps them.
    rescaleEllipses (from, to);
}

void EllipseAddon::renderInto (SxImageAlphaByte& mask, const std::vector<SxEllipse>& list, bool invert,
                               bool maskIsClear)
{
    // An empty list leaves the mask untouched, also when invert is set.
    if (list.empty())
        return;
    // Takes its ellipse by value, so the enlargement exists only in the drawing and the list keeps
    // the user's radii. The radii are written directly, so the cache has to be updated before the
    // ellipse is drawn.
    auto enlarged = [] (SxEllipse e)
    {
        e.radius.x = (float) ((double) e.radius.x * renderEnlargement);
        e.radius.y = (float) ((double) e.radius.y * renderEnlargement);
        e.updateCache();
        return e;
    };
    if (list.size() == 1)
    {
        // A single ellipse needs no scratch: it is written straight into the mask, whatever
        // maskIsClear says.
        enlarged (list.front()).renderMask (mask, invert, false);
        return;
    }
    // Screening over a clear mask copies the source, so the first ellipse can go straight in;
    // and a whole-picture render writes every byte, so the scratch needs no clearing between.
    auto first = list.begin();
    // The increment moves on past the ellipse just drawn, so the loop below starts at the second.
    // If the mask is not clear, the loop starts at the first and screens it over what is there.
    if (maskIsClear)
        enlarged (*first++).renderMask (mask, invert, false);
    // One scratch picture serves all remaining ellipses and has the mask's size, so the two match
    // byte for byte.
    SxImageAlphaByte scratch (mask.width, mask.height);
    for (auto it = first; it != list.end(); ++it)
    {
        enlarged (*it).renderMask (scratch, invert, false);
        // Screening lets overlapping ellipses add up without running over: 128 over 128 gives
        // about 192, and 255 stays 255.
        screenAlphaMask (mask, scratch, nullptr);
    }
}

void EllipseAddon::renderEllipsesToMask (SxImageAlphaByte& mask)
{
    // The caller's mask may already hold something, so it is not declared clear.
    renderInto (mask, getPublishedEllipses(), invertMask.load(), false);
}

void EllipseAddon::addonHook (RenderContext* context)
{
    // With the mask disabled or no input picture, the mask published earlier stays in place.
    if (! maskEnabled || context == nullptr || context->input == nullptr)
        return;
    // Each render draws into a new picture, so a mask already handed out by getDetailMask does not
    // change under its reader.
    auto mask = std::make_shared<SxImageAlphaByte> (context->input->width, context->input->height);
    // The invert flag is read once and applies to all ellipses of this render. Without a published
    // list the mask goes out as it was created.
    if (const auto list = published.get())
        renderInto (*mask, *list, invertMask.load(), true);
    // The mask is published only when it is finished, so readers do not see one half drawn.
    detailMask.publish (std::move (mask));
}
