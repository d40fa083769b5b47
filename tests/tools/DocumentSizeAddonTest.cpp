/*
 * Tests an add-on that shows the document's size at the right of a tool bar and opens a pop-over
 * for typing a new one. A click on the text asks the owner for permission, opens the call-out box,
 * and Apply hands the typed size back to the owner; the shown text changes only through
 * setDocumentSize. The fixture tests replace the modal loop with one that returns at once, so they
 * can work on the open box. The last two run the real loop and therefore queue their steps before
 * opening the pop-over.
 */
#include "support/TestSupport.h"
#include "toolkit/PopupTestHost.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxSmallComponents.h"
#include "tools/addons/DocumentSizeAddon.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using tw::test::PopupTestHost;

namespace
{
// JUCE decides whether to ignore a bare X server's harmless errors when the display is first
// opened, by whether it runs a standalone application; any test of this program may be the first
// to open it, so the answer is settled before all of them. No application is ever made.
class StandaloneApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // JUCE takes a non-null factory as the sign of a standalone application, so one that
        // returns null is enough. A factory already set is left alone.
        if (juce::JUCEApplicationBase::createInstance == nullptr)
            juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }
};
// The variable exists only for its initialiser, which registers the environment during static
// initialisation, ahead of the first test. GoogleTest owns and deletes the object.
[[maybe_unused]] auto* const standaloneApplication = ::testing::AddGlobalTestEnvironment (new StandaloneApplication);

struct SizeOwner : public DocumentSizeAddonCallback
{
    void documentSizeChosen (DocumentSizeAddon*, const DocumentSize& size) override { chosen.push_back (size); }
    bool canEditDocumentSize (DocumentSizeAddon*) override
    {
        // Counted before answering, so refused requests show up too.
        ++asked;
        return allowed;
    }
    std::vector<DocumentSize> chosen;
    bool allowed = true;
    int asked = 0;
};

// The pop-over's modal loop returns at once, so the test goes on with the box open.
class OpenReturningAddon : public DocumentSizeAddon
{
public:
    using DocumentSizeAddon::DocumentSizeAddon;
    int loops = 0;

protected:
    // Returns without waiting or dismissing anything, so the box is still open and modal when the
    // click that opened it returns.
    void runCallOutLoop (SxCallOutBox&) override { ++loops; }
};

// Sets only width and height; scale keeps its default, which the Apply test expects to be 1.
DocumentSize sizeOf (float w, float h)
{
    DocumentSize s;
    s.width = w;
    s.height = h;
    return s;
}

// A 1000 x 46 tool bar along the top of the host's window, with the size bar built in it.
struct SizeBar : public ::testing::Test
{
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so host and addon stay null and the test body is
        // not run. TearDown still runs and only resets null pointers.
        if (! PopupTestHost::hasDisplay())
            GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
        host = std::make_unique<PopupTestHost> (true);
        host->window.addAndMakeVisible (toolBar);
        // The tool bar gets its size before the size bar is built, because the bar takes its
        // height and right edge from it.
        toolBar.setBounds (0, 0, 1000, 46);
        addon = std::make_unique<OpenReturningAddon> (&owner);
        addon->buildSizeBar (&toolBar);
        addon->setDocumentSize (sizeOf (1024, 768));
    }
    void TearDown() override
    {
        // The add-on goes first: it takes its bar out of toolBar and its box out of the host's
        // window, so the window must still exist.
        addon.reset();
        host.reset();
    }

    juce::Point<float> centreOf (juce::Component& c)
    {
        // Mouse events are sent in window coordinates, so the component's own bounds are converted
        // first.
        return host->window.getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat();
    }
    void clickSizeText() { host->click (centreOf (*addon->getSizeLabel())); }
    // Replaces the whole text the way a user would. insertTextAtCaret passes through the editor's
    // input filter, which setText does not, and selecting everything first keeps the old text from
    // counting towards the length limit.
    void type (juce::TextEditor& editor, const juce::String& text)
    {
        editor.selectAll();
        editor.insertTextAtCaret (text);
    }
    // The mark is a property on the editor; one that was never set reads as false.
    bool refused (juce::TextEditor& editor) { return (bool) editor.getProperties()["refused"]; }
    // Text editors report changes and Escape through posted messages; a marker posted last
    // arrives after them.
    void flushMessages()
    {
        bool delivered = false;
        juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        // Must not return before the marker has run, since the callback writes to a local variable
        // by reference.
        while (! delivered)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    std::unique_ptr<PopupTestHost> host;
    juce::Component toolBar;
    SizeOwner owner;
    std::unique_ptr<OpenReturningAddon> addon;
};
} // namespace

