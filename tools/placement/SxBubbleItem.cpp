/*
 * Draws a line of text into a copy of a placed picture and runs the editor that changes it. The
 * listener callbacks store an edit in the model fields, then call renderBubble, which replaces
 * renderedImage; getDisplayImage gives that picture out in place of the plain one.
 * syncEditorControls carries the model back to the controls, and its comparisons keep that from
 * echoing without end. The font list belongs to the bubble and outlives the editor panel, while
 * the other controls go with the panel, so buildEditor and the destructor detach the list and the
 * listeners before the old panel is deleted.
 */
#include "tools/placement/SxBubbleItem.h"
#include "effects/EffectHost.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "imagecore/resources/EmbeddedResources.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxPanels.h"
#include "tools/placement/SxFunItemRecord.h"
#include "toolkit/SxSegmentControllers.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxViewTool.h"
#include "tools/placement/SxBubbleText.h"
#include <cmath>

namespace
{
// The constructor picks from this list with the bounds 7 and 8.0f written out, so they must change
// together with the number of phrases.
const char* const bubblePhrases[] = { "Aha!", "Yes!", "Huh?", "Hey", "Hi", "Whats Up?", "Cool Beans", "Sup?" };

// A name that is not found leaves data null and gives a null image. ImageCache goes by the address
// of the data, so building the editor again can reuse the decoded picture.
juce::Image funStuffImage (const char* name)
{
    const char* data = nullptr;
    int size = 0;
    findFunStuffResource (name, data, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

juce::Image interfaceImage (const char* name)
{
    const char* data = nullptr;
    int size = 0;
    if (! EmbeddedResources::uiBundle().findBundleResource (name, data, size))
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}

SxImageComponent* addPicture (juce::Component& parent, const juce::Image& picture, juce::Rectangle<int> bounds)
{
    auto* component = new SxImageComponent (juce::String());
    component->setImage (picture, juce::RectanglePlacement::stretchToFit);
    // Lets clicks pass to the component underneath: the calendar picture lies on the date button
    // and the alignment glyphs on the segments, and both must still hear the mouse.
    component->setInterceptsMouseClicks (false, false);
    component->setBounds (bounds);
    parent.addAndMakeVisible (component);
    return component;
}

juce::Label* addCaption (juce::Component& parent, const juce::String& name, const juce::String& caption,
                         juce::Rectangle<int> bounds)
{
    auto* label = new juce::Label (name, caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setInterceptsMouseClicks (false, false);
    label->setBounds (bounds);
    parent.addAndMakeVisible (label);
    return label;
}

juce::String withoutLineBreaks (const juce::String& s)
{
    return s.removeCharacters ("\r\n");
}
} // namespace

//==============================================================================
SxBubbleLookAndFeel::SxBubbleLookAndFeel()
{
    fontList = true;
}

void SxBubbleLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    g.fillAll (background);
    // The pale blue has an alpha of 0x2b, about 17 percent, so the stripes are a light tint of the
    // background colour and follow it when it changes.
    g.setColour (background.overlaidWith (
        juce::Colour ((juce::uint8) 0xad, (juce::uint8) 0xd8, (juce::uint8) 0xe6, (juce::uint8) 0x2b)));
    // One row in three is tinted: a height of 10 gives rows 0, 3, 6 and 9. The frame is drawn
    // afterwards so that the stripes do not cross it.
    for (int y = 0; y < height; y += 3)
        g.fillRect (0, y, width, 1);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.6f));
    g.drawRect (0, 0, width, height);
}

void SxBubbleLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const auto background = findColour (juce::PopupMenu::backgroundColourId);
    const float h = (float) height;
    // The background is solid up to the middle and fades out towards the entries. With a height of
    // 20, the up arrow's strip goes from solid at y = 10 to clear at y = 20, the down arrow's from
    // solid at 10 to clear at 0.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, h * 0.5f, background.withAlpha (0.0f), 0.0f,
                                             isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    const float centreX = (float) width * 0.5f;
    const float halfWidth = h * 0.3f;
    // Tip and base swap places with the direction: at a height of 20 the up arrow has its tip at 6
    // and its base at 12, the down arrow its tip at 12 and its base at 6.
    const float tipY = isScrollUpArrow ? h * 0.3f : h * 0.6f;
    const float baseY = isScrollUpArrow ? h * 0.6f : h * 0.3f;
    juce::Path arrow;
    arrow.addTriangle (centreX - halfWidth, baseY, centreX + halfWidth, baseY, centreX, tipY);
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.5f));
    g.fillPath (arrow);
}

void SxBubbleLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                             const juce::String& text, const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    const float width = (float) area.getWidth();
    const float height = (float) area.getHeight();
    if (isSeparator)
    {
        // A separator is a dark line with a light one a pixel below it, which looks like a groove.
        // Nothing else of the entry is drawn.
        const float y = (float) area.getY() + height * 0.5f;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        g.drawLine ((float) area.getX() + 5.5f, y, (float) area.getX() + width - 5.5f, y);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
        g.drawLine ((float) area.getX() + 5.5f, y + 1.0f, (float) area.getX() + width - 5.5f, y + 1.0f);
        return;
    }

    // A colour given for the entry beats the menu's text colour, but the highlight below beats
    // both, so that the text stays readable on the highlighted background.
    auto colour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area.reduced (1));
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    // Set once for the tick, the submenu arrow and both texts; an inactive entry gets 30 percent
    // of the colour's alpha.
    g.setColour (isActive ? colour : colour.withMultipliedAlpha (0.3f));

    const juce::Font font = entryFont (text, area.getHeight());
    g.setFont (font);

    // The icon column is kept free even without an icon or tick, so that the names line up. A row
    // 24 high gives a column of 30, and the two insets leave an icon area of 24 by 16.
    const int iconWidth = area.getHeight() * 5 / 4;
    auto iconArea = area.reduced (1).withWidth (iconWidth).reduced (3).toFloat();
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    else if (isTicked)
        g.fillPath (getTickShape (1.0f), getTickShape (1.0f).getTransformToScaleToFit (iconArea, true));

    if (hasSubMenu)
    {
        // The arrow's size follows the menu font's ascent, not the entry's own font, so it stays
        // the same from one typeface to the next.
        const float a = 0.6f * getPopupMenuFont().getAscent();
        const float x = (float) area.getX() + width - 0.6f * height;
        const float midY = (float) area.getY() + height * 0.5f;
        juce::Path arrow;
        arrow.addTriangle (x, midY - a * 0.5f, x, midY + a * 0.5f, x + 0.6f * a, midY);
        g.fillPath (arrow);
    }

    const int textLeft = area.getX() + iconWidth;
    const int textRight = area.getRight() - 4;
    // A long typeface name is squeezed to as little as 70 percent of its width to stay on one
    // line.
    g.drawFittedText (text, textLeft, area.getY(), textRight - textLeft, area.getHeight(),
                      juce::Justification::centredLeft, 1, 0.7f);
    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font.withHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, textLeft, area.getY(), area.getRight() - 8 - textLeft, area.getHeight(),
                    juce::Justification::centredRight, true);
    }
}

//==============================================================================
SxBubbleItem::SxBubbleItem()
{
    // The list must be filled before drawRandomFont, which picks an index from its size, and
    // before the combo box takes its entries from it.
    juce::Font::findFonts (fontList);
    drawRandomFont();

    fontComboBox = std::make_unique<SxComboBox> ("textFontComboBox", 250, true);
    // Item ids are the list index plus 1, because JUCE keeps id 0 for "nothing selected".
    // comboBoxChanged takes the 1 off again.
    for (int i = 0; i < fontList.size(); ++i)
        fontComboBox->addItem (fontList.getReference (i).getTypefaceName(), i + 1);
    fontComboBox->setSelectedId (currentSelectedFont + 1, juce::dontSendNotification);

    // A draw of 0.5 gives index 4, "Hi". The limit keeps a draw of exactly 1, which would give 8,
    // inside the list.
    text = bubblePhrases[juce::jlimit (0, 7, (int) (randomFloat() * 8.0f))];
}

