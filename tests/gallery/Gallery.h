#pragma once
#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

// The gallery shows every control of the toolkit on one window, so that one screenshot shows how
// each is drawn. Each file under sections/ registers one or more sections with TW_GALLERY_SECTION;
// a section is a component made at its natural size (set its size in the factory).
struct GallerySection
{
    juce::String title;
    std::function<std::unique_ptr<juce::Component>()> make;
};

std::vector<GallerySection>& gallerySections();

// A folder of this run of the gallery for the files a section writes (presets, palettes, an
// application folder), under a private temporary folder made at the first call and removed when
// the gallery ends, so that runs side by side never share one and none leaves anything behind.
juce::File galleryScratchFolder (const juce::String& name);

struct GalleryRegistrar
{
    GalleryRegistrar (juce::String title, std::function<std::unique_ptr<juce::Component>()> make)
    {
        gallerySections().push_back ({ std::move (title), std::move (make) });
    }
};

// A small grey caption over a specimen.
inline juce::Label* caption (juce::Component& parent, const juce::String& text, int x, int y, int w)
{
    auto* l = new juce::Label ({}, text);
    l->setFont (juce::Font (11.0f));
    l->setColour (juce::Label::textColourId, juce::Colour (0xffa0a8b0));
    l->setBounds (x, y, w, 16);
    parent.addAndMakeVisible (l);
    return l;
}

#define TW_GALLERY_CONCAT_INNER(a, b) a##b
#define TW_GALLERY_CONCAT(a, b) TW_GALLERY_CONCAT_INNER (a, b)
// TW_GALLERY_SECTION ("Sliders", [] { auto c = std::make_unique<...>(); c->setSize (...); return c; });
#define TW_GALLERY_SECTION(title, factory)                                                                             \
    static const GalleryRegistrar TW_GALLERY_CONCAT (galleryRegistrar_, __COUNTER__) (title, factory)
