/*
 * Drives the strip of preset thumbnails through its whole life: listing a style folder, laying out
 * buttons, picking, editing, deleting, favourites, hover call-outs and the cache of decoded
 * pictures. A test typically builds a StripFixture, writes files into its folder, calls rebuild
 * and then reads the strip's child components or sends it mouse events. The strip's time is a
 * manual clock, so a timed effect shows after the clock is advanced and the timers are polled, in
 * that order. The picture cache outlives a fixture and is shared by the process, so tests that
 * count decodes clear it first.
 */
#include "PresetFixtures.h"
#include "imagecore/ImageFixtures.h"
#include "support/TestSupport.h"
#include "imagecore/pixels/SxImage.h"
#include "panels/PresetPictureCache.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxScroller.h"
#include <sys/stat.h>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>

using namespace tw::test;

namespace
{
// Keeps the reported files by name alone, in the order of the calls, so that expectations need not
// contain the path of the temporary folder.
struct Reports : public PresetImageListCallback
{
    void presetChosen (const juce::File& f) override { chosen.add (f.getFileName()); }
    void presetDeleted (const juce::File& f) override { deleted.add (f.getFileName()); }
    juce::StringArray chosen, deleted;
};

// Owns one strip together with the clock, hosts and folder it works against. The strip starts
// unlisted: a test adds its files first and then calls rebuild, and does so again to see later
// changes on disk.
struct StripFixture
{
    // The members are already constructed when this body runs, so the clock, the hosts and the
    // folder exist before the strip is made. The favourites go into the settings first, so the
    // strip finds them whichever moment it reads them.
    explicit StripFixture (const juce::String& favourites = {})
    {
        if (favourites.isNotEmpty())
            host.settings.setValue ("presetFavString", favourites);
        strip = std::make_unique<PresetImageList> ("Classic", 0);
        strip->callback = &reports;
        popups.parent.setSize (1200, 400);
        popups.parent.addAndMakeVisible (*strip);
        // The size is what the geometry expectations are worked out from: 113 high gives
        // thumbnails of 76 pixels, and 1000 wide decides whether the row is centred or scrolls.
        strip->setBounds (0, 28, 1000, 113);
    }
    ~StripFixture()
    {
        // The open call-out is reached through static functions and belongs to no single strip. It
        // is closed while the button it was opened for still exists, and so does not carry over
        // into the next test.
        PresetImageListButton::closeHoverCallOut();
        strip.reset();
    }
    // Reads the names from left to right on screen, not in the order of the buttons vector,
    // because the two need not agree. It sorts a copy and leaves the strip's own vector alone; x
    // is enough as the thumbnails form one row.
    juce::StringArray order() const
    {
        juce::StringArray names;
        std::vector<PresetImageListButton*> sorted (strip->buttons);
        std::sort (sorted.begin(), sorted.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
        for (auto* b : sorted)
            names.add (b->preset.getFileName());
        return names;
    }
    // Null means that the file is not listed, which some tests rely on as an answer. Look a button
    // up again after a rebuild instead of keeping the pointer.
    PresetImageListButton* button (const juce::String& fileName) const
    {
        for (auto* b : strip->buttons)
            if (b->preset.getFileName() == fileName)
                return b;
        return nullptr;
    }
    // The position in the buttons vector also selects the file's entry in deleteBadges and
    // favouriteStars. It says nothing about the place on screen, and -1 for an unlisted file must
    // not be used as an index.
    int indexOf (const juce::String& fileName) const
    {
        for (int i = 0; i < (int) strip->buttons.size(); ++i)
            if (strip->buttons[(size_t) i]->preset.getFileName() == fileName)
                return i;
        return -1;
    }
    // A press on a thumbnail held for ms, then released: the button first, then the strip.
    void pressThumbnail (const juce::String& fileName, juce::uint32 holdMs, int dragBy = 0)
    {
        auto* b = button (fileName);
        const juce::Point<int> p (10, 10);
        b->mouseDown (mouseAt (*b, p, p));
        strip->mouseDown (mouseAt (*b, p, p));
        // The current point moves sideways by dragBy while the press point stays p, here and in
        // both releases, so the distance dragged is the same in every event.
        if (dragBy != 0)
            strip->mouseDrag (mouseAt (*b, p + juce::Point<int> (dragBy, 0), p));
        // The clock moves before the poll, so a long press that falls due within holdMs takes
        // effect between press and release, as it would under a real finger.
        clock.advance (holdMs);
        strip->pollTimers();
        // Polling can run work that rebuilds the list, so b is confirmed to be the listed button
        // still before it receives the release. A failed assertion leaves this helper only; the
        // calling test goes on.
        auto* again = button (fileName);
        ASSERT_EQ (again, b);
        b->mouseUp (mouseAt (*b, p + juce::Point<int> (dragBy, 0), p));
        strip->mouseUp (mouseAt (*b, p + juce::Point<int> (dragBy, 0), p));
    }
    // Ends the fades in one step: 400 ms pass and the animator's callback is then run by hand.
    // Call it before comparing a badge's or star's alpha with exactly 0 or 1 after a change of
    // mode.
    void finishFades()
    {
        clock.advance (400);
        strip->animator.timerCallback();
    }

    SxManualClock clock;
    FakePopupHost popups;
    FakeBarHost host;
    StyleFolder folder;
    Reports reports;
    // Declared last because the strip points at reports and works with the hosts and the clock
    // above it, which therefore have to outlive it.
    std::unique_ptr<PresetImageList> strip;
};
} // namespace

// Thumbnails repeat every 81 pixels, 76 for the picture and 5 for the gap, after a first gap of 5.
// The three buttons thus start at x 5, 86 and 167.
TEST (PresetStrip, GeometryFollowsTheStripHeight)
{
    StripFixture f;
    for (auto* n : { "a.pre", "b.pre", "c.pre" })
        f.folder.add (n);
    f.strip->rebuild();
    ASSERT_EQ (f.strip->buttons.size(), 3u);
    EXPECT_EQ (f.strip->itemSize, 76.0f);
    EXPECT_EQ (f.strip->labelHeight, 24);
    for (int i = 0; i < 3; ++i)
    {
        auto* b = f.strip->buttons[(size_t) i];
        EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (5 + 81 * i, 5, 76, 76));
        ASSERT_NE (b->label, nullptr);
        EXPECT_EQ (b->label->getWidth(), 75);
        EXPECT_EQ (b->label->getHeight(), 24);
        // The label touches the lower edge of its thumbnail: 5 above plus 76 of picture is 81.
        EXPECT_EQ (b->label->getY(), 81);
        // A label of 75 pixels cannot share an exact integer centre with a thumbnail of 76, hence
        // the tolerance of one.
        EXPECT_NEAR (b->label->getBounds().getCentreX(), b->getBounds().getCentreX(), 1);
        // The delete badge sits 3 pixels in from the left edge and 2 below the top. The star ends
        // at 49 + 23 = 72, 4 pixels short of the right edge, and starts 5 below the top.
        EXPECT_EQ (f.strip->deleteBadges[i]->getBounds(), juce::Rectangle<int> (5 + 81 * i + 3, 7, 29, 29));
        EXPECT_EQ (f.strip->favouriteStars[i]->getBounds(), juce::Rectangle<int> (5 + 81 * i + 49, 10, 23, 23));
    }
    // Three steps of 81 and one closing gap of 5 make 248, so the row has the same margin at both
    // ends.
    EXPECT_EQ (f.strip->insideComponent->getWidth(), 81 * 3 + 5);
    // Narrower than the strip less 60: the scroller is centred.
    EXPECT_EQ (f.strip->scroller->getBounds(), juce::Rectangle<int> ((1000 - 248) / 2, 0, 248, 113));
}

