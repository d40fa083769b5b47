/*
 * Opens the share menu on a window with a real desktop peer and checks its rows, what a chosen row
 * does, and how dropped files are taken or refused. Saves, refusals and unopened links are turned
 * into text entries, and opened links are caught in a list, so the tests compare strings and start
 * no browser. Menu tests show the menu, choose an id and then check that call-out and panel were
 * torn down before the action ran. Drop tests enter through the window's peer or call the drop
 * handler directly. The link opener and the maker server are process-wide, so they are put back
 * after use.
 */
#include "app/GenericAppComponentDrops.h"
#include "app/SaveFixtures.h"
#include "imagecore/codecs/ImageFormats.h"
#include "platform/ProcessLaunch.h"
#include "platform/WebLinks.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxSmallComponents.h"
#include "platform/HttpsFetch.h"
#include <gtest/gtest.h>

namespace
{
class MenuComponent : public tw::test::SaveTestComponent
{
public:
    bool supportsProjects() override { return projects; }
    void saveImage() override { actions.add ("save image" + closedNote()); }
    void showSavePresetDialog() override { actions.add ("save preset" + closedNote()); }
    void saveProject (int mode) override { actions.add ("save project " + juce::String (mode) + closedNote()); }
    // Unlike the save overrides, this one records the call and then runs the real reading. The
    // entry is added first, so it is there even when the user cancels the question that follows.
    void readProjectFile (const juce::File& file) override
    {
        actions.add ("read " + file.getFileName());
        GenericAppComponentLayers::readProjectFile (file);
    }
    // Whether the menu was already gone when the action ran.
    juce::String closedNote()
    {
        // Both halves must be gone: the call-out box and the rows built inside the panel. A panel
        // that was never created counts as closed. The note is taken while the action runs, so it
        // proves the order and not just the final state.
        return shareCallOut == nullptr && (sharePanel == nullptr || ! sharePanel->scrollerBuilt) ? " (closed)"
                                                                                                 : " (open)";
    }
    void showLoadFailure (const juce::File& file, const juce::String& reason) override
    {
        refusals.add (file.getFileName() + ": " + reason);
    }
    void reportLinkNotOpened (const juce::String& url, bool noBrowser) override
    {
        linkProblems.add ((noBrowser ? "no browser: " : "not a link: ") + url);
    }
    bool projects = false;
    juce::StringArray actions, refusals, linkProblems;
};

// A program that records its arguments in "<itself>.out".
juce::File writeEchoProgram (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // Each argument is appended with a closing NUL, so spaces in a path cannot blur where one
    // ends. No byte order mark and plain "\n" line ends are asked for, because either a mark
    // before "#!" or a carriage return after "/bin/sh" would keep the script from starting.
    file.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$0.out\"; done\n", false, false,
                          "\n");
    file.setExecutePermission (true);
    return file;
}

struct MenuFixture : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<MenuComponent>();
        app->setSize (900, 600);
        // Gives the window a native peer; the drop test that feeds drags in through getPeer()
        // depends on it.
        app->addToDesktop (0);
        app->setVisible (true);
        anchor.setBounds (400, 2, 40, 30);
        app->addAndMakeVisible (anchor);
        app->createSharePanel();
        // Returning true reports the link as opened, so nothing reaches linkProblems. The lambda
        // holds this fixture's address and must not stay installed after the test.
        tw::platform::setWebLinkOpener (
            [this] (const juce::URL& url)
            {
                links.add (url.toString (true));
                return true;
            });
    }
    void TearDown() override
    {
        // First drop the opener that points into this fixture, then close the menu while its
        // component still exists. The anchor belongs to the fixture and not to the window, so it
        // is taken out before the window is destroyed.
        tw::platform::setWebLinkOpener ({});
        app->closeShareDialog();
        app->removeChildComponent (&anchor);
        app.reset();
    }
    void useProgramsIn (const juce::File& folder)
    {
        app->sendToController = std::make_unique<SxProShareSendToAppController> (app.get(), folder);
        // The folder is scanned in the background; without this wait a menu opened straight away
        // could miss its program rows.
        app->sendToController->waitForScan();
    }
    // Ids in the order of the panel's items, so comparing them checks both which rows exist and
    // their sequence.
    std::vector<int> shownIds()
    {
        std::vector<int> ids;
        for (auto* item : app->sharePanel->items)
            ids.push_back (item->id);
        return ids;
    }
    juce::StringArray headers()
    {
        juce::StringArray texts;
        for (auto* c : app->sharePanel->content->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (c))
                texts.add (label->getText());
        return texts;
    }
    // A row's button carries its id as its name, so id 101 is found as "101". Gives nullptr when
    // the panel has no such row.
    juce::Button* row (int id)
    {
        for (auto* c : app->sharePanel->content->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (c); b != nullptr && b->getName() == juce::String (id))
                return b;
        return nullptr;
    }

    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder tmp;
    std::unique_ptr<MenuComponent> app;
    juce::TextButton anchor { "savePhotoButton" };
    juce::StringArray links;
};
} // namespace

