/*
 * Draws one test picture and a frame mask through SxTransform at several angles and lays the
 * results out as captioned cells. turnedPicture and frameMask each render into a buffer of one
 * cell, with the transform centred in it, and hand back a juce::Image for addPicture to place.
 * makeTurnedTransforms makes the source picture once and uses it for all four pictures, so those
 * differ only in angle and antialiasing.
 */
#include "Gallery.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPoint.h"
#include "tools/geometry/SxTransform.h"
#include "toolkit/SxComponent.h"

// Pictures drawn through turned rectangles, and the soft frame mask of one, as the placement
// tools will draw them: a wrong corner, a missed edge or a ragged antialiased edge shows here.
namespace
{
constexpr int cell = 180;

// A small picture whose orientation can be read at a glance: a gradient, a grid and a corner mark.
juce::Image makeSourcePicture()
{
    juce::Image picture (juce::Image::ARGB, 120, 80, true);
    juce::Graphics g (picture);
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff2f6fb0), 0.0f, 0.0f, juce::Colour (0xffe0a040), 120.0f, 80.0f, false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    for (int x = 0; x <= 120; x += 20)
        g.drawVerticalLine (x, 0.0f, 80.0f);
    for (int y = 0; y <= 80; y += 20)
        g.drawHorizontalLine (y, 0.0f, 120.0f);
    // The red corner alone could not tell a mirrored picture from a turned one; the word beside it
    // can.
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 20, 20);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText ("Top", 24, 2, 60, 20, juce::Justification::centredLeft);
    return picture;
}

juce::Image darkCell()
{
    juce::Image back (juce::Image::ARGB, cell, cell, true);
    juce::Graphics g (back);
    g.fillAll (juce::Colour (0xff202428));
    return back;
}

juce::Image turnedPicture (const juce::Image& picture, double degrees, bool antialias)
{
    SxImageRgbaBytes source (picture);
    SxImageRgbaBytes destination (darkCell());
    // The 120 by 80 picture becomes 144 by 96, whose diagonal is about 173, so it fits the 180
    // pixel cell at any angle and no corner is cut off.
    SxTransform transform (SxPoint (cell * 0.5f, cell * 0.5f), juce::degreesToRadians (degrees),
                           SxPoint ((float) picture.getWidth() * 1.2f, (float) picture.getHeight() * 1.2f));
    transform.drawImage (destination, source, nullptr, antialias, true, 1.0f);
    return destination.toJuceImage();
}

juce::Image frameMask (double degrees)
{
    SxImageAlphaByte mask (cell, cell);
    SxTransform transform (SxPoint (cell * 0.5f, cell * 0.5f), juce::degreesToRadians (degrees),
                           SxPoint (140.0f, 100.0f));
    transform.drawFrameMask (mask, 1.0f, nullptr);
    return mask.toJuceImage();
}

void addPicture (juce::Component& parent, const juce::String& title, const juce::Image& image, int column, int row)
{
    // Column 1, row 1 starts at 190, 206: the caption has the first 18 pixels and the picture
    // covers y 224 to 404, 8 short of the next row. The section's own size is worked out from the
    // same steps.
    const int x = column * (cell + 10), y = row * (cell + 26);
    caption (parent, title, x, y, cell);
    auto* view = new juce::ImageComponent();
    // doNotResize shows the pixels one to one; scaling would smooth the very edges that are to be
    // judged.
    view->setImage (image, juce::RectanglePlacement::doNotResize);
    view->setBounds (x, y + 18, cell, cell);
    parent.addAndMakeVisible (view);
}

std::unique_ptr<juce::Component> makeTurnedTransforms()
{
    auto c = std::make_unique<SxComponent> ("turnedTransforms");
    c->setSize (4 * (cell + 10), 2 * (cell + 26));
    const auto picture = makeSourcePicture();
    addPicture (*c, "upright", turnedPicture (picture, 0.0, true), 0, 0);
    addPicture (*c, "turned 30 degrees", turnedPicture (picture, 30.0, true), 1, 0);
    addPicture (*c, "turned 135 degrees", turnedPicture (picture, 135.0, true), 2, 0);
    addPicture (*c, "30 degrees, hard edge", turnedPicture (picture, 30.0, false), 3, 0);
    addPicture (*c, "frame mask", frameMask (0.0), 0, 1);
    addPicture (*c, "frame mask, 20 degrees", frameMask (20.0), 1, 1);
    return c;
}
} // namespace

TW_GALLERY_SECTION ("Geometry: turned transforms and a frame mask", makeTurnedTransforms);