// Forty thumbnails need 81 * 40 + 5 = 3245 pixels, far more than the strip's 1000. The scroller
// then takes the full width from x 0 and the inner component keeps its whole length to scroll in.
TEST (PresetStrip, ManyPresetsFillTheStripAndScroll)
{
    StripFixture f;
    for (int i = 0; i < 40; ++i)
        f.folder.add ("p" + juce::String (i).paddedLeft ('0', 2) + ".pre");
    f.strip->rebuild();
    EXPECT_EQ (f.strip->insideComponent->getWidth(), 81 * 40 + 5);
    EXPECT_EQ (f.strip->scroller->getBounds(), juce::Rectangle<int> (0, 0, 1000, 113));
    // One row: every thumbnail at y 5.
    for (auto* b : f.strip->buttons)
        EXPECT_EQ (b->getY(), 5);
}

// The files are added out of order and with mixed case, beside a text file, a picture and a folder
// whose name ends in .pre. None of these three may become a button, so both the extension and the
// kind of entry count.
TEST (PresetStrip, ListsPresetFilesOnlySortedIgnoringCaseWithLayerBadges)
{
    StripFixture f;
    f.folder.add ("beta.pre");
    f.folder.add ("Alpha.pre");
    f.folder.add ("gamma.prel");
    f.folder.add ("notes.txt");
    f.folder.add ("Alpha.jpg", jpegOf (juce::Colours::red));
    f.folder.folder.getChildFile ("folder.pre").createDirectory();
    f.strip->rebuild();
    EXPECT_EQ (f.order(), juce::StringArray ({ "Alpha.pre", "beta.pre", "gamma.prel" }));
    ASSERT_EQ (f.strip->layerBadges.size(), 1);
    // Layer badges exist just for .prel files, so their array does not run parallel to the
    // buttons. Each badge carries the index of its button as text in its name instead.
    EXPECT_EQ (f.strip->layerBadges[0]->getName(), juce::String (f.indexOf ("gamma.prel")));
    EXPECT_EQ (f.strip->layerBadges[0]->getAlpha(), 1.0f);
}

// Opening a pipe for reading normally blocks until a writer appears, so a single read of one would
// hang the listing. beta.jpg puts a pipe where a sibling picture is looked for: beta.pre stays
// listed but has no picture.
TEST (PresetStrip, PipesAndLinkedFoldersAreNeitherListedNorRead)
{
    StripFixture f;
    f.folder.add ("Alpha.pre");
    f.folder.add ("beta.pre");
    const auto pipes = { f.folder.folder.getChildFile ("piped.pre"), f.folder.folder.getChildFile ("beta.jpg"),
                         f.folder.folder.getChildFile ("piped.prel") };
    for (const auto& pipe : pipes)
        ASSERT_TRUE (tw::test::makePipe (pipe));
    // The link leads back to the folder that holds it, under a name that would pass for a preset
    // by its extension.
    ASSERT_TRUE (f.folder.folder.createSymbolicLink (f.folder.folder.getChildFile ("loop.pre"), true));

    // The guard has to be in place before the rebuild, so that a read stuck on a pipe is released
    // and reported as a failure instead of stopping the run.
    tw::test::PipeWatchdog guard (pipes);
    f.strip->rebuild();
    EXPECT_EQ (f.order(), juce::StringArray ({ "Alpha.pre", "beta.pre" }));
    EXPECT_FALSE (f.button ("beta.pre")->getNormalImage().isValid());
    EXPECT_FALSE (guard.hadToRelease()) << "the strip waited on a pipe";
}