TEST_F (MenuFixture, TheMenuShowsItsRowsOnceEachTime)
{
    writeEchoProgram (tmp.get().getChildFile ("apps").getChildFile ("Brush Studio"));
    writeEchoProgram (tmp.get().getChildFile ("apps").getChildFile ("Colour Lab.bin"));
    useProgramsIn (tmp.get().getChildFile ("apps"));
    // The second round would show rows left over from the first, as doubled ids or headers.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        app->controlChanged (&anchor); // the save button
        ASSERT_NE (app->shareCallOut, nullptr);
        EXPECT_TRUE (app->shareCallOut->isCurrentlyModal (false));
        // Programs are numbered from 100 in list order: "Brush Studio" is 100 and "Colour Lab.bin"
        // is 101. Id 1, the project row, is absent because projects is still false.
        EXPECT_EQ (shownIds(), (std::vector<int> { 0, 2, 8, 9, 10, 100, 101 }));
        EXPECT_EQ (headers(), juce::StringArray ({ "Save", "Social", "Send To..." }));
        ASSERT_NE (row (101), nullptr);
        // Seven rows make index 6 the last one, id 101. Its file is "Colour Lab.bin", so the shown
        // name has lost the extension.
        EXPECT_EQ (app->sharePanel->items[6]->name, "Colour Lab");
        EXPECT_EQ (app->sharePanel->getWidth(), 280);
        // The panel is as tall as its content up to 450: content of 300 would give 300, content of
        // 520 would give 450 and leave the rest to scrolling.
        EXPECT_EQ (app->sharePanel->getHeight(), juce::jmin (450, app->sharePanel->getContentHeight()));
        // Pressing the button again while it is open adds nothing.
        app->showShareMenu (&anchor);
        EXPECT_EQ (shownIds().size(), 7u);
        app->closeShareDialog();
        EXPECT_EQ (app->shareCallOut, nullptr);
        EXPECT_FALSE (app->sharePanel->scrollerBuilt);
        // A box that vanished but stayed on the modal stack would go on blocking input to the
        // window.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }

    // With projects, the project row; without other programs, no "Send To..." section.
    app->projects = true;
    // This folder is never created, so the scan must cope with a missing folder and yield no
    // programs. The menu is left open here and closed by TearDown.
    useProgramsIn (tmp.get().getChildFile ("no programs here"));
    app->showShareMenu (&anchor);
    EXPECT_EQ (shownIds(), (std::vector<int> { 0, 1, 2, 8, 9, 10 }));
    EXPECT_EQ (headers(), juce::StringArray ({ "Save", "Social" }));
}

