/*
 * Holds one colour both as channel bytes and as hue, saturation and value, and keeps sliders,
 * colour field, hue strip and preview in step with it. Mouse and slider input goes through the
 * setters, which convert between the two forms and call update to refresh the views. Change
 * messages come from update when asked for or in continuous mode, and from userStep for the single
 * steps of a drag. The hue form is kept rather than worked out again after each change, because
 * greys and rounded bytes cannot give it back.
 */
#include "toolkit/SxColourSelectorBase.h"
#include <cmath>

namespace
{
juce::uint8 toByte (double x) noexcept
{
    // Rounds halves up, so 127.5 becomes 128, and clamps before the narrowing cast, which would
    // otherwise wrap.
    return (juce::uint8) juce::jlimit (0, 255, (int) std::floor (x + 0.5));
}

// Stops every 0.02 of the hue circle, top to bottom.
juce::ColourGradient hueGradient (float top, float bottom)
{
    juce::ColourGradient grad;
    grad.isRadial = false;
    grad.point1 = { 0.0f, top };
    grad.point2 = { 0.0f, bottom };
    for (int i = 0; i <= 50; ++i)
    {
        const float hue = (float) i * 0.02f;
        // The first and last stops are both red, because hsvToColour wraps hue 1 to 0.
        grad.addColour (hue, SxColourSelectorBase::hsvToColour (hue, 1.0f, 1.0f, 255));
    }
    return grad;
}
} // namespace

//==============================================================================
void SxColourSelectorBase::colourToHsv (juce::Colour c, float& hue, float& saturation, float& value) noexcept
{
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    const int hi = juce::jmax (r, g, b), lo = juce::jmin (r, g, b);
    value = (float) hi / 255.0f;
    // Black has neither hue nor saturation. Returning here also avoids dividing by zero below.
    if (hi == 0)
    {
        hue = saturation = 0.0f;
        return;
    }
    saturation = (float) (hi - lo) / (float) hi;
    // A grey has no hue, so 0 is reported. Callers that want to keep an earlier hue must not pass
    // their colour through here.
    if (hi == lo)
    {
        hue = 0.0f;
        return;
    }
    // A double, so that the divisions below keep their fractions.
    const double d = hi - lo;
    double sector;
    // The largest channel picks the third of the circle and the difference of the other two the
    // place within it. (255, 0, 128) gives -128/255, about -0.502, which is -0.084 after the
    // division by 6 and 0.916 once wrapped.
    if (r == hi)
        sector = (g - b) / d;
    else if (g == hi)
        sector = 2.0 + (b - r) / d;
    else
        sector = 4.0 + (r - g) / d;
    sector /= 6.0;
    if (sector < 0.0)
        sector += 1.0;
    hue = (float) sector;
}

juce::Colour SxColourSelectorBase::hsvToColour (float hue, float saturation, float value, juce::uint8 alpha) noexcept
{
    const double sat = juce::jlimit (0.0, 1.0, (double) saturation);
    const double v255 = juce::jlimit (0.0, 1.0, (double) value) * 255.0;
    if (sat <= 0.0)
    {
        const auto grey = toByte (v255);
        return juce::Colour (grey, grey, grey, alpha);
    }
    // Only the fraction of the hue counts, so 1.0 gives the same red as 0.0.
    const double wrapped = (double) hue - std::floor ((double) hue);
    const double sector = wrapped * 6.0;
    // A tiny negative hue can round to exactly 1.0 when wrapped, making the sector 6. The limit
    // holds it in the last case, where f is then 1 and the result is still red.
    const int i = juce::jlimit (0, 5, (int) sector);
    const double f = sector - i;
    // p is the lowest channel, q falls and t rises across the sector. Hue 0.25 at full saturation
    // and value gives sector 1.5, so i is 1, f is 0.5 and q is 127.5: the colour is (128, 255, 0).
    const double p = v255 * (1.0 - sat);
    const double q = v255 * (1.0 - sat * f);
    const double t = v255 * (1.0 - sat * (1.0 - f));
    double r = v255, g = t, b = p;
    switch (i)
    {
    case 0:
        r = v255, g = t, b = p;
        break;
    case 1:
        r = q, g = v255, b = p;
        break;
    case 2:
        r = p, g = v255, b = t;
        break;
    case 3:
        r = p, g = q, b = v255;
        break;
    case 4:
        r = t, g = p, b = v255;
        break;
    default:
        r = v255, g = p, b = q;
        break;
    }
    return juce::Colour (toByte (r), toByte (g), toByte (b), alpha);
}

