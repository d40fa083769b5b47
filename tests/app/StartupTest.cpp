/*
 * Checks how the program starts, restores its window and closes, by running the real application
 * object and window with the document steps swapped for recorders. The two window-size tests call
 * static functions with tables of numbers and need no display. The fixture tests point the
 * settings folder at a temporary one, start an application with a command line, and then read the
 * component's recorded calls, the window and the settings file on disk. Tests that need earlier
 * settings write them before the application is initialised, since that is when they are read. The
 * last group constructs components directly, without an application or window.
 */
#include "app/AppSettings.h"
#include "app/BrivMainWindow.h"
#include "app/Tarnishworks.h"
#include "app/TarnishworksAppComponent.h"
#include "platform/SpecialFolders.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// These tests bring up the real application object and its window. JUCE sets up its X11 error
// handling (which ignores the harmless errors a bare X server without a window manager causes)
// only in a standalone application, which it recognises by an installed application factory; the
// factory is installed before main so that the display is opened the same way as in the program.
const bool actsAsStandaloneApplication = []
{
    // The initialiser of a namespace-scope constant gives this assignment a place to run before
    // main. The bool's value carries no information.
    juce::JUCEApplicationBase::createInstance = &createApplicationInstance;
    return true;
}();
} // namespace

TEST (MainWindowSize, FollowsTheDesktopWidth)
{
    struct Case
    {
        int desktop, width, height;
    };
    const Case cases[] = {
        { 2560, 1024, 601 },  // w0 = 768, h0 = 499
        { 7680, 1920, 1497 }, // w0 = 2304 clamped; h0 from the unclamped figure
        { 3414, 1024, 665 },  // the widest desktop still at the minimum width
        { 3415, 1024, 665 },  { 3500, 1050, 682 }, { 6400, 1920, 1248 }, { 800, 1024, 601 }, { 0, 1024, 601 },
    };
    for (const auto& k : cases)
    {
        // The size comes back as a point: x is the width and y the height.
        const auto size = BrivMainWindow::initialContentSize (k.desktop);
        EXPECT_EQ (size.x, k.width) << k.desktop;
        EXPECT_EQ (size.y, k.height) << k.desktop;
    }
}

TEST (MainWindowSize, SavedStatesAreFittedToTheScreens)
{
    using Area = juce::Rectangle<int>;
    const juce::Array<Area> one { Area (0, 0, 1920, 1080) };
    // A second screen to the right, smaller and lower.
    const juce::Array<Area> two { Area (0, 0, 1920, 1080), Area (1920, 200, 1280, 1024) };
    struct Case
    {
        // Four whole numbers, x y width height, with "fs" in front for a full-screen window.
        const char* saved;
        bool twoScreens;
        const char* restored; // empty: not restored at all
    };
    // A rectangle that misses the screens keeps its size where it can and is moved by the least
    // amount: 50000 40000 with 1300 x 800 ends at 1920 - 1300 = 620 and 1080 - 800 = 280. With two
    // screens, fitting inside their common bounding box is not enough: "1800 0 1000 700" lies
    // within 0 0 3200 1224, but its part right of 1920 and above 200 is on no screen. It covers
    // 120 x 700 of the first screen and 880 x 500 of the second, so it goes to the second.
    const Case cases[] = {
        { "120 90 1300 800", false, "120 90 1300 800" }, // fits: kept as it is
        { "0 0 1920 1080", false, "0 0 1920 1080" },
        { "fs 10 20 1300 800", false, "fs 10 20 1300 800" },
        { "0 0 999999 999999", false, "0 0 1920 1080" },
        { "fs 0 0 999999 999999", false, "fs 0 0 1920 1080" },
        { "300 200 1920 1080", false, "0 0 1920 1080" },       // too far right and down
        { "-500 -300 1300 800", false, "0 0 1300 800" },       // partly off the screen
        { "50000 40000 1300 800", false, "620 280 1300 800" }, // nowhere near it
        { "-999999 -999999 999999 999999", false, "0 0 1920 1080" },
        { "10 10 -1300 800", false, "" },
        { "10 10 1300 -800", false, "" },
        { "0 0 0 0", false, "" },
        { "0 0 1300 0", false, "" },
        { "nan nan nan nan", false, "" },
        { "0 0 1e9 800", false, "" },
        { "0 0 12abc 800", false, "" },
        { "0 0 99999999999 800", false, "" }, // would overflow
        { "0 0 1300", false, "" },
        { "0 0 1300 800 5", false, "" },
        { "", false, "" },
        { "1800 300 1000 700", true, "1800 300 1000 700" }, // across both screens, within them
        { "1800 0 1000 700", true, "1920 200 1000 700" },   // mostly on the second screen, moved onto it
        { "2000 300 999999 999999", true, "1920 200 1280 1024" },
    };
    // A state that is turned down has to come back as an empty string, which is what an empty
    // expectation compares equal to.
    for (const auto& c : cases)
        EXPECT_EQ (BrivMainWindow::fitSavedWindowState (c.saved, c.twoScreens ? two : one), juce::String (c.restored))
            << c.saved;
}