TEST_F (MenuFixture, AChoiceClosesTheMenuFirst)
{
    app->projects = true;
    for (int id : { 0, 1, 2 })
    {
        app->showShareMenu (&anchor);
        ASSERT_NE (row (id), nullptr);
        // Goes through the panel's own click handling, so the step from button to id is tested
        // too; the links below start from the id.
        app->sharePanel->buttonClicked (row (id));
        EXPECT_EQ (app->shareCallOut, nullptr);
    }
    EXPECT_EQ (app->actions,
               juce::StringArray ({ "save image (closed)", "save project 0 (closed)", "save preset (closed)" }));

    // Links and the support mail go out through the link handler, each after the menu closed. The
    // support address follows the maker's configured server, which the network tests point
    // elsewhere while their server runs.
    const auto makerBefore = tw::platform::makerWebServer();
    tw::platform::setMakerWebServer ("https://www.brivane.example");
    // Ids 8 and 9 open web pages and 10 the support mail. 77 and 150 match no row: they must still
    // close the menu but open nothing, so five choices give three links.
    for (int id : { 8, 9, 10, 77, 150 })
    {
        app->showShareMenu (&anchor);
        app->shareItemChosen (id);
        EXPECT_EQ (app->shareCallOut, nullptr);
        EXPECT_FALSE (app->sharePanel->scrollerBuilt);
    }
    ASSERT_EQ (links.size(), 3);
    EXPECT_TRUE (links[0].startsWith ("https://"));
    EXPECT_TRUE (links[1].startsWith ("https://"));
    EXPECT_NE (links[0], links[1]);
    EXPECT_TRUE (
        links[2].startsWith ("mailto:support@brivane.example?Subject=Request%20For%20Service%20%3A%20Tarnishworks"))
        << links[2];
    // The system name differs between machines, so it is escaped here in the same way before it is
    // looked for.
    EXPECT_TRUE (links[2].contains (juce::URL::addEscapeChars (juce::SystemStats::getOperatingSystemName(), true)));
    tw::platform::setMakerWebServer (makerBefore);

    // Escape on the panel and a dismissal of the box by the user close it as well.
    app->showShareMenu (&anchor);
    // True means the panel used the key itself, so it is not passed on to the window behind.
    EXPECT_TRUE (app->sharePanel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (app->shareCallOut, nullptr);
    app->showShareMenu (&anchor);
    // Here the box closes itself without closeShareDialog being called, yet the pointer and the
    // rows must be cleared just the same. Otherwise the next showShareMenu would take the menu for
    // open.
    app->shareCallOut->dismiss();
    EXPECT_EQ (app->shareCallOut, nullptr);
    EXPECT_FALSE (app->sharePanel->scrollerBuilt);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    app->showShareMenu (&anchor);
    EXPECT_EQ (shownIds(), (std::vector<int> { 0, 1, 2, 8, 9, 10 }));
}

TEST_F (MenuFixture, SendingWritesThePictureAndStartsTheProgram)
{
    const auto program = writeEchoProgram (tmp.get().getChildFile ("apps").getChildFile ("viewer"));
    useProgramsIn (tmp.get().getChildFile ("apps"));
    // Two levels that do not exist yet, so sending has to create the folders before it writes.
    app->sendToController->picturesFolder = tmp.get().getChildFile ("pictures").getChildFile ("Brivane");
    app->openPhoto (40, 30);
    // Lends only its name: the picture comes from openPhoto, and "beach.jpg" becomes "beach.png"
    // in the pictures folder.
    app->imageFile = juce::File ("/photos/beach.jpg");
    app->showShareMenu (&anchor);
    app->shareItemChosen (100);
    EXPECT_EQ (app->shareCallOut, nullptr);
    EXPECT_TRUE (app->problems.isEmpty()) << app->problems.joinIntoString ("\n");
    const auto picture = app->sendToController->picturesFolder.getChildFile ("beach.png");
    ASSERT_TRUE (picture.existsAsFile());
    EXPECT_EQ (tw::loadImageFrom (picture).getWidth(), 40);
    ASSERT_GT (app->sendToController->lastProcessId, 0);
    // The program runs on its own; its output file may be missing or half written until it has
    // exited.
    tw::platform::waitForProcessExit (app->sendToController->lastProcessId);
    EXPECT_EQ (juce::File (program.getFullPathName() + ".out").loadFileAsString(),
               picture.getFullPathName()); // one argument; the NUL ends the string

    // Nothing open: an alert, no file, no program.
    app->releaseDocument();
    app->shareItemChosen (100);
    EXPECT_EQ (app->problems.size(), 1);
    // "beach.png" is still there from the first send, so another picture would need a different
    // name. The absence of this one shows that nothing was written.
    EXPECT_FALSE (app->sendToController->picturesFolder.getChildFile ("beach(1).png").exists());
}

//==============================================================================
TEST_F (MenuFixture, WhichDragsAreWelcome)
{
    // The paths are made up, so the answer rests on the list alone and not on what is on disk. An
    // empty list is the one case turned down without a host.
    struct Case
    {
        juce::StringArray files;
        bool wanted;
    };
    const Case cases[] = {
        { { "/a/photo.jpg" }, true },
        { { "/a/photo.JPEG" }, true },
        { { "/a/p.png" }, true },
        { { "/a/p.tif" }, true },
        { { "/a/p.TIFF" }, true },
        { { "/a/project.kvp" }, true },
        { { "/a/PROJECT.KVP" }, true },
        // Files the window does not open are taken too, to be refused with the reason.
        { { "/a/anim.gif" }, true },
        { { "/a/notes.txt" }, true },
        { { "/a/noext" }, true },
        { { "/a/x.gif", "/a/y.jpg" }, true },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (app->isInterestedInFileDrag (c.files), c.wanted) << c.files.joinIntoString (",");
    app->hostType = 1; // under a host nothing is welcome
    EXPECT_FALSE (app->isInterestedInFileDrag ({ "/a/photo.jpg" }));
}

TEST_F (MenuFixture, ARefusedDropLeavesTheWindowReadyForTheNextDrop)
{
    juce::Image image (juce::Image::ARGB, 10, 8, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    const auto photo = tmp.file ("dropped.png");
    {
        // The inner block closes the stream, so the whole PNG is on disk before the file is
        // dragged.
        juce::FileOutputStream out (photo);
        tw::PNGImageFormat().writeImageToStream (image, out);
    }
    tmp.file ("anim.gif").replaceWithText ("GIF89a");
    tmp.file ("notes.txt").replaceWithText ("text");

    auto* peer = app->getPeer();
    ASSERT_NE (peer, nullptr);
    auto dragOf = [] (const juce::File& f)
    {
        juce::ComponentPeer::DragInfo info;
        info.files.add (f.getFullPathName());
        // Well inside the 900 x 600 window. Every drag uses this same point, so a target
        // remembered from the refused drop would show up in the next one.
        info.position = { 600, 300 };
        return info;
    };
    for (const char* refused : { "anim.gif", "notes.txt" })
    {
        SCOPED_TRACE (refused);
        // The refused file is dragged in and dropped: the window says why and keeps its document.
        app->refusals.clear();
        // Cleared for each round, or the photo opened in the first round would make the second
        // look successful before its drop arrived.
        app->imageFile = juce::File();
        EXPECT_TRUE (peer->handleDragMove (dragOf (tmp.file (refused))));
        EXPECT_TRUE (peer->handleDragDrop (dragOf (tmp.file (refused))));
        // The drop is delivered as a later message, so the loop is run until the refusal appears.
        // The limit of 50 passes turns a lost drop into a failed check instead of a hang.
        for (int pass = 0; pass < 50 && app->refusals.isEmpty(); ++pass)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        ASSERT_EQ (app->refusals.size(), 1);
        EXPECT_TRUE (app->refusals[0].startsWith (juce::String (refused) + ": ")) << app->refusals[0];
        EXPECT_EQ (app->imageFile, juce::File());
        // The next drag at the same spot is asked about again and its drop opens the photo.
        EXPECT_TRUE (peer->handleDragMove (dragOf (photo)));
        EXPECT_TRUE (peer->handleDragDrop (dragOf (photo)));
        // The window hands the drop over on a later pass of the message loop.
        for (int pass = 0; pass < 50 && app->imageFile != photo; ++pass)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        ASSERT_EQ (app->imageFile, photo);
        ASSERT_NE (app->sourceImage, nullptr);
        EXPECT_EQ (app->sourceImage->width, 10);
        // Still the one from the refused file: opening the photo added no refusal.
        EXPECT_EQ (app->refusals.size(), 1);
    }
}

TEST_F (MenuFixture, ARefusedDropSaysWhy)
{
    // The folder is the only entry that really exists. The other names have no file behind them,
    // so their verdicts come from the extension, whatever its case.
    tmp.file ("folder").createDirectory();
    struct Case
    {
        const char* name;
        const char* words; // in the reason; empty: the file opens
    };
    for (const auto& c : { Case { "photo.JPG", "" }, Case { "scan.tiff", "" }, Case { "anim.gif", "GIF" },
                           Case { "notes.txt", "only photos (JPEG, PNG or TIFF)" }, Case { "noext", "only photos" },
                           Case { "folder", "it is a folder" } })
    {
        SCOPED_TRACE (c.name);
        const auto reason = app->dropRefusal ({ tmp.file (c.name).getFullPathName() });
        if (juce::String (c.words).isEmpty())
            EXPECT_TRUE (reason.isEmpty()) << reason;
        else
            EXPECT_TRUE (reason.contains (c.words)) << reason;
    }
}

TEST_F (MenuFixture, DroppedProjectsOpenAfterTheQuestion)
{
    const auto project = tmp.file ("dropped.kvp");
    app->openPhoto (30, 20);
    app->pop.amount = 0.8f;
    app->selectEffect (1, false);
    app->writeProjectFile (project);
    ASSERT_TRUE (app->lastProjectWrite.wasOk()) << app->lastProjectWrite.getErrorMessage();
    // The file holds 0.8 and the open document now 0.2, so the amount tells whether the project
    // was read.
    app->pop.amount = 0.2f;

    // Edited and the question cancelled: nothing opens.
    app->pushUndoState(); // a change
    app->answer = 0;
    // Answer 0 cancels. The question is asked because pushUndoState left the document with an
    // unsaved change.
    app->filesDropped ({ project.getFullPathName() }, 1, 1);
    EXPECT_EQ (app->questions, 1);
    EXPECT_FLOAT_EQ (app->pop.amount, 0.2f);
    // "No": it opens; only the first of several files counts.
    app->answer = 2;
    // The cancelled drop may already have left its "read" entry, which is recorded before the real
    // reading starts.
    app->actions.clear();
    app->filesDropped ({ project.getFullPathName(), tmp.file ("second.kvp").getFullPathName() }, 1, 1);
    EXPECT_EQ (app->questions, 2);
    EXPECT_FLOAT_EQ (app->pop.amount, 0.8f);
    // "second.kvp" was never created; a single entry shows that it was not even tried.
    EXPECT_EQ (app->actions, juce::StringArray ({ "read dropped.kvp" }));
    // A project that is not there is ignored.
    app->actions.clear();
    app->filesDropped ({ tmp.file ("gone.KVP").getFullPathName() }, 1, 1);
    EXPECT_TRUE (app->actions.isEmpty());
    EXPECT_TRUE (app->problems.isEmpty());
}

TEST_F (MenuFixture, ALinkWithoutABrowserIsToldWithItsAddress)
{
    bool browserThere = false;
    // Replaces the fixture's opener and reads the local flag by reference, so changing
    // browserThere later switches the outcome without installing another one. TearDown removes it
    // before any further use.
    tw::platform::setWebLinkOpener ([&] (const juce::URL&) { return browserThere; });
    app->openProductsPage();
    app->openUrl ("mailto:someone@example.org");
    app->openUrl ("javascript:alert(1)");
    // All three fail but for different reasons: the web page and the mail address were handed to
    // the opener, which returned false, while the script address is rejected as no link at all.
    ASSERT_EQ (app->linkProblems.size(), 3);
    EXPECT_TRUE (app->linkProblems[0].startsWith ("no browser: https://")) << app->linkProblems[0];
    EXPECT_EQ (app->linkProblems[1], "no browser: mailto:someone@example.org");
    EXPECT_EQ (app->linkProblems[2], "not a link: javascript:alert(1)");
    browserThere = true;
    app->openProductsPage();
    // With the opener now returning true the same page adds no entry, so the count stays at 3.
    EXPECT_EQ (app->linkProblems.size(), 3);
}
