/*
 * Draws the tooltips, menus, menu bar and bubbles for two look-and-feels, and paints the splitter
 * bar. Tooltip measuring and tooltip drawing go through one layout helper, so the lines break the
 * same way in both. Each menu item method paints its highlight, sets the text colour and then
 * calls the shared item helper, which draws in whatever colour is current; separators return
 * before that. The beep counter is shared by the whole class and rises only when an alert sound
 * gets past the application's switch.
 */
#include "app/SxMainLookAndFeel.h"
#include "app/AlertPlacement.h"
#include "app/GenericAppComponent.h"
#include "app/VacatedAreas.h"
#include "toolkit/SxUiImages.h"

int SxMainLookAndFeel::beepsPlayed = 0;

namespace
{
// Line breaks depend on the text, the font and the 300 pixel limit, not on the colour, so a caller
// that only measures may pass any colour.
juce::TextLayout tooltipLayout (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.append (text, juce::Font (13.0f, juce::Font::bold), colour);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 300.0f);
    return layout;
}

// The menu item of both look-and-feels once the text colour is chosen and the highlight drawn.
void drawItemContents (juce::LookAndFeel_V2& lf, juce::Graphics& g, const juce::Rectangle<int>& area, bool isActive,
                       bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcut,
                       const juce::Drawable* icon)
{
    const int w = area.getWidth(), h = area.getHeight();
    // Dims the colour the caller has already set, so the caller must choose the text colour before
    // calling; a setColour after this would bring back full strength.
    if (! isActive)
        g.setOpacity (0.3f);
    auto font = lf.getPopupMenuFont();
    // Caps the font so that it fits the row: a row 22 high allows about 16.9, and a taller menu
    // font is shrunk to that.
    if (font.getHeight() > (float) h / 1.3f)
        font.setHeight ((float) h / 1.3f);
    g.setFont (font);

    // Left column kept free for the icon or tick, so that texts line up whether or not an item has
    // one. With a row 22 high, l is 27, and the icon box is 19 x 14 starting at x = 4, which ends
    // at 23, short of the text.
    const int l = (h * 5) / 4;
    auto inner = area.withZeroOrigin().reduced (1);
    const auto iconArea = inner.removeFromLeft ((inner.getHeight() * 5) / 4).reduced (3).toFloat();
    if (icon != nullptr)
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    else if (isTicked)
    {
        // The tick is scaled to the font's ascent and centred on the row's middle; an item with an
        // icon never gets here, so its ticked state is not drawn.
        const float a = font.getAscent();
        const auto tick = lf.getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (
                              juce::Rectangle<float> (2.0f, (float) h / 2.0f - a / 2.0f, (float) (l - 4), a), true));
    }

    // One line only: the text is squeezed to as little as 70% of its width before it is cut short
    // with an ellipsis.
    g.drawFittedText (text, juce::Rectangle<int> (l, 0, w - l - 4, h), juce::Justification::centredLeft, 1, 0.7f);
    if (shortcut.isNotEmpty())
    {
        // Works on a copy of the capped font, so the shortcut stays at three quarters of the item
        // text's height in low rows too. Its right edge lies 8 pixels inside the row.
        auto f2 = font;
        f2.setHeight (f2.getHeight() * 0.75f);
        f2.setHorizontalScale (0.95f);
        g.setFont (f2);
        g.drawText (shortcut, juce::Rectangle<int> (l, 0, w - l - 8, h), juce::Justification::centredRight, true);
    }
    if (hasSubMenu)
    {
        const float a = 0.6f * lf.getPopupMenuFont().getAscent();
        // The arrow's left edge stands 0.6 row heights from the right: at x = 186.8 in a row 200
        // wide and 22 high.
        const float x = (float) w - 0.6f * (float) h;
        juce::Path p;
        p.addTriangle (x, (float) h / 2.0f - a / 2.0f, x, (float) h / 2.0f + a / 2.0f, x + 0.6f * a, (float) h / 2.0f);
        g.fillPath (p);
    }
}

void drawSeparator (juce::Graphics& g, const juce::Rectangle<int>& area)
{
    // A dark line with a light one a pixel below it looks like an engraved groove. In a row 10
    // high they lie at y = 5 and y = 6, both 5.5 pixels in from the sides.
    const float w = (float) area.getWidth(), y = (float) area.getHeight() / 2.0f;
    g.setColour (juce::Colour (0x33000000));
    g.drawLine (5.5f, y, w - 5.5f, y);
    g.setColour (juce::Colour (0x66ffffff));
    g.drawLine (5.5f, y + 1.0f, w - 5.5f, y + 1.0f);
}
} // namespace

//==============================================================================
juce::AlertWindow* SxMainLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    return tw::app::createAlertInsideWindow (*this, title, message, button1, button2, button3, iconType, numButtons,
                                             associatedComponent);
}

void SxMainLookAndFeel::playAlertSound()
{
    auto* app = GenericAppComponent::getInstance();
    // With no application component there is no switch to ask, so the sound is let through.
    if (app != nullptr && app->alertBeepEnabled == 0)
        return;
    ++beepsPlayed;
    juce::LookAndFeel_V2::playAlertSound();
}

void SxMainLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        drawSeparator (g, area);
        return;
    }
    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (1, 1, area.getWidth() - 2, area.getHeight() - 2);
        // The highlight colour wins even over a colour given for this one item, so that the text
        // stays matched to the highlighted background.
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    // Has to come after the highlight, whose fill colour would otherwise still be current when the
    // text is drawn.
    g.setColour (colour);
    drawItemContents (*this, g, area, isActive, isTicked, hasSubMenu, text, shortcutKeyText, icon);
}

void SxMainLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    tw::app::repaintWhenGone (newWindow);
}

juce::Point<int> SxMainLookAndFeel::tooltipSize (const juce::String& text)
{
    const auto layout = tooltipLayout (text, juce::Colours::black);
    // The 8 extra pixels leave room for the border and for drawTooltip's offset of 4 across and 3
    // down.
    return { (int) (layout.getWidth() + 8.0f), (int) (layout.getHeight() + 8.0f) };
}

juce::Rectangle<int> SxMainLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    const auto size = tooltipSize (tipText);
    const int w = size.x, h = size.y;
    // The tip opens towards the middle of the parent area. With the centre at x = 500 and a tip
    // 100 wide, a pointer at 800 puts it at 688 to 788, left of the pointer; a pointer at 200 puts
    // it at 224. The final constraint pulls it back inside the area near an edge.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void SxMainLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setOpacity (1.0f);
    g.fillAll (juce::Colour (66, 66, 66));
    g.setColour (juce::Colours::white);
    g.drawRect (0, 0, width, height, 1);
    tooltipLayout (text, juce::Colours::white)
        .draw (g, juce::Rectangle<float> (4.0f, 3.0f, (float) width, (float) height));
}

//==============================================================================
void SxMainWindowLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                          const juce::Rectangle<float>& body)
{
    juce::Path p;
    // The permitted area is the body joined with the tip point, which gives the arrow room to
    // reach outside the body. The arrow's base is at most 15 wide and shrinks with small bubbles:
    // a 100 x 40 body gives min (15, 20, 8) = 8.
    p.addBubble (body.reduced (0.5f), body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)), tip, 5.0f,
                 juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));
    g.setColour (juce::Colour::greyLevel (0.23f));
    g.fillPath (p);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (p, juce::PathStrokeType (2.0f));
}

void SxMainWindowLookAndFeel::preparePopupMenuWindow (juce::Component& newWindow)
{
    tw::app::repaintWhenGone (newWindow);
}

void SxMainWindowLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.setOpacity (1.0f);
    g.fillAll (juce::Colour (64, 64, 64));
}

void SxMainWindowLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                 bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                 const juce::String& text, const juce::String& shortcutKeyText,
                                                 const juce::Drawable* icon, const juce::Colour*)
{
    if (isSeparator)
    {
        drawSeparator (g, area);
        return;
    }
    if (isHighlighted)
    {
        g.setColour (juce::Colour (94, 94, 94));
        // Fills the whole row, without the one pixel margin the other look leaves; an item's own
        // text colour is ignored in this look.
        g.fillRect (area.withZeroOrigin());
    }
    g.setColour (juce::Colour (245, 245, 245));
    drawItemContents (*this, g, area, isActive, isTicked, hasSubMenu, text, shortcutKeyText, icon);
}

void SxMainWindowLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.setOpacity (1.0f);
    g.fillAll (juce::Colour (40, 40, 40));
}

void SxMainWindowLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int, const juce::String& text,
                                               bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& bar)
{
    if (bar.isEnabled())
    {
        if (isMenuOpen || isMouseOverItem)
        {
            g.setColour (juce::Colour (64, 64, 64));
            g.fillRect (0, 0, width, height);
        }
        g.setColour (juce::Colour (245, 245, 245));
    }
    else
    {
        // A disabled bar shows no hover or open highlight, and its text takes the menu text colour
        // at half its alpha.
        const auto c = findColour (juce::PopupMenu::textColourId);
        g.setColour (c.withAlpha (c.getFloatAlpha() * 0.5f));
    }
    // The base class derives this font from the bar's height alone, so the fixed index 0 makes no
    // difference.
    g.setFont (getMenuBarFont (bar, 0, text));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1, 0.7f);
}

//==============================================================================
void GenericAppComponentStretchableLayoutResizerBar::paint (juce::Graphics& g)
{
    const auto gradient = sxUiImage ("tab_breaker_bar_gradient");
    const auto dot = sxUiImage ("tab_breaker_bar_dot");
    // Either image may be missing, and then only that part is left out. The gradient is stretched
    // over the whole bar, while the dot is always 6 x 6 and centred across: x = 97 in a bar 200
    // wide.
    if (gradient.isValid())
        g.drawImage (gradient, 0, 0, getWidth(), getHeight(), 0, 0, gradient.getWidth(), gradient.getHeight());
    if (dot.isValid())
        g.drawImage (dot, getWidth() / 2 - 3, 1, 6, 6, 0, 0, dot.getWidth(), dot.getHeight());
}

void GenericAppComponentStretchableLayoutResizerBar::hasBeenMoved()
{
    // The framework's default lays out the bar's parent; this lays out the owner instead, and does
    // nothing until an owner has been set.
    if (owner != nullptr)
        owner->resized();
}