namespace
{
// The product component with the document steps recorded instead of carried out.
class RecordingComponent : public TarnishworksAppComponent
{
public:
    // Path and flag go into one string, so a single list comparison checks the file, the flag, the
    // order and the number of loads.
    void loadImage (const juce::File& file, bool fitViewLater) override
    {
        loads.add (file.getFullPathName() + (fitViewLater ? " fit" : ""));
    }
    void readProjectFile (const juce::File& file) override { projects.add (file.getFullPathName()); }
    void runBatch() override { ++batches; }
    juce::StringArray loads, projects;
    int batches = 0;
};

// Starts the real application around a recording component, so that command lines can name files
// that are not real pictures or projects.
class TestApplication : public Tarnishworks
{
public:
    // Hands back the existing component if there is one; a second call would otherwise create
    // another one and the recorded calls would be split between the two.
    GenericAppComponent* createAppComponent() override
    {
        return appComponent != nullptr ? appComponent : new RecordingComponent();
    }
    // Null until the application has created its component, so call it after initialise.
    RecordingComponent* component() { return dynamic_cast<RecordingComponent*> (appComponent); }
};

// Each test runs with a fresh user application data folder.
struct StartupFixture : public ::testing::Test
{
    // Without a display the skip leaves SetUp at once and the test body does not run.
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "opens a window: needs a display (the test script runs under Xvfb)";
        previous = std::getenv ("XDG_CONFIG_HOME");
        // Must happen before an application or AppSettings is created, so that they resolve their
        // folder below the temporary one.
        setenv ("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8(), 1);
        // This flag is static and outlives each application, so a value left by an earlier test
        // would make a later check of it meaningless.
        BrivMainWindow::windowStateReady = false;
    }
    void TearDown() override
    {
        if (! previous.empty())
            setenv ("XDG_CONFIG_HOME", previous.c_str(), 1);
    }

    juce::File settingsFile() const
    {
        return config.get().getChildFile ("Tarnishworks").getChildFile ("Tarnishworks.plist");
    }

    // Googletest builds a new fixture object for each test, hence a new folder; applications
    // started one after the other within a test share it, as successive runs of the program would.
    tw::test::TempFolder config;
    std::string previous;
};
} // namespace

TEST_F (StartupFixture, FirstStartWritesTheVersionIntoTheSettingsFileInTheApplicationFolder)
{
    {
        // The inner scope destroys the application before the check that no component instance is
        // left.
        TestApplication app;
        app.initialise ({});
        auto* c = app.component();
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (GenericAppComponent::getInstance(), c);
        EXPECT_EQ (&GenericAppServices::getInstance(), static_cast<GenericAppServices*> (c));
        // No settings file exists yet, so the stored version is 0, while the current one is
        // already written out for the next start.
        EXPECT_EQ (c->storedVersionNumber, 0);
        EXPECT_EQ (c->currentVersionNumber, 148995);
        EXPECT_EQ (app.mainWindow->getName(), "Tarnishworks");

        // Already on disk while the application runs: every change is saved at once.
        ASSERT_TRUE (settingsFile().existsAsFile());
        // Parsed straight from disk instead of asked of the application, which could answer from
        // memory.
        auto xml = juce::parseXML (settingsFile());
        ASSERT_NE (xml, nullptr);
        auto* version = xml->getChildByAttribute ("name", "lastVersionNumber");
        ASSERT_NE (version, nullptr);
        EXPECT_EQ (version->getStringAttribute ("val"), "148995");

        // The content starts at the formula's size for this desktop.
        const auto desktop = juce::Desktop::getInstance().getDisplays().getRectangleList (true).getBounds();
        // The width used is that of the box around the user areas of all displays, not of the
        // primary display alone.
        const auto expected = BrivMainWindow::initialContentSize (desktop.getWidth());
        EXPECT_EQ (c->getWidth(), expected.x);
        EXPECT_EQ (c->getHeight(), expected.y);
        // Shown at once, centred on the screen, with the system's title bar, and the native
        // window has the window's bounds.
        auto& window = *app.mainWindow;
        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_TRUE (window.isVisible());
        EXPECT_TRUE (window.isUsingNativeTitleBar());
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        // Centres are computed with integer halving, so an odd difference in size can put them one
        // pixel apart.
        EXPECT_LE (std::abs (window.getBounds().getCentreX() - area.getCentreX()), 1) << window.getBounds().toString();
        EXPECT_LE (std::abs (window.getBounds().getCentreY() - area.getCentreY()), 1) << window.getBounds().toString();
        ASSERT_NE (window.getPeer(), nullptr);
        EXPECT_EQ (window.getPeer()->getBounds(), window.getBounds());
        app.shutdown();
    }
    EXPECT_EQ (GenericAppComponent::getInstance(), nullptr);

    // A second start on the same folder must find the version that the first one wrote.
    TestApplication again;
    again.initialise ({});
    EXPECT_EQ (again.component()->storedVersionNumber, 148995);
}