TEST_F (SizeBar, TextAndWidthFollowTheSizeAndTheBarEndsTwentyPixelsFromTheRight)
{
    const struct
    {
        float w, h;
        const char* text;
    } cases[] = { { 1024, 768, "Doc Size: 1024 x 768" },
                  { 1, 1, "Doc Size: 1 x 1" },
                  { 9999, 12, "Doc Size: 9999 x 12" },
                  { 640.5f, 480, "Doc Size: 640.5 x 480" } };
    // No bar is 0 wide, so the first case passes the width comparison; each later one must differ
    // from the case before it.
    int previousWidth = 0;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.text);
        addon->setDocumentSize (sizeOf (k.w, k.h));
        auto* bar = addon->getSizeBar();
        auto* label = addon->getSizeLabel();
        ASSERT_NE (bar, nullptr);
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (bar->getParentComponent(), &toolBar);
        EXPECT_EQ (toolBar.getNumChildComponents(), 1) << "rebuilt in place, never a second bar";
        EXPECT_EQ (label->getText(), juce::String (k.text));
        // The bar ends 14 pixels after the text, so a longer text makes it wider. With its right
        // edge fixed at 980 it grows to the left.
        EXPECT_EQ (bar->getWidth(), label->getX() + label->getTextWidth() + 14);
        EXPECT_EQ (bar->getRight(), toolBar.getWidth() - 20);
        EXPECT_EQ (bar->getHeight(), toolBar.getHeight());
        EXPECT_NE (bar->getWidth(), previousWidth);
        previousWidth = bar->getWidth();
    }
}

TEST_F (SizeBar, ApplyHandsTheTypedSizeToTheOwnerAndClosesThePopOver)
{
    clickSizeText();
    ASSERT_EQ (addon->loops, 1);
    auto* box = addon->getCallOutBox();
    ASSERT_NE (box, nullptr);
    // Passing false asks whether the box is modal at all, not whether it is the foremost modal
    // component.
    EXPECT_TRUE (box->isCurrentlyModal (false));
    EXPECT_EQ (addon->getWidthEditor()->getText(), "1024");
    EXPECT_EQ (addon->getHeightEditor()->getText(), "768");

    type (*addon->getWidthEditor(), "800");
    type (*addon->getHeightEditor(), "600");
    host->click (centreOf (*addon->getApplyButton()));

    ASSERT_EQ (owner.chosen.size(), 1u);
    EXPECT_EQ (owner.chosen[0].width, 800.0f);
    EXPECT_EQ (owner.chosen[0].height, 600.0f);
    EXPECT_EQ (owner.chosen[0].scale, 1.0f);
    // The box can still be read here because a dismissed box stays alive until the next opening or
    // the add-on's end when the loop is replaced.
    EXPECT_TRUE (box->dismissed);
    EXPECT_EQ (addon->getSizeLabel()->getText(), "Doc Size: 1024 x 768") << "only the owner changes the shown size";
}

TEST_F (SizeBar, SizesBelowOnePixelAreRefusedWithTheFieldMarkedAndTheLargestTypableIsAccepted)
{
    const struct
    {
        const char *width, *height;
        // The fields are judged separately, so "0" with "-0" must mark both. An empty text or a
        // lone sign counts as below one pixel.
        bool widthRefused, heightRefused;
    } cases[] = {
        { "", "600", true, false },  { "-5", "600", true, false }, { "0", "600", true, false },
        { "800", "+", false, true }, { "0", "-0", true, true },    { "9999", "9999", false, false },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.width) + " x " + k.height);
        owner.chosen.clear();
        clickSizeText();
        auto* box = addon->getCallOutBox();
        ASSERT_NE (box, nullptr);
        type (*addon->getWidthEditor(), k.width);
        type (*addon->getHeightEditor(), k.height);
        host->click (centreOf (*addon->getApplyButton()));

        const bool accepted = ! k.widthRefused && ! k.heightRefused;
        EXPECT_EQ (owner.chosen.size(), accepted ? 1u : 0u);
        // A refused size leaves the pop-over open for correction.
        EXPECT_EQ (box->dismissed, accepted);
        EXPECT_EQ (refused (*addon->getWidthEditor()), k.widthRefused);
        EXPECT_EQ (refused (*addon->getHeightEditor()), k.heightRefused);
        if (accepted)
        {
            EXPECT_EQ (owner.chosen[0].width, 9999.0f);
            EXPECT_EQ (owner.chosen[0].height, 9999.0f);
        }
        else
        {
            // Typing again takes the mark away.
            auto& marked = k.widthRefused ? *addon->getWidthEditor() : *addon->getHeightEditor();
            type (marked, "7");
            // The editor announces its change through a posted message, so the mark is still there
            // until messages are delivered.
            flushMessages();
            EXPECT_FALSE (refused (marked));
            // Closes the box a refused case left open, so the next case can click the size text
            // again.
            box->dismiss();
        }
    }
}

