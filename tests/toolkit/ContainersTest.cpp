/*
 * Checks small interface components by building them, calling their methods directly and reading
 * back pixels, child counts or logged callbacks. Painting goes through paintOf, which draws one
 * component over a mid-grey backdrop so that untouched pixels can be told from drawn ones. The
 * slide-in case needs no waiting: it advances a manual clock and then calls pollTimers, in that
 * order, to let the elapsed time take effect. The picture case registers a temporary folder and
 * has to unregister it before it ends.
 */
#include "PopupTestHost.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCategoryImageList.h"
#include "toolkit/SxClock.h"
#include "toolkit/SxContainers.h"
#include <gtest/gtest.h>
#include <memory>

namespace
{
struct Refreshable : public SxComponent
{
    int refreshed = 0;
    void updateFromModel() override { ++refreshed; }
};

// Calls paint directly, so child components are not drawn and no window is needed. A pixel still
// at (64, 64, 64) means the component drew nothing there.
juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    image.clear (image.getBounds(), juce::Colour (64, 64, 64));
    juce::Graphics g (image);
    c.paint (g);
    return image;
}

struct SlideLog : public SxSlideInComponentDelegate
{
    juce::StringArray calls;
    void slideInCloseRequested (SxSlideInComponent*) override { calls.add ("close"); }
    void slideInDismissed (SxSlideInComponent*) override { calls.add ("dismissed"); }
};

// Stands in for the owner: it remembers which component it was asked to paint, so the test can
// check both the colour and the sender.
struct Painter : public SxPaintComponentCallback
{
    juce::Component* painted = nullptr;
    void paintComponent (juce::Component* c, juce::Graphics& g) override
    {
        painted = c;
        g.fillAll (juce::Colours::orange);
    }
};
} // namespace

TEST (Containers, RefreshReachesDirectChildrenOnly)
{
    // A plain component does not delete its children: the nested one is the test's to delete,
    // after the container (and the plain component with it) has gone.
    auto nested = std::make_unique<Refreshable>();
    SxUIComponent container ("ui");
    auto* direct = new Refreshable();
    auto* plain = new juce::Component();
    container.addAndMakeVisible (direct);
    container.addAndMakeVisible (plain);
    plain->addAndMakeVisible (nested.get());
    container.updateFromModel();
    EXPECT_EQ (direct->refreshed, 1);
    EXPECT_EQ (nested->refreshed, 0);
}

TEST (Containers, TheOwnerPaintsAPaintComponent)
{
    Painter painter;
    SxPaintComponent c ("painted", &painter);
    c.setSize (4, 4);
    EXPECT_EQ (paintOf (c).getPixelAt (2, 2), juce::Colours::orange);
    EXPECT_EQ (painter.painted, &c);
}

TEST (Containers, BorderBarAndBadgeDrawWhereTheySay)
{
    SxBorderComponent border (juce::Colour (150, 150, 150));
    border.setSize (10, 10);
    const auto b = paintOf (border);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (b.getPixelAt (i, 0), juce::Colour (150, 150, 150));
        EXPECT_EQ (b.getPixelAt (9, i), juce::Colour (150, 150, 150));
    }
    // Just inside the grey outline lies a black line, seen here one pixel in from the left and
    // from the bottom. The centre keeps the backdrop.
    EXPECT_EQ (b.getPixelAt (1, 5), juce::Colours::black);
    EXPECT_EQ (b.getPixelAt (5, 8), juce::Colours::black);
    EXPECT_EQ (b.getPixelAt (5, 5), juce::Colour (64, 64, 64));

    ScColorVerticalBar bar;
    bar.setSize (6, 8);
    // The bytes run blue, green, red, alpha from the top: 0x30 is 48, 0x20 is 32, 0x1f is 31 and
    // 0xff is opaque.
    bar.setColor ((int) 0x30201fffu); // opaque (31, 32, 48)
    const auto v = paintOf (bar);
    for (int y = 0; y < 8; ++y)
    {
        EXPECT_EQ (v.getPixelAt (0, y), juce::Colour (31, 32, 48));
        EXPECT_EQ (v.getPixelAt (1, y), juce::Colour (64, 64, 64));
    }

    SxNotificationCircleComponent badge;
    badge.setSize (40, 40);
    badge.setColor ((int) 0x000000ffu);
    const auto n = paintOf (badge);
    EXPECT_EQ (n.getPixelAt (0, 0), juce::Colours::black) << "the background outside the disc";
    int white = 0, red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto p = n.getPixelAt (x, y);
            // Testing green as well as red keeps the pure red disc out of the white count. The
            // threshold of 200 lets in lightly blended text edges.
            white += p.getRed() > 200 && p.getGreen() > 200 ? 1 : 0;
            red += p == juce::Colours::red ? 1 : 0;
        }
    EXPECT_GT (white, 20) << "the text is drawn";
    EXPECT_GT (red, 400);
}