TEST_F (StartupFixture, SavedWindowStateIsRestoredAndMovesAreStored)
{
    // Bounds inside whatever screen the test runs on (xvfb-run's own is 1280 x 1024) and within the
    // window's limits (at least 1024 x 660), so that the window opens exactly where it was saved
    // instead of being fitted to the screen.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // Shrinks the wanted size to leave the margin x, y on both sides, but not below 1024 x 660,
    // then pulls the position back if the window would stick out. On a 1280 x 1024 area at the
    // origin, 120 90 1300 800 becomes 120 90 1040 800, because 1280 - 240 = 1040, and 100 60 1400
    // 900 becomes 100 60 1080 900. The two results must differ, or the check after the move would
    // pass on the old value.
    const auto inside = [&area] (int x, int y, int w, int h)
    {
        w = juce::jmin (w, juce::jmax (1024, area.getWidth() - 2 * x));
        h = juce::jmin (h, juce::jmax (660, area.getHeight() - 2 * y));
        return juce::Rectangle<int> (area.getX() + juce::jmin (x, area.getWidth() - w),
                                     area.getY() + juce::jmin (y, area.getHeight() - h), w, h);
    };
    const auto saved = inside (120, 90, 1300, 800);
    const auto moved = inside (100, 60, 1400, 900);
    {
        // The seeding object is gone before the application starts, so the value can reach it only
        // through the file.
        AppSettings seed (config.get().getChildFile ("Tarnishworks"), "Tarnishworks");
        seed.getUserSettings()->setValue ("windowSavedState", saved.toString());
    }
    TestApplication app;
    app.initialise ({});
    EXPECT_EQ (app.mainWindow->getBounds(), saved);
    EXPECT_TRUE (BrivMainWindow::windowStateReady);

    app.mainWindow->setBounds (moved);
    // Opened while the application still runs: the new bounds must be on disk without waiting for
    // a shutdown.
    juce::PropertiesFile reread (settingsFile(), AppSettings::makeOptions ("Tarnishworks"));
    EXPECT_EQ (reread.getValue ("windowSavedState"), moved.toString());
    // The default is false, so a missing key fails the test.
    EXPECT_TRUE (reread.getBoolValue ("freshProject", false));
}

TEST_F (StartupFixture, AWindowSavedFullScreenOpensFullScreen)
{
    {
        AppSettings seed (config.get().getChildFile ("Tarnishworks"), "Tarnishworks");
        // Only the full-screen state is checked below, so it does not matter that these bounds may
        // be fitted to a smaller screen.
        seed.getUserSettings()->setValue ("windowSavedState", "fs 120 90 1300 800");
    }
    TestApplication app;
    app.initialise ({});
    EXPECT_TRUE (app.mainWindow->isOnDesktop());
    EXPECT_TRUE (app.mainWindow->isFullScreen());
    EXPECT_TRUE (app.mainWindow->isVisible());
}

TEST_F (StartupFixture, AHugeSavedWindowOpensWithinTheScreensAndCannotBeResizedPastThem)
{
    {
        AppSettings seed (config.get().getChildFile ("Tarnishworks"), "Tarnishworks");
        seed.getUserSettings()->setValue ("windowSavedState", "0 0 999999 999999");
    }
    TestApplication app;
    app.initialise ({});
    const auto screens = juce::Desktop::getInstance().getDisplays().getRectangleList (false).getBounds();
    const auto bounds = app.mainWindow->getBounds();
    EXPECT_TRUE (screens.contains (bounds)) << bounds.toString() << " on " << screens.toString();
    EXPECT_GE (bounds.getWidth(), 1024);

    // Unlike setBounds, this call applies the window's size limits, as dragging its border does.
    app.mainWindow->setBoundsConstrained ({ 0, 0, 20000, 20000 });
    EXPECT_TRUE (screens.contains (app.mainWindow->getBounds())) << app.mainWindow->getBounds().toString();
}