// The setting is a row of names without extension, each ended by a semicolon. It decides which
// presets come first but not their order among themselves: "gamma;Alpha;" still shows Alpha before
// gamma.
TEST (PresetStrip, FavouritesComeFirstInSortedOrder)
{
    struct Case
    {
        const char* setting;
        std::vector<const char*> order;
    };
    const Case cases[] = {
        { "", { "Alpha.pre", "beta.pre", "gamma.prel" } },
        { "gamma;Alpha;", { "Alpha.pre", "gamma.prel", "beta.pre" } },
        // The name after the last ";" is no favourite.
        { "gamma;beta", { "gamma.prel", "Alpha.pre", "beta.pre" } },
        { "  beta;  ", { "beta.pre", "Alpha.pre", "gamma.prel" } },
        { "nothing;here;", { "Alpha.pre", "beta.pre", "gamma.prel" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setting);
        // Each case needs a fixture of its own because the setting is handed over when the strip
        // is made.
        StripFixture f (c.setting);
        for (auto* n : { "beta.pre", "Alpha.pre", "gamma.prel" })
            f.folder.add (n);
        f.strip->rebuild();
        juce::StringArray expected;
        for (auto* n : c.order)
            expected.add (n);
        EXPECT_EQ (f.order(), expected);
        // Favourites show their star as a marker, others none.
        for (auto* n : c.order)
        {
            const bool favourite = f.strip->favouriteStars[f.indexOf (n)]->getAlpha() == 1.0f;
            const auto name = juce::File (n).getFileNameWithoutExtension();
            // Asking for the name with its semicolon repeats the rule of the setting: in
            // "gamma;beta" it finds "gamma;" but no "beta;". A plain substring search is enough,
            // as no name in the table is the ending of another.
            EXPECT_EQ (favourite, juce::String (c.setting).contains (name + ";")) << n;
            EXPECT_FALSE (clickable (f.strip->favouriteStars[f.indexOf (n)]));
        }
    }
}

// A sibling .jpg comes before the picture embedded in the preset. Whatever cannot be read as a
// picture leaves a listed button with an invalid image, so a damaged preset can still be seen and
// picked.
TEST (PresetStrip, PictureSourcesInTheirOrderAndDamagedFilesGiveEmptyButtons)
{
    StripFixture f;
    const auto red = jpegOf (juce::Colours::red), blue = jpegOf (juce::Colours::blue);
    struct Case
    {
        const char* file;
        juce::MemoryBlock bytes;
        juce::Colour expected; // transparent: no picture
    };
    // The size of an intact preset is the yardstick for the damaged ones: an offset of goodSize +
    // 10 lies just beyond the data, and half of goodSize cuts the file off.
    const auto goodSize = ver3Preset (blue).getSize();
    std::vector<Case> cases;
    cases.push_back ({ "sibling.pre", ver3Preset (blue), juce::Colours::red });
    cases.push_back ({ "embedded.pre", ver3Preset (blue), juce::Colours::blue });
    cases.push_back ({ "offsetPastEnd.pre", ver3Preset (blue, (int) goodSize + 10), {} });
    // Offset 4 points back into the preset's own header, so the bytes found there are no picture.
    cases.push_back ({ "offsetIntoHeader.pre", ver3Preset (blue, 4), {} });
    // The largest 32-bit signed value: adding a length to it would overflow, so a range check
    // written as offset plus length has to be done in a wider type or the other way round.
    cases.push_back ({ "hugeOffset.pre", ver3Preset (blue, 0x7fffffff), {} });
    cases.push_back ({ "truncated.pre", juce::MemoryBlock (ver3Preset (blue).getData(), goodSize / 2), {} });
    // Five bytes hold the tag and just the first byte of the offset that follows, so the header
    // itself is incomplete.
    cases.push_back ({ "headerOnly.pre", juce::MemoryBlock ("VER3\x0c", 5), {} });
    cases.push_back ({ "notAPreset.pre", juce::MemoryBlock ("hello world, no preset here", 27), {} });
    cases.push_back ({ "empty.pre", juce::MemoryBlock(), {} });
    for (auto& c : cases)
        f.folder.add (c.file, c.bytes);
    f.folder.add ("sibling.jpg", red);
    // The data begins like a JPEG and then breaks off into text, so a look at the first bytes
    // accepts it and decoding is what fails. The twelfth byte is the literal's closing zero.
    f.folder.add ("broken.jpg", juce::MemoryBlock ("\xff\xd8\xff garbage", 12));
    f.folder.add ("broken.pre", ver3Preset (blue));
    // A pipe and a dangling link in the folder must neither block nor break the strip.
    ::mkfifo (f.folder.folder.getChildFile ("pipe.pre").getFullPathName().toRawUTF8(), 0600);
    f.folder.folder.getChildFile ("nowhere.pre").createSymbolicLink (f.folder.folder.getChildFile ("missing"), true);

    f.strip->rebuild();
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        auto* b = f.button (c.file);
        ASSERT_NE (b, nullptr);
        const auto picture = b->getNormalImage();
        if (c.expected.isTransparent())
        {
            EXPECT_FALSE (picture.isValid());
        }
        else
        {
            // JPEG is lossy, so the colour is compared within a tolerance instead of exactly.
            EXPECT_TRUE (near (centreOf (picture), c.expected));
        }
    }
    // A damaged sibling picture is an empty button, not the embedded one.
    EXPECT_FALSE (f.button ("broken.pre")->getNormalImage().isValid());
    // Whether the pipe is listed is left open here; if it is, its button has to be empty.
    if (auto* pipe = f.button ("pipe.pre"))
    {
        EXPECT_FALSE (pipe->getNormalImage().isValid());
    }
}

// At four bytes a pixel, 11000 x 12000 needs 528 million bytes, so the declared size has to be
// judged before the pixels are decoded. An oversized PNG counts as no picture, while a JPEG can be
// decoded at a reduced scale and still gives one.
TEST (PresetStrip, PicturesTooLargeForAThumbnailCountAsMissingOrComeReduced)
{
    StripFixture f;
    auto block = [] (const tw::test::Bytes& b) { return juce::MemoryBlock (b.data(), b.size()); };
    const auto blue = jpegOf (juce::Colours::blue);
    // A few kilobytes each, declaring 11000 x 12000 pixels: half a gigabyte decoded in full.
    f.folder.add ("hugePng.pre", ver3Preset (blue));
    f.folder.add ("hugePng.jpg", block (tw::test::pngDeclaring (11000, 12000)));
    f.folder.add ("hugeJpeg.pre", ver3Preset (blue));
    f.folder.add ("hugeJpeg.jpg", block (tw::test::jpegDeclaring (11000, 12000)));
    f.folder.add ("hugeEmbedded.pre", ver3Preset (block (tw::test::pngDeclaring (11000, 12000))));
    f.folder.add ("small.pre", ver3Preset (blue));

    f.strip->rebuild();
    ASSERT_EQ (f.strip->buttons.size(), 4u);
    // The oversized sibling also hides the usable blue picture embedded in hugePng.pre: there is
    // no falling back to the second source.
    EXPECT_FALSE (f.button ("hugePng.pre")->getNormalImage().isValid());
    EXPECT_FALSE (f.button ("hugeEmbedded.pre")->getNormalImage().isValid());
    const auto reduced = f.button ("hugeJpeg.pre")->getNormalImage();
    ASSERT_TRUE (reduced.isValid());
    // The strip may choose any reduced size, so the check is against the decoder's shared limits
    // and not against fixed numbers.
    EXPECT_TRUE (tw::thumbnailDecodeLimits.fits (reduced.getWidth(), reduced.getHeight()))
        << reduced.getWidth() << "x" << reduced.getHeight();
    // An ordinary preset in the same listing keeps its picture, so one oversized neighbour does
    // not spoil the rest.
    EXPECT_TRUE (near (centreOf (f.button ("small.pre")->getNormalImage()), juce::Colours::blue));
}

