/*
 * Draws and runs a dark drop-down list, alone or beside a caption. A list box creates its own
 * look-and-feel object, hands it to the framework and detaches it before it is destroyed; in
 * between, the framework calls that object to draw the box, its label and the pop-up rows. A
 * selection made in code passes from the captioned control to the box, which updates the label and
 * decides whether listeners hear of it. The change then comes back through comboBoxChanged to the
 * owner's callback. The list of installed fonts is shared by the whole process and read only in
 * font-list mode.
 */
#include "toolkit/SxComboBox.h"
#include "toolkit/SxSmallComponents.h"

namespace
{
const juce::Colour boxBackground (65, 65, 65), highlighted (119, 119, 119), arrowColour (180, 180, 180);

// Every installed font, found once on first use and kept for the process.
const juce::Array<juce::Font>& installedFonts()
{
    // The lambda runs on the first call only, so that call pays for the font search, and a font
    // installed later is not seen until the process restarts.
    static const juce::Array<juce::Font> fonts = []
    {
        juce::Array<juce::Font> all;
        juce::Font::findFonts (all);
        return all;
    }();
    return fonts;
}
} // namespace

// These are defaults: a colour set on a component itself wins in its findColour, which is how
// SxComboBox sets its own background and text colours.
SxComboBoxLookAndFeel::SxComboBoxLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, boxBackground);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, highlighted);
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::arrowColourId, arrowColour);
}

// A disabled box gets only its background, so the missing arrows mark it as disabled. For a 20 by
// 20 button area at x 80, y 0, the upper triangle has its tip at (90, 5) and its base at y 9 from
// x 86 to 94; the lower one mirrors it, with its base at y 11 and its tip at y 15.
void SxComboBoxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                          int buttonW, int buttonH, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (0, 0, width, height);
    if (! box.isEnabled())
        return;
    const float bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path p;
    p.addTriangle (bx + bw * 0.5f, by + bh * 0.25f, bx + bw * 0.7f, by + bh * 0.45f, bx + bw * 0.3f, by + bh * 0.45f);
    p.addTriangle (bx + bw * 0.5f, by + bh * 0.75f, bx + bw * 0.7f, by + bh * 0.55f, bx + bw * 0.3f, by + bh * 0.55f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (p);
}

juce::Font SxComboBoxLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (13.0f);
}

// The combo box takes ownership of the returned label, so it must be a new object on each call.
juce::Label* SxComboBoxLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    return new juce::Label ({}, {});
}

juce::Colour SxComboBoxLookAndFeel::getComboBoxTextColour (juce::ComboBox& box)
{
    return box.findColour (juce::ComboBox::textColourId);
}

// Leaves a strip about as wide as the box is high free at the right for the arrows. A box of 120
// by 24 gets a label 99 wide and 22 high, which ends at x 100.
void SxComboBoxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth() + 3 - box.getHeight(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, getComboBoxTextColour (box));
}

void SxComboBoxLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

juce::Font SxComboBoxLookAndFeel::getPopupMenuFont()
{
    return juce::Font (13.0f);
}

// Looks for an exact match of the typeface name and takes the first one. The height limit applies
// in font-list mode only: a row 13 high allows a font of at most 10.
juce::Font SxComboBoxLookAndFeel::entryFont (const juce::String& text, int itemHeight) const
{
    if (! fontList)
        return juce::Font (13.0f);
    juce::Font font;
    for (const auto& f : installedFonts())
        if (f.getTypefaceName() == text)
        {
            font = f;
            break;
        }
    const float most = (float) itemHeight / 1.3f;
    // The font is a copy of the list's entry, so shrinking it leaves the shared list unchanged.
    if (font.getHeight() > most)
        font.setHeight (most);
    return font;
}

void SxComboBoxLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                               bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                               const juce::String& text, const juce::String&,
                                               const juce::Drawable* icon, const juce::Colour* textColourOverride)
{
    if (isSeparator)
    {
        // The separator is a dark line with a light one directly below, around the middle of the
        // row. In a row 10 high, 4 pixels are skipped and the lines fall at y 4 and y 5.
        auto r = area.reduced (5, 0);
        r.removeFromTop (r.getHeight() / 2 - 1);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }
    auto textColour = textColourOverride != nullptr ? *textColourOverride : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);
    // A highlighted row takes the highlighted text colour, even when the caller passed a colour
    // override for the entry.
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour);
    }
    // This changes the alpha of the colour set just above, so it must stay after those setColour
    // calls; a later setColour would undo the dimming.
    if (! isActive)
        g.setOpacity (0.3f);

    const auto font = entryFont (text, area.getHeight());
    g.setFont (font);
    // The icon column is cut off even when there is neither icon nor tick, so that all texts start
    // at the same x. A row 24 high leaves 22 after the border, which gives a column 27 wide and an
    // icon area of 21 by 16. An icon takes precedence over a tick.
    auto iconArea = r.removeFromLeft (r.getHeight() * 5 / 4).reduced (3).toFloat();
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }
    if (hasSubMenu)
    {
        // The arrow's strip is removed from the row before the text is drawn, so a long text
        // cannot run under the arrow.
        const float a = getPopupMenuFont().getAscent() * 0.6f;
        const auto strip = r.removeFromRight ((int) a);
        const float x = (float) strip.getX(), y = (float) r.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (x, y - a * 0.5f, x, y + a * 0.5f, x + a * 0.6f, y);
        g.fillPath (arrow);
    }
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);
}