//==============================================================================
SxColourSelectorBase::ColourComponentSlider::ColourComponentSlider (const juce::String& name)
    : juce::Slider (name)
{
    // Whole steps over the byte range let colourFromSliders cast the values without loss.
    setRange (0.0, 255.0, 1.0);
}

juce::String SxColourSelectorBase::ColourComponentSlider::getTextFromValue (double value)
{
    return juce::String ((int) value);
}

double SxColourSelectorBase::ColourComponentSlider::getValueFromText (const juce::String& text)
{
    // Text that does not start with a number reads as 0. Numbers outside the range are limited by
    // the slider itself.
    return (double) text.trim().getIntValue();
}

//==============================================================================
SxColourSelectorBase::ColourSpaceMarker::ColourSpaceMarker()
{
    // Lets clicks on the marker reach the field beneath, which handles the drag.
    setInterceptsMouseClicks (false, false);
}

void SxColourSelectorBase::ColourSpaceMarker::paint (juce::Graphics& g)
{
    // A dark ring around a light one stays visible on both bright and dark parts of the field.
    g.setColour (juce::Colour::greyLevel (0.1f));
    g.drawEllipse (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 1.0f);
    g.setColour (juce::Colour::greyLevel (0.9f));
    g.drawEllipse (2.0f, 2.0f, (float) getWidth() - 4.0f, (float) getHeight() - 4.0f, 1.0f);
}

