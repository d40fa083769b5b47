/*
 * Turns mouse positions on a round pad into an angle and a distance, written through two optional
 * pointers. The knob's top-left corner, knobPosition, holds the state: both values are worked out
 * from it on demand, and setPosition goes the other way, from the model to the knob. A press or
 * drag runs follow, which keeps the knob's centre within the rim, then writeModel; the release
 * also tells the callback. An optional bubble exists from press to release and gets its bearing in
 * ring mode.
 */
#include "toolkit/SxOffsetControl.h"
#include "toolkit/SxUiImages.h"
#include <cmath>

OffsetControlPopupDisplayComponent::OffsetControlPopupDisplayComponent (SxOffsetControl* c)
    : control (c)
    , font (15.0f, juce::Font::bold)
{
    setAlwaysOnTop (true);
}

void OffsetControlPopupDisplayComponent::getContentSize (int& w, int& h)
{
    w = font.getStringWidth (text) + 18;
    h = (int) (font.getHeight() * 1.6f);
}

void OffsetControlPopupDisplayComponent::paintContent (juce::Graphics& g, int w, int h)
{
    g.setFont (font);
    g.setColour (findColour (juce::TooltipWindow::textColourId, true));
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, 1);
}

void OffsetControlPopupDisplayComponent::timerCallback()
{
    stopTimer();
    // Deletes this very bubble when it is the control's current one, so nothing may touch a member
    // after the call.
    if (control != nullptr)
        control->deletePopup();
}

//==============================================================================
SxOffsetControl::SxOffsetControl (const juce::String& name)
    : SxComponent (name)
    , knobImage (sxUiImage ("ui_slider_thumb_phone"))
{
    knobPosition = SxPoint (0.0f, 0.0f);
}

SxOffsetControl::~SxOffsetControl()
{
    deletePopup();
}

void SxOffsetControl::deletePopup()
{
    delete popup;
    popup = nullptr;
}

float SxOffsetControl::getKnobSize() const
{
    return (float) knobImage.getWidth() * 0.5f * knobScale;
}

float SxOffsetControl::radius() const
{
    // How far the knob's centre may travel before its edge meets the sides: a 100-pixel pad with a
    // 20-pixel knob gives 40. Only the width counts.
    return ((float) getWidth() - getKnobSize()) * 0.5f;
}

SxPoint SxOffsetControl::getKnobCentre() const
{
    const float s = getKnobSize();
    return SxPoint (knobPosition.x + s * 0.5f, knobPosition.y + s * 0.5f);
}

void SxOffsetControl::setKnobCentre (const SxPoint& p)
{
    const float s = getKnobSize();
    knobPosition.x = p.x - s * 0.5f;
    knobPosition.y = p.y - s * 0.5f;
    repaint();
}

float SxOffsetControl::getAngle() const
{
    const auto c = getKnobCentre();
    return std::atan2 (c.y - (float) getHeight() * 0.5f, c.x - (float) getWidth() * 0.5f);
}

float SxOffsetControl::getDistance() const
{
    const auto c = getKnobCentre();
    const float dx = c.x - (float) getWidth() * 0.5f, dy = c.y - (float) getHeight() * 0.5f;
    const float r = radius();
    return r > 0.0f ? std::sqrt (dx * dx + dy * dy) / r : 0.0f;
}

int SxOffsetControl::bearingDegrees (float angle)
{
    // atan2 gives 0 at the right and -pi/2 at the top, so a quarter turn is added to put 0 at the
    // top. An angle of -3.0, left and slightly up, becomes -81.9 degrees, rounds to -82 and is
    // returned as 278.
    const double b =
        ((double) angle + juce::MathConstants<double>::halfPi) / juce::MathConstants<double>::twoPi * 360.0;
    int rounded = (int) std::floor (b + 0.5);
    if (rounded < 0)
        rounded += 360;
    return rounded;
}

void SxOffsetControl::follow (juce::Point<float> at)
{
    const float s = getKnobSize();
    knobPosition.x = at.x - s * 0.5f;
    knobPosition.y = at.y - s * 0.5f;
    // The knob already sits at the pointer here; past the rim, or in ring mode, it is moved along
    // the same direction onto the rim. On a 100-pixel square pad with a 20-pixel knob, a pointer
    // at (100, 50) is 50 from the centre, beyond the radius of 40, so the knob's centre ends at
    // (90, 50).
    const auto c = getKnobCentre();
    const float cx = (float) getWidth() * 0.5f, cy = (float) getHeight() * 0.5f;
    const float dx = c.x - cx, dy = c.y - cy;
    const float len = std::sqrt (dx * dx + dy * dy);
    const float r = radius();
    // At the very centre there is no direction: ring mode then keeps the knob where it is.
    if ((ringMode || len > r) && len > 0.0f)
        setKnobCentre (SxPoint (cx + dx / len * r, cy + dy / len * r));
}

void SxOffsetControl::writeModel()
{
    if (anglePointer != nullptr)
        *anglePointer = getAngle();
    if (distancePointer != nullptr)
        *distancePointer = getDistance();
}

void SxOffsetControl::updatePopup()
{
    if (popup == nullptr || ! ringMode)
        return;
    popup->text = juce::String (bearingDegrees (getAngle()));
    popup->setPosition (this);
    popup->repaint();
}

void SxOffsetControl::setPosition (float angle, float distance)
{
    const float f = ringMode ? 1.0f : distance;
    const float cx = (float) (getWidth() / 2), cy = (float) (getHeight() / 2);
    const float r = radius();
    setKnobCentre (SxPoint (cx + std::cos (angle) * r * f, cy + std::sin (angle) * r * f));
    updatePopup();
}

void SxOffsetControl::updateFromModel()
{
    // Placing the knob takes both values; with either pointer missing it stays where it is.
    if (anglePointer != nullptr && distancePointer != nullptr)
        setPosition (*anglePointer, *distancePointer);
    repaint();
}

void SxOffsetControl::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    const float s = getKnobSize();
    g.setColour (juce::Colour::fromFloatRGBA (0.7f, 0.7f, 0.7f, 1.0f));
    // Inset by half a knob, so that on a square pad the circle runs through the knob's centre when
    // it is at the rim.
    g.drawEllipse (s * 0.5f, s * 0.5f, (float) getWidth() - s, (float) getHeight() - s, 2.0f);
    if (knobImage.isValid())
        g.drawImage (knobImage, (int) knobPosition.x, (int) knobPosition.y, (int) s, (int) s, 0, 0,
                     knobImage.getWidth(), knobImage.getHeight(), false);
}

void SxOffsetControl::mouseDown (const juce::MouseEvent& e)
{
    follow (e.position);
    if (showPopup)
    {
        deletePopup();
        popup = new OffsetControlPopupDisplayComponent (this);
        if (popupParent != nullptr)
            popupParent->addChildComponent (popup);
        else
            popup->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        popup->setVisible (true);
    }
    writeModel();
}

void SxOffsetControl::mouseDrag (const juce::MouseEvent& e)
{
    follow (e.position);
    writeModel();
    updatePopup();
    repaint();
}

void SxOffsetControl::mouseUp (const juce::MouseEvent&)
{
    // Written before the callback so that the owner reads the final values. The control is still
    // used afterwards, so the callback must not delete it.
    writeModel();
    if (controlCallback != nullptr)
        controlCallback->controlChanged (this);
    deletePopup();
    repaint();
}