TEST_F (StartupFixture, CommandLineAndHandOverReachTheComponent)
{
    tw::test::TempFolder files;
    const auto photo = files.file ("my photo.jpg");
    photo.replaceWithText ("not really a jpeg");
    const auto output = files.file ("out.png");

    {
        TestApplication app;
        // Quoted because the file name contains a space.
        app.initialise ("\"" + photo.getFullPathName() + "\"");
        auto* c = app.component();
        EXPECT_EQ (c->loads, juce::StringArray (photo.getFullPathName() + " fit"));
        EXPECT_FALSE (c->batchMode);

        // What a second instance hands over arrives through anotherInstanceStarted.
        c->loads.clear();
        app.anotherInstanceStarted ("\"" + photo.getFullPathName() + "\"");
        // This project is never created, yet it is expected to be passed on, and its upper-case
        // extension must be recognised. The three calls after it, an empty line, a missing picture
        // and a relative path, must add nothing to either list.
        app.anotherInstanceStarted (files.file ("old.KVP").getFullPathName());
        app.anotherInstanceStarted ({});
        app.anotherInstanceStarted (files.file ("missing.jpg").getFullPathName());
        app.anotherInstanceStarted ("relative.jpg");
        EXPECT_EQ (c->loads, juce::StringArray (photo.getFullPathName() + " fit"));
        EXPECT_EQ (c->projects, juce::StringArray (files.file ("old.KVP").getFullPathName()));
    }
    {
        TestApplication app;
        // Input and output are split at the comma, so the space in the unquoted input path must
        // survive.
        app.initialise ("-r " + photo.getFullPathName() + "," + output.getFullPathName());
        auto* c = app.component();
        EXPECT_TRUE (c->batchMode);
        EXPECT_EQ (c->batchInputPath, photo.getFullPathName());
        EXPECT_EQ (c->batchOutputPath, output.getFullPathName());
        EXPECT_TRUE (c->loads.isEmpty());
    }
    {
        TestApplication app;
        // An input that does not exist leaves batch mode off.
        app.initialise ("-r " + files.file ("absent.jpg").getFullPathName() + "," + output.getFullPathName());
        EXPECT_FALSE (app.component()->batchMode);
    }
}

TEST_F (StartupFixture, AProjectOnTheCommandLineIsReadAsAProject)
{
    tw::test::TempFolder files;
    const auto project = files.file ("saved look.kvp");
    project.replaceWithText ("not really a project");
    const auto photo = files.file ("photo.png");
    photo.replaceWithText ("not really a png");

    // The name contains a space, so the unquoted form checks that the whole line is taken as one
    // path. Each form gets its own application, which starts with empty lists.
    for (const auto& form : { "\"" + project.getFullPathName() + "\"", project.getFullPathName() })
    {
        TestApplication app;
        app.initialise (form);
        auto* c = app.component();
        EXPECT_EQ (c->projects, juce::StringArray (project.getFullPathName())) << form;
        EXPECT_TRUE (c->loads.isEmpty()) << form;
    }
    {
        // Neither a missing project nor a photo goes the project's way.
        TestApplication app;
        app.initialise (files.file ("missing.kvp").getFullPathName());
        EXPECT_TRUE (app.component()->projects.isEmpty());
        EXPECT_TRUE (app.component()->loads.isEmpty());
    }
    {
        TestApplication app;
        app.initialise (photo.getFullPathName());
        EXPECT_TRUE (app.component()->projects.isEmpty());
        EXPECT_EQ (app.component()->loads, juce::StringArray (photo.getFullPathName() + " fit"));
    }
}

