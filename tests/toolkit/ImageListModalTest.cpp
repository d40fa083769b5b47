/*
 * Runs the sliding and full-width image panels on a clock that the tests move by hand, so slides,
 * delayed reports and preview timeouts can be checked to the millisecond. Opening a list attaches
 * its panel to the host window; closing moves the panel out and detaches it. Time passes in steps:
 * the clock moves, the animator and the list's timers catch up, and handleUpdateNowIfNeeded
 * delivers a report that has fallen due.
 */
#include "imagecore/datafiles/SettingsFile.h"
#include "PopupTestHost.h"
#include "imagecore/resources/SxNamedImageCache.h"
#include "imagecore/resources/SxResourcePack.h"
#include "resources/gen/PackWriter.h"
#include "support/TestSupport.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/ImageListModal.h"
#include "toolkit/SxClock.h"
#include "toolkit/SxImageListRows.h"
#include "toolkit/SxScroller.h"
#include <gtest/gtest.h>

using tw::test::PopupTestHost;
using tw::test::SlidingPanelHost;

namespace
{
std::vector<uint8_t> pngOf (juce::Colour c)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    image.clear (image.getBounds(), c);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return { (const uint8_t*) out.getData(), (const uint8_t*) out.getData() + out.getDataSize() };
}

struct ModalRecorder : public GenericImageListCallback
{
    void imageChosen (juce::Component*, int index) override { indices.push_back (index); }
    std::vector<int> indices;
};

class SlidingPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        twpack::Entry thumbs { "Panel_Thumbs", {}, {}, false };
        // The grey rises by a tenth per item, from 0.0 to 0.5, so a single pixel tells which item
        // a button shows.
        for (int i = 0; i < 6; ++i)
            thumbs.items.push_back ({ ("Paper_" + juce::String (i) + ".png").toStdString(),
                                      pngOf (juce::Colour::greyLevel (0.1f * (float) i)) });
        ASSERT_TRUE (twpack::writePackFile (temp.file ("pack.bin"), { thumbs }, 0));
        SxResourcePack::setPackFileOverride (temp.file ("pack.bin"));
        SxResourcePack::forgetIndex();
        for (int i = 0; i < 6; ++i)
        {
            SxNamedImageCache::removeImagesNamed ("Panel_ThumbsPaper_" + juce::String (i));
            SxNamedImageCache::removeImagesNamed ("Paper_" + juce::String (i));
        }
        // The host comes first because the row is placed on its controls.
        host = std::make_unique<SlidingPanelHost> (temp);
        row = std::make_unique<SxLabelImageListSlider> ("paperStrengthImageSlider", nullptr, "Paper Strength",
                                                        "Panel_Thumbs", "Papers", false, false, juce::String(), true,
                                                        true, false);
        host->effectControls.addAndMakeVisible (*row);
        row->setBounds (0, 100, 256, 60);
        // Borrowed from the row, so it must not be used after row.reset().
        list = row->imageList;
        list->callback = &recorder;
    }
    void TearDown() override
    {
        // The row goes while the host's controls it sits on still exist, and the pack override is
        // dropped after the list that reads from the pack.
        row.reset();
        host.reset();
        SxResourcePack::setPackFileOverride ({});
        SxResourcePack::forgetIndex();
    }

    // Moves the toolkit's clock on and lets the animation and the list's timers catch up.
    void advance (juce::uint32 ms)
    {
        // The clock moves first, since the two calls below measure their progress by it. A report
        // that falls due is still asynchronous and needs handleUpdateNowIfNeeded.
        clock.advance (ms);
        list->animator.timerCallback();
        list->pollTimers();
    }

    // Declared first, so it is created before the host and the row and destroyed after them.
    SxManualClock clock;
    tw::test::TempFolder temp;
    std::unique_ptr<SlidingPanelHost> host;
    std::unique_ptr<SxLabelImageListSlider> row;
    GenericImageList* list = nullptr;
    ModalRecorder recorder;
};
} // namespace

TEST_F (SlidingPanel, TheRowBuildsAClosedOpenerOverThePacksList)
{
    // The 50 px square leaves 1 px free at the right of the 256 px row, so x is 205, and it
    // reaches the bottom of the 60 px height.
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (256 - 51, 10, 50, 50));
    ASSERT_NE (list->openerButton, nullptr);
    EXPECT_EQ (list->openerButton->getName(), "ImageButtonClosed");
    EXPECT_TRUE (list->openerButton->getNormalImage().isValid()); // item 0
    EXPECT_EQ (list->imageCount, 6);
    EXPECT_EQ (list->buttons.size(), 6u);
    ASSERT_NE (list->panel, nullptr);
    EXPECT_EQ (list->panel->getParentComponent(), nullptr); // attached only while open
    EXPECT_FALSE (list->isOpen());
}

