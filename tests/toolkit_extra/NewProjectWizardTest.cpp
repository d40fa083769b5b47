/*
 * Exercises the start-up wizard that gathers a canvas size and a background and hands them to its
 * owner as one settings record. Most tests set a field, call controlChanged with the control that
 * would have reported, then check the wizard, the stored settings and the owner's record.
 * Finishing or closing deletes the wizard, so a safe pointer tells whether it is still there.
 * Choices are kept in the settings file, which the next wizard reads when it is built. The size
 * button and the number box are also tested alone, against a recorder.
 */
#include "imagecore/codecs/ImageFormats.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUserSettings.h"
#include "toolkit_extra/SxNewProjectControls.h"
#include "toolkit_extra/SxNewProjectWizard.h"
#include "toolkit_extra/SxWizardSeams.h"
#include "toolkit_extra/WizardTestHost.h"
#include <gtest/gtest.h>
#include <memory>

using namespace tw::test;

namespace
{
// origin lets an event name another component as its source while c's handler receives it. Without
// it the event comes from c itself.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::Component* origin = nullptr)
{
    auto* from = origin != nullptr ? origin : &c;
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, from, from, juce::Time::getCurrentTime(), at,
                             juce::Time::getCurrentTime(), 1, false);
}

// createNewProject passes ownership of a raw pointer, which goes straight into a unique_ptr. The
// counters tell closing apart from asking for an existing project, as only the latter leaves the
// wizard open.
struct OwnerRecord : public SxNewProjectWizardCallback
{
    void createNewProject (NewProjectSettings* s) override { records.emplace_back (s); }
    void newProjectWizardClosed (SxNewProjectWizard*) override { ++closed; }
    void openProjectRequested (SxNewProjectWizard*) override { ++openRequests; }
    std::vector<std::unique_ptr<NewProjectSettings>> records;
    int closed = 0, openRequests = 0;
};

struct WizardFixture : ::testing::Test
{
    // Named before any wizard opens, as the image view that closes it when clicked.
    WizardFixture() { host.imageView.setName ("GenericAppDocument"); }
    ~WizardFixture() override
    {
        // The asker is global and the tests' lambdas refer to their locals, so it is emptied
        // before the next test. closeWizard then deletes a wizard that is still open.
        sxSetImageFileAsker ({});
        if (alive != nullptr)
            alive->closeWizard();
    }

    // The wizard is a bare new with no owner here, since it deletes itself on closing. It gets its
    // parent and bounds before buildInterface lays out the controls. A caller must check alive,
    // not the returned pointer, after anything that may close it.
    SxNewProjectWizard* open (int pages = 3)
    {
        std::vector<juce::Image> tipPages;
        std::vector<juce::String> captions;
        for (int i = 0; i < pages; ++i)
        {
            tipPages.emplace_back (juce::Image::RGB, 40, 30, true);
            captions.push_back ("Tip " + juce::String (i));
        }
        auto* wizard = new SxNewProjectWizard (&owner, tipPages, "https://example.invalid/tips", captions);
        host.window.addAndMakeVisible (wizard);
        wizard->setBounds (50, 50, 850, 520);
        wizard->buildInterface();
        alive = wizard;
        return wizard;
    }
    juce::String stored (const juce::String& key) const { return host.storedValue (key); }

    TempFolder tmp;
    WizardTestHost host { tmp.file ("settings.plist") };
    OwnerRecord owner;
    juce::Component::SafePointer<SxNewProjectWizard> alive;
};
} // namespace

TEST_F (WizardFixture, FirstRunShowsColourWhiteWideAndTheFirstSketchPaper)
{
    // The settings file is new for each test, so these are the defaults.
    auto* w = open();
    EXPECT_EQ (w->backgroundMode, 1);
    EXPECT_TRUE (w->colourPicker->isVisible());
    EXPECT_FALSE (w->paperList->isVisible());
    EXPECT_FALSE (w->customImageComponent->isVisible());
    EXPECT_EQ (w->backgroundColour, 0xffffffffu);
    EXPECT_EQ (w->sizeMode, 2);
    EXPECT_TRUE (w->wideButton->selected);
    EXPECT_FALSE (w->squareButton->selected || w->tallButton->selected || w->customButton->selected);
    EXPECT_EQ (juce::Point<int> (w->projectWidth, w->projectHeight), juce::Point<int> (3360, 2376));
    EXPECT_EQ (w->textureName, "sketch01");
    EXPECT_FALSE (w->customSizePanel->isVisible());
    // The row sits at 343 while the custom size panel is hidden and at 403 when it shows, 60
    // pixels lower.
    EXPECT_EQ (w->startRow->getY(), 343);
}

