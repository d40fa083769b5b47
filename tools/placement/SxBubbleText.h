#pragma once
#include <JuceHeader.h>

// The speech bubble's text layout. The framework's fitted-text layout does not say whether the
// text fitted, and squashes or truncates silently, so the bubble lays its text out itself: words
// are kept whole and broken into lines at spaces, greedily, with no horizontal squashing. The text
// fits when every word and every line is no wider than the box, there are at most maxLines
// lines and they all lie within the box's height. Widths are the font's advance widths, so the
// answer depends only on the font file, never on the display.
// The most characters of a bubble's text that are kept and laid out: far more than the eight lines
// of any bubble show, and a bound on the work of every fitting step (each step measures every
// word and line again, so a text of megabytes would take minutes to fit).
inline constexpr int maxBubbleTextCharacters = 2000;

// text cut to its first maxBubbleTextCharacters characters.
juce::String limitBubbleText (const juce::String& text);

struct SxBubbleTextLayout
{
    bool fits = false;
    juce::StringArray lines;
    juce::Font font;
};

// Lays out the first maxBubbleTextCharacters characters of text.
SxBubbleTextLayout layoutBubbleText (const juce::String& text, const juce::Font& font,
                                     const juce::Rectangle<float>& box, int maxLines = 8);

// The largest height of the series 225, int (0.95 x 225) = 213, 202, ... at which the text fits,
// or the last height before the series would reach 7 or less (8) when none does. The font's
// typeface and style are kept; layoutOut (optional) receives the layout at that height.
float fitBubbleFontHeight (const juce::String& text, const juce::Font& font, const juce::Rectangle<float>& box,
                           SxBubbleTextLayout* layoutOut = nullptr);

// Draws the lines from the box's top, one font height apart, each placed by the horizontal part
// of justification (left, centred or right).
void drawBubbleText (juce::Graphics& g, const SxBubbleTextLayout& layout, const juce::Rectangle<float>& box,
                     juce::Justification justification);