// A rendered preview ranks above both the sibling and the embedded picture. It lives in
// renderedCache, apart from the buttons, which is how it comes back after a rebuild.
TEST (PresetStrip, RenderedPreviewReplacesPicturesAndSurvivesRebuilds)
{
    StripFixture f;
    const auto preset = f.folder.add ("X.pre", ver3Preset (jpegOf (juce::Colours::blue)));
    f.folder.add ("X.jpg", jpegOf (juce::Colours::red));
    f.strip->rebuild();
    EXPECT_TRUE (near (centreOf (f.button ("X.pre")->getNormalImage()), juce::Colours::red));

    SxImageRgbaBytes rendered (8, 8);
    rendered.fill (0x00ff00ffu); // opaque green (bytes alpha, red, green, blue from the lowest)
    f.strip->setRenderedImage (preset, &rendered);
    const auto shown = centreOf (f.button ("X.pre")->getNormalImage());
    EXPECT_TRUE (near (shown, juce::Colours::lime));
    f.strip->rebuild();
    // Both colours come from the same uncompressed pixels, so they can be compared exactly here.
    EXPECT_EQ (centreOf (f.button ("X.pre")->getNormalImage()), shown);
    // The strip keeps its own copy.
    rendered.fill (0u);
    f.strip->rebuild();
    EXPECT_EQ (centreOf (f.button ("X.pre")->getNormalImage()), shown);
    // A second preview for the file replaces the first, in one entry.
    f.strip->setRenderedImage (preset, &rendered);
    EXPECT_EQ (f.strip->renderedCache.size(), 1u);

    // With the previews gone the next listing falls back to the files, where the red sibling again
    // wins over the blue embedded picture.
    f.strip->clearRenderedThumbnails();
    f.strip->rebuild();
    EXPECT_TRUE (near (centreOf (f.button ("X.pre")->getNormalImage()), juce::Colours::red));
}

// A press ends in one of three ways: a click, edit mode, or nothing. The cases sit on both sides
// of the 8 pixel drag limit, and show that a long press opens edit mode only when the host has a
// photo and otherwise counts as a click.
TEST (PresetStrip, ClicksLongPressesAndDrags)
{
    struct Case
    {
        const char* name;
        juce::uint32 holdMs;
        int dragBy;
        bool photo;
        int clicks;
        bool editMode;
    };
    const Case cases[] = {
        { "short press clicks", 200, 0, true, 1, false },
        { "one second press enters edit mode, no click", 1000, 0, true, 0, true },
        { "without a photo a long press is a click", 1000, 0, false, 1, false },
        { "drag of 9 pixels is no click", 200, 9, true, 0, false },
        { "drag of 8 pixels still clicks", 200, 8, true, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StripFixture f;
        f.host.photo = c.photo;
        f.folder.add ("a.pre");
        f.folder.add ("b.pre");
        f.strip->rebuild();
        f.pressThumbnail ("b.pre", c.holdMs, c.dragBy);
        EXPECT_EQ (f.reports.chosen.size(), c.clicks);
        if (c.clicks == 1)
        {
            EXPECT_EQ (f.reports.chosen[0], "b.pre");
        }
        EXPECT_EQ (f.strip->isEditModeShowing(), c.editMode);
        // Edit mode and the modal state go together: the strip asks the pop-up host for it on
        // entering and gives it back on leaving.
        EXPECT_EQ (f.popups.modal.contains (f.strip.get()), c.editMode);
        if (c.editMode)
        {
            f.finishFades();
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_EQ (f.strip->deleteBadges[i]->getAlpha(), 1.0f);
                EXPECT_EQ (f.strip->favouriteStars[i]->getAlpha(), 1.0f);
                EXPECT_TRUE (clickable (f.strip->favouriteStars[i]));
            }
        }
    }
}

// Goes through the ways out of edit mode one after another on the same strip. Each part toggles
// the mode on again first, so it depends on the part before having really left it.
TEST (PresetStrip, EditModeIsLeftByAReleaseOnTheStripOrAThumbnailClick)
{
    StripFixture f;
    f.folder.add ("a.pre");
    f.folder.add ("b.pre");
    f.strip->rebuild();
    f.strip->toggleEditMode();
    ASSERT_TRUE (f.strip->isEditModeShowing());
    // A plain press and release on the strip leaves edit mode.
    f.strip->mouseDown (mouseAt (*f.strip, { 500, 100 }, { 500, 100 }));
    f.strip->mouseUp (mouseAt (*f.strip, { 500, 100 }, { 500, 100 }));
    EXPECT_FALSE (f.strip->isEditModeShowing());
    EXPECT_FALSE (f.popups.modal.contains (f.strip.get()));
    // The mode is off at once, but the badges fade out; their alpha reaches 0 after the fade has
    // been run to its end.
    f.finishFades();
    EXPECT_EQ (f.strip->deleteBadges[0]->getAlpha(), 0.0f);

    // In edit mode a thumbnail click leaves it and picks the preset, with the selection frame.
    f.strip->toggleEditMode();
    f.pressThumbnail ("a.pre", 100);
    EXPECT_FALSE (f.strip->isEditModeShowing());
    EXPECT_EQ (f.reports.chosen, juce::StringArray ({ "a.pre" }));
    EXPECT_TRUE (f.strip->isSelectionFrameShowing());
    // The frame is placed at the thumbnail's own position, so both must have the same parent for
    // the positions to be comparable.
    EXPECT_EQ (f.strip->selectionFrame->getPosition(), f.button ("a.pre")->getPosition());

    // dismiss (the application ending the pop-up) toggles it, as does clearRenderedThumbnails.
    f.strip->toggleEditMode();
    f.strip->dismiss();
    EXPECT_FALSE (f.strip->isEditModeShowing());
    f.strip->toggleEditMode();
    f.strip->clearRenderedThumbnails();
    EXPECT_FALSE (f.strip->isEditModeShowing());
    EXPECT_FALSE (f.strip->isSelectionFrameShowing());
}