TEST_F (WizardFixture, SizePresetsAndCustomSizesAreStoredAndShown)
{
    struct Case
    {
        const char* button;
        int mode, width, height;
    };
    const Case cases[] = { { "squareImageSizeButton", 0, 3000, 3000 },
                           { "tallImageSizeButton", 1, 2376, 3360 },
                           { "wideImageSizeButton", 2, 3360, 2376 } };
    auto* w = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        // Each round starts from Custom, so the preset has a selection to take away and a stored
        // mode of 3 to replace.
        w->controlChanged (w->customButton);
        EXPECT_EQ (stored ("newProjectWizardCurrentSelectedSizeMode"), "3");
        SxNewProjectImageSizeButton* target = nullptr;
        for (auto* b : { w->squareButton, w->tallButton, w->wideButton })
            if (b->getName() == c.button)
                target = b;
        ASSERT_NE (target, nullptr);
        // Calling controlChanged directly skips the button's mouse handling, so its selected state
        // has to be set by hand first.
        target->setSelected (true, false); // as its own click does before it reports
        w->controlChanged (target);
        EXPECT_EQ (w->sizeMode, c.mode);
        EXPECT_TRUE (target->selected);
        EXPECT_FALSE (w->customButton->selected);
        // The preset overwrites the stored custom size.
        EXPECT_EQ (stored ("newProjectWizardCurrentSelectedSizeMode"), juce::String (c.mode));
        // Because a preset also writes these two keys, Custom starts from the last preset used
        // rather than from an older typed size.
        EXPECT_EQ (stored ("newProjectWizardCustomWidth"), juce::String (c.width));
        EXPECT_EQ (stored ("newProjectWizardCustomHeight"), juce::String (c.height));
        // Custom again shows that size in the fields.
        w->controlChanged (w->customButton);
        EXPECT_EQ (w->widthBox->getText(), juce::String (c.width));
        EXPECT_EQ (w->heightBox->getText(), juce::String (c.height));
    }

    // Typed sizes are used and stored; the next start opens on Custom with them.
    w->widthBox->beginEditing();
    w->widthBox->editor->setText ("1234", true);
    // Return commits the edit. It is called directly, as no key event is sent.
    w->widthBox->textEditorReturnKeyPressed (*w->widthBox->editor);
    EXPECT_EQ (w->projectWidth, 1234);
    EXPECT_EQ (stored ("newProjectWizardCustomWidth"), "1234");
    w->closeWizard();
    auto* again = open();
    EXPECT_EQ (again->sizeMode, 3);
    EXPECT_TRUE (again->customSizePanel->isVisible());
    // Only the width was typed. The height of 2376 is left from the last preset in the table, the
    // wide one.
    EXPECT_EQ (juce::Point<int> (again->projectWidth, again->projectHeight), juce::Point<int> (1234, 2376));
    EXPECT_EQ (again->startRow->getY(), 403);
}

