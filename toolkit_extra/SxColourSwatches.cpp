/*
 * Provides a colour swatch button whose class stays private to this source file. Callers get a
 * plain juce::Button from the factory, and the other functions find the swatch again with
 * dynamic_cast, so they accept any button. The fill and frame they set are read at the next paint.
 */
#include "toolkit_extra/SxColourSwatches.h"

namespace
{
// Pressed and hovered swatches show their colour shifted towards the middle grey, so that a
// click registers on dark and light swatches alike. An unframed or invisible-framed swatch
// shows its fill alone.
juce::Colour pointerTint (juce::Colour fill, int firstStep)
{
    // When pressed (step 90), 200 becomes 110, 100 drops to 10 and rises to 100, and 0 becomes 90.
    // Results stay between 90 and 215, so the cast cannot overflow.
    auto shift = [firstStep] (int c)
    {
        if (c > firstStep)
            c -= firstStep;
        if (c < 90)
            c += 90;
        return (juce::uint8) c;
    };
    // A transparent fill gets alpha 40, so the pointer still leaves a faint trace.
    return juce::Colour (shift (fill.getRed()), shift (fill.getGreen()), shift (fill.getBlue()),
                         fill.getAlpha() == 0 ? (juce::uint8) 40 : fill.getAlpha());
}

class ColourSwatch : public juce::Button
{
public:
    ColourSwatch (const juce::String& name, juce::Colour f, juce::Colour fr, bool isFramed)
        : juce::Button (name)
        , fill (f)
        , frame (fr)
        , framed (isFramed)
    {
        repaint();
    }

    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        const int w = getWidth(), h = getHeight();
        if (down || over)
        {
            if (frame.getAlpha() == 0)
                return;
            g.fillAll (pointerTint (fill, down ? 90 : 40));
            if (framed)
                drawDoubleFrame (g, w, h);
            return;
        }
        g.fillAll (fill);
        if (framed && frame.getAlpha() > 0)
        {
            // Black gives a single line; any other visible frame colour merely selects the double
            // frame, which is drawn in fixed black and white.
            if (frame == juce::Colours::black)
            {
                g.setColour (juce::Colours::black);
                g.drawRect (0, 0, w, h, 1);
            }
            else
                drawDoubleFrame (g, w, h);
        }
    }

    juce::Colour fill, frame;
    bool framed;

private:
    static void drawDoubleFrame (juce::Graphics& g, int w, int h)
    {
        g.setColour (juce::Colours::black);
        g.drawRect (1, 1, w - 2, h - 2, 1);
        g.setColour (juce::Colours::white);
        g.drawRect (0, 0, w, h, 1);
    }
};
} // namespace

// The caller owns the returned button.
juce::Button* sxMakeColourSwatch (const juce::String& name, juce::Colour fill, juce::Colour frame, bool framed)
{
    return new ColourSwatch (name, fill, frame, framed);
}

// A button of another kind is just repainted.
void sxSetColourSwatch (juce::Button& swatch, juce::Colour fill, juce::Colour frame)
{
    if (auto* s = dynamic_cast<ColourSwatch*> (&swatch))
    {
        s->fill = fill;
        s->frame = frame;
    }
    swatch.repaint();
}

// Another kind of button yields transparent black, the same answer as a swatch with that fill.
juce::Colour sxColourSwatchFill (const juce::Button& swatch)
{
    auto* s = dynamic_cast<const ColourSwatch*> (&swatch);
    return s != nullptr ? s->fill : juce::Colour();
}

juce::Colour sxColourSwatchFrame (const juce::Button& swatch)
{
    auto* s = dynamic_cast<const ColourSwatch*> (&swatch);
    return s != nullptr ? s->frame : juce::Colour();
}
