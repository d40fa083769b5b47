/*
 * Builds one static gallery stage: an opaque dark body panel, then two shadow pictures, each with
 * a differently weighted frame laid exactly over it.
 */
#include "Gallery.h"
#include "toolkit/SxDecorative.h"
#include "toolkit/SxUiImages.h"

static std::unique_ptr<juce::Component> makeDecorative()
{
    auto c = std::make_unique<SxComponent> ("decorative");
    c->setSize (300, 70);
    auto* body = new ColorComponent();
    body->colour = juce::Colour (32, 32, 32);
    body->setOpaque (true);
    body->setBounds (0, 0, 90, 70);
    c->addAndMakeVisible (body);
    int x = 100;
    juce::Component* frames[] = { new WhiteTurquoiseBorderComponent ("thin"),
                                  new WhiteTurquoiseThickBorderComponent ("thick") };
    for (auto* frame : frames)
    {
        auto* picture = new juce::ImageComponent();
        picture->setImage (juce::Image (sxUiImage ("shadow-preset")), juce::RectanglePlacement::stretchToFit);
        picture->setBounds (x, 0, 70, 70);
        c->addAndMakeVisible (picture);
        // The frame shares the picture's bounds and is added after it, so it draws on top. The
        // pairs start at x 100 and 200, the second ending at 270 of 300.
        frame->setBounds (x, 0, 70, 70);
        c->addAndMakeVisible (frame);
        x += 100;
    }
    return c;
}

TW_GALLERY_SECTION ("Decorative: body and frames", makeDecorative);
