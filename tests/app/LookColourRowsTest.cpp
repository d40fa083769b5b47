// The colour rows of the looks' pages: the toolkit's chip rows, bound to the look's colours, and
// a colour picked on one of them reaching the look, the undo history and the colour history.
#include "app/InterfaceFixtures.h"
#include "app/SaveFixtures.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxColorChipRows.h"
#include "toolkit/SxTabs.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <functional>

using tw::test::InterfaceTestComponent;

using tw::test::eventAt;
using tw::test::playLater;

namespace
{
struct LookColourRowsFixture : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<InterfaceTestComponent>();
        app->setSize (1280, 800);
        app->openPhoto (40, 30);
    }
    void TearDown() override { app.reset(); }

    Layer* current() { return app->layerManager->getFirstEffectLayer(); }

    // The nth row of that name on the current look's first page.
    SxSlider* row (const juce::String& name, int nth)
    {
        SxSlider* found = nullptr;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (found != nullptr)
                    return;
                if (auto* r = dynamic_cast<SxSlider*> (child))
                {
                    if (r->getName() == name && nth-- == 0)
                        found = r;
                }
                else
                    walk (*child);
            }
        };
        auto tabs = current()->getTabs();
        if (! tabs.empty())
            walk (*tabs.front());
        return found;
    }

    SxPropertySet saved()
    {
        SxPropertySet set;
        LayerStateOptions options;
        current()->saveState (set, options);
        return set;
    }

    juce::Colour savedColour (const juce::String& key)
    {
        const auto set = saved();
        return juce::Colour ((juce::uint8) set.getIntValue (key + "Red", -1),
                             (juce::uint8) set.getIntValue (key + "Green", -1),
                             (juce::uint8) set.getIntValue (key + "Blue", -1));
    }

    tw::test::ScopedUserFolders folders;
    std::unique_ptr<InterfaceTestComponent> app;
};

enum class RowKind
{
    oneChip,
    twoChips,
    chipAndList
};

struct ColourRowCase
{
    const char* look;
    const char* row;
    int nth;
    RowKind kind;
    std::vector<const char*> keys; // the colour of each chip, in order
};

const std::vector<ColourRowCase>& colourRowCases()
{
    static const std::vector<ColourRowCase> cases = []
    {
        std::vector<ColourRowCase> all;
        auto grungeRows = [&] (const char* look)
        {
            all.push_back ({ look, "grungeStrengthImageSlider", 0, RowKind::chipAndList, { "agedColor" } });
            all.push_back ({ look, "grunge2StrengthColorImageSlider", 0, RowKind::chipAndList, { "grunge2Color" } });
            all.push_back ({ look, "borderStrengthImageSlider", 0, RowKind::chipAndList, { "paperColor" } });
        };
        for (const char* look : { "Grunge", "Bleached", "Distressed", "Gritty", "Worn" })
            all.push_back ({ look, "toneStrengthSlider", 0, RowKind::oneChip, { "toneColor" } });
        for (const char* look : { "Pop Grunge", "Worn Pop" })
            all.push_back ({ look, "toneStrengthSlider", 0, RowKind::twoChips, { "toneColor", "toneLightColor" } });
        for (const char* look : { "Grunge", "Pop Grunge", "Bleached", "Distressed", "Gritty" })
            grungeRows (look);
        for (const char* look : { "Distressed", "Gritty" })
            all.push_back ({ look, "agedTintStrengthSlider", 0, RowKind::oneChip, { "agedPaperColor" } });
        for (const char* look : { "Worn", "Worn Pop" })
        {
            all.push_back ({ look, "paperStrengthImageSlider", 0, RowKind::chipAndList, { "agedPaperColor" } });
            all.push_back ({ look, "borderStrengthImageSlider", 0, RowKind::chipAndList, { "paperColor" } });
        }
        return all;
    }();
    return cases;
}

std::vector<SxColorPicker*> chipsOf (SxSlider* r, RowKind kind)
{
    switch (kind)
    {
    case RowKind::oneChip:
        if (auto* one = dynamic_cast<SxColorChipSelectionSlider*> (r))
            return { one->picker };
        break;
    case RowKind::twoChips:
        if (auto* two = dynamic_cast<SxTwoColorChipSelectionSlider*> (r))
            return { two->picker, two->picker2 };
        break;
    case RowKind::chipAndList:
        if (auto* list = dynamic_cast<SxColorChipImageListSlider*> (r))
            return { list->picker };
        break;
    }
    return {};
}

} // namespace