TEST_F (StartupFixture, QuitIsRefusedWhileTheComponentSaysNo)
{
    // Refuses to close and counts how often it is asked, so the test can tell a refusal from a
    // quit request that never reached the component.
    struct Stubborn : public RecordingComponent
    {
        bool closeRequested() override
        {
            ++asked;
            return false;
        }
        int asked = 0;
    };
    struct App : public Tarnishworks
    {
        GenericAppComponent* createAppComponent() override
        {
            return appComponent != nullptr ? appComponent : new Stubborn();
        }
    } app;
    app.initialise ({});
    app.systemRequestedQuit();
    EXPECT_EQ (dynamic_cast<Stubborn*> (app.appComponent)->asked, 1);
    // A stop message would mean that the application had begun to quit despite the refusal.
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

TEST (GenericAppComponentHooks, FrameDefaultsAndProductOverrides)
{
    GenericAppComponent frame;
    EXPECT_EQ (frame.getAppName(), "GenericApp");
    EXPECT_EQ (frame.getResourcePackName(), "GenericApp");
    EXPECT_EQ (frame.getMakerName(), "Brivane");
    EXPECT_EQ (frame.getProjectExtension(), "kvp");
    EXPECT_EQ (frame.getMaximumLayerCount(), 10);
    EXPECT_EQ (frame.presetRefreshVersion(), -1);
    EXPECT_FALSE (frame.isLayerMode());
    EXPECT_TRUE (frame.getEffectGroups()->empty());
    EXPECT_EQ (frame.randomEffectIndex(), 0); // an empty effect group
    EXPECT_TRUE (frame.isHostMode (0));
    EXPECT_FALSE (frame.isHostMode (1));
    // With hostType 9, mode 1 matches although it is not equal to it, and so does 9 itself, but 7
    // does not; with the default type, mode 0 matched and 1 did not.
    frame.hostType = 9;
    EXPECT_TRUE (frame.isHostMode (1));
    EXPECT_TRUE (frame.isHostMode (9));
    EXPECT_FALSE (frame.isHostMode (7));
    // A quiet render is asked for once: the flag says "do not show" and is then used up.
    frame.quietNextRender = true;
    EXPECT_FALSE (frame.takeFirstRenderFlag());
    EXPECT_TRUE (frame.takeFirstRenderFlag());

    // Created while the frame component is still alive: the instance pointer must move to the
    // newer one.
    TarnishworksAppComponent product;
    EXPECT_EQ (GenericAppComponent::getInstance(), &product);
    EXPECT_EQ (product.getAppName(), "Tarnishworks");
    EXPECT_EQ (product.getResourcePackName(), "Tarnishworks");
    EXPECT_EQ (product.getShareHashtag(), "#Tarnishworks");
    EXPECT_EQ (product.presetRefreshVersion(), 197120);
    EXPECT_EQ (product.getApplicationDataFolder(),
               tw::platform::userApplicationDataFolder().getChildFile ("Tarnishworks"));
}

TEST (GenericAppComponentHooks, CloseDeletesTheSwapFileInStandaloneUse)
{
    TarnishworksAppComponent c;
    auto swap = c.getApplicationDataFolder().getChildFile ("origBeforeEdit.tmp");
    // An empty file is enough, since only its removal is checked.
    swap.create();
    EXPECT_TRUE (c.closeRequested());
    EXPECT_TRUE (c.closing);
    EXPECT_FALSE (swap.exists());
    EXPECT_TRUE (c.closeRequested()); // harmless without a swap file
}

TEST (GenericAppComponentHooks, TheRenderTimeLineKeepsItsWordsApart)
{
    struct Lines : juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    } logger;
    // JUCE does not take ownership of the logger. It is declared before the component and so
    // outlives it, and it must be unset before it goes out of scope.
    juce::Logger::setCurrentLogger (&logger);
    TarnishworksAppComponent c;
    c.renderComplete();
    // Done before the assertion below, which returns from the test when it fails and would leave a
    // dangling logger behind.
    juce::Logger::setCurrentLogger (nullptr);
    ASSERT_EQ (logger.lines.size(), 1);
    EXPECT_TRUE (logger.lines[0].startsWith ("Render Complete Total : ")) << logger.lines[0];
}

TEST (GenericAppComponentHooks, LegacyValueListsAreLinesOfNonXmlText)
{
    tw::test::TempFolder tmp;
    GenericAppComponent c;
    const auto legacy = tmp.file ("a.pre");
    // Mixes both line endings with a blank line: the blank one must stay as an empty entry, or the
    // values after it would move to a lower index.
    legacy.replaceWithText ("0.5\r\n1\n\n0.25");
    EXPECT_EQ (c.loadLegacyValueList (legacy), juce::StringArray ({ "0.5", "1", "", "0.25" }));
    const auto xml = tmp.file ("b.pre");
    xml.replaceWithText ("<?xml version=\"1.0\"?><plist><dict/></plist>");
    EXPECT_TRUE (c.loadLegacyValueList (xml).isEmpty());
    // A missing file and an XML file both give an empty list, so the result alone does not tell
    // them apart.
    EXPECT_TRUE (c.loadLegacyValueList (tmp.file ("missing.pre")).isEmpty());
}