SxColourSelectorBase::ColourSpaceView::ColourSpaceView (SxColourSelectorBase& o, int edgeSize)
    : edge (edgeSize)
    , owner (o)
{
    addAndMakeVisible (marker);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

void SxColourSelectorBase::ColourSpaceView::paint (juce::Graphics& g)
{
    // The field is computed at half size and stretched when drawn, so a quarter of the pixels need
    // converting. It is rebuilt only after resized or updateIfNeeded has dropped it.
    if (! cachedImage.isValid())
    {
        const int w = juce::jmax (1, getWidth() / 2), h = juce::jmax (1, getHeight() / 2);
        // The image need not be cleared, since the loops write each pixel. The pixel access ends
        // with this block, before the image is drawn.
        cachedImage = juce::Image (juce::Image::RGB, w, h, false);
        juce::Image::BitmapData pixels (cachedImage, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.setPixelColour (x, y,
                                       hsvToColour (owner.h, (float) x / (float) w, 1.0f - (float) y / (float) h, 255));
    }
    // Image drawing uses the context's current opacity, so it is set to full first.
    g.setOpacity (1.0f);
    g.drawImage (cachedImage, edge, edge, getWidth() - edge * 2, getHeight() - edge * 2, 0, 0, cachedImage.getWidth(),
                 cachedImage.getHeight());
}

void SxColourSelectorBase::ColourSpaceView::mouseDrag (const juce::MouseEvent& e)
{
    // Positions count from inside the margin. With width 153 and edge 4 the usable width is 145,
    // so x = 33 gives 29/145 = 0.2. Drags beyond the field are limited to its border, and the jmax
    // keeps a tiny view from dividing by zero.
    const float sat = (float) (e.x - edge) / (float) juce::jmax (1, getWidth() - edge * 2);
    const float val = 1.0f - (float) (e.y - edge) / (float) juce::jmax (1, getHeight() - edge * 2);
    // The setter is told not to announce because userStep does so where wanted, which avoids
    // asking twice for one step.
    owner.setSV (juce::jlimit (0.0f, 1.0f, sat), juce::jlimit (0.0f, 1.0f, val), false);
    owner.userStep();
}

void SxColourSelectorBase::ColourSpaceView::mouseUp (const juce::MouseEvent&)
{
    // Releasing the mouse announces the final colour even when single steps are not announced.
    owner.update (true);
}

void SxColourSelectorBase::ColourSpaceView::resized()
{
    // The image depends on the view's size, so it is made again at the next paint.
    cachedImage = juce::Image();
    updateMarker();
}

void SxColourSelectorBase::ColourSpaceView::updateIfNeeded()
{
    // Only the hue changes the field's picture. Saturation and value just move the marker, so
    // dragging inside the field keeps the cached image.
    if (lastHue != owner.h)
    {
        lastHue = owner.h;
        cachedImage = juce::Image();
        repaint();
    }
    updateMarker();
}

void SxColourSelectorBase::ColourSpaceView::updateMarker()
{
    // The marker is twice the edge wide, so its left offset equals the centre's distance from the
    // margin. With width 153, edge 4 and saturation 0.2 it sits at 29 and is centred on 33, the
    // position mouseDrag reads as 0.2.
    const int x = juce::roundToInt ((float) (getWidth() - edge * 2) * owner.s);
    const int y = juce::roundToInt ((1.0f - owner.v) * (float) (getHeight() - edge * 2));
    marker.setBounds (x, y, edge * 2, edge * 2);
}

//==============================================================================
SxColourSelectorBase::HueSelectorMarker::HueSelectorMarker()
{
    setInterceptsMouseClicks (false, false);
}

void SxColourSelectorBase::HueSelectorMarker::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Path p;
    // Two triangles point inwards from the sides, leaving the middle of the strip visible at the
    // chosen hue.
    p.addTriangle (1.0f, 1.0f, w * 0.3f, h * 0.5f, 1.0f, h - 1.0f);
    p.addTriangle (w - 1.0f, 1.0f, w * 0.7f, h * 0.5f, w - 1.0f, h - 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.fillPath (p);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.strokePath (p, juce::PathStrokeType (1.2f));
}

SxColourSelectorBase::HueSelectorComp::HueSelectorComp (SxColourSelectorBase& o, int edgeSize)
    : edge (edgeSize)
    , owner (o)
{
    addAndMakeVisible (marker);
}

void SxColourSelectorBase::HueSelectorComp::paint (juce::Graphics& g)
{
    g.setGradientFill (hueGradient ((float) edge, (float) (getHeight() - edge)));
    g.fillRect (getLocalBounds().reduced (edge));
}

void SxColourSelectorBase::HueSelectorComp::mouseDrag (const juce::MouseEvent& e)
{
    // The top of the strip is hue 0 and the bottom is 1. The lower end stays 1 in the stored hue,
    // so the marker does not jump to the top although both ends are red.
    const float hue = (float) (e.y - edge) / (float) juce::jmax (1, getHeight() - edge * 2);
    owner.setHue (juce::jlimit (0.0f, 1.0f, hue), false);
    owner.userStep();
}

void SxColourSelectorBase::HueSelectorComp::mouseUp (const juce::MouseEvent&)
{
    owner.update (true);
}

void SxColourSelectorBase::HueSelectorComp::updateMarker()
{
    // Only the marker moves, since the gradient itself does not depend on the current colour.
    marker.setBounds (0, juce::roundToInt ((float) (getHeight() - edge * 2) * owner.h), getWidth(), edge * 2);
}

//==============================================================================
SxColourSelectorBase::SwatchComponent::SwatchComponent (SxColourSelectorBase& o, int i)
    : index (i)
    , owner (o)
{
}

void SxColourSelectorBase::SwatchComponent::paint (juce::Graphics& g)
{
    const auto c = owner.getSwatchColour (index);
    // Laying the colour over both squares of the board lets a translucent swatch show its
    // transparency.
    g.fillCheckerBoard (getLocalBounds().toFloat(), 6.0f, 6.0f, juce::Colour (0xffdddddd).overlaidWith (c),
                        juce::Colours::white.overlaidWith (c));
}

void SxColourSelectorBase::SwatchComponent::mouseDown (const juce::MouseEvent&)
{
    juce::PopupMenu menu;
    menu.addItem (1, "Use this swatch as the current colour");
    menu.addSeparator();
    menu.addItem (2, "Set this swatch to the current colour");
    // The menu returns its result later, and a new layout may have deleted this swatch by then,
    // hence the weak pointer.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safe = juce::Component::SafePointer<SwatchComponent> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->menuChosen (result);
                        });
}

