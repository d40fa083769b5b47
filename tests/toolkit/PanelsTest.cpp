#include "toolkit/SxPanels.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
juce::Component* mainContainerOf (juce::Component& panel)
{
    return panel.findChildWithID ("mainContainer");
}

// The container's children in the order the panel adds them.
struct PanelParts
{
    juce::Component *titleBar = nullptr, *body = nullptr, *bottomBar = nullptr, *topInset = nullptr,
                    *centreInset = nullptr, *grey = nullptr;
};

PanelParts partsOf (juce::Component& panel, bool compactTop)
{
    PanelParts p;
    auto* c = mainContainerOf (panel);
    if (c == nullptr)
        return p;
    int i = 0;
    if (! compactTop)
        p.titleBar = c->getChildComponent (i++);
    p.body = c->getChildComponent (i++);
    p.bottomBar = c->getChildComponent (i++);
    p.topInset = c->getChildComponent (i++);
    p.centreInset = c->getChildComponent (i++);
    p.grey = c->getChildComponent (i++);
    return p;
}
} // namespace

TEST (SxPanelComponent, FollowsItsOwnSizeForEveryFlagCombination)
{
    struct Case
    {
        bool compact, extraBottom;
        juce::Rectangle<int> body, topInset, centreInset, grey;
    };
    // A 400 x 300 panel, then the same panel resized to 500 x 200.
    const Case cases[] = {
        { false, false, { 0, 27, 400, 246 }, { 3, 30, 394, 27 }, { 3, 27, 394, 246 }, { 5, 27, 390, 246 } },
        { true, false, { 0, 0, 400, 273 }, { 3, 23, 394, 27 }, { 3, 23, 394, 273 }, { 5, 23, 390, 273 } },
        { false, true, { 0, 27, 400, 246 }, { 3, 30, 394, 27 }, { 3, 27, 394, 236 }, { 5, 27, 390, 236 } },
        // Both flags: the extra bottom margin's expression wins.
        { true, true, { 0, 0, 400, 273 }, { 3, 23, 394, 27 }, { 3, 27, 394, 236 }, { 5, 27, 390, 236 } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String ("compact ") + (k.compact ? "yes" : "no") + ", extra bottom " +
                      (k.extraBottom ? "yes" : "no"));
        juce::Component owner;
        owner.setBounds (0, 0, 800, 600);
        SxPanelComponent panel (k.compact, k.extraBottom);
        owner.addAndMakeVisible (panel);
        panel.setBounds (10, 10, 400, 300);
        panel.buildPanel();

        auto parts = partsOf (panel, k.compact);
        ASSERT_NE (parts.grey, nullptr);
        EXPECT_EQ (mainContainerOf (panel)->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
        if (! k.compact)
        {
            EXPECT_EQ (parts.titleBar->getBounds(), juce::Rectangle<int> (0, 0, 400, 27));
        }
        EXPECT_EQ (parts.body->getBounds(), k.body);
        EXPECT_EQ (parts.bottomBar->getBounds(), juce::Rectangle<int> (0, 273, 400, 27));
        EXPECT_EQ (parts.topInset->getBounds(), k.topInset);
        EXPECT_EQ (parts.topInset->getName(), "topInsetImgComp");
        EXPECT_EQ (parts.centreInset->getBounds(), k.centreInset);
        EXPECT_EQ (parts.centreInset->getName(), "centerInsetImgComp");
        EXPECT_EQ (parts.grey->getBounds(), k.grey);

        // Resized after building: bars stay at the top and bottom, the frame 3 and the grey
        // body 5 pixels inside the sides, and the bottom margin keeps its 10 pixels.
        panel.setSize (500, 200);
        EXPECT_EQ (parts.bottomBar->getBounds(), juce::Rectangle<int> (0, 173, 500, 27));
        EXPECT_EQ (parts.centreInset->getX(), 3);
        EXPECT_EQ (parts.centreInset->getRight(), 497);
        EXPECT_EQ (parts.grey->getX(), 5);
        EXPECT_EQ (parts.grey->getRight(), 495);
        // (The compact form's grey body runs on to 4 pixels above the panel's bottom, over the bar.)
        EXPECT_EQ (parts.grey->getBottom(), k.extraBottom ? 163 : (k.compact ? 196 : 173));
    }
}

TEST (SxPanelComponent, TitleSetBeforeOrAfterBuildingIsShownCentredOnThePanel)
{
    juce::Component owner;
    owner.setBounds (0, 0, 800, 600);
    SxPanelComponent before (false, false);
    owner.addAndMakeVisible (before);
    before.setBounds (0, 0, 400, 200);
    before.setTitle ("Early");
    EXPECT_EQ (before.titleLabel, nullptr);
    before.buildPanel();
    ASSERT_NE (before.titleLabel, nullptr);
    EXPECT_EQ (before.titleLabel->getText(), "Early");
    // A child of the panel itself (above the container), centred: (400 - 190) / 2 = 105.
    EXPECT_EQ (before.titleLabel->getParentComponent(), &before);
    EXPECT_EQ (before.titleLabel->getBounds(), juce::Rectangle<int> (105, 3, 190, 23));
    EXPECT_EQ (before.getIndexOfChildComponent (before.titleLabel), before.getNumChildComponents() - 1);
    before.setSize (600, 200);
    EXPECT_EQ (before.titleLabel->getX(), 205);

    before.setTitle ("Late");
    EXPECT_EQ (before.titleLabel->getText(), "Late");

    // A compact panel makes the label but never shows it.
    SxPanelComponent compact (true, false);
    owner.addAndMakeVisible (compact);
    compact.setBounds (0, 0, 300, 100);
    compact.setTitle ("Hidden");
    compact.buildPanel();
    ASSERT_NE (compact.titleLabel, nullptr);
    EXPECT_EQ (compact.titleLabel->getText(), "Hidden");
    EXPECT_EQ (compact.titleLabel->getParentComponent(), nullptr);
}

TEST (SxDialogPanelComponent, TitleStripCoversTheTopOfThePanel)
{
    juce::Component owner;
    owner.setBounds (0, 0, 800, 600);
    SxDialogPanelComponent dialog;
    EXPECT_FALSE (dialog.compactTop);
    EXPECT_FALSE (dialog.extraBottomMargin);
    owner.addAndMakeVisible (dialog);
    dialog.setBounds (0, 0, 400, 150);
    dialog.buildPanel();
    const int before = dialog.getNumChildComponents();
    dialog.buildTitleStrip();
    ASSERT_EQ (dialog.getNumChildComponents(), before + 1);
    auto* strip = dialog.getChildComponent (before);
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 0, 400, 27));
    dialog.setSize (420, 150);
    EXPECT_EQ (strip->getWidth(), 420);
}