TEST_F (SizeBar, TheFieldsTakeAtMostFourDigitsAndSigns)
{
    clickSizeText();
    ASSERT_NE (addon->getCallOutBox(), nullptr);
    const struct
    {
        // Characters other than digits and signs are dropped, and only then is the rest cut to
        // four, so "x-7y" keeps "-7" and "12345" keeps "1234".
        const char *typed, *kept;
    } cases[] = { { "12a", "12" }, { "12345", "1234" }, { "x-7y", "-7" }, { "+99", "+99" }, { " 5 ", "5" } };
    for (auto* editor : { addon->getWidthEditor(), addon->getHeightEditor() })
        for (const auto& k : cases)
        {
            SCOPED_TRACE (k.typed);
            type (*editor, k.typed);
            EXPECT_EQ (editor->getText(), juce::String (k.kept));
        }
}

TEST_F (SizeBar, OnlyAReleaseOnTheSizeTextOpensThePopOverAndOnlyWhenTheOwnerAllowsIt)
{
    auto* bar = addon->getSizeBar();
    auto* label = addon->getSizeLabel();
    ASSERT_NE (bar, nullptr);
    // The two dividers, the strip under the text and the tool bar beside the bar.
    for (int i = 0; i < bar->getNumChildComponents(); ++i)
        if (bar->getChildComponent (i) != label)
            host->click (centreOf (*bar->getChildComponent (i)));
    const auto barArea = host->window.getLocalArea (bar, bar->getLocalBounds()).toFloat();
    // Three pixels above the bar's lower edge is inside the bar but below the text.
    host->click ({ barArea.getCentreX(), barArea.getBottom() - 3.0f });
    host->click ({ barArea.getX() - 40.0f, barArea.getCentreY() });
    // A press on the text dragged off it before the release.
    host->press (centreOf (*label));
    host->mouse ({ barArea.getCentreX(), barArea.getBottom() + 100.0f }, true);
    host->release ({ barArea.getCentreX(), barArea.getBottom() + 100.0f });
    // The owner is not even asked, so neither a press alone nor a click elsewhere counts as a
    // request to edit.
    EXPECT_EQ (owner.asked, 0);
    EXPECT_EQ (addon->getCallOutBox(), nullptr);

    owner.allowed = false;
    clickSizeText();
    EXPECT_EQ (owner.asked, 1);
    EXPECT_EQ (addon->getCallOutBox(), nullptr);
    // A refusal must come before anything is shown, not close a box that was already up.
    EXPECT_TRUE (host->shown.empty());

    owner.allowed = true;
    clickSizeText();
    EXPECT_NE (addon->getCallOutBox(), nullptr);
    EXPECT_EQ (host->shown.size(), 1u);
}

