/*
 * Tests small toolkit components through the pixels they paint, the geometry they compute and the
 * calls they send to their host. Painting tests draw into an off-screen image and read single
 * pixels, so they need no window. Pop-up tests create a recording host before the component,
 * because constructing the pop-up already calls the host, and then compare the recorded calls in
 * order.
 */
#include "toolkit/SxServices.h"
#include "toolkit/SxSmallComponents.h"
#include <gtest/gtest.h>

namespace
{
juce::Image render (juce::Component& c)
{
    // The image starts cleared to transparent, so alpha 0 in a later check means that nothing was
    // painted there.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

struct FakeHost : SxPopupService
{
    void showModalPopup (juce::Component* c, int mode) override
    {
        calls.add ("show " + c->getName() + " " + juce::String (mode));
    }
    void hideModalPopup (juce::Component* c) override { calls.add ("hide " + c->getName()); }
    juce::Component* getPopupParent() override { return &parent; }
    juce::StringArray calls;
    juce::Component parent;
    // Declared last, so the call list and the parent are built before the host is handed over and
    // are destroyed after this member.
    SxScopedServices services { SxServices { this } };
};

struct Delegate : SxDismissDelegate
{
    // Keeps the name rather than the pointer, since the component may be deleted before the test
    // looks at the list.
    void componentDismissed (juce::Component* c) override { dismissed.add (c->getName()); }
    juce::StringArray dismissed;
};
} // namespace

TEST (SmallComponents, ColourComponentPaintsItsPackedColour)
{
    SxColorComponent c;
    c.setSize (4, 4);
    EXPECT_EQ (render (c).getPixelAt (1, 1).getARGB(), 0xffffffffu); // opaque white before setColor
    c.setColor (1296911871);                                         // 4D4D4DFF: alpha FF, then red, green, blue 4D
    EXPECT_EQ (render (c).getPixelAt (2, 2).getARGB(), 0xff4d4d4du);
    // Gives 0x0000ff80: alpha is the low byte and red the byte above it.
    c.setColor ((int) (0x80u | (0xffu << 8))); // half-transparent red
    const auto p = render (c).getPixelAt (0, 0);
    EXPECT_EQ (p.getAlpha(), 0x80);
    // ARGB images hold colours multiplied by alpha, so converting back at alpha 0x80 can round red
    // slightly below 255.
    EXPECT_GE (p.getRed(), 250);
    EXPECT_EQ (p.getGreen(), 0);
}

TEST (SmallComponents, RoundedPanelWithShadowDrawsInsideA30PixelMargin)
{
    SxRoundedComponent panel ("aboutBoxRounded", 4.5f, false, false, true, false);
    EXPECT_EQ (panel.cornerSetting, 4);
    EXPECT_EQ (panel.outlineThickness, 3.0f);
    EXPECT_EQ (panel.bottomStripHeight, 30);
    panel.setSize (460, 257);
    // The margin comes off every side: 460 - 60 = 400 wide and 257 - 60 = 197 high.
    EXPECT_EQ (panel.shapePath.getBounds(), juce::Rectangle<float> (30, 30, 400, 197));
    ASSERT_TRUE (panel.shadowImage.isValid());
    const auto image = render (panel);
    EXPECT_EQ (image.getPixelAt (230, 128).getARGB(), 0xff353535u); // the panel's grey 0.21
    EXPECT_GT (image.getPixelAt (22, 128).getAlpha(), 0);           // shadow in the margin
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);              // beyond the shadow's reach
    const auto edge = image.getPixelAt (30, 128);                   // the white outline
    EXPECT_GT (edge.getRed(), 150);

    // The shadow is made once; a later size only scales it.
    auto* first = panel.shadowImage.getPixelData();
    panel.setSize (300, 200);
    // Equal pointers mean the very same pixel block, not just an image that looks alike.
    EXPECT_EQ (panel.shadowImage.getPixelData(), first);
}