void SxColourSelectorBase::SwatchComponent::menuChosen (int result)
{
    // A dismissed menu gives 0, which matches neither branch. Storing is skipped when the swatch
    // already holds the current colour.
    if (result == 1)
        owner.setCurrentColour (owner.getSwatchColour (index), false);
    else if (result == 2 && owner.getSwatchColour (index) != owner.getCurrentColour())
    {
        owner.setSwatchColour (index, owner.getCurrentColour());
        repaint();
    }
}

//==============================================================================
SxColourSelectorBase::SxColourSelectorBase (int sectionFlags, int gap, int gapAroundColourSpace)
    : edgeGap (gap)
    , flags (sectionFlags)
{
    // The views created below read hue, saturation and value, so these must match the initial
    // colour first.
    colourToHsv (colour, h, s, v);

    if ((flags & showSliders) != 0)
    {
        const char* names[] = { "red", "green", "blue", "alpha" };
        for (int i = 0; i < 4; ++i)
        {
            // All four sliders are created together, with alpha merely hidden when unused. The
            // rest of the class relies on this: testing the first slider stands for all, and
            // colourFromSliders reads the fourth even while it is hidden.
            sliders[i] = std::make_unique<ColourComponentSlider> (names[i]);
            if (i < 3)
                addAndMakeVisible (*sliders[i]);
            else
            {
                addChildComponent (*sliders[i]);
                sliders[i]->setVisible ((flags & showAlphaChannel) != 0);
            }
            sliders[i]->addListener (this);
        }
    }

    if ((flags & showColourspace) != 0)
    {
        colourSpace = std::make_unique<ColourSpaceView> (*this, gapAroundColourSpace);
        hueSelector = std::make_unique<HueSelectorComp> (*this, gapAroundColourSpace);
        addAndMakeVisible (*colourSpace);
        addAndMakeVisible (*hueSelector);
    }

    notifyContinuously = false;
    // Fills the controls with the initial colour. Continuous mode was switched off just before, so
    // construction sends no message.
    update (false);
}

SxColourSelectorBase::~SxColourSelectorBase()
{
    // Swatch menus still open hold their swatch weakly and find it gone.
    swatchComponents.clear();
    for (auto& slider : sliders)
        if (slider != nullptr)
            slider->removeListener (this);
}

juce::Colour SxColourSelectorBase::getCurrentColour() const
{
    return (flags & showAlphaChannel) != 0 ? colour : colour.withAlpha ((juce::uint8) 255);
}

void SxColourSelectorBase::setCurrentColour (juce::Colour c, bool announce)
{
    // Compared after the alpha rule, so that a colour differing only in a hidden alpha is the same.
    const auto stored = (flags & showAlphaChannel) != 0 ? c : c.withAlpha ((juce::uint8) 255);
    // This test also ends the echo from update, whose slider callbacks arrive here with the colour
    // already held. Without it the hue would be derived again from rounded bytes: a hue of 1.0
    // would turn into 0 and the marker would jump to the top.
    if (stored == colour)
        return;
    colour = stored;
    colourToHsv (colour, h, s, v);
    update (announce);
}

void SxColourSelectorBase::setHue (float newHue, bool announce)
{
    newHue = juce::jlimit (0.0f, 1.0f, newHue);
    if (h == newHue)
        return;
    // The hue is stored even if the colour stays the same, as it does for a grey, so the strip's
    // marker still follows the mouse.
    h = newHue;
    colour = hsvToColour (h, s, v, colour.getAlpha());
    update (announce);
}

void SxColourSelectorBase::setSV (float newS, float newV, bool announce)
{
    newS = juce::jlimit (0.0f, 1.0f, newS);
    newV = juce::jlimit (0.0f, 1.0f, newV);
    if (s == newS && v == newV)
        return;
    // Saturation and value are kept as given, not read back from the colour. Dragging down to
    // black therefore loses neither the hue nor the marker's place.
    s = newS;
    v = newV;
    colour = hsvToColour (h, s, v, colour.getAlpha());
    update (announce);
}