// y1 is the height of the triangle's base and y2 that of its tip. At a height of 20, the up arrow
// has its base at y 12 and its tip at y 6, and the down arrow has them swapped.
void SxComboBoxLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const float w = (float) width, h = (float) height;
    const float y1 = isScrollUpArrow ? 0.6f * h : 0.3f * h, y2 = isScrollUpArrow ? 0.3f * h : 0.6f * h;
    juce::Path p;
    p.addTriangle (w / 2 - 0.3f * h, y1, w / 2 + 0.3f * h, y1, w / 2, y2);
    g.setColour (juce::Colour (0, 255, 255));
    g.fillPath (p);
}

// Uses the same ratio of 1.3 between row and font as entryFont. Without a standard height, the 13
// point font gives 16.9, rounded to a row of 17, and the width is the text plus 34, which leaves
// room for the icon column and the submenu arrow. Text is measured in the menu font, also in
// font-list mode.
void SxComboBoxLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                       int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }
    auto font = getPopupMenuFont();
    if (standardMenuItemHeight < 1)
    {
        idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
    }
    else
    {
        if (font.getHeight() > (float) standardMenuItemHeight / 1.3f)
            font.setHeight ((float) standardMenuItemHeight / 1.3f);
        idealHeight = standardMenuItemHeight;
    }
    idealWidth = font.getStringWidth (text) + idealHeight * 2;
}

void SxComboBoxLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& comp, const juce::Point<float>& tip,
                                        const juce::Rectangle<float>& body)
{
    juce::Path p;
    const auto b = body.reduced (0.5f);
    // The arrow's base is at most 15 wide and at most a fifth of either side of the body: a body
    // of 200 by 50 gives 10.
    p.addBubble (b, b.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 5.0f,
                 juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));
    g.setColour (comp.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (p);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (p, juce::PathStrokeType (2.0f));
}

//==============================================================================
SxComboBox::SxComboBox (const juce::String& name, int maxHeight, bool isFontMode)
    : juce::ComboBox (name)
    , fontMode (isFontMode)
    , maxListHeight (maxHeight)
    , lookAndFeel (std::make_unique<SxComboBoxLookAndFeel>())
{
    lookAndFeel->fontList = isFontMode;
    // The framework keeps only a reference to this object; the box's own member keeps it alive.
    setLookAndFeel (lookAndFeel.get());
    setColour (juce::ComboBox::backgroundColourId, boxBackground);
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::BubbleComponent::backgroundColourId, boxBackground);
}

SxComboBox::~SxComboBox()
{
    // The member that holds the look-and-feel is destroyed before the framework's base class, so
    // the base must let go of it first.
    setLookAndFeel (nullptr);
}

// The framework keeps its label private and makes a new one when the look-and-feel changes, so the
// label is searched for among the children each time instead of being stored.
juce::Label* SxComboBox::getTextLabel() const
{
    for (auto* c : getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            return l;
    return nullptr;
}

// The framework's method of this name is not virtual, so a call through a juce::ComboBox pointer
// does not come here. An id that no item has leaves the text empty.
void SxComboBox::setSelectedId (int itemId, juce::NotificationType notification)
{
    juce::String itemText;
    for (int i = 0; i < getNumItems(); ++i)
        if (getItemId (i) == itemId)
        {
            itemText = getItemText (i);
            break;
        }
    auto* textLabel = getTextLabel();
    // Must be read before the selection changes, because it decides the notification: going from 0
    // to 3 is silent, going from 3 to 5 uses the caller's setting.
    const int before = getSelectedId();
    if (itemId == before && textLabel != nullptr && textLabel->getText() == itemText)
        return;
    // A label changed elsewhere while the id stayed: the framework only rewrites it when the text
    // differs, which is the case here.
    juce::ComboBox::setSelectedId (itemId, before != 0 ? notification : juce::dontSendNotification);
    // With a synchronous notification, listeners have already run at this point, while the label
    // still had its former font.
    if (textLabel != nullptr)
    {
        juce::Font font (itemText, itemText, 17.0f);
        textLabel->setFont (font);
        textLabel->setText (itemText, juce::dontSendNotification);
    }
    repaint();
}

//==============================================================================
SxLabelComboBox::SxLabelComboBox (const juce::String& name, const juce::String& labelText, SxComboBoxCallback* callback,
                                  int listHeight)
    : SxComponent (name)
    , comboCallback (callback)
{
    setBounds ("0, 0, left + parent.width, top + 20");
    auto* label = new SxLabel ("SxLabelSliderLabel", labelText);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setBounds (0, 1, 190, 23);
    label->setJustificationType (juce::Justification::centredLeft);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    // Measured after the font is set, since the box's left edge below is computed from it.
    const int w = label->getTextWidth();

    comboBox = new SxComboBox (name, listHeight, false);
    comboBox->setColour (juce::ComboBox::backgroundColourId, boxBackground);
    addAndMakeVisible (comboBox);
    sxSetBoundsExpression (*comboBox, "0, 0, left + parent.width, top + 24");
    comboBox->addListener (this);
    // Replaces the expression set above. With a caption 60 wide, the box starts at 65 and ends at
    // the parent's right edge.
    sxSetBoundsExpression (*comboBox, juce::String (w) + " + 5, 0, left + parent.width - left, top + parent.height");
}

// Ids must not be 0, which the framework uses for nothing selected.
void SxLabelComboBox::addItem (const juce::String& text, int itemId)
{
    comboBox->addItem (text, itemId);
}

// Synchronous, so the owner's callback has run by the time this returns, except for a first
// selection, which the box keeps silent.
void SxLabelComboBox::setSelectedId (int itemId)
{
    comboBox->setSelectedId (itemId, juce::sendNotificationSync);
}

int SxLabelComboBox::getSelectedItemIndex()
{
    return comboBox->getSelectedItemIndex();
}

void SxLabelComboBox::comboBoxChanged (juce::ComboBox* box)
{
    if (comboCallback != nullptr)
        comboCallback->comboBoxChanged (box);
}
