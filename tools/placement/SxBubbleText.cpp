/*
 * Breaks text into lines of whole words, steps the font height down until those lines fit a box,
 * and draws them. The height search lays the text out afresh at every step and can hand the last
 * layout on, so drawing takes its lines and font from there and breaks nothing itself. Nothing is
 * kept between calls: the caller carries the layout and should draw into the box it was made for.
 */
#include "tools/placement/SxBubbleText.h"

juce::String limitBubbleText (const juce::String& text)
{
    // No more bytes than characters allowed: short enough without counting characters.
    if (text.getNumBytesAsUTF8() <= (size_t) maxBubbleTextCharacters)
        return text;
    // Counts characters, not bytes: 1500 characters of two bytes each fail the test above at 3000
    // bytes, yet come back whole.
    return text.substring (0, maxBubbleTextCharacters);
}

SxBubbleTextLayout layoutBubbleText (const juce::String& text, const juce::Font& font,
                                     const juce::Rectangle<float>& box, int maxLines)
{
    SxBubbleTextLayout layout;
    layout.font = font;
    // Leaves fits false and lines empty, so fitBubbleFontHeight runs down to its smallest height
    // for such a box.
    if (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
        return layout;

    juce::StringArray words;
    // Line breaks in the text count as plain spaces, so they do not force a new line.
    words.addTokens (limitBubbleText (text), " \t\r\n", {});
    words.removeEmptyStrings();

    const float width = box.getWidth();
    bool wordsFit = true;
    juce::String line;
    for (const auto& word : words)
    {
        if (font.getStringWidthFloat (word) > width)
            wordsFit = false; // would have to be broken or squashed
        const juce::String candidate = line.isEmpty() ? word : line + " " + word;
        // The line.isNotEmpty() test keeps an overwide first word from adding an empty line. With
        // width 100, a 5 wide space and words of 60, 30 and 50, the first two share a line (95)
        // and the third (150) starts the next.
        if (line.isNotEmpty() && font.getStringWidthFloat (candidate) > width)
        {
            layout.lines.add (line);
            line = word;
        }
        else
        {
            line = candidate;
        }
    }
    if (line.isNotEmpty())
        layout.lines.add (line);

    // An empty text has no lines and fits, so the height search stops at 225.
    const float usedHeight = (float) layout.lines.size() * font.getHeight();
    layout.fits = wordsFit && layout.lines.size() <= maxLines && usedHeight <= box.getHeight();
    return layout;
}

float fitBubbleFontHeight (const juce::String& text, const juce::Font& font, const juce::Rectangle<float>& box,
                           SxBubbleTextLayout* layoutOut)
{
    const juce::String shown = limitBubbleText (text);
    int height = 225;
    for (;;)
    {
        auto layout = layoutBubbleText (shown, font.withHeight ((float) height), box);
        // Truncation makes every step smaller, so the loop ends: 8 gives 7, which stops it at 8.
        const int next = (int) (0.95f * (float) height);
        if (layout.fits || next <= 7)
        {
            if (layoutOut != nullptr)
                *layoutOut = std::move (layout);
            return (float) height;
        }
        height = next;
    }
}

void drawBubbleText (juce::Graphics& g, const SxBubbleTextLayout& layout, const juce::Rectangle<float>& box,
                     juce::Justification justification)
{
    if (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
        return;
    const float lineHeight = layout.font.getHeight();
    const auto horizontal = juce::Justification (justification.getOnlyHorizontalFlags());
    juce::GlyphArrangement glyphs;
    // A layout that did not fit may hold more lines; those past the eighth are not drawn.
    for (int i = 0; i < layout.lines.size() && i < 8; ++i)
    {
        const auto& line = layout.lines[i];
        const float lineWidth = layout.font.getStringWidthFloat (line);
        float x = box.getX();
        if (horizontal.testFlags (juce::Justification::right))
            x = box.getRight() - lineWidth;
        else if (horizontal.testFlags (juce::Justification::horizontallyCentred))
            x = box.getX() + (box.getWidth() - lineWidth) * 0.5f;
        glyphs.addLineOfText (layout.font, line, x, box.getY() + (float) i * lineHeight + layout.font.getAscent());
    }
    glyphs.draw (g);
}