TEST (SmallComponents, RoundedPanelTitleBarAndBottomStrip)
{
    SxRoundedComponent panel ("panel", 10.0f, true, true, false, true);
    panel.setSize (200, 120);
    // Without a shadow the margin is only 2: 200 - 4 = 196 and 120 - 4 = 116.
    EXPECT_EQ (panel.shapePath.getBounds(), juce::Rectangle<float> (2, 2, 196, 116));
    EXPECT_EQ (panel.bottomStripPath.getBounds(), juce::Rectangle<float> (25, 60, 150, 30));
    const auto image = render (panel);
    EXPECT_EQ (image.getPixelAt (100, 15).getARGB(), 0xff4d4d4du); // title bar (77, 77, 77)
    EXPECT_EQ (image.getPixelAt (100, 75).getARGB(), 0xff3d3d3du); // bottom strip (61, 61, 61)
    EXPECT_EQ (image.getPixelAt (100, 45).getARGB(), 0xff353535u); // body
    EXPECT_GT (image.getPixelAt (3, 116).getAlpha(), 0);           // square bottom corner is filled
    SxRoundedComponent tiny ("tiny", 0.0f, false, false, true, false);
    tiny.setSize (40, 40); // smaller than the margins: an empty shape, no failure
    // Two margins of 30 leave 40 - 60 = -20, which must end as an empty path.
    EXPECT_TRUE (tiny.shapePath.getBounds().isEmpty());
}

TEST (SmallComponents, InputCloseComponentIsModalAndDeletesItselfOnDismiss)
{
    FakeHost host;
    Delegate delegate;
    // The pop-up deletes itself, so a SafePointer watches it: it turns null when the component is
    // destroyed.
    juce::Component::SafePointer<juce::Component> popup = new SxInputCloseComponent ("aboutBox");
    EXPECT_EQ (host.calls.joinIntoString (";"), "show aboutBox 0");
    auto* close = dynamic_cast<SxInputCloseComponent*> (popup.getComponent());
    ASSERT_NE (close, nullptr);
    auto* child = new juce::Component ("child");
    close->addAndMakeVisible (child);
    close->dismissDelegate = &delegate;
    // After this call close and child are dangling; only the SafePointer may still be asked.
    close->dismiss();
    EXPECT_EQ (popup.getComponent(), nullptr); // deleted, with its child
    EXPECT_EQ (host.calls.joinIntoString (";"), "show aboutBox 0;hide aboutBox");
    EXPECT_EQ (delegate.dismissed.joinIntoString (";"), "aboutBox");
}

TEST (SmallComponents, LabelMeasuresItsText)
{
    SxLabel label ("title", "Grunge");
    EXPECT_EQ (label.getName(), "title");
    EXPECT_EQ (label.getText(), "Grunge");
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (label.getFont(), "Grunge", 0.0f, 0.0f);
    // The range 0, -1 takes in all glyphs and true includes white space; the width is cut to a
    // whole number before 5 is added.
    EXPECT_EQ (label.getTextWidth(), (int) glyphs.getBoundingBox (0, -1, true).getWidth() + 5);
    const int narrow = label.getTextWidth();
    label.setText ("Grunge  ", juce::dontSendNotification); // white space counts
    EXPECT_GT (label.getTextWidth(), narrow);
    label.setText ({}, juce::dontSendNotification);
    EXPECT_EQ (label.getTextWidth(), 5);
}

TEST (SmallComponents, BubbleMessageGoesOnTheApplicationComponent)
{
    juce::Component target;
    const float offset[2] = { 10.5f, -3.0f };
    showBubbleMessage (&target, juce::AttributedString ("no host"), offset, 500); // nothing, no failure

    // Created only now, so that the call above really ran without a host.
    FakeHost host;
    host.parent.setSize (400, 300);
    host.parent.addAndMakeVisible (target);
    target.setBounds (50, 60, 20, 10);
    showBubbleMessage (&target, juce::AttributedString ("Saved"), offset, 500);
    juce::BubbleMessageComponent* bubble = nullptr;
    for (auto* c : host.parent.getChildren())
        if (auto* b = dynamic_cast<juce::BubbleMessageComponent*> (c))
            bubble = b;
    ASSERT_NE (bubble, nullptr);
    // The test removes the bubble itself while the parent is still alive, instead of waiting for
    // its 500 ms to pass.
    delete bubble;
}