// Edit mode, entered by the bar's delete button or a long press, holds the window modal as the
// frame does it; Escape pressed in that window then leaves it, and other keys leave it on.
TEST (PresetStrip, EscapeInTheBlockedWindowLeavesEditMode)
{
    // Modal as the frame makes its pop-ups: without taking the keyboard from the window.
    struct ModalPopups : FakePopupHost
    {
        void showModalPopup (juce::Component* popup, int mode) override
        {
            // The base class keeps its record of modal components, and the real modal state comes
            // on top of it. The first argument of enterModalState is false so that the keyboard
            // focus stays where the window had it.
            FakePopupHost::showModalPopup (popup, mode);
            popup->enterModalState (false, nullptr, false);
        }
        void hideModalPopup (juce::Component* popup) override
        {
            FakePopupHost::hideModalPopup (popup);
            popup->exitModalState (0);
        }
    };
    struct Case
    {
        bool deleteMode;
        juce::KeyPress key;
        bool leaves;
    };
    const Case cases[] = {
        { true, juce::KeyPress (juce::KeyPress::escapeKey), true },
        { false, juce::KeyPress (juce::KeyPress::escapeKey), true },
        { true, juce::KeyPress (juce::KeyPress::returnKey), false },
        { true, juce::KeyPress ('x', {}, 'x'), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.deleteMode ? "delete mode, " : "edit mode, ") + c.key.getTextDescription());
        StripFixture f;
        ModalPopups popups; // after the fixture's own: the strip asks the latest
        f.folder.add ("a.pre");
        f.folder.add ("b.pre");
        f.strip->rebuild();
        // A key press needs a real window with a peer to arrive at, so the strip moves out of the
        // fixture's parent into this one. The focus goes to another child, which proves that
        // Escape works without the strip having the focus itself.
        juce::Component window;
        window.setSize (1200, 400);
        juce::Component elsewhere;
        elsewhere.setWantsKeyboardFocus (true);
        window.addAndMakeVisible (elsewhere);
        elsewhere.setBounds (0, 200, 100, 100);
        window.addAndMakeVisible (*f.strip);
        window.addToDesktop (0);
        window.setVisible (true);
        elsewhere.grabKeyboardFocus();

        // The flag is set before the toggle, so edit mode comes up as delete mode. Leaving by
        // Escape has to clear it again, or the next edit mode would start as delete mode.
        f.strip->deleteMode = c.deleteMode;
        f.strip->toggleEditMode();
        ASSERT_TRUE (f.strip->isEditModeShowing());
        ASSERT_TRUE (f.strip->isCurrentlyModal (false));
        window.getPeer()->handleKeyPress (c.key);
        EXPECT_EQ (f.strip->isEditModeShowing(), ! c.leaves);
        EXPECT_EQ (f.strip->isCurrentlyModal (false), ! c.leaves);
        if (c.leaves)
        {
            EXPECT_FALSE (f.strip->deleteMode);
        }
        // For keys that leave the mode on, it is ended here while the ModalPopups object still
        // exists; that object is declared after the fixture and is destroyed before it.
        if (f.strip->isEditModeShowing())
            f.strip->toggleEditMode();
        // The strip belongs to the fixture and outlives this window, so it is taken out before the
        // window goes.
        window.removeChildComponent (f.strip.get());
        window.removeFromDesktop();
    }
}

// Deleting takes the preset and its sibling picture from disk, reports the preset, drops it from
// the favourites in memory and lists the folder again. Edit mode lasts through that as long as a
// thumbnail is left.
TEST (PresetStrip, DeletingRemovesFilesAndStaysInEditModeUntilTheLast)
{
    StripFixture f ("a;b;");
    f.folder.add ("a.pre");
    f.folder.add ("a.jpg", jpegOf (juce::Colours::red));
    f.folder.add ("b.pre");
    f.strip->rebuild();
    f.strip->deleteMode = true;
    f.strip->toggleEditMode();
    f.finishFades();
    // Delete mode makes no star clickable.
    EXPECT_FALSE (clickable (f.strip->favouriteStars[0]));

    // The click goes straight to buttonClicked without any mouse events, so the suppression is
    // lifted by hand to have the click acted on.
    f.strip->clicksSuppressed = false;
    f.strip->buttonClicked (f.strip->deleteBadges[f.indexOf ("a.pre")]);
    EXPECT_FALSE (f.folder.folder.getChildFile ("a.pre").exists());
    EXPECT_FALSE (f.folder.folder.getChildFile ("a.jpg").exists());
    EXPECT_EQ (f.reports.deleted, juce::StringArray ({ "a.pre" }));
    EXPECT_EQ (f.strip->favourites, std::vector<juce::String> ({ "b" }));
    // The setting is written only by the next favourite toggle.
    EXPECT_EQ (f.host.settings.getValue ("presetFavString"), "a;b;");
    EXPECT_EQ (f.order(), juce::StringArray ({ "b.pre" }));
    EXPECT_TRUE (f.strip->isEditModeShowing());
    EXPECT_EQ (f.strip->deleteBadges[0]->getAlpha(), 1.0f);

    // Index 0 is now b.pre, since the badges were built anew after the first deletion. Removing
    // the last preset also ends edit mode and its modal state, and leaves no inner component.
    f.strip->buttonClicked (f.strip->deleteBadges[0]);
    EXPECT_TRUE (f.strip->buttons.empty());
    EXPECT_FALSE (f.strip->isEditModeShowing());
    EXPECT_FALSE (f.popups.modal.contains (f.strip.get()));
    EXPECT_EQ (f.strip->insideComponent, nullptr);
}

// In both cases the click on the badge has to end with the path still on disk, no report to the
// callback and both buttons in place. A report without a removed file would let the listener
// forget a preset that still exists.
TEST (PresetStrip, DeletionThatFailsOrComesWithoutAPhotoChangesNothing)
{
    for (const bool photo : { true, false })
    {
        SCOPED_TRACE (photo ? "file turned into a folder" : "no photo");
        StripFixture f;
        f.host.photo = photo;
        const auto a = f.folder.add ("a.pre");
        f.folder.add ("b.pre");
        f.strip->rebuild();
        f.strip->toggleEditMode();
        f.strip->clicksSuppressed = false;
        if (photo)
        {
            // Replaced behind the strip's back by a folder that cannot be removed with a file call.
            a.deleteFile();
            // The same path now names a folder with something in it, which a call that removes one
            // file or an empty folder refuses. The strip still has the button from its earlier
            // listing.
            a.createDirectory();
            a.getChildFile ("inside").create();
        }
        f.strip->buttonClicked (f.strip->deleteBadges[f.indexOf ("a.pre")]);
        EXPECT_TRUE (a.exists());
        EXPECT_TRUE (f.reports.deleted.isEmpty());
        EXPECT_EQ (f.strip->buttons.size(), 2u);
    }
}

