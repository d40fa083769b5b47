#pragma once
// The saved settings of a placed picture and of a speech bubble, read apart from the items
// themselves (which need the toolkit): every number is finite and within its field's range before
// an item takes it, whatever file the settings came from.
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>

struct SxFunItemRecord
{
    juce::String imageFileName;
    SxPoint centre, size;
    double orientation = 0.0;
    bool locked = false;
    bool freeFormAspect = true;
};

// "placementImageFileName", "centerX", "centerY", "scaleX", "scaleY", "orientation",
// "isCurrentlyLocked" and "isFreeFormAspect". Centre and size are fitted and centred from the
// stored "imageSize.x/y" onto currentImageSize when both are positive, else kept as stored. They
// are held within maxRecordCoordinate before and after the fit, the orientation within
// maxPlacementOrientation; a number that is missing or no number reads as 0.
SxFunItemRecord readFunItemRecord (const juce::PropertySet& set, const SxPoint& currentImageSize);

struct SxBubbleRecord
{
    int fontIndex = 0;
    juce::String fontTypefaceName;
    int alignmentMode = 0; // 0 left, 1 centred, 2 right
    juce::String text;
    juce::uint32 textColor = 0; // alpha in the lowest byte, then red, green, blue
};

// "currentSelectedFont", "fontTypefaceName", "alignmentMode" (held to 0..2), "text" (fallback when
// missing, cut to maxBubbleTextCharacters) and "textColorRed", "textColorGreen", "textColorBlue",
// "textColorAlpha" (each the low byte of the stored integer).
SxBubbleRecord readBubbleRecord (const juce::PropertySet& set, const juce::String& fallbackText);