TEST_F (WizardFixture, NewProjectHandsOverTheRecordAndCloses)
{
    auto* w = open();
    // The mode is set in the field first and controlChanged then acts on it, standing in for a
    // click on the segments.
    w->backgroundMode = 2;
    w->controlChanged (w->backgroundSegments);
    EXPECT_TRUE (w->paperList->isVisible());
    w->imageChosen (w->paperList, 3);
    // The bytes run blue, green, red, alpha from the top: 0x33, 0x22, 0x11, 0xff. That is why the
    // settings below hold red 17, green 34 and blue 51.
    w->backgroundColour = 0x332211ffu;
    w->controlChanged (w->colourPicker);
    w->controlChanged (w->squareButton);
    w->controlChanged (w->doneButton);

    // From here on w points to a deleted wizard, so only the owner's record and the settings may
    // be read.
    EXPECT_EQ (alive.getComponent(), nullptr); // the wizard deleted itself
    ASSERT_EQ (owner.records.size(), 1u);
    EXPECT_EQ (owner.closed, 1);
    const auto& r = *owner.records[0];
    EXPECT_EQ (r.width, 3000);
    EXPECT_EQ (r.height, 3000);
    EXPECT_EQ (r.backgroundMode, 2);
    EXPECT_EQ (r.backgroundColour, 0x332211ffu);
    // The list picks the paper by index, so the test checks only that a name arrived, and below
    // that the same name was stored.
    EXPECT_TRUE (r.textureName.isNotEmpty());
    EXPECT_EQ (r.customImagePath, "");
    // The choices wait in the settings for next time.
    EXPECT_EQ (stored ("newProjectWizardBackgroundMode"), "2");
    EXPECT_EQ (stored ("newProjectWizardTextureImage"), r.textureName);
    EXPECT_EQ (stored ("newProjectWizardImageColor.red"), "17");
    EXPECT_EQ (stored ("newProjectWizardImageColor.green"), "34");
    EXPECT_EQ (stored ("newProjectWizardImageColor.blue"), "51");
}

TEST_F (WizardFixture, ADroppedImageStartsAProject)
{
    auto* w = open();
    // The ending is compared without regard to case, and one usable file among several is enough,
    // as the gif and jpg pair shows.
    const struct
    {
        juce::StringArray files;
        bool interested;
    } drops[] = {
        { { "/p/a.jpg" }, true },
        { { "/p/A.TIFF" }, true },
        { { "/p/b.Png" }, true },
        { { "/p/c.jpeg" }, true },
        { { "/p/d.tif" }, true },
        { { "/p/e.gif" }, false },
        { { "/p/e.gif", "/p/f.GIF" }, false },
        { { "/p/e.gif", "/p/x.jpg" }, true },
        { { "/p/notes.txt" }, false },
    };
    for (const auto& d : drops)
        EXPECT_EQ (w->isInterestedInFileDrag (d.files), d.interested) << d.files.joinIntoString (",");

    // Both files would do, and the first one is taken with its path unchanged. The drop finishes
    // the wizard at once, with no press on the done button.
    w->filesDropped ({ "/photos/Dog.TIFF", "/photos/cat.jpg" }, 10, 10);
    EXPECT_EQ (alive.getComponent(), nullptr);
    ASSERT_EQ (owner.records.size(), 1u);
    EXPECT_EQ (owner.records[0]->backgroundMode, 0);
    EXPECT_EQ (owner.records[0]->customImagePath, "/photos/Dog.TIFF");
    // The size is still the wide default, not one read from the dropped file, which does not
    // exist.
    EXPECT_EQ (owner.records[0]->width, 3360);
}

TEST_F (WizardFixture, ChoosingImageOpensTheChooserCancelFallsBackToColour)
{
    auto* w = open();
    int asked = 0;
    // An empty File stands for a cancelled chooser. The count shows the chooser was opened once.
    sxSetImageFileAsker (
        [&]
        {
            ++asked;
            return juce::File();
        });
    w->backgroundMode = 0;
    w->controlChanged (w->backgroundSegments);
    EXPECT_EQ (asked, 1);
    // Mode 0 needs an image, so without one the wizard goes back to colour, mode 1.
    EXPECT_EQ (w->backgroundMode, 1);
    EXPECT_TRUE (w->colourPicker->isVisible());
    EXPECT_FALSE (w->customImageComponent->isVisible());

    // A chosen image starts the project on the next timer tick, with the image's path.
    const auto png = tmp.file ("paper.png");
    {
        // A real picture is written so that the chosen path can be read. The inner scope closes
        // the stream, and so completes the file, before the wizard gets its path.
        juce::Image image (juce::Image::RGB, 8, 8, true);
        juce::FileOutputStream out (png);
        ASSERT_TRUE (tw::PNGImageFormat().writeImageToStream (image, out));
    }
    sxSetImageFileAsker ([&] { return png; });
    w->backgroundMode = 0;
    w->controlChanged (w->backgroundSegments);
    // The wizard hides at once but hands over nothing yet. It is still alive here, waiting for its
    // timer.
    EXPECT_FALSE (w->isVisible());
    EXPECT_TRUE (owner.records.empty());
    // Called by hand instead of waiting for the timer. It delivers the record.
    w->timerCallback (SxNewProjectWizard::doneTimerId);
    ASSERT_EQ (owner.records.size(), 1u);
    EXPECT_EQ (owner.records[0]->backgroundMode, 0);
    EXPECT_EQ (owner.records[0]->customImagePath, png.getFullPathName());
}