// A star changes the favourites and the stored setting at once, but the order on screen later. The
// thumbnails stay put while edit mode is on, rebuildPending notes the debt, and the rebuild
// follows once the mode has been left.
TEST (PresetStrip, StarToggleStoresFavouritesAndReordersAfterEditMode)
{
    StripFixture f;
    f.folder.add ("a.pre");
    f.folder.add ("b.pre");
    f.strip->rebuild();
    f.strip->toggleEditMode();
    f.strip->clicksSuppressed = false;
    auto* star = f.strip->favouriteStars[f.indexOf ("b.pre")];
    f.strip->buttonClicked (star);
    EXPECT_EQ (f.host.settings.getValue ("presetFavString"), "b;");
    EXPECT_GE (f.host.saves, 1);
    EXPECT_TRUE (f.strip->rebuildPending);
    // The release of the star's click does not leave edit mode.
    f.strip->mouseUp (mouseAt (*f.strip, { 1, 1 }, { 1, 1 }));
    EXPECT_TRUE (f.strip->isEditModeShowing());
    EXPECT_EQ (f.order(), juce::StringArray ({ "a.pre", "b.pre" }));
    // Leaving edit mode reorders 350 ms later.
    f.strip->mouseDown (mouseAt (*f.strip, { 1, 1 }, { 1, 1 }));
    f.strip->mouseUp (mouseAt (*f.strip, { 1, 1 }, { 1, 1 }));
    EXPECT_FALSE (f.strip->isEditModeShowing());
    // The two polls pin down the delay: at 349 ms the old order still stands, and one more
    // millisecond brings the new one.
    f.clock.advance (349);
    f.strip->pollTimers();
    EXPECT_EQ (f.order(), juce::StringArray ({ "a.pre", "b.pre" }));
    f.clock.advance (1);
    f.strip->pollTimers();
    EXPECT_EQ (f.order(), juce::StringArray ({ "b.pre", "a.pre" }));

    // Toggled back off: removed from the setting.
    f.strip->toggleEditMode();
    f.strip->clicksSuppressed = false;
    // The star is looked up afresh because the rebuild has replaced the earlier ones and b.pre may
    // have another index now.
    f.strip->buttonClicked (f.strip->favouriteStars[f.indexOf ("b.pre")]);
    EXPECT_EQ (f.host.settings.getValue ("presetFavString"), "");
}

// Sends the click directly in two states that must ignore it: first with edit mode off, then after
// a toggle with no photo in the host. The favourites stay empty both times.
TEST (PresetStrip, StarsDoNothingOutsideEditModeOrWithoutAPhoto)
{
    StripFixture f;
    f.folder.add ("a.pre");
    f.strip->rebuild();
    f.strip->buttonClicked (f.strip->favouriteStars[0]);
    EXPECT_TRUE (f.strip->favourites.empty());
    f.host.photo = false;
    f.strip->toggleEditMode();
    f.strip->clicksSuppressed = false;
    f.strip->buttonClicked (f.strip->favouriteStars[0]);
    EXPECT_TRUE (f.strip->favourites.empty());
}

// One static slot holds the open call-out for all thumbnails. Entering opens it at once without
// any delay; leaving, entering another thumbnail or ten seconds on the clock close it.
TEST (PresetStrip, HoverShowsOneCallOutWithTheNameAndClosesOnExitOrAfterTenSeconds)
{
    StripFixture f;
    f.folder.add ("Dusk.pre", ver3Preset (jpegOf (juce::Colours::blue)));
    f.folder.add ("Dawn.pre");
    f.strip->rebuild();
    auto* dusk = f.button ("Dusk.pre");
    auto* dawn = f.button ("Dawn.pre");
    dusk->mouseEnter (mouseAt (*dusk, { 5, 5 }, { 5, 5 }));
    auto* box = PresetImageListButton::getOpenHoverCallOut();
    ASSERT_NE (box, nullptr);
    // The call-out becomes a child of the pop-up host's parent and not of the strip, whose 113
    // pixels of height would clip it.
    EXPECT_EQ (box->getParentComponent(), &f.popups.parent);
    ASSERT_NE (dusk->hoverOverlay, nullptr);
    EXPECT_EQ (dusk->hoverOverlay->getWidth(), 300);
    EXPECT_EQ (dusk->hoverOverlay->getName(), "hoverOverComponent");
    bool foundName = false;
    // The overlay's children are searched by type, name and text, so the test does not depend on
    // their order. The name is shown without its extension.
    for (auto* child : dusk->hoverOverlay->getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            if (l->getName() == "presetHoverOverLabel" && l->getText() == "Dusk")
                foundName = true;
    EXPECT_TRUE (foundName);

    // Entering another thumbnail replaces the call-out: one in the process.
    dawn->mouseEnter (mouseAt (*dawn, { 5, 5 }, { 5, 5 }));
    // Closing clears the former button's overlay pointer too, so it does not point at a component
    // that is gone.
    EXPECT_EQ (dusk->hoverOverlay, nullptr);
    ASSERT_NE (PresetImageListButton::getOpenHoverCallOut(), nullptr);
    dawn->mouseExit (mouseAt (*dawn, { 5, 5 }, { 5, 5 }));
    EXPECT_EQ (PresetImageListButton::getOpenHoverCallOut(), nullptr);

    dawn->mouseEnter (mouseAt (*dawn, { 5, 5 }, { 5, 5 }));
    // Nothing closes at 9999 ms and the next millisecond does it, so the limit itself already
    // counts as expired.
    f.clock.advance (9999);
    dawn->pollTimers();
    EXPECT_NE (PresetImageListButton::getOpenHoverCallOut(), nullptr);
    f.clock.advance (1);
    dawn->pollTimers();
    EXPECT_EQ (PresetImageListButton::getOpenHoverCallOut(), nullptr);

    f.strip->hoverPreviews = false;
    dawn->mouseEnter (mouseAt (*dawn, { 5, 5 }, { 5, 5 }));
    EXPECT_EQ (PresetImageListButton::getOpenHoverCallOut(), nullptr);
}

// "../Classic" leads back to the very folder that holds a.pre, so the name has to be turned down
// for its form and not because nothing is found there. The scroller is made even so, but it gets
// no inner component.
TEST (PresetStrip, MissingFolderOrUnsafeNameListsNothing)
{
    for (auto* name : { "NoSuchStyle", "..", "../Classic", "" })
    {
        SCOPED_TRACE (name);
        StripFixture f;
        f.folder.add ("a.pre");
        f.strip->listName = name;
        f.strip->rebuild();
        EXPECT_TRUE (f.strip->buttons.empty());
        EXPECT_NE (f.strip->scroller, nullptr);
        EXPECT_EQ (f.strip->insideComponent, nullptr);
    }
}

namespace
{
// Returns once the clock file systems stamp changes with has ticked on: every file written before
// the call then counts as settled for a cache that trusts changes behind its reads.
void letFileClockTick()
{
    // A file may be stamped ahead of the coarse clock (the kernel hands out finer stamps once a
    // file's times have been looked at, and no later file gets an earlier one), so the wait also
    // lasts until the clock has passed the stamp of a file written now.
    const auto probe =
        GenericAppServices::getInstance().getApplicationDataFolder().getNonexistentChildFile ("clock", ".probe", false);
    probe.replaceWithText ("tick");
    struct stat info = {};
    // If the probe cannot be examined, the loop below waits for a plain tick of the clock and
    // leaves the stamp out of it.
    const bool stamped = ::stat (probe.getFullPathName().toRawUTF8(), &info) == 0;
    probe.deleteFile();
    // Seconds and nanoseconds are joined into one number so that times compare with a single
    // operator. Present-day times come to about 1.8e18, well within the 9.2e18 that 64 bits hold.
    const auto ns = [] (const timespec& t) { return (std::int64_t) t.tv_sec * 1000000000 + t.tv_nsec; };
    timespec start {}, now {};
    // The coarse clock moves in steps of the kernel's tick, so two readings can be equal. It is
    // first read after the probe has been written, which makes the awaited step one that follows
    // the write.
    clock_gettime (CLOCK_REALTIME_COARSE, &start);
    do
    {
        std::this_thread::yield();
        clock_gettime (CLOCK_REALTIME_COARSE, &now);
    } while (ns (now) == ns (start) || (stamped && ns (now) <= ns (info.st_ctim)));
}

// A preset embedding two pictures, its header pointing at the first; pointAtSecond rewrites the
// header's offset and length in place, so the file keeps its size and its inode.
struct TwoPictures
{
    // The first picture starts behind the 12 bytes of header and these 15, at offset 27.
    static constexpr int setSize = 15; // the set ver3Preset writes
    juce::MemoryBlock first, second;

    juce::MemoryBlock bytes() const
    {
        auto b = ver3Preset (first);
        b.append (second.getData(), second.getSize());
        return b;
    }
    void pointAtSecond (const juce::File& preset) const
    {
        // The stream opens an existing file at its end and keeps the contents, so the position is
        // set back to 4, behind the tag. The two integers then overwrite the old offset and
        // length. With a first picture of 600 bytes the new offset would be 12 + 15 + 600 = 627.
        juce::FileOutputStream out (preset);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (4));
        out.writeInt (12 + setSize + (int) first.getSize());
        out.writeInt ((int) second.getSize());
        // The bytes have to be in the file before the caller lists the folder again.
        out.flush();
    }
};

// The centre colour of a listed preset's thumbnail (transparent without a picture); nothing
// when the preset is not listed.
std::optional<juce::Colour> shownColour (const StripFixture& f, const juce::String& preset)
{
    if (auto* b = f.button (preset))
        return centreOf (b->getNormalImage());
    return std::nullopt;
}
} // namespace