void SxColourSelectorBase::update (bool announce)
{
    if (sliders[0] != nullptr)
    {
        // The notifications must be asynchronous. A synchronous one from the red slider would
        // reach sliderValueChanged while green and blue still held old values, and that mixture
        // would become the current colour.
        sliders[0]->setValue ((double) colour.getRed(), juce::sendNotificationAsync);
        sliders[1]->setValue ((double) colour.getGreen(), juce::sendNotificationAsync);
        sliders[2]->setValue ((double) colour.getBlue(), juce::sendNotificationAsync);
        sliders[3]->setValue ((double) colour.getAlpha(), juce::sendNotificationAsync);
    }

    if (colourSpace != nullptr)
    {
        colourSpace->updateIfNeeded();
        hueSelector->updateMarker();
    }

    if ((flags & showColourAtTop) != 0)
        repaint (previewArea);

    // Change messages are delivered later and merged, so listeners should read the current colour
    // rather than expect one message per change.
    if (announce || notifyContinuously)
        sendChangeMessage();
}

void SxColourSelectorBase::userStep()
{
    // In continuous mode update has already announced the step.
    if (announceUserSteps && ! notifyContinuously)
        sendChangeMessage();
}

void SxColourSelectorBase::setAlphaChannelShown (bool shown)
{
    const int newFlags = shown ? (flags | showAlphaChannel) : (flags & ~showAlphaChannel);
    if (newFlags == flags)
        return;
    flags = newFlags;
    // The alpha is really dropped: showing the channel again starts from 255, not from the earlier
    // value.
    if (! shown)
        colour = colour.withAlpha ((juce::uint8) 255);
    if (sliders[3] != nullptr)
        sliders[3]->setVisible (shown);
    // The size has not changed, so nothing else would lay the sliders out again. The flag and the
    // slider's visibility are set before this, and the update afterwards brings the alpha slider
    // to the stored value.
    resized();
    repaint();
    update (false);
}

juce::Slider* SxColourSelectorBase::getSlider (int index) const
{
    return juce::isPositiveAndBelow (index, 4) ? sliders[index].get() : nullptr;
}

juce::Component* SxColourSelectorBase::getColourSpace() const noexcept
{
    return colourSpace.get();
}

juce::Component* SxColourSelectorBase::getHueStrip() const noexcept
{
    return hueSelector.get();
}

juce::Component* SxColourSelectorBase::getColourSpaceMarker() const noexcept
{
    return colourSpace != nullptr ? &colourSpace->marker : nullptr;
}

juce::Component* SxColourSelectorBase::getHueMarker() const noexcept
{
    return hueSelector != nullptr ? &hueSelector->marker : nullptr;
}

juce::Component* SxColourSelectorBase::getSwatch (int index) const
{
    // Swatches are created during layout, so null is returned for valid numbers too until the
    // first one has run.
    return juce::isPositiveAndBelow (index, (int) swatchComponents.size()) ? swatchComponents[(size_t) index].get()
                                                                           : nullptr;
}

juce::Colour SxColourSelectorBase::colourFromSliders() const
{
    // Needs the sliders to exist; sliderValueChanged checks this before calling.
    return juce::Colour ((juce::uint8) sliders[0]->getValue(), (juce::uint8) sliders[1]->getValue(),
                         (juce::uint8) sliders[2]->getValue(), (juce::uint8) sliders[3]->getValue());
}

void SxColourSelectorBase::sliderValueChanged (juce::Slider*)
{
    if (sliders[0] == nullptr)
        return;
    // Compares before and after so that callbacks caused by update itself, which bring no new
    // colour, are not announced as user steps.
    const auto before = getCurrentColour();
    setCurrentColour (colourFromSliders(), false);
    if (getCurrentColour() != before)
        userStep();
}

void SxColourSelectorBase::sliderDragEnded (juce::Slider*)
{
    update (true);
}

