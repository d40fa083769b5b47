/*
 * Runs a slide-out panel of choice buttons through opening, resting open and closing, with and
 * without closing after a choice. The fixture replaces the animator's clock with a counter and
 * fires the timers by hand, so each stage happens exactly when a test asks for it. A slide is
 * complete only after the animation has run out and the timer callbacks that follow it have been
 * called in order.
 */
#include "toolkit/SxButtons.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxLayout.h"
#include "toolkit_extra/SxGenericSlideLayoutComponent.h"
#include "toolkit_extra/WizardTestHost.h"
#include <gtest/gtest.h>
#include <memory>

using namespace tw::test;

namespace
{
struct SlideFixture : ::testing::Test
{
    SlideFixture()
    {
        slide = std::make_unique<SxGenericSlideLayoutComponent> ("styles", "More Styles");
        for (int i = 0; i < 3; ++i)
        {
            auto* b = new juce::TextButton ("choice" + juce::String (i));
            b->setSize (200, 30);
            // Clicks on the choices go to the slide, which decides whether to close.
            b->addListener (slide.get());
            // Kept only so that tests can click the buttons; the fixture never deletes them.
            buttons.push_back (b);
            slide->layout->addComponent (b);
        }
        host.window.addAndMakeVisible (*slide);
        slide->setBounds (700, 100, 250, 30);
        slide->buildInterface();
        slide->animator.setClock ([this] { return now; });
    }
    ~SlideFixture() override { slide.reset(); }

    void advance (juce::uint32 ms)
    {
        now += ms;
        slide->animator.timerCallback();
    }
    void finishOpening()
    {
        // 300 ms is meant to outlast the slide; the timer call then puts the panel in its resting
        // place.
        advance (300);
        slide->timerCallback (SxGenericSlideLayoutComponent::restOpenTimer);
    }
    void finishClosing()
    {
        advance (300);
        // Parking comes before the end of the modal state, and both are needed before the panel is
        // opened again.
        slide->timerCallback (SxGenericSlideLayoutComponent::parkTimer);
        slide->timerCallback (SxGenericSlideLayoutComponent::endModalTimer);
    }

    TempFolder tmp;
    WizardTestHost host { tmp.file ("settings.plist") };
    // Declared before slide, so it outlives the clock function that reads it.
    juce::uint32 now = 1000;
    std::unique_ptr<SxGenericSlideLayoutComponent> slide;
    std::vector<juce::Button*> buttons;
};
} // namespace

TEST_F (SlideFixture, OpensFromTheRightEdgeModalAndClosesBackOut)
{
    auto* panel = slide->panel.getComponent();
    EXPECT_EQ (panel->getParentComponent(), nullptr); // parked with no parent until opened
    EXPECT_EQ (slide->layout->getParentComponent(), slide->contentComponent);
    EXPECT_EQ (slide->contentComponent->getHeight(), slide->layout->contentHeight);

    slide->togglePanel();
    EXPECT_TRUE (slide->isOpen());
    EXPECT_EQ (panel->getParentComponent(), &host.window);
    EXPECT_EQ (host.shown.back(), panel);
    EXPECT_EQ (slide->openButton->getName(), "ImageButtonOpened");
    // One pixel past the right edge of the 1000-wide window, so nothing shows before the first
    // tick.
    EXPECT_EQ (panel->getX(), 1001);
    // A second click during the slide does nothing.
    advance (100);
    const auto midway = panel->getBounds();
    slide->buttonClicked (slide->openButton);
    EXPECT_TRUE (slide->isOpen());
    finishOpening();
    // 256 of the 306 pixels are visible: the panel runs from x = 744 to 1050, with 50 beyond the
    // edge. It starts 34 down and reaches the window's bottom.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (1000 - 256, 34, 306, 700 - 34));
    EXPECT_LT (panel->getX(), midway.getX());

    slide->buttonClicked (slide->openButton); // "ImageButtonOpened": closes
    EXPECT_FALSE (slide->isOpen());
    EXPECT_EQ (slide->openButton->getName(), "ImageButtonClosed");
    finishClosing();
    EXPECT_EQ (panel->getX(), 1001);
    EXPECT_EQ (host.hidden.back(), panel);
}

TEST_F (SlideFixture, AutoCloseFollowsTheSharedSettingAndItsCheckBox)
{
    EXPECT_TRUE (slide->autoCloseCheckbox->isChecked()); // on unless switched off
    // The box starts checked, so the first click switches it off; false has to come first for the
    // expected values to match.
    for (const bool autoClose : { false, true })
    {
        SCOPED_TRACE (autoClose ? "auto-close" : "stays open");
        slide->autoCloseCheckbox->buttonClicked (slide->autoCloseCheckbox->button);
        EXPECT_EQ (host.storedValue ("shouldCloseImageList"), autoClose ? "1" : "0");
        slide->togglePanel();
        finishOpening();
        EXPECT_EQ (slide->autoCloseCheckbox->isChecked(), autoClose);
        slide->buttonClicked (buttons[1]);
        // A choice closes the panel exactly when the setting is on.
        EXPECT_EQ (slide->isOpen(), ! autoClose);
        // Closes by hand in the round that stays open, so that both rounds finish closed.
        if (slide->isOpen())
            slide->closePanel();
        finishClosing();
    }
}