TEST_F (SlidingPanel, OpensBesideTheEffectControlsThenChoosesClosesAndReportsLate)
{
    list->clickOpener();
    auto* panel = list->panel;
    ASSERT_EQ (panel->getParentComponent(), &host->window);
    // The panel starts 1 px outside the 1200 px window. It comes to rest at 1200 - 256 = 944 and,
    // being 306 px wide, reaches to 1250.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (1201, 33, 306, 600));
    EXPECT_TRUE (list->isOpen());
    EXPECT_EQ (list->openerButton->getName(), "ImageButtonOpened");
    ASSERT_EQ (host->shown.size(), 1u);
    EXPECT_EQ (host->shown[0], panel);
    EXPECT_EQ (host->modes[0], 0);

    advance (150);
    EXPECT_LT (panel->getX(), 1201);
    advance (150);
    EXPECT_EQ (panel->getX(), 944); // 50 px lie beyond the right edge
    EXPECT_EQ (panel->getWidth(), 306);
    // Pinned to the main component now: it follows a wider window.
    host->window.setSize (1400, 800);
    EXPECT_EQ (panel->getX(), 1400 - 256);
    host->window.setSize (1200, 800);

    // The grid holds the pack's thumbnails.
    ASSERT_EQ (list->buttons.size(), 6u);
    EXPECT_TRUE (panel->isParentOf (list->buttons[5]));

    // Auto-close is on by default: the panel goes first, the choice is heard 350 ms after the click.
    list->buttonClicked (list->buttons[4]);
    list->handleUpdateNowIfNeeded();
    EXPECT_TRUE (recorder.indices.empty());
    EXPECT_FALSE (list->isOpen());
    EXPECT_EQ (list->openerButton->getName(), "ImageButtonClosed");
    // 300 ms finish the slide and detach the panel, but the report is due at 350. Forcing an
    // update now must yield nothing; after another 50 ms it delivers item 4.
    advance (300);
    EXPECT_EQ (panel->getParentComponent(), nullptr);
    ASSERT_EQ (host->hidden.size(), 1u);
    EXPECT_EQ (host->hidden[0], panel);
    list->handleUpdateNowIfNeeded();
    EXPECT_TRUE (recorder.indices.empty());
    advance (50);
    list->handleUpdateNowIfNeeded();
    EXPECT_EQ (recorder.indices, std::vector<int> ({ 4 }));
    EXPECT_EQ (list->selectedIndex, 4);
    // The opener shows the chosen item.
    EXPECT_EQ (list->openerButton->getNormalImage().getPixelAt (2, 2).getARGB(),
               juce::Colour::greyLevel (0.4f).getARGB());
}

