#pragma once
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>

class SxOffsetControl;

// The value bubble of an offset pad in ring mode: the direction as a bearing in whole degrees.
class OffsetControlPopupDisplayComponent : public juce::BubbleComponent, public juce::Timer
{
public:
    explicit OffsetControlPopupDisplayComponent (SxOffsetControl* control);

    void getContentSize (int& w, int& h) override;
    void paintContent (juce::Graphics& g, int w, int h) override;
    void timerCallback() override;

    SxOffsetControl* control;
    juce::Font font;
    juce::String text;
};

// A round pad with a knob dragged inside it; writes an angle (radians, 0 to the right, clockwise
// on screen) and a distance from the centre (0..1 of the rim) to two model values. In ring mode the
// knob stays on the rim. The owner hears of a change when the mouse is released.
class SxOffsetControl : public SxComponent, public juce::SettableTooltipClient
{
public:
    explicit SxOffsetControl (const juce::String& name);
    ~SxOffsetControl() override;

    void setDistancePointer (float* p) { distancePointer = p; }
    void setAnglePointer (float* p) { anglePointer = p; }

    float getKnobSize() const;
    SxPoint getKnobCentre() const;
    void setKnobCentre (const SxPoint& p);
    float getAngle() const;
    float getDistance() const;
    void setPosition (float angle, float distance);

    // The bearing shown in ring mode: top 0, right 90, bottom 180, left 270.
    static int bearingDegrees (float angle);

    void updateFromModel() override;
    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override {}

    // Forgets and deletes the bubble.
    void deletePopup();

    SxPoint knobPosition;
    juce::Image knobImage;
    float knobScale = 1.0f;
    float* distancePointer = nullptr;
    float* anglePointer = nullptr;
    bool ringMode = false;
    SxControlChangedCallback* controlCallback = nullptr;
    bool showPopup = false;
    OffsetControlPopupDisplayComponent* popup = nullptr;
    juce::Component* popupParent = nullptr;

private:
    float radius() const;
    void follow (juce::Point<float> at);
    void writeModel();
    void updatePopup();
};