SxBubbleItem::~SxBubbleItem()
{
    // renderedImage is a plain pointer that holds one reference, so each place that replaces or
    // drops it has to give that reference back by hand.
    if (renderedImage != nullptr)
        renderedImage->decReferenceCount();
    // The combo box leaves the editor before the editor panel (which deletes its children) goes,
    // and lets go of the look before the look goes.
    if (fontComboBox != nullptr)
    {
        fontComboBox->removeListener (this);
        if (auto* parent = fontComboBox->getParentComponent())
            parent->removeChildComponent (fontComboBox.get());
        fontComboBox->setLookAndFeel (fontComboBox->lookAndFeel.get());
    }
    fontComboBox.reset();
    // The text field is deleted with the panel; it must not report to a half-destroyed bubble.
    if (textEditor != nullptr)
        textEditor->removeListener (this);
    editorPanel.reset();
}

// The factor is the size minus 1, so for draws from 0 to 1 the index stays in the list even at the
// top end: with 10 fonts a draw of 1 gives 9. An empty list gives 0, which bubbleFont answers with
// the default font.
void SxBubbleItem::drawRandomFont()
{
    currentSelectedFont = fontList.isEmpty() ? 0 : (int) (randomFloat() * (float) (fontList.size() - 1));
}

std::unique_ptr<SxFunItem> SxBubbleItem::newInstance() const
{
    return std::make_unique<SxBubbleItem>();
}

void SxBubbleItem::copyFrom (const SxFunItem& other)
{
    // Copying a bubble onto itself must stop here: the code below releases renderedImage before it
    // clones the other's, which would be the same picture.
    if (&other == this)
        return;
    SxFunItem::copyFrom (other);
    if (auto* bubble = dynamic_cast<const SxBubbleItem*> (&other))
    {
        alignmentMode = bubble->alignmentMode;
        bubblePoint1 = bubble->bubblePoint1;
        bubblePoint2 = bubble->bubblePoint2;
        textArea = bubble->textArea;
        if (renderedImage != nullptr)
            renderedImage->decReferenceCount();
        // A clone, not a shared reference, so each bubble has a picture of its own to release.
        renderedImage = bubble->renderedImage != nullptr ? bubble->renderedImage->clone() : nullptr;
    }
}

void SxBubbleItem::buildEditor()
{
    // The old panel deletes every child it holds: the font list (which the bubble keeps) leaves it
    // first, and the pointers to the other controls go with it.
    if (fontComboBox != nullptr)
        if (auto* parent = fontComboBox->getParentComponent())
            parent->removeChildComponent (fontComboBox.get());
    if (textEditor != nullptr)
        textEditor->removeListener (this);
    textEditor = nullptr;
    colorPicker = nullptr;
    dateButton = nullptr;
    alignmentControl = nullptr;
    // The control pointers are null by now, so a sync or font change that comes before fillEditor
    // has made new controls skips them instead of reaching deleted ones.
    SxFunItem::buildEditor();
}

SxPoint SxBubbleItem::getEditorSize()
{
    SxPoint s (340.0f, 330.0f);
    s.weight = 1.0f;
    return s;
}