// The grid behind the opener is not on screen until the list opens: its thumbnails are decoded
// then, into buttons that keep the grid's size, and a later opening finds them in place.
TEST_F (SlidingPanel, TheGridsPicturesAreDecodedWhenTheListFirstOpens)
{
    auto pictureOf = [] (juce::Button* b)
    {
        auto* button = dynamic_cast<juce::ImageButton*> (b);
        return button != nullptr ? button->getNormalImage() : juce::Image();
    };
    ASSERT_EQ (list->buttons.size(), 6u);
    std::vector<juce::Rectangle<int>> cells;
    for (auto* button : list->buttons)
    {
        EXPECT_FALSE (pictureOf (button).isValid());
        cells.push_back (button->getBounds());
    }
    // Item 3 is looked up because item 0 already has its picture on the opener.
    EXPECT_FALSE (SxNamedImageCache::getFromName ("Panel_ThumbsPaper_3").isValid());

    for (int opening = 0; opening < 2; ++opening)
    {
        list->clickOpener();
        advance (300);
        ASSERT_TRUE (list->isOpen()) << opening;
        ASSERT_EQ (list->buttons.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
        {
            const auto picture = pictureOf (list->buttons[i]);
            ASSERT_TRUE (picture.isValid()) << i;
            EXPECT_EQ (picture.getPixelAt (4, 4).getARGB(), juce::Colour::greyLevel (0.1f * (float) i).getARGB()) << i;
            EXPECT_EQ (list->buttons[i]->getBounds(), cells[i]) << i;
        }
        list->closePanel();
        // 400 ms cover the whole slide, so the next click on the opener is not ignored as one made
        // while the panel moves.
        advance (400);
    }
    EXPECT_TRUE (SxNamedImageCache::getFromName ("Panel_ThumbsPaper_3").isValid());
}

TEST_F (SlidingPanel, TheAutoCloseSettingIsRememberedAndAChoiceThenReportsAtOnce)
{
    list->clickOpener();
    advance (300);
    auto* box = list->autoCloseCheckbox;
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (list->panel->isParentOf (box));
    // The toolkit's check box, its text in the panel's grey.
    EXPECT_EQ (box->getName(), "shouldCloseImageListCheckbox");
    ASSERT_NE (box->label, nullptr);
    EXPECT_EQ (box->label->getText(), "Check to Auto-Close");
    EXPECT_EQ (box->label->findColour (juce::Label::textColourId), juce::Colour (154, 155, 157));
    EXPECT_TRUE (box->isChecked());
    box->buttonClicked (box->button); // a click turns it off and tells the list
    EXPECT_FALSE (box->isChecked());
    // True is passed as the fallback, so the answer false can come only from a stored value.
    EXPECT_FALSE (host->settings->getBoolValue ("shouldCloseImageList", true));
    // Saved at once: a fresh reader of the file sees it.
    SettingsFile reread (temp.file ("settings.xml"), false);
    EXPECT_FALSE (reread.getBoolValue ("shouldCloseImageList", true));

    // The clock is not moved here: with auto-close off, the report waits neither for a slide nor
    // for the 350 ms, and the panel stays attached.
    list->buttonClicked (list->buttons[1]);
    list->handleUpdateNowIfNeeded();
    EXPECT_EQ (recorder.indices, std::vector<int> ({ 1 }));
    EXPECT_TRUE (list->isOpen());
    EXPECT_EQ (list->panel->getParentComponent(), &host->window);

    // Close with the Close button, reopen: still off.
    list->buttonClicked (list->cancelButton);
    advance (300);
    EXPECT_EQ (list->panel->getParentComponent(), nullptr);
    list->clickOpener();
    EXPECT_FALSE (list->autoCloseCheckbox->isChecked());
    // Lets the slide finish before TearDown takes the row apart.
    advance (300);
}

TEST_F (SlidingPanel, EscapeClosesWithoutAChoiceAndClicksDuringTheSlideAreIgnored)
{
    list->clickOpener();
    advance (100);
    // This call and the next fall 100 ms into a slide of 300. Had either been obeyed, the panel
    // would not be open at 944 when the slide ends.
    list->clickOpener(); // the opener while the panel moves: ignored
    list->closePanel();
    advance (200);
    ASSERT_TRUE (list->isOpen());
    EXPECT_EQ (list->panel->getX(), 944);

    // Escape counts as handled and returns true; the letter returns false, so it can travel on to
    // other listeners.
    EXPECT_TRUE (list->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), list->panel));
    EXPECT_FALSE (list->keyPressed (juce::KeyPress ('a'), list->panel));
    EXPECT_FALSE (list->isOpen());
    advance (300);
    // Together with the step before this makes 700 ms, well past the 350 ms delay, so a report
    // that was merely late would be heard.
    advance (400);
    list->handleUpdateNowIfNeeded();
    EXPECT_TRUE (recorder.indices.empty());
    EXPECT_EQ (list->panel->getParentComponent(), nullptr);

    // A click outside the modal panel dismisses it: the container closes it through its list.
    list->clickOpener();
    advance (300);
    auto* container = dynamic_cast<ImageListModalContainer*> (list->panel);
    ASSERT_NE (container, nullptr);
    EXPECT_EQ (container->owner, list);
    container->dismiss();
    EXPECT_FALSE (list->isOpen());
    advance (300);
}