// The strip keeps the pictures it decoded for the whole process, checked against their files at
// every listing: whatever a user does to the folder between two listings shows at the second. The
// files count as settled (their change a tick behind the first listing), so that only the files'
// stamps can tell the cache of a change.
TEST (PresetStrip, PicturesChangedAddedOrRemovedOnDiskShowAtTheNextListing)
{
    const PresetPictureCache::ScopedSettleTimeForTesting settled (0);
    const auto red = jpegOf (juce::Colours::red), blue = jpegOf (juce::Colours::blue),
               green = jpegOf (juce::Colours::lime);
    // Both hold the same two pictures in opposite order, so their files are equally long and the
    // size cannot give the change away.
    const TwoPictures two { blue, red }, swapped { red, blue }; // of one size
    using Step = std::function<void (StyleFolder&)>;
    // The name and the bytes are captured by value because a step runs long after this call has
    // returned.
    const auto add = [] (const char* name, juce::MemoryBlock bytes) -> Step
    { return [=] (StyleFolder& folder) { folder.add (name, bytes); }; };
    const auto remove = [] (const char* name) -> Step
    { return [=] (StyleFolder& folder) { ASSERT_TRUE (folder.folder.getChildFile (name).deleteFile()); }; };
    const auto both = [] (Step a, Step b) -> Step
    {
        return [=] (StyleFolder& folder)
        {
            a (folder);
            b (folder);
        };
    };
    // Two different outcomes: none is a listed preset without a picture, shown as transparent,
    // while unlisted is an empty optional for a preset that has no button.
    const std::optional<juce::Colour> none = juce::Colours::transparentBlack, unlisted;
    struct Case
    {
        const char* what;
        Step before, change;
        std::optional<juce::Colour> first, then;
    };
    // Each case sets up the folder, lists it, changes it and lists it again. The cases cover new
    // content, rewriting in place, a new file of equal size, siblings that come, go or change,
    // damage and repair, and presets that appear or vanish.
    const Case cases[] = {
        { "embedded picture replaced", add ("X.pre", ver3Preset (blue)), add ("X.pre", ver3Preset (red)),
          juce::Colours::blue, juce::Colours::red },
        { "rewritten in place at the same size", add ("X.pre", two.bytes()),
          [&] (StyleFolder& folder) { two.pointAtSecond (folder.folder.getChildFile ("X.pre")); }, juce::Colours::blue,
          juce::Colours::red },
        { "removed and written again at the same size", add ("X.pre", two.bytes()),
          both (remove ("X.pre"), add ("X.pre", swapped.bytes())), juce::Colours::blue, juce::Colours::red },
        { "sibling picture added", add ("X.pre", ver3Preset (blue)), add ("X.jpg", red), juce::Colours::blue,
          juce::Colours::red },
        { "sibling picture removed", both (add ("X.pre", ver3Preset (blue)), add ("X.jpg", red)), remove ("X.jpg"),
          juce::Colours::red, juce::Colours::blue },
        { "sibling picture replaced", both (add ("X.pre", ver3Preset (blue)), add ("X.jpg", red)), add ("X.jpg", green),
          juce::Colours::red, juce::Colours::lime },
        { "picture damaged", add ("X.pre", ver3Preset (blue)), add ("X.pre", juce::MemoryBlock ("VER3 broken", 11)),
          juce::Colours::blue, none },
        { "picture mended", add ("X.pre", juce::MemoryBlock ("VER3 broken", 11)), add ("X.pre", ver3Preset (green)),
          none, juce::Colours::lime },
        { "preset added", add ("Y.pre", ver3Preset (blue)), add ("X.pre", ver3Preset (red)), unlisted,
          juce::Colours::red },
        { "preset removed", add ("X.pre", ver3Preset (blue)), remove ("X.pre"), juce::Colours::blue, unlisted },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StripFixture f;
        c.before (f.folder);
        // The tick has to lie between the setup and the first listing. The pictures then count as
        // settled when they are cached, and the change that follows gets a later stamp than the
        // one the cache remembers.
        letFileClockTick();
        const auto listAndCheck = [&f] (const std::optional<juce::Colour>& expected)
        {
            f.strip->rebuild();
            const auto shown = shownColour (f, "X.pre");
            // Whether the preset is listed is settled before the colours are read, since an empty
            // optional may not be dereferenced. A failure leaves this lambda but not the test.
            ASSERT_EQ (shown.has_value(), expected.has_value());
            if (shown.has_value())
            {
                EXPECT_EQ (shown->isTransparent(), expected->isTransparent());
                EXPECT_TRUE (expected->isTransparent() || near (*shown, *expected)) << shown->toDisplayString (true);
            }
        };
        {
            SCOPED_TRACE ("first listing");
            listAndCheck (c.first);
        }
        c.change (f.folder);
        SCOPED_TRACE ("next listing");
        listAndCheck (c.then);
    }
}