TEST_F (WizardFixture, OneTipPageArrowsChangeAndWriteNothing)
{
    auto* w = open (1);
    EXPECT_FALSE (w->leftButton->isEnabled());
    EXPECT_TRUE (w->rightButton->isEnabled());
    // Comparing the count before and after shows the arrows caused no save, whatever was saved
    // while opening.
    const int saves = host.saves;
    w->controlChanged (w->rightButton);
    w->controlChanged (w->leftButton);
    EXPECT_EQ (w->tipIndex, 0);
    EXPECT_EQ (host.saves, saves);
}

TEST_F (WizardFixture, TipPagesTurnWithCaptionsAndDots)
{
    auto* w = open (3);
    // Sets the page directly, so the arrows are only right after the next controlChanged refreshes
    // them.
    w->tipIndex = 0;
    w->controlChanged (w->squareButton); // any control runs the tail
    EXPECT_FALSE (w->leftButton->isEnabled());
    // Two steps from page 0 reach page 2, the last of three, where the right arrow goes dim and a
    // further press must not run past the end.
    w->controlChanged (w->rightButton);
    w->controlChanged (w->rightButton);
    EXPECT_EQ (w->tipIndex, 2);
    EXPECT_EQ (w->tipsCaption->getText(), "Tip 2");
    EXPECT_FALSE (w->rightButton->isEnabled());
    EXPECT_TRUE (w->leftButton->isEnabled());
    w->controlChanged (w->rightButton); // the last page: nothing
    EXPECT_EQ (w->tipIndex, 2);
}

TEST_F (WizardFixture, OpenProjectKeepsItOpenAndAClickOnTheImageViewClosesIt)
{
    auto* w = open();
    // The wizard goes by the sender's name, so a plain component with that name is enough here.
    juce::Component openButton;
    openButton.setName ("openProjectButton");
    w->controlChanged (&openButton);
    EXPECT_EQ (owner.openRequests, 1);
    EXPECT_NE (alive.getComponent(), nullptr);

    // The wizard's own mouseUp receives the event, but its source is the image view behind it.
    // That source makes it close, without creating a project.
    w->mouseUp (mouseAt (*w, { 1.0f, 1.0f }, &host.imageView));
    EXPECT_EQ (alive.getComponent(), nullptr);
    EXPECT_EQ (owner.closed, 1);
    EXPECT_TRUE (owner.records.empty());
}