//==============================================================================
void SxColourSelectorBase::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (52, 52, 52));

    if ((flags & showColourAtTop) != 0)
    {
        const auto current = getCurrentColour();
        g.fillCheckerBoard (previewArea.toFloat(), 10.0f, 10.0f, juce::Colour (0xffdddddd).overlaidWith (current),
                            juce::Colours::white.overlaidWith (current));
    }

    if ((flags & showSliders) != 0)
    {
        g.setColour (findColour (juce::ColourSelector::labelTextColourId));
        g.setFont (11.0f);
        for (auto& slider : sliders)
            if (slider != nullptr && slider->isVisible() && slider->getAlpha() > 0.0f)
                g.drawText (slider->getName() + ":", 0, slider->getY(), slider->getX() - 8, slider->getHeight(),
                            juce::Justification::centredRight, false);
    }
}

int SxColourSelectorBase::swatchSpaceFor() const
{
    const int m = getNumSwatches();
    // Rounds up to rows of eight: 9 swatches take 2 rows, 44 pixels plus the gap. The 22 must
    // match the row step in layoutSlidersAndSwatches.
    return m > 0 ? edgeGap + 22 * ((m + 7) / 8) : 0;
}

int SxColourSelectorBase::sliderSpaceFor() const
{
    // Takes 22 pixels a slider plus the gap, but at most 30% of the height, so the sliders shrink
    // in a low selector.
    return (flags & showSliders) != 0 ? juce::jmin (22 * numSliders() + edgeGap, proportionOfHeight (0.3f)) : 0;
}

int SxColourSelectorBase::topSpaceFor() const
{
    return (flags & showColourAtTop) != 0 ? juce::jmin (30 + edgeGap * 2, proportionOfHeight (0.2f)) : edgeGap;
}

void SxColourSelectorBase::resized()
{
    const int swatchSpace = swatchSpaceFor();
    const int sliderSpace = sliderSpaceFor();
    const int topSpace = topSpaceFor();

    previewArea.setBounds (edgeGap, edgeGap, getWidth() - edgeGap * 2, topSpace - edgeGap * 2);
    int y = topSpace;

    if ((flags & showColourspace) != 0)
    {
        colourSpace->setBounds (35, 0, 153, 158);
        hueSelector->setBounds (getWidth() - 40, 0, 40, colourSpace->getHeight());
        // With a colour field the preview moves from the top to a narrow column left of it,
        // replacing the bounds set above.
        previewArea.setBounds (0, 7, 30, colourSpace->getHeight() - 14);
        // Sliders are then placed up from the bottom edge. Height 300, gap 4, three sliders and no
        // swatches give 70 pixels of slider space, so they start at 226.
        y = getHeight() - edgeGap - sliderSpace - swatchSpace;
    }

    layoutSlidersAndSwatches (y, sliderSpace);
}

void SxColourSelectorBase::layoutSlidersAndSwatches (int y, int sliderSpace)
{
    if ((flags & showSliders) != 0)
    {
        const int n = numSliders();
        // At least 4, so that a slider keeps 2 pixels after the spacing is taken off. A space of
        // 70 for three sliders gives a step of 23 and sliders 21 high.
        const int sliderHeight = juce::jmax (4, sliderSpace / n);
        for (int i = 0; i < n; ++i)
        {
            sliders[i]->setBounds (proportionOfWidth (0.2f), y, proportionOfWidth (0.72f), sliderHeight - 2);
            y += sliderHeight;
        }
    }

    const int m = getNumSwatches();
    if (m > 0)
    {
        // The swatches are rebuilt only when their number changes; otherwise the existing ones are
        // just moved.
        if ((int) swatchComponents.size() != m)
        {
            swatchComponents.clear();
            for (int i = 0; i < m; ++i)
            {
                swatchComponents.push_back (std::make_unique<SwatchComponent> (*this, i));
                addAndMakeVisible (*swatchComponents.back());
            }
        }
        // Eight columns between margins of 8. A width of 216 gives columns of 25, with swatches 21
        // wide starting at 10, 35, 60 and so on.
        const int w = (getWidth() - 16) / 8;
        y += edgeGap + 2;
        int x = 8;
        for (int i = 0; i < m; ++i)
        {
            swatchComponents[(size_t) i]->setBounds (x + 2, y, w - 4, 18);
            if ((i % 8) == 7)
            {
                x = 8;
                y += 22;
            }
            else
                x += w;
        }
    }
}