void SxBubbleItem::fillEditor (SxComponent* content)
{
    if (content == nullptr)
        return;

    textEditor = new juce::TextEditor ("SxBubbleItemTextEditor");
    textEditor->setComponentID ("SxBubbleItemTextEditor");
    textEditor->setBounds (8, 10, 304, 176);
    textEditor->setTextToShowWhenEmpty ("Bubble Text....", juce::Colour (105, 105, 105));
    textEditor->setMultiLine (true, true);
    textEditor->setInputRestrictions (maxBubbleTextCharacters);
    content->addAndMakeVisible (textEditor);
    textEditor->addListener (this);
    // The listener is attached already, so text that changes the field is also reported to
    // textEditorTextChanged, which renders the bubble.
    textEditor->setText (text, true);

    addPicture (*content, interfaceImage ("ui_butn-bar"), { 0, 194, 320, 44 });
    addCaption (*content, "textFontLabel", "Text Font : ", { 5, 245, 72, 17 });

    // The look is made at the first fill and kept, since the combo box goes on using it from one
    // panel to the next.
    if (bubbleLookAndFeel == nullptr)
        bubbleLookAndFeel = std::make_unique<SxBubbleLookAndFeel>();
    fontComboBox->setLookAndFeel (bubbleLookAndFeel.get());
    fontComboBox->setBounds (74, 240, 240, 26);
    content->addAndMakeVisible (fontComboBox.get());
    // The combo box outlives the panel and may still have this listener from an earlier fill;
    // removing it first leaves it registered once.
    fontComboBox->removeListener (this);
    fontComboBox->addListener (this);
    drawRandomFont();
    // Set without a notification, so comboBoxChanged does not run in the middle of the fill; the
    // text field gets the font from the direct call below.
    fontComboBox->setSelectedId (currentSelectedFont + 1, juce::dontSendNotification);
    showAllTextInFont();

    addCaption (*content, "SxLabelColorPickerLabel", "Text Color : ", { 5, 205, 80, 17 });

    colorPicker =
        new SxColorPicker ("SxBubbleItemColorPicker", juce::Colours::white, juce::Colours::white, false, false);
    colorPicker->setBounds (74, 201, 26, 25);
    colorPicker->callback = this;
    content->addAndMakeVisible (colorPicker);

    dateButton = new SxThreeImageButton ("SxBubbleItemDateButton", {}, false);
    dateButton->setBounds (134, 201, 59, 25);
    dateButton->addListener (this);
    content->addAndMakeVisible (dateButton);
    // Centred in the 59 by 25 button by whole-number halves: x = 17 and y = 2.
    addPicture (*dateButton, funStuffImage ("butn_calender"), { (59 - 25) / 2, (25 - 20) / 2, 25, 20 });

    alignmentControl = new SegmentController (true);
    alignmentControl->setName ("componentSegController");
    alignmentControl->setComponentID ("componentSegController");
    alignmentControl->setBounds (223, 200, 95, 27);
    alignmentControl->callback = this;
    alignmentControl->addSegment (" ", 3);
    content->addAndMakeVisible (alignmentControl);
    alignmentControl->buildSegments();
    const std::pair<float, const char*> glyphs[] = { { 0.16f, "align_left" },
                                                     { 0.48f, "align_center" },
                                                     { 0.82f, "align_right" } };
    for (const auto& glyph : glyphs)
    {
        // The fractions are the glyph centres across the 95 by 27 control. The first gives 15.2,
        // rounded to 15, and cy is 14, so its 16-pixel picture starts at (7, 6); the others start
        // at x = 38 and x = 70.
        const int cx = juce::roundToInt (glyph.first * 95.0f);
        const int cy = juce::roundToInt (0.52f * 27.0f);
        addPicture (*alignmentControl, funStuffImage (glyph.second), { cx - 8, cy - 8, 16, 16 });
    }

    // The picker was made white; this hands it the bubble's textColor.
    syncEditorControls();
}

void SxBubbleItem::showAllTextInFont()
{
    if (textEditor == nullptr)
        return;
    // The field shows the typeface at a fixed height of 40; the height in the picture is found
    // separately by renderBubble.
    const auto font = bubbleFont().withHeight (40.0f);
    // Both calls are needed: setFont is for text typed from now on, applyFontToAllText for the
    // text already there.
    textEditor->setFont (font);
    textEditor->applyFontToAllText (font);
}

void SxBubbleItem::syncEditorControls()
{
    if (colorPicker != nullptr)
    {
        colorPicker->setColor (textColor);
        colorPicker->repaint();
    }
    // A changed selection is reported later through comboBoxChanged, which renders; an unchanged
    // one reports nothing. With index -1, the default font, the box keeps what it shows.
    if (fontComboBox != nullptr && currentSelectedFont >= 0 && currentSelectedFont < fontList.size())
        fontComboBox->setSelectedId (currentSelectedFont + 1, juce::sendNotificationAsync);
    if (textEditor != nullptr)
    {
        // Writing only different text ends the circle: setText reports a change,
        // textEditorTextChanged syncs again, and this time the texts are equal.
        if (textEditor->getText() != text)
            textEditor->setText (text, true);
        showAllTextInFont();
    }
}

SxPoint SxBubbleItem::getDefaultSize()
{
    return defaultSizeOfHeight (200.0f);
}