// Each colour row is the toolkit's chip row of its kind; its chips show the look's colours from
// the start and again after the look's settings changed outside the page (a preset, an undo step).
TEST_F (LookColourRowsFixture, ChipRowsShowTheLooksColours)
{
    int step = 0;
    for (const auto& c : colourRowCases())
    {
        SCOPED_TRACE (juce::String (c.look) + " " + c.row + " #" + juce::String (c.nth));
        if (current()->getTypeName() != c.look)
            app->selectEffect (app->lookIndex (c.look), false);
        ASSERT_EQ (current()->getTypeName(), c.look);
        auto* r = row (c.row, c.nth);
        ASSERT_NE (r, nullptr);
        const auto chips = chipsOf (r, c.kind);
        ASSERT_EQ (chips.size(), c.keys.size()) << "not the chip row of its kind";

        for (size_t i = 0; i < chips.size(); ++i)
            EXPECT_EQ (chips[i]->color.withAlpha ((juce::uint8) 255), savedColour (c.keys[i])) << c.keys[i];

        // New colours from outside: the look reads them and the chips follow.
        auto set = saved();
        std::vector<juce::Colour> written;
        for (const char* key : c.keys)
        {
            ++step;
            const juce::Colour colour ((juce::uint8) (17 * step % 256), (juce::uint8) (53 * step % 256),
                                       (juce::uint8) (91 * step % 256));
            set.setValue (juce::String (key) + "Red", (int) colour.getRed());
            set.setValue (juce::String (key) + "Green", (int) colour.getGreen());
            set.setValue (juce::String (key) + "Blue", (int) colour.getBlue());
            written.push_back (colour);
        }
        LayerStateOptions options;
        current()->loadState (set, options);
        for (size_t i = 0; i < chips.size(); ++i)
            EXPECT_EQ (chips[i]->color.withAlpha ((juce::uint8) 255), written[i]) << c.keys[i];
    }
}

// A colour picked in the selector of a chip on a look's page, the way a user does it: a click on the
// chip opens the selector beside it, a drag in the colour field, then the call-out is dismissed. The
// look takes every colour passed (one render and one undo step per report), the other chip keeps
// its colour, and the colour picked goes into the application's colour history once.
TEST_F (LookColourRowsFixture, PickingOnAChipReachesTheLookAndTheColourHistory)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    if (juce::JUCEApplicationBase::createInstance == nullptr)
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    app->addToDesktop (0);
    app->setVisible (true);

    app->selectEffect (app->lookIndex ("Pop Grunge"), false);
    auto* r = dynamic_cast<SxTwoColorChipSelectionSlider*> (row ("toneStrengthSlider", 0));
    ASSERT_NE (r, nullptr);
    const auto darkBefore = savedColour ("toneColor");
    const auto historyBefore = app->getColors();
    const int rendersBefore = app->renderRequests, undosBefore = app->undoPushes;

    auto* chip = r->picker2;
    auto* selector = chip->getSelector();
    auto& field = *selector->getColourSpace();
    std::vector<juce::Colour> passed;
    bool opened = false;
    playLater ({
        [&]
        {
            opened = chip->callOutBox != nullptr && chip->callOutBox->getContent() == selector;
            field.mouseDown (eventAt (field, 40.0f, 30.0f));
        },
        [&]
        {
            passed.push_back (selector->getCurrentColour());
            field.mouseDrag (eventAt (field, 120.0f, 70.0f));
        },
        [&]
        {
            passed.push_back (selector->getCurrentColour());
            field.mouseUp (eventAt (field, 120.0f, 70.0f));
        },
        [safe = juce::Component::SafePointer<SxColorPicker> (chip)]
        {
            if (safe != nullptr && safe->callOutBox != nullptr)
                safe->callOutBox->dismiss();
        },
    });
    chip->buttonClicked (chip); // returns once the call-out has closed

    EXPECT_TRUE (opened);
    EXPECT_EQ (chip->callOutBox, nullptr);
    ASSERT_EQ (passed.size(), 2u);
    ASSERT_NE (passed[0], passed[1]);
    EXPECT_EQ (savedColour ("toneLightColor"), passed[1].withAlpha ((juce::uint8) 255));
    EXPECT_EQ (savedColour ("toneColor"), darkBefore);
    EXPECT_EQ (chip->color.withAlpha ((juce::uint8) 255), passed[1].withAlpha ((juce::uint8) 255));
    // Each report of the selector (the press, the drag and possibly the release) re-renders and
    // pushes one undo step.
    EXPECT_GE (app->renderRequests - rendersBefore, 2);
    EXPECT_EQ (app->undoPushes - undosBefore, app->renderRequests - rendersBefore);

    const auto& history = app->getColors();
    const auto picked = sxPackColour (passed[1].withAlpha ((juce::uint8) 255));
    const auto onTheWay = sxPackColour (passed[0].withAlpha ((juce::uint8) 255));
    ASSERT_FALSE (history.empty());
    EXPECT_EQ (history.front(), picked);
    EXPECT_EQ (std::count (history.begin(), history.end(), picked), 1);
    EXPECT_EQ (std::count (history.begin(), history.end(), onTheWay),
               std::count (historyBefore.begin(), historyBefore.end(), onTheWay));
    app->removeFromDesktop();
}