TEST_F (SlidingPanel, FullWidthOpensAndClosesWithoutAnimationOrCheckBox)
{
    // A local list on the host's window, so it is destroyed before TearDown removes the host. The
    // first constructor argument selects full width.
    GenericImageList wide (true, false, {}, false);
    host->window.addAndMakeVisible (wide);
    wide.setImageSource ("Panel_Thumbs", {});
    wide.columns = 3;
    wide.hasOpener = true;
    wide.setSize (50, 50);
    wide.rebuild();
    ModalRecorder heard;
    wide.callback = &heard;

    wide.clickOpener();
    ASSERT_NE (wide.panel, nullptr);
    EXPECT_EQ (wide.panel->getBounds(), juce::Rectangle<int> (0, 0, 1200, 800));
    EXPECT_TRUE (host->shown.empty()); // not modal
    clock.advance (1);                 // the pinning follows on the next tick
    wide.pollTimers();
    host->window.setSize (1300, 700);
    EXPECT_EQ (wide.panel->getBounds(), juce::Rectangle<int> (0, 0, 1300, 700));
    ASSERT_NE (wide.autoCloseCheckbox, nullptr);
    // The check box is still created, so the pointer is valid, but it is not on show.
    EXPECT_FALSE (wide.autoCloseCheckbox->isShowing());
    ASSERT_NE (wide.cancelButton, nullptr);
    EXPECT_TRUE (wide.panel->isParentOf (wide.cancelButton));

    wide.buttonClicked (wide.buttons[2]);
    // The panel jumps to 1 px beyond the 1300 px window without a slide and is detached on the
    // next tick. That 1 ms and the following 349 make up the 350 until the report.
    EXPECT_EQ (wide.panel->getX(), 1301);
    clock.advance (1);
    wide.pollTimers();
    EXPECT_EQ (wide.panel->getParentComponent(), nullptr);
    clock.advance (349);
    wide.pollTimers();
    wide.handleUpdateNowIfNeeded();
    EXPECT_EQ (heard.indices, std::vector<int> ({ 2 }));
}

TEST_F (SlidingPanel, BuildOnOpenMakesTheGridOnlyWhileOpen)
{
    list->buildOnOpen = true;
    // The row has built its grid by now and rebuild leaves a built list alone, so the panel is
    // cleared first for the new setting to take effect.
    list->clearPanel();
    list->rebuild();
    EXPECT_TRUE (list->buttons.empty());
    list->clickOpener();
    EXPECT_EQ (list->buttons.size(), 6u);
    advance (300);
    list->closePanel();
    advance (300);
    EXPECT_TRUE (list->buttons.empty());
    // Closing discards the panel together with its grid, while a list without this setting keeps
    // both for the next opening.
    EXPECT_EQ (list->panel, nullptr);
}

TEST_F (SlidingPanel, HoverPreviewsShowOneAtATimeAndCloseByThemselves)
{
    ImageListButton first ("0"), second ("1");
    host->window.addAndMakeVisible (first);
    host->window.addAndMakeVisible (second);
    first.setBounds (10, 10, 60, 60);
    second.setBounds (80, 10, 60, 60);
    const juce::Image picture (juce::Image::RGB, 4, 4, true);
    first.setImages (true, true, true, picture, 1.0f, {}, picture, 1.0f, {}, picture, 0.7f, {}, 0.0f);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The events are made by hand and passed straight to mouseEnter, so no real pointer has to
    // move.
    const juce::MouseEvent enterFirst (source, {}, {}, 0, 0, 0, 0, 0, &first, &first, juce::Time(), {}, juce::Time(), 1,
                                       false);
    first.mouseEnter (enterFirst);
    EXPECT_TRUE (first.isPreviewOpen());
    ASSERT_NE (first.hoverComponent, nullptr);
    EXPECT_EQ (first.hoverComponent->getWidth(), 300);
    EXPECT_EQ (first.hoverComponent->button, &first);

    const juce::MouseEvent enterSecond (source, {}, {}, 0, 0, 0, 0, 0, &second, &second, juce::Time(), {}, juce::Time(),
                                        1, false);
    // The second button has no picture, yet its preview opens. The current owner and call-out are
    // static and shared by the buttons, so at most one preview is on record.
    second.mouseEnter (enterSecond);
    EXPECT_FALSE (first.isPreviewOpen());
    EXPECT_TRUE (second.isPreviewOpen());
    EXPECT_EQ (ImageListButton::currentHoverOwner, &second);

    // Stops 1 ms short of the limit and then lands on it, which pins the moment exactly: open at
    // the limit less 1, closed at the limit.
    clock.advance (ImageListButton::previewTimeoutMs - 1);
    second.pollTimers();
    EXPECT_TRUE (second.isPreviewOpen());
    clock.advance (1);
    second.pollTimers();
    EXPECT_FALSE (second.isPreviewOpen());
    EXPECT_EQ (ImageListButton::currentHoverCallOut, nullptr);
}