void SxBubbleItem::editorButtonClicked (juce::Component* button)
{
    if (button == nullptr)
        return;
    if (button == dateButton)
    {
        if (textEditor == nullptr)
            return;
        const auto today = clock();
        // getMonth counts from 0, hence the 1: 5 January 2024 becomes "1-5-2024". The insertion is
        // reported like typing, so textEditorTextChanged updates the model and renders.
        textEditor->insertTextAtCaret (juce::String (today.getMonth() + 1) + "-" +
                                       juce::String (today.getDayOfMonth()) + "-" + juce::String (today.getYear()));
        textEditor->repaint();
        return;
    }
    // The close button is known by its name, as the bubble keeps no pointer to it.
    if (button->getName() == closeButtonName)
        closeEditor();
}

void SxBubbleItem::showEditor()
{
    selectAlignmentSegment();
    // A bubble that already has a rendered picture, its own or one cloned by copyFrom, is not
    // rendered again here.
    if (renderedImage == nullptr)
        renderBubble();
    SxFunItem::showEditorCallOut();
}

void SxBubbleItem::customHook3() {}

void SxBubbleItem::selectAlignmentSegment()
{
    if (alignmentControl != nullptr)
        alignmentControl->setSelectedSegment (alignmentMode);
}

juce::Font SxBubbleItem::bubbleFont() const
{
    if (currentSelectedFont >= 0 && currentSelectedFont < fontList.size())
        return fontList[currentSelectedFont];
    return juce::Font();
}

int SxBubbleItem::findFontIndex (const juce::String& typefaceName) const
{
    for (int i = 0; i < fontList.size(); ++i)
        if (fontList.getReference (i).getTypefaceName() == typefaceName)
            return i;
    return -1;
}

void SxBubbleItem::renderBubble()
{
    if (renderedImage != nullptr)
        renderedImage->decReferenceCount();
    // Cleared before the early return, so that without a usable picture no released pointer stays
    // behind and getDisplayImage falls back to image.
    renderedImage = nullptr;
    if (image == nullptr || image->width <= 0 || image->height <= 0)
        return;

    juce::Image canvas = image->toJuceImage();
    {
        // The inner block ends the Graphics before the canvas is read back, so that its drawing is
        // complete in the pixels by then.
        juce::Graphics g (canvas);
        // A packed 0x332211ff gives red 0x11, green 0x22 and blue 0x33. The alpha byte is not read
        // here: the text is drawn opaque.
        g.setColour (juce::Colour ((juce::uint8) ((textColor >> 8) & 0xff), (juce::uint8) ((textColor >> 16) & 0xff),
                                   (juce::uint8) ((textColor >> 24) & 0xff)));
        // Mode 0 is left and 2 is right; any other value, including an odd one from the settings,
        // is centred.
        const auto justification = alignmentMode == 0   ? juce::Justification::topLeft
                                   : alignmentMode == 2 ? juce::Justification::topRight
                                                        : juce::Justification::centredTop;
        // The edges are inclusive, hence the 1, and the size is cut to whole pixels. Left 10 and
        // right 109 give w = 100; the 5 percent margin on each side then makes a box from 15 that
        // is 90 wide.
        const float w = (float) (int) (textArea.right - textArea.left + 1.0f);
        const float h = (float) (int) (textArea.bottom - textArea.top + 1.0f);
        const juce::Rectangle<float> box (textArea.left + 0.05f * w, textArea.top + 0.05f * h, 0.9f * w, 0.9f * h);
        // An area with its edges crossed has no room for text: left 10 and right 4 give w = -5.
        // The rendered picture is then a plain copy.
        if (box.getWidth() > 0.0f && box.getHeight() > 0.0f)
        {
            SxBubbleTextLayout layout;
            // The fit also fills layout, and the drawing below uses that same layout, so the text
            // appears just as it was measured.
            fitBubbleFontHeight (text, bubbleFont(), box, &layout);
            drawBubbleText (g, layout, box, justification);
        }
    }
    renderedImage = SxImageRgbaBytes::createFromJuceImage (canvas);

    updateCorners();
    // Comes after renderedImage is set, because that is the picture getDisplayImage gives out for
    // the area.
    EffectHost::getInstance().renderArea (getBounds(), false);
}

void SxBubbleItem::closeEditor()
{
    refreshEditor();
    syncEditorControls();
    editorClosed();
    // The panel is only taken off its parent, not deleted, so the pointers to its controls stay
    // valid after closing.
    if (editorPanel != nullptr)
        if (auto* parent = editorPanel->getParentComponent())
            parent->removeChildComponent (editorPanel.get());
}