// Every opening makes a new call-out box; the ones before it must not pile up in the window. The
// sanitizer build's leak check runs this too: boxes left behind would be reported there.
TEST_F (SizeBar, FiftyOpeningsLeaveAtMostOneCallOutInTheWindow)
{
    const int childrenBefore = host->window.getNumChildComponents();
    for (int i = 0; i < 50; ++i)
    {
        clickSizeText();
        ASSERT_NE (addon->getCallOutBox(), nullptr);
        // Even rounds close with Escape and odd ones with Apply, so the fifty openings yield 25
        // chosen sizes.
        if (i % 2 == 0)
        {
            EXPECT_TRUE (host->key (juce::KeyPress::escapeKey));
            // Escape arrives as a posted message, so the box is not dismissed until messages have
            // run.
            flushMessages();
        }
        else
            host->click (centreOf (*addon->getApplyButton()));
        EXPECT_TRUE (addon->getCallOutBox()->dismissed);
        // One extra child is allowed because a dismissed box may remain until the next opening
        // replaces it.
        EXPECT_LE (host->window.getNumChildComponents(), childrenBefore + 1);
    }
    EXPECT_EQ (host->shown.size(), 50u);
    EXPECT_EQ (owner.chosen.size(), 25u);
    // Deleted by hand to check what it leaves behind; the reset in TearDown then finds a null
    // pointer.
    addon.reset();
    EXPECT_EQ (host->window.getNumChildComponents(), childrenBefore) << "the box goes with the add-on";
    EXPECT_EQ (toolBar.getNumChildComponents(), 0) << "so does the bar";
}

// The pop-over's own modal loop: it waits until Apply and then lets the opening return.
TEST (DocumentSizeAddon, TheModalLoopEndsWhenApplyIsPressed)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    PopupTestHost host (true);
    juce::Component toolBar;
    host.window.addAndMakeVisible (toolBar);
    toolBar.setBounds (0, 0, 1000, 46);
    SizeOwner owner;
    DocumentSizeAddon addon (&owner);
    addon.buildSizeBar (&toolBar);
    addon.setDocumentSize (sizeOf (300, 200));

    bool stepsRan = false;
    // Queued before the pop-over opens, because showSizeEditor does not return until the box is
    // closed. The steps run from inside its modal loop.
    tw::test::playLater ({ [&]
                           {
                               // Only the width is changed, so the height handed over must be the
                               // 200 the field was filled with.
                               addon.getWidthEditor()->setText ("320");
                               addon.getApplyButton()->triggerClick();
                           },
                           [&] { stepsRan = true; } });
    addon.showSizeEditor();
    ASSERT_EQ (owner.chosen.size(), 1u);
    EXPECT_EQ (owner.chosen[0].width, 320.0f);
    EXPECT_EQ (owner.chosen[0].height, 200.0f);
    EXPECT_EQ (addon.getCallOutBox(), nullptr) << "the closed box is deleted once its loop has ended";
    // Apply may end the loop before the second step has had its turn, so messages run a little
    // longer. The step writes to a local variable and must be done before the test returns.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (stepsRan);
}

// An owner may drop the add-on as soon as it has the size (it rebuilds its tool bar, say): the
// opening that is still waiting in the modal loop must not touch it afterwards.
TEST (DocumentSizeAddon, AnOwnerThatDeletesTheAddOnOnApplyEndsTheOpeningCleanly)
{
    if (! PopupTestHost::hasDisplay())
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";
    PopupTestHost host (true);
    juce::Component toolBar;
    host.window.addAndMakeVisible (toolBar);
    toolBar.setBounds (0, 0, 1000, 46);

    struct DroppingOwner : public SizeOwner
    {
        void documentSizeChosen (DocumentSizeAddon* a, const DocumentSize& size) override
        {
            // The size is recorded before the add-on is destroyed. After the reset a points to a
            // deleted object, and control returns into the add-on's own call.
            SizeOwner::documentSizeChosen (a, size);
            addon.reset();
        }
        // Hides nothing in SizeOwner and is destroyed before that base, so the add-on never
        // outlives the owner it calls.
        std::unique_ptr<DocumentSizeAddon> addon;
    } owner;
    owner.addon = std::make_unique<DocumentSizeAddon> (&owner);
    owner.addon->buildSizeBar (&toolBar);
    owner.addon->setDocumentSize (sizeOf (300, 200));

    // A plain pointer, because owner.addon is null by the time the opening returns. It must not be
    // used after showSizeEditor.
    auto* addon = owner.addon.get();
    tw::test::playLater ({ [addon] { addon->getApplyButton()->triggerClick(); } });
    addon->showSizeEditor();
    EXPECT_EQ (owner.chosen.size(), 1u);
    EXPECT_EQ (owner.addon, nullptr);
    EXPECT_EQ (toolBar.getNumChildComponents(), 0);
    // The tool bar is one of the three; a box left behind would be a fourth.
    EXPECT_EQ (host.window.getNumChildComponents(), 3) << "the box went with the add-on";
}
