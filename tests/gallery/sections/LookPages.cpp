#include "Gallery.h"
#include "effects/GrungeLooks.h"
#include "toolkit/SxTabs.h"

namespace
{
// The "Adjust" page of every look side by side, each in a side panel's width, as the looks build
// them (colour rows, texture rows, plain slider rows).
class LookPagesSection : public juce::Component
{
public:
    LookPagesSection()
    {
        int x = 0;
        for (auto* look : createGrungeLookPrototypes())
        {
            looks.emplace_back (look);
            look->buildControls();
            auto* page = look->getTabs().front();
            auto* title = new juce::Label ({}, look->getTypeName());
            title->setColour (juce::Label::textColourId, juce::Colours::white);
            title->setJustificationType (juce::Justification::centred);
            title->setBounds (x, 0, 256, 24);
            addAndMakeVisible (title);
            titles.emplace_back (title);
            addAndMakeVisible (page);
            page->setBounds (x, 28, 256, 540);
            x += 262;
        }
        setSize (x, 570);
    }

    ~LookPagesSection() override
    {
        for (auto& look : looks)
            for (auto* page : look->getTabs())
                removeChildComponent (page);
        for (auto& look : looks)
            look->releaseUserInterface();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff343434)); }

private:
    std::vector<std::unique_ptr<Layer>> looks;
    std::vector<std::unique_ptr<juce::Label>> titles;
};
} // namespace

TW_GALLERY_SECTION ("Look pages", [] { return std::make_unique<LookPagesSection>(); });
