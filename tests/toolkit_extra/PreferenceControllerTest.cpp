/*
 * Checks that the preference panel loads and saves the image quality choice, and that every tested
 * way of closing it saves before the owner is told. The fixture builds the panel on a host with an
 * empty temporary settings file, and the tests act on it by setting imageQuality and calling its
 * handlers directly. Stored values are read back through the host, which also logs events such as
 * a preset rebuild.
 */
#include "toolkit/SxUserSettings.h"
#include "toolkit_extra/SxPreferenceController.h"
#include "toolkit_extra/WizardTestHost.h"
#include <gtest/gtest.h>
#include <memory>

using namespace tw::test;

namespace
{
struct ControllerFixture : ::testing::Test
{
    // Members are initialised before this body runs, so the host is already in place when the
    // panel is created.
    ControllerFixture()
    {
        panel = std::make_unique<SxPreferenceController>();
        panel->setSize (300, 200);
        panel->buildInterface();
        row = panel->qualityRow;
    }
    // Destroys the panel while owner is still alive; by member order alone, owner would go first.
    ~ControllerFixture() override { panel.reset(); }

    TempFolder tmp;
    WizardTestHost host { tmp.file ("settings.plist") };
    std::unique_ptr<SxPreferenceController> panel;
    SxComponent* row = nullptr;
    ReportRecorder owner;
};
} // namespace

TEST_F (ControllerFixture, ShowsHighWithNoStoredChoiceAndSavesEachChangeAtOnce)
{
    EXPECT_EQ (panel->imageQuality, 2);
    panel->imageQuality = 0; // as the row stores it, then it reports
    panel->controlChanged (row);
    EXPECT_EQ (host.storedValue (SxPreferenceController::settingKey), "0");
    EXPECT_TRUE (owner.names.isEmpty());

    // A new panel shows the stored choice.
    SxPreferenceController again;
    // Same host and settings, but a separate object, so the 0 can come only from the stored value.
    again.setSize (300, 200);
    again.buildInterface();
    EXPECT_EQ (again.imageQuality, 0);
}

TEST_F (ControllerFixture, EachWayOfClosingStoresTheChoiceThenTellsTheOwner)
{
    struct Case
    {
        const char* how;
        std::function<void (SxPreferenceController&)> close;
        // What the host must have logged by the time the owner is called.
        juce::StringArray events;
    };
    const Case cases[] = {
        { "Done", [] (SxPreferenceController& p) { p.buttonClicked (p.closeButton); }, {} },
        { "Escape",
          [] (SxPreferenceController& p) { EXPECT_TRUE (p.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); },
          {} },
        { "Rebuild",
          [] (SxPreferenceController& p)
          {
              juce::Button* rebuild = nullptr;
              // The button is found by its component name; the loop ends at the first match that
              // really is a button.
              for (int i = 0; rebuild == nullptr && i < p.getNumChildComponents(); ++i)
                  if (p.getChildComponent (i)->getName() == "rebuildButton")
                      rebuild = dynamic_cast<juce::Button*> (p.getChildComponent (i));
              // A failed ASSERT leaves only this lambda, not the test; the count of owner calls
              // after close then fails as well.
              ASSERT_NE (rebuild, nullptr);
              p.buttonClicked (rebuild);
          },
          { "rebuildPresets" } },
    };
    // Takes the values 0, 1 and 2 in turn, so a value left by the previous round cannot pass for a
    // new save.
    int choice = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        host.events.clear();
        owner.names.clear();
        panel->imageQuality = choice;
        // The owner hears last: by then the presets were rebuilt and the choice is in the file.
        struct CheckingOwner : SxControlChangedCallback
        {
            WizardTestHost* host;
            juce::StringArray* seen;
            juce::String stored;
            // Copies the file value and the event log during the call itself. Reading them after
            // close would not show whether saving came before the report.
            void controlChanged (juce::Component* sender) override
            {
                seen->add (sender->getName());
                stored = host->storedValue (SxPreferenceController::settingKey);
                eventsAtClose = host->events;
            }
            juce::StringArray eventsAtClose;
        } checking;
        checking.host = &host;
        checking.seen = &owner.names;
        // Set in each round, because checking lives only for one pass of the loop.
        panel->owner = &checking;
        // The same panel is closed three times, so closing must leave it usable and not delete it.
        c.close (*panel);
        ASSERT_EQ (owner.names.size(), 1);
        EXPECT_EQ (checking.stored, juce::String (choice));
        EXPECT_EQ (checking.eventsAtClose, c.events);
        ++choice;
    }
}

TEST_F (ControllerFixture, EscapeWithoutOwnerOnlySaves)
{
    // 1 differs from the default of 2, so finding it stored proves a save.
    panel->imageQuality = 1;
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Other keys are reported as not handled, which lets JUCE offer them elsewhere.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (host.storedValue (SxPreferenceController::settingKey), "1");
    EXPECT_TRUE (host.events.isEmpty());
}

TEST (JpegQualityChoice, MapsTheThreeChoicesAndTreatsOthersAsHigh)
{
    // Only the order of the qualities is fixed here, so the actual numbers can be tuned freely.
    EXPECT_LT (sxJpegQualityForChoice (0), sxJpegQualityForChoice (1));
    EXPECT_LT (sxJpegQualityForChoice (1), sxJpegQualityForChoice (2));
    EXPECT_EQ (sxJpegQualityForChoice (7), sxJpegQualityForChoice (2));
    EXPECT_EQ (sxJpegQualityForChoice (-1), sxJpegQualityForChoice (2));
}