void SxBubbleItem::comboBoxChanged (juce::ComboBox* box)
{
    // An id of 0 means nothing is selected and would give index -1, so the current font is kept.
    if (box != fontComboBox.get() || box->getSelectedId() <= 0)
        return;
    currentSelectedFont = box->getSelectedId() - 1;
    showAllTextInFont();
    renderBubble();
}

void SxBubbleItem::colorChanged (juce::Component*, juce::uint32 packed)
{
    if (packed == textColor)
        return;
    // Stored before the sync hands it to the picker, so if the picker reports the same colour
    // back, the test above stops it without another render.
    textColor = packed;
    syncEditorControls();
    renderBubble();
}

void SxBubbleItem::buttonClicked (juce::Button* button)
{
    editorButtonClicked (button);
}

void SxBubbleItem::segmentChanged (int index, juce::Component* sender)
{
    // The segment's index is the alignment mode itself: 0 left, 1 centre, 2 right, in the order of
    // the glyphs. The null test keeps a null sender from matching a control that does not exist.
    if (sender == alignmentControl && alignmentControl != nullptr)
        alignmentMode = index;
    renderBubble();
}

void SxBubbleItem::textEditorTextChanged (juce::TextEditor& editor)
{
    // Line breaks are removed, not turned into spaces: "Hi", a break and "you" become "Hiyou".
    // When this changes the text, syncEditorControls below writes the model's version back into
    // the field.
    text = limitBubbleText (withoutLineBreaks (editor.getText()));
    renderBubble();
    refreshEditor();
    syncEditorControls();
}

void SxBubbleItem::loadFromSettings (const SxPropertySet& set, const SxPoint& currentImageSize)
{
    SxFunItem::loadFromSettings (set, currentImageSize);
    const SxBubbleRecord record = readBubbleRecord (set, text);
    currentSelectedFont = record.fontIndex;
    // An index means nothing on a machine with other fonts: the typeface's name, when it is
    // installed here, wins; an index outside the list falls back to the default font.
    const int named = findFontIndex (record.fontTypefaceName);
    // With 5 fonts here, a saved index of 3 becomes 1 if its typeface is found at 1, and stays 3
    // if the name is unknown; a saved 9 with an unknown name becomes -1.
    if (named >= 0)
        currentSelectedFont = named;
    else if (currentSelectedFont < 0 || currentSelectedFont >= fontList.size())
        currentSelectedFont = -1;
    alignmentMode = record.alignmentMode;
    text = record.text;
    textColor = record.textColor;
    syncEditorControls();
    refreshEditor();
}

void SxBubbleItem::saveToSettings (SxPropertySet& set, const SxPoint& currentImageSize)
{
    SxFunItem::saveToSettings (set, currentImageSize);
    set.setInt ("currentSelectedFont", currentSelectedFont);
    set.setInt ("alignmentMode", alignmentMode);
    set.setString ("text", text);
    // The four channels are stored apart, with the same shifts that renderBubble uses; alpha is
    // kept here although the text is drawn opaque.
    set.setInt ("textColorRed", (int) ((textColor >> 8) & 0xff));
    set.setInt ("textColorGreen", (int) ((textColor >> 16) & 0xff));
    set.setInt ("textColorBlue", (int) ((textColor >> 24) & 0xff));
    set.setInt ("textColorAlpha", (int) (textColor & 0xff));
    // The name goes with the index so that loading can find the typeface in a differently ordered
    // list. Index -1, the default font, has no name to write.
    if (currentSelectedFont >= 0 && currentSelectedFont < fontList.size())
        set.setString ("fontTypefaceName", fontList.getReference (currentSelectedFont).getTypefaceName());
}

juce::String SxBubbleItem::getTypeName() const
{
    return staticTypeName();
}

juce::String SxBubbleItem::staticTypeName()
{
    return "BubbleItem";
}

// Before the first render, or when rendering had no usable picture, this is the picture without
// text. No reference is added for the caller, and the next renderBubble gives up the bubble's own.
SxImageRgbaBytes* SxBubbleItem::getDisplayImage()
{
    return renderedImage != nullptr ? renderedImage : image;
}
