#pragma once
#include "imagecore/pixels/SxPoint.h"
#include "toolkit/SxTool.h"
#include <JuceHeader.h>

class SxClickToolCallback
{
public:
    virtual ~SxClickToolCallback() = default;
    // A single pointer pressed and released; the image point of the release, unclamped.
    virtual void clickedAt (SxTool* tool, SxPoint imagePoint, bool shift) = 0;
};

// Reports plain clicks on the image and leaves two-pointer gestures to the base tool. Once a
// second pointer has been down, no release counts as a click until every pointer has been lifted
// and one is pressed alone again, with or without a host that pinches.
class SxClickTool : public SxTool
{
public:
    SxClickTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                 SxClickToolCallback* callback);

    void toolMouseDown (const juce::MouseEvent& e) override;
    void toolMouseUp (const juce::MouseEvent& e) override;

    SxClickToolCallback* callback = nullptr; // not owned
    bool gestureSeen = false;

private:
    JUCE_DECLARE_NON_COPYABLE (SxClickTool)
};
