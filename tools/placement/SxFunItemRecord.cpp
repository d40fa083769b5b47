/*
 * Reads stored properties into plain records, replacing missing values with defaults and bringing
 * numbers into range before other code uses them. The item reader also refits size and centre from
 * the image size they were saved on to the current one. Both readers only read the set and keep
 * nothing between calls.
 */
#include "tools/placement/SxFunItemRecord.h"
#include "imagecore/pixels/RecordNumbers.h"
#include "tools/geometry/SxPlacement.h"
#include "tools/placement/SxBubbleText.h"

SxFunItemRecord readFunItemRecord (const juce::PropertySet& set, const SxPoint& currentImageSize)
{
    SxFunItemRecord record;
    record.imageFileName = set.getValue ("placementImageFileName", {});
    // A missing key counts as 0, so settings without an image size fail the rescalable test below.
    const auto coordinate = [&set] (const char* key) { return recordCoordinate (set.getDoubleValue (key, 0.0)); };

    const SxPoint storedImageSize (coordinate ("imageSize.x"), coordinate ("imageSize.y"));
    // Settings without a usable image size (older files, or written without a document) keep
    // their stored pixels: rescaling from a zero size would divide by zero.
    const bool rescalable =
        storedImageSize.x > 0.0f && storedImageSize.y > 0.0f && currentImageSize.x > 0.0f && currentImageSize.y > 0.0f;

    SxPoint size (coordinate ("scaleX"), coordinate ("scaleY"));
    SxPoint centre (coordinate ("centerX"), coordinate ("centerY"));
    if (rescalable)
    {
        scaleSizeIntoBox (size, currentImageSize, storedImageSize, 3);
        scaleSizeIntoBox (centre, currentImageSize, storedImageSize, 4);
    }
    // A tiny stored image size blows the fitted values up: they are held like the stored ones.
    record.size = SxPoint (recordCoordinate (size.x), recordCoordinate (size.y));
    record.size.weight = 1.0f;
    record.centre = SxPoint (recordCoordinate (centre.x), recordCoordinate (centre.y));
    record.centre.weight = 1.0f;

    record.orientation = recordNumberInRange (set.getDoubleValue ("orientation", 0.0), -maxPlacementOrientation,
                                              maxPlacementOrientation, 0.0f);
    record.locked = set.getBoolValue ("isCurrentlyLocked", false);
    // A missing key counts as free-form, although a newly made SxFunItem starts with the flag off.
    record.freeFormAspect = set.getIntValue ("isFreeFormAspect", 1) != 0;
    return record;
}

SxBubbleRecord readBubbleRecord (const juce::PropertySet& set, const juce::String& fallbackText)
{
    SxBubbleRecord record;
    record.fontIndex = set.getIntValue ("currentSelectedFont", 0);
    record.fontTypefaceName = set.getValue ("fontTypefaceName", {});
    // Out-of-range modes move to the nearest end: -1 becomes 0 and 7 becomes 2.
    record.alignmentMode = juce::jlimit (0, 2, set.getIntValue ("alignmentMode", 0));
    // The fallback is used only when the key is missing, so a stored empty text stays empty.
    // Either one is cut to the length limit.
    record.text = limitBubbleText (set.getValue ("text", fallbackText));
    // Keeps the low eight bits, so values wrap instead of being clamped: 300 gives 44 and -1 gives
    // 255. The unsigned type lets a blue of 128 or more move up 24 bits without overflowing a
    // signed int.
    const auto byte = [&set] (const char* key) { return (juce::uint32) (set.getIntValue (key, 0) & 0xff); };
    // Alpha is the lowest byte and blue the highest: alpha 255, red 16, green 32 and blue 48 give
    // 0x302010ff.
    record.textColor = byte ("textColorAlpha") | (byte ("textColorRed") << 8) | (byte ("textColorGreen") << 16) |
                       (byte ("textColorBlue") << 24);
    return record;
}