TEST (Containers, SlideInClosesDeletesAfterOneSecondAndASecondCloseRestartsIt)
{
    SxManualClock clock;
    tw::test::PopupTestHost host (false);
    SlideLog log;
    // The slide-in deletes itself, so the test holds a SafePointer, which turns null at that
    // moment, and never deletes the object.
    juce::Component::SafePointer<SxSlideInComponent> slide (new SxSlideInComponent ("slide", &log));
    slide->showPanel ("Options", new juce::Component(), "Done");
    EXPECT_EQ (slide->getParentComponent(), &host.window);
    EXPECT_EQ (slide->getX(), host.window.getWidth()) << "starts just outside the right edge";
    ASSERT_EQ (host.shown.size(), 1u);
    EXPECT_EQ (slide->insideComponent->getNumChildComponents(), 1);

    slide->closePanel();
    EXPECT_EQ (log.calls, juce::StringArray ("close"));
    EXPECT_EQ (host.hidden.size(), 1u);
    clock.advance (900);
    slide->pollTimers();
    slide->dismiss();
    EXPECT_EQ (log.calls, juce::StringArray ({ "close", "dismissed" }));
    // The second close came at 900 ms, so deletion is due at 1900. This poll happens at 1800: had
    // the first deadline of 1000 still counted, the component would be gone by now.
    clock.advance (900);
    slide->pollTimers();
    EXPECT_NE (slide.getComponent(), nullptr) << "the second close restarted the second";
    clock.advance (100);
    slide->pollTimers();
    EXPECT_EQ (slide.getComponent(), nullptr);
}

TEST (Containers, NamedPicturesNeedBothNamesAndBothFiles)
{
    juce::TemporaryFile holder;
    auto folder = holder.getFile();
    folder.createDirectory();
    sxdevimages::setFolder (folder);
    {
        // The inner scope closes the stream before anything tries to load the picture, so the file
        // is complete on disk.
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        image.clear (image.getBounds(), juce::Colours::green);
        juce::FileOutputStream out (folder.getChildFile ("a.png"));
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    SxImageButton button ("b");
    SxNamedButtonImages names;
    sxSetNormalImageName (button, names, "a.png");
    EXPECT_FALSE (button.getNormalImage().isValid()) << "one name is still empty";
    sxSetOverImageName (button, names, "missing.png");
    EXPECT_FALSE (button.getNormalImage().isValid()) << "a file is missing";
    sxSetOverImageName (button, names, "a.png");
    EXPECT_TRUE (button.getNormalImage().isValid());
    EXPECT_TRUE (sxdevimages::load ("../a.png").isNull()) << "names never leave the folder";
    // The folder setting outlives the button, so it is reset before the directory is deleted.
    sxdevimages::setFolder ({});
    folder.deleteRecursively();
}

TEST (CategoryList, AnEmptyCategoryBuildsNothingAndRebuildsStackNewLayers)
{
    CategoryImageListButton button;
    button.setSize (60, 60);
    button.setCategory ({});
    EXPECT_EQ (button.getNumChildComponents(), 0);
    EXPECT_EQ (button.imageButton, nullptr);

    const SxCategoryPairs pairs { { "Paper", "NoSuchPack" } };
    button.buildButton (pairs); // a missing pack: no picture, but no failure
    EXPECT_EQ (button.getNumChildComponents(), 3);
    ASSERT_NE (button.imageButton, nullptr);
    // The 60 x 60 button leaves a margin of 2 on each side: 60 - 2 * 2 = 56.
    EXPECT_EQ (button.imageButton->getBounds(), juce::Rectangle<int> (2, 2, 56, 56));
    EXPECT_EQ (button.getChildComponent (2)->getName(), "TempImageComp");
    // The count goes from 3 to 5, so a rebuild adds to the layers already there instead of
    // clearing them first.
    button.buildButton (pairs);
    EXPECT_EQ (button.getNumChildComponents(), 5) << "a second shadow and border on top";
    EXPECT_EQ (button.getIndexOfChildComponent (button.imageButton), 2);
}