TEST (SxPanelComponent, PanelIsDrawnFromItsSlices)
{
    // Drawn into an image: the bars and the frame come from the compiled-in slices, the body is
    // the flat grey (32, 32, 32).
    SxPanelComponent panel (false, false);
    panel.setBounds (0, 0, 300, 200);
    panel.buildPanel();
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (150, 100), juce::Colour (32, 32, 32));
    EXPECT_NE (image.getPixelAt (150, 185), juce::Colour (32, 32, 32)) << "bottom bar";
    EXPECT_NE (image.getPixelAt (150, 3), juce::Colour (32, 32, 32)) << "title bar";
    EXPECT_TRUE (image.getPixelAt (150, 185).isOpaque());
}

// The bars and insets lie in an inner container; a released panel must take them with it, for
// either kind of top.
TEST (SxPanelComponent, ReleasingThePanelDeletesEveryPartOfIt)
{
    for (bool compact : { false, true })
    {
        SCOPED_TRACE (compact ? "compact top" : "title bar");
        auto panel = std::make_unique<SxPanelComponent> (compact, false);
        panel->setBounds (0, 0, 300, 200);
        panel->setTitle ("Title");
        panel->buildPanel();
        const auto p = partsOf (*panel, compact);
        std::vector<juce::Component::SafePointer<juce::Component>> parts {
            mainContainerOf (*panel), p.body, p.bottomBar, p.topInset, p.centreInset, p.grey
        };
        if (! compact)
            parts.emplace_back (p.titleBar);
        for (const auto& part : parts)
            ASSERT_NE (part.getComponent(), nullptr);

        panel.reset();
        size_t alive = 0;
        for (const auto& part : parts)
            alive += part != nullptr ? 1 : 0;
        EXPECT_EQ (alive, 0u) << "of " << parts.size() << " parts";
    }
}