// Follows the decode counter through both regimes: it grows by three with each listing while the
// files count as fresh, and stands still once they were read as settled.
TEST (PresetStrip, SettledPicturesAreDecodedOnceAndFreshOnesAgainAtTheNextListing)
{
    StripFixture f;
    const auto blue = jpegOf (juce::Colours::blue);
    for (auto* name : { "a.pre", "b.pre", "c.pre" })
        f.folder.add (name, ver3Preset (blue));
    // Other tests in this process fill the same cache and counters, so the counting starts from an
    // empty one.
    PresetPictureCache::clear();
    {
        // Files written just before a listing may change again unseen within their clock tick:
        // they are read again at the next listing.
        const PresetPictureCache::ScopedSettleTimeForTesting settled (60 * 60 * 1000);
        f.strip->rebuild();
        EXPECT_EQ (PresetPictureCache::stats().decodes, 3u);
        f.strip->rebuild();
        EXPECT_EQ (PresetPictureCache::stats().decodes, 6u);
    }
    const PresetPictureCache::ScopedSettleTimeForTesting settled (0);
    letFileClockTick();
    f.strip->rebuild();
    // The pictures cached above were read while fresh and are not trusted, so this listing reads
    // them once more: 6 + 3 = 9. Having been read as settled, they serve the next three listings
    // without a decode.
    EXPECT_EQ (PresetPictureCache::stats().decodes, 9u);
    for (int i = 0; i < 3; ++i)
        f.strip->rebuild();
    EXPECT_EQ (PresetPictureCache::stats().decodes, 9u);
    EXPECT_EQ (PresetPictureCache::stats().items, 3u);
    for (auto* b : f.strip->buttons)
        EXPECT_TRUE (near (centreOf (b->getNormalImage()), juce::Colours::blue));
}

// The worker's result is shown to be the one the strip uses: the decode counter reaches four
// during the read-ahead and does not move when the strip lists the same folder.
TEST (PresetStrip, PicturesReadAheadOnAWorkerAreWhatTheListingShows)
{
    const PresetPictureCache::ScopedSettleTimeForTesting settled (0);
    StripFixture f;
    const juce::Colour colours[] = { juce::Colours::red, juce::Colours::blue, juce::Colours::lime,
                                     juce::Colours::yellow };
    for (int i = 0; i < 4; ++i)
        f.folder.add ("p" + juce::String (i) + ".pre", ver3Preset (jpegOf (colours[i])));
    f.folder.add ("p3.jpg", jpegOf (juce::Colours::magenta)); // the sibling wins over the embedded one
    // Without this wait the pictures could count as fresh when the worker reads them, and the
    // listing would decode them a second time.
    letFileClockTick();
    PresetPictureCache::clear();

    PresetImageList::preloadStylePictures ("Classic");
    PresetImageList::preloadStylePictures ("../Classic"); // leaves the presets root: nothing read
    // The read-ahead runs on another thread, so the counter means something only after the worker
    // has finished.
    PresetPictureCache::waitForPreloads();
    // Four presets give four decodes although p3 has two pictures: its embedded one is not decoded
    // when the sibling is taken.
    EXPECT_EQ (PresetPictureCache::stats().decodes, 4u);

    f.strip->rebuild();
    EXPECT_EQ (PresetPictureCache::stats().decodes, 4u);
    const juce::Colour shown[] = { juce::Colours::red, juce::Colours::blue, juce::Colours::lime,
                                   juce::Colours::magenta };
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (near (*shownColour (f, "p" + juce::String (i) + ".pre"), shown[i])) << i;
}

TEST (PresetPictureCacheEnd, AProcessEndingWhilePicturesAreReadAheadEndsCleanly)
{
    // A process may end through exit() while the worker still reads pictures ahead (a library
    // giving up, the display server going away): the worker must be stopped before the cache it
    // fills is destroyed, not crash inside it. Each child is this program started afresh on this
    // test alone ("threadsafe"), so that its worker is its own; it finds the pictures the parent
    // wrote through the environment, and leaves the folder to the parent.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Filled in the parent alone. In a child it stays empty, so no destructor there removes the
    // folder that later rounds still need.
    std::optional<tw::test::TempFolder> made;
    juce::File folder;
    if (const char* shared = std::getenv ("TW_PRELOAD_TEST_FOLDER"))
        folder = juce::File (juce::String::fromUTF8 (shared));
    else
    {
        made.emplace();
        folder = made->get();
        const auto picture = jpegOf (juce::Colours::orange, 400);
        // Two hundred pictures give the worker enough to do that the exit can come while it is
        // still reading.
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE (folder.getChildFile ("p" + juce::String (i) + ".jpg")
                             .replaceWithData (picture.getData(), picture.getSize()));
        // Set before the first death test, because a child inherits the environment as it stands
        // when it is started.
        setenv ("TW_PRELOAD_TEST_FOLDER", folder.getFullPathName().toRawUTF8(), 1);
    }
    juce::Array<juce::File> presets, pictures;
    for (int i = 0; i < 200; ++i)
    {
        // The .pre files are never written; the pictures come from the .jpg siblings alone.
        presets.add (folder.getChildFile ("p" + juce::String (i) + ".pre"));
        pictures.add (folder.getChildFile ("p" + juce::String (i) + ".jpg"));
    }
    // Where the exit meets the worker is a matter of timing, so several rounds give it several
    // chances. std::exit runs the destructors of static objects, which is the phase under test,
    // and a crash there would end the child by a signal instead of with code 0.
    for (int round = 0; round < 5; ++round)
        EXPECT_EXIT (
            {
                PresetPictureCache::preload (presets, pictures);
                std::exit (0);
            },
            ::testing::ExitedWithCode (0), "")
            << "round " << round;
    // The folder goes with the end of this test. A repeated run in the same process must not find
    // its path in the environment and take itself for a child.
    unsetenv ("TW_PRELOAD_TEST_FOLDER");
}