//==============================================================================
TEST (NewProjectImageSizeButton, SelectsOnlyOnAReleaseInsideAndIgnoresClicksOnceSelected)
{
    ReportRecorder owner;
    SxNewProjectImageSizeButton button ("Square", &owner);
    // The button spans 0 to 54 both ways, so x = 80 is outside and 20, 30 is inside.
    button.setSize (55, 55);
    // Press, drag out, release: nothing.
    button.mouseDown (mouseAt (button, { 10.0f, 10.0f }));
    EXPECT_TRUE (button.pressed);
    button.mouseDrag (mouseAt (button, { 80.0f, 10.0f }));
    // pressed follows the pointer during the drag, and the release selects only if it is still
    // set.
    EXPECT_FALSE (button.pressed);
    button.mouseUp (mouseAt (button, { 80.0f, 10.0f }));
    EXPECT_FALSE (button.selected);
    EXPECT_TRUE (owner.senders.empty());
    // Drag back in before releasing: selected, reported once.
    button.mouseDown (mouseAt (button, { 10.0f, 10.0f }));
    button.mouseDrag (mouseAt (button, { 80.0f, 10.0f }));
    button.mouseDrag (mouseAt (button, { 20.0f, 30.0f }));
    button.mouseUp (mouseAt (button, { 20.0f, 30.0f }));
    EXPECT_TRUE (button.selected);
    EXPECT_FALSE (button.pressed);
    // Two presses so far, one report: the one released outside did not count.
    ASSERT_EQ (owner.senders.size(), 1u);
    EXPECT_EQ (owner.senders[0], &button);
    // Selected: clicks do nothing.
    button.mouseDown (mouseAt (button, { 10.0f, 10.0f }));
    button.mouseUp (mouseAt (button, { 10.0f, 10.0f }));
    // Once selected, the button does not even show as pressed, so no second report can follow.
    EXPECT_FALSE (button.pressed);
    EXPECT_EQ (owner.senders.size(), 1u);
}

TEST (NewProjectTextBox, TakesFourDigitsOrSignsAndReportsOncePerEdit)
{
    ReportRecorder owner;
    SxNewProjectTextBoxItem box ("2000", &owner);
    box.setSize (90, 20);
    box.buildInterface();
    EXPECT_EQ (box.label->getText(), "2000");
    EXPECT_FALSE (box.editor->isVisible());

    // Digits and the signs + and - are kept, and letters and spaces are dropped. The limit is four
    // characters: "12345" loses its 5, while "12a3" becomes "123".
    const struct
    {
        const char* typed;
        const char* kept;
    } typing[] = { { "12345", "1234" }, { "12a3", "123" }, { "-+9", "-+9" }, { "abc", "" }, { "3 5", "35" } };
    for (const auto& t : typing)
    {
        SCOPED_TRACE (t.typed);
        box.beginEditing();
        // Emptied first, so the text kept from the previous case does not use up the four places.
        box.editor->setText ({}, true);
        box.editor->insertTextAtCaret (t.typed);
        box.textEditorTextChanged (*box.editor); // the editor tells its listeners on the next message
        EXPECT_EQ (box.editor->getText(), t.kept);
        EXPECT_EQ (box.label->getText(), t.kept); // the label follows as one types
    }

    // Drops whatever the typing cases reported, so the count below covers this edit alone.
    owner.senders.clear();
    box.beginEditing();
    box.editor->setText ("640", true);
    box.textEditorReturnKeyPressed (*box.editor);
    // Return has already ended the edit and hidden the editor, so the focus loss that follows
    // finds nothing to report.
    box.textEditorFocusLost (*box.editor); // the focus leaving after Return adds no report
    EXPECT_EQ (owner.senders.size(), 1u);
    EXPECT_FALSE (box.editor->isVisible());
    EXPECT_EQ (box.getText(), "640");
}

TEST (NewProjectTextBox, LosingTheFocusRightAfterAPresetReportsNothing)
{
    ReportRecorder owner;
    // Has no owner and is never built. It only supplies the presetSizeJustChosen flag that the box
    // looks at through its wizard pointer.
    SxNewProjectWizard wizard (nullptr, { juce::Image (juce::Image::RGB, 4, 4, true) }, {}, { "tip" });
    SxNewProjectTextBoxItem box ("2000", &owner);
    box.wizard = &wizard;
    box.setSize (90, 20);
    box.buildInterface();

    box.beginEditing();
    // Clicking a preset takes the focus from the box. Without the flag, that would count as a
    // typed size and follow the preset with a report of its own.
    wizard.presetSizeJustChosen = true;
    box.textEditorFocusLost (*box.editor);
    EXPECT_TRUE (owner.senders.empty());
    // The flag works once: the focus loss it silences also clears it, so the next edit reports as
    // usual.
    EXPECT_FALSE (wizard.presetSizeJustChosen);

    box.beginEditing();
    box.textEditorFocusLost (*box.editor);
    EXPECT_EQ (owner.senders.size(), 1u);
}
