#include "app/InterfaceFixtures.h"
#include "panels/PresetManager.h"
#include "app/SaveFixtures.h"
#include "app/GenericAppDocument.h"
#include "app/SxMainLookAndFeel.h"
#include "effects/LookColourRows.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxActivityContainer.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxTabs.h"
#include <gtest/gtest.h>

using tw::test::InterfaceTestComponent;

namespace
{
struct InterfaceFixture : public ::testing::Test
{
    void SetUp() override
    {
        app = std::make_unique<InterfaceTestComponent>();
        app->setSize (1280, 800);
        app->openPhoto (40, 30);
    }
    void TearDown() override { app.reset(); }

    Layer* current() { return app->layerManager->getFirstEffectLayer(); }

    // The rows (SxSlider) of the current look's first page, in the order they were added.
    std::vector<SxSlider*> rows()
    {
        std::vector<SxSlider*> found;
        auto tabs = current()->getTabs();
        if (tabs.empty())
            return found;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* row = dynamic_cast<SxSlider*> (child))
                    found.push_back (row);
                else
                    walk (*child);
            }
        };
        walk (*tabs.front());
        return found;
    }

    SxSlider* row (const juce::String& name, int nth)
    {
        for (auto* r : rows())
            if (r->getName() == name && nth-- == 0)
                return r;
        return nullptr;
    }

    SxPropertySet saved()
    {
        SxPropertySet set;
        LayerStateOptions options;
        current()->saveState (set, options);
        return set;
    }

    tw::test::ScopedUserFolders folders;
    std::unique_ptr<InterfaceTestComponent> app;
};

GenericImageList* listIn (juce::Component* c)
{
    if (auto* list = dynamic_cast<GenericImageList*> (c))
        return list;
    for (auto* child : c->getChildren())
        if (auto* list = listIn (child))
            return list;
    return nullptr;
}
} // namespace

//==============================================================================
// Every row of every look's page: moved as the user moves it, it writes its setting, asks for a
// render and pushes one undo step.
TEST_F (InterfaceFixture, EveryRowOfEveryLookIsBound)
{
    enum class Move
    {
        slider,
        chip0,
        chip1,
        list
    };
    struct RowCase
    {
        const char* row;
        int nth;
        Move move;
        const char* key;       // slider: a number; chip: the colour's prefix; list: a texture name
        const char* entry;     // list: the pack entry the names come from
        bool inverted = false; // the key holds 1 - the slider's value
    };
    struct LookCase
    {
        const char* type;
        int rowCount;
        std::vector<RowCase> rows;
    };
    const char* overlays = "Tarnishworks_Overlays";
    const char* borders = "Tarnishworks_Borders";
    const char* papers = "Tarnishworks_Backgrounds";
    auto grungeRows = [&] (std::vector<RowCase> first)
    {
        for (const RowCase& r : std::initializer_list<RowCase> {
                 { "grungeStrengthImageSlider", 0, Move::slider, "strength", nullptr },
                 { "grungeStrengthImageSlider", 0, Move::chip0, "agedColor", nullptr },
                 { "grungeStrengthImageSlider", 0, Move::list, "grungeFileName", overlays },
                 { "grunge2StrengthColorImageSlider", 0, Move::slider, "grunge2Strength", nullptr },
                 { "grunge2StrengthColorImageSlider", 0, Move::chip0, "grunge2Color", nullptr },
                 { "grunge2StrengthColorImageSlider", 0, Move::list, "grunge2FileName", overlays },
                 { "borderStrengthImageSlider", 0, Move::slider, "borderStrength", nullptr },
                 { "borderStrengthImageSlider", 0, Move::chip0, "paperColor", nullptr },
                 { "borderStrengthImageSlider", 0, Move::list, "borderFileName", borders } })
            first.push_back (r);
        return first;
    };
    const std::vector<RowCase> wornRows = {
        { "grungeStrengthImageSlider", 0, Move::slider, "strength", nullptr },
        { "grungeStrengthImageSlider", 0, Move::list, "grungeFileName", overlays },
        { "grungeStrengthImageSlider", 1, Move::slider, "grunge2Strength", nullptr },
        { "grungeStrengthImageSlider", 1, Move::list, "grunge2FileName", overlays },
        { "borderStrengthImageSlider", 0, Move::slider, "borderStrength", nullptr },
        { "borderStrengthImageSlider", 0, Move::chip0, "paperColor", nullptr },
        { "borderStrengthImageSlider", 0, Move::list, "borderFileName", borders },
        { "paperStrengthImageSlider", 0, Move::slider, "agedTintPaperStrength", nullptr },
        { "paperStrengthImageSlider", 0, Move::chip0, "agedPaperColor", nullptr },
        { "paperStrengthImageSlider", 0, Move::list, "papersFileName", papers },
    };
    auto with = [] (std::vector<RowCase> a, const std::vector<RowCase>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };

    const std::vector<LookCase> looks = {
        { "Grunge", 6,
          grungeRows ({ { "toneStrengthSlider", 0, Move::slider, "toneColorStrength", nullptr },
                        { "toneStrengthSlider", 0, Move::chip0, "toneColor", nullptr },
                        { "imageFadeOutSlider", 0, Move::slider, "imageFadeOut", nullptr },
                        { "contrastSlider", 0, Move::slider, "enhance", nullptr } }) },
        { "Pop Grunge", 7,
          grungeRows ({ { "toneStrengthSlider", 0, Move::slider, "toneColorStrength", nullptr },
                        { "toneStrengthSlider", 0, Move::chip0, "toneColor", nullptr },
                        { "toneStrengthSlider", 0, Move::chip1, "toneLightColor", nullptr },
                        { "imageFadeOutSlider", 0, Move::slider, "imageFadeOut", nullptr },
                        { "imageFadeSlider", 0, Move::slider, "posterizeColors", nullptr },
                        { "textureStrengthSlider", 0, Move::slider, "textureStrength", nullptr, true } }) },
        { "Bleached", 6,
          grungeRows ({ { "toneStrengthSlider", 0, Move::slider, "toneColorStrength", nullptr },
                        { "toneStrengthSlider", 0, Move::chip0, "toneColor", nullptr },
                        { "imageFadeOutSlider", 0, Move::slider, "imageFadeOut", nullptr },
                        { "bleachSlider", 0, Move::slider, "bleach", nullptr } }) },
        { "Distressed", 7,
          with (grungeRows ({ { "toneStrengthSlider", 0, Move::slider, "toneColorStrength", nullptr },
                              { "toneStrengthSlider", 0, Move::chip0, "toneColor", nullptr },
                              { "bleachSlider", 0, Move::slider, "imageFadeOut", nullptr } }),
                { { "agedTintStrengthSlider", 0, Move::slider, "agedTintPaperStrength", nullptr },
                  { "agedTintStrengthSlider", 0, Move::chip0, "agedPaperColor", nullptr },
                  { "paperStrengthImageSlider", 0, Move::slider, "agedPaperStrength", nullptr },
                  { "paperStrengthImageSlider", 0, Move::list, "papersFileName", papers } }) },
        { "Gritty", 8,
          with (grungeRows ({ { "toneStrengthSlider", 0, Move::slider, "toneColorStrength", nullptr },
                              { "toneStrengthSlider", 0, Move::chip0, "toneColor", nullptr },
                              { "imageFadeOutSlider", 0, Move::slider, "aceStrength", nullptr },
                              { "softSharpenSlider", 0, Move::slider, "softenSharpen", nullptr } }),
                { { "agedTintStrengthSlider", 0, Move::slider, "agedTintPaperStrength", nullptr },
                  { "agedTintStrengthSlider", 0, Move::chip0, "agedPaperColor", nullptr },
                  { "paperStrengthImageSlider", 0, Move::slider, "agedPaperStrength", nullptr },
                  { "paperStrengthImageSlider", 0, Move::list, "papersFileName", papers } }) },
        { "Worn", 5,
          with ({ { "toneStrengthSlider", 0, Move::slider, "toneColorStrength", nullptr },
                  { "toneStrengthSlider", 0, Move::chip0, "toneColor", nullptr } },
                wornRows) },
        { "Worn Pop", 7,
          with ({ { "toneStrengthSlider", 0, Move::slider, "toneColorStrength", nullptr },
                  { "toneStrengthSlider", 0, Move::chip0, "toneColor", nullptr },
                  { "toneStrengthSlider", 0, Move::chip1, "toneLightColor", nullptr },
                  { "imageFadeSlider", 0, Move::slider, "posterizeColors", nullptr },
                  { "textureStrengthSlider", 0, Move::slider, "textureStrength", nullptr, true } },
                wornRows) },
    };

    int step = 0;
    for (const auto& look : looks)
    {
        SCOPED_TRACE (look.type);
        app->selectEffect (app->lookIndex (look.type), false);
        ASSERT_EQ (current()->getTypeName(), look.type);
        EXPECT_EQ ((int) rows().size(), look.rowCount);

        for (const auto& c : look.rows)
        {
            SCOPED_TRACE (juce::String (c.row) + " #" + juce::String (c.nth) + " " + c.key);
            auto* r = row (c.row, c.nth);
            ASSERT_NE (r, nullptr);
            const int rendersBefore = app->renderRequests, undosBefore = app->undoPushes;
            ++step;
            switch (c.move)
            {
            case Move::slider:
            {
                // A value no row starts at: 0.13, 0.17, ... (steps of 0.01 on the slider).
                double value = 0.01 * (double) (13 + (step * 4) % 80);
                if (std::abs (r->slider->getValue() - value) < 0.005)
                    value += 0.05; // a move, not a click on the value it shows
                r->slider->setValue (value, juce::sendNotificationSync);
                const double expected = c.inverted ? 1.0 - value : value;
                EXPECT_NEAR (saved().getDoubleValue (c.key, -1.0), expected, 1.0e-5);
                break;
            }
            case Move::chip0:
            case Move::chip1:
            {
                const int red = (step * 7) % 200 + 11, green = (step * 13) % 200 + 5, blue = (step * 29) % 200 + 3;
                const juce::uint32 word =
                    0xffu | ((juce::uint32) red << 8) | ((juce::uint32) green << 16) | ((juce::uint32) blue << 24);
                ASSERT_TRUE (chooseLookRowColour (r, c.move == Move::chip0 ? 0 : 1, word));
                const auto set = saved();
                EXPECT_EQ (set.getIntValue (juce::String (c.key) + "Red", -1), red);
                EXPECT_EQ (set.getIntValue (juce::String (c.key) + "Green", -1), green);
                EXPECT_EQ (set.getIntValue (juce::String (c.key) + "Blue", -1), blue);
                break;
            }
            case Move::list:
            {
                auto* list = listIn (r);
                ASSERT_NE (list, nullptr);
                ASSERT_NE (list->callback, nullptr);
                const auto names = Grunge::textureNames (c.entry);
                ASSERT_GT (names.size(), 4);
                const int index = 1 + step % (names.size() - 1);
                list->selectedIndex = index;
                list->handleAsyncUpdate(); // the list's report of a chosen thumbnail
                EXPECT_EQ (saved().getValue (c.key, {}), names[index]);
                // The refresh selects the chosen name in the row's own list.
                EXPECT_EQ (list->selectedIndex, index);
                break;
            }
            }
            EXPECT_EQ (app->renderRequests, rendersBefore + 1);
            EXPECT_EQ (app->undoPushes, undosBefore + 1);
        }
    }
}

// Switching looks and back keeps each look's own settings and fills the tabs with that look's page.
TEST_F (InterfaceFixture, ReturningToALookKeepsItsSettings)
{
    // A row reports changes only. The looks draw their starting values at random, off the rows'
    // 0.01 steps, and a row shows the nearest step: moved straight to the step it already shows
    // (0.21 for a drawn 0.2129), it reports nothing and the look keeps its drawn value. Each row is
    // therefore first moved elsewhere, so that the second move is a real one.
    auto move = [this] (const char* name, int nth, double value)
    {
        auto* r = row (name, nth);
        ASSERT_NE (r, nullptr) << name;
        r->slider->setValue (value < 0.5 ? 0.9 : 0.1, juce::sendNotificationSync);
        r->slider->setValue (value, juce::sendNotificationSync);
    };
    const int worn = app->lookIndex ("Worn"), pop = app->lookIndex ("Pop Grunge");
    app->selectEffect (worn, false);
    move ("toneStrengthSlider", 0, 0.21);
    move ("grungeStrengthImageSlider", 1, 0.64);
    EXPECT_EQ (app->effectTitleLabel->getText(), "Worn");

    app->selectEffect (pop, false);
    EXPECT_EQ (app->effectTitleLabel->getText(), "Pop Grunge");
    ASSERT_EQ (app->effectPageSwitcher->pages.size(), 1u);
    EXPECT_EQ (app->effectPageSwitcher->pages[0], current()->getTabs().front());
    move ("toneStrengthSlider", 0, 0.87);

    app->selectEffect (worn, false);
    EXPECT_EQ (app->effectTitleLabel->getText(), "Worn");
    EXPECT_NEAR (saved().getDoubleValue ("toneColorStrength", -1), 0.21, 1e-6);
    EXPECT_NEAR (saved().getDoubleValue ("grunge2Strength", -1), 0.64, 1e-6);
    // The rebuilt rows show the kept values.
    EXPECT_NEAR (row ("toneStrengthSlider", 0)->slider->getValue(), 0.21, 1e-6);
    EXPECT_NEAR (row ("grungeStrengthImageSlider", 1)->slider->getValue(), 0.64, 1e-6);
    ASSERT_EQ (app->effectPageSwitcher->pages.size(), 1u);
    EXPECT_EQ (app->effectPageSwitcher->pages[0], current()->getTabs().front());
    // The tab row holds the page's one tab.
    EXPECT_EQ (app->effectTabRow->buttons.size(), 1u);

    app->selectEffect (pop, false);
    EXPECT_NEAR (saved().getDoubleValue ("toneColorStrength", -1), 0.87, 1e-6);
}

// A look chosen in the window brings its presets to the strip; an unattended run, which nobody
// picks a preset in, leaves the strip as it is and lists (and decodes) nothing.
TEST_F (InterfaceFixture, OnlyALookChosenInTheWindowListsItsPresets)
{
    ASSERT_NE (app->presetBar, nullptr);
    auto* strip = app->presetBar->presetStrip;
    ASSERT_NE (strip, nullptr);
    const int worn = app->lookIndex ("Worn"), pop = app->lookIndex ("Pop Grunge");
    app->selectEffect (worn, false);
    const auto wornList = strip->listName;
    EXPECT_TRUE (wornList.isNotEmpty());

    app->batchMode = true;
    app->selectEffect (pop, false);
    EXPECT_EQ (app->layerManager->getFirstEffectLayer()->getTypeName(), "Pop Grunge");
    EXPECT_EQ (strip->listName, wornList);

    app->batchMode = false;
    app->selectEffect (worn, false);
    app->selectEffect (pop, false);
    EXPECT_TRUE (strip->listName.isNotEmpty());
    EXPECT_NE (strip->listName, wornList);
}

// The render thread's result is what the view shows: collecting it renders nothing again.
TEST (PreviewRoad, ASliderMoveToThePaintedPreviewRendersTheStackOnce)
{
    tw::test::ScopedUserFolders folders;
    InterfaceTestComponent app (false);
    app.setSize (1280, 800);
    app.openPhoto (64, 48);
    app.finishPreviewRenderNow();
    app.selectEffect (app.lookIndex ("Worn"), false);
    app.finishPreviewRenderNow();
    auto* top = app.layerManager->getFirstEffectLayer();
    ASSERT_NE (top, nullptr);

    for (int move = 0; move < 2; ++move)
    {
        SxSlider* first = nullptr;
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
                if (first == nullptr)
                {
                    if (auto* row = dynamic_cast<SxSlider*> (child))
                        first = row;
                    else
                        find (*child);
                }
        };
        find (*top->getTabs().front());
        ASSERT_NE (first, nullptr);

        // The look starts from values of its own: a move to the value the slider already holds
        // changes nothing, so each move goes to the other side.
        const double value = first->slider->getValue() < 0.5 ? 0.7 : 0.3;
        const int before = app.stackRenders();
        first->slider->setValue (value, juce::sendNotificationSync);
        app.finishPreviewRenderNow();
        auto painted = app.documentView->createComponentSnapshot (app.documentView->getLocalBounds());
        EXPECT_EQ (app.stackRenders(), before + 1) << value;

        // What the view shows is a copy of the top layer's fresh output.
        auto* shown = app.previewRenderer.getShownPreview();
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (app.documentView->image, shown);
        ASSERT_NE (app.renderedImage, nullptr);
        EXPECT_TRUE (shown->hasSamePixels (*app.renderedImage));
    }

    // A redraw asked for by hand, with no render in flight, still takes the stack's output.
    const int before = app.stackRenders();
    app.renderFinished();
    EXPECT_EQ (app.stackRenders(), before + 1);
}

TEST_F (InterfaceFixture, SelectingTheCurrentLookRebuildsNothing)
{
    app->selectEffect (app->lookIndex ("Gritty"), false);
    auto* page = current()->getTabs().front();
    const int renders = app->renderRequests;
    app->selectEffect (app->lookIndex ("Gritty"), true);
    EXPECT_EQ (current()->getTabs().front(), page);
    EXPECT_EQ (app->renderRequests, renders);
}

// A texture name changed outside the page (a preset, an undo step) shows in its list after the refresh.
TEST_F (InterfaceFixture, RefreshSelectsTheSlotNamesInTheTextureRows)
{
    app->selectEffect (app->lookIndex ("Worn Pop"), false);
    auto* look = dynamic_cast<GrungeWornPop*> (current());
    ASSERT_NE (look, nullptr);
    const auto overlays = Grunge::textureNames ("Tarnishworks_Overlays");
    const auto papers = Grunge::textureNames ("Tarnishworks_Backgrounds");
    look->grunge2FileName = overlays[5];
    look->papersFileName = papers[3];
    look->refreshControls();
    EXPECT_EQ (listIn (row ("grungeStrengthImageSlider", 1))->selectedIndex, 5);
    EXPECT_EQ (listIn (row ("paperStrengthImageSlider", 0))->selectedIndex, 3);
}

//==============================================================================
// The layout follows its expressions at any size.
TEST_F (InterfaceFixture, PanelsFollowTheirExpressionsAfterAResize)
{
    app->placeEffectPanelInView();
    // The preset bar slides in at the start; here it ends its slide at once, then is slid out, so
    // that the panel and the view reach down to the window's bottom edge.
    ASSERT_NE (app->presetBar, nullptr);
    app->presetBar->timerCallback (PresetManager::showTimer);
    app->presetBar->hideBar();
    app->presetBar->timerCallback (PresetManager::hideTimer);
    struct Size
    {
        int w, h;
    };
    for (auto size : { Size { 1024, 768 }, Size { 1600, 1000 } })
    {
        SCOPED_TRACE (size.w);
        app->setSize (size.w, size.h);
        const auto panel = app->effectControlPanel->getBounds();
        EXPECT_EQ (panel, juce::Rectangle<int> (size.w - 256, 33, 256, size.h - 33));
        EXPECT_EQ (app->topBar->getBounds(), juce::Rectangle<int> (0, 0, size.w, 33));
        EXPECT_EQ (app->presetBarPlace->getY(), size.h);
        // The view fills the rest, one pixel under the panel and under the preset bar's place.
        EXPECT_EQ (app->documentView->getBounds(), juce::Rectangle<int> (0, 33, size.w - 256 + 1, size.h - 33 + 1));
        const int middle = (size.w - 256 - 130) / 2;
        EXPECT_EQ (app->findControl ("undoButton")->getX(), middle - 146 + 165 + 20);
        EXPECT_EQ (app->findControl ("panTool")->getX(), middle - 62 + 165 + 60);
        EXPECT_EQ (app->findControl ("randomizeButton")->getX(), size.w - 68);
        EXPECT_EQ (app->findControl ("arrowRightButton")->getX(), size.w - 256 - 33);
        // The page fills the panel below its title strip.
        EXPECT_EQ (app->effectPageSwitcher->getBounds(), juce::Rectangle<int> (0, 30, 256, size.h - 33 - 30));
    }
}

// The preset bar starts its slide while the interface is built; a resize during a slide (in or
// out) puts it where the new size wants it at once, and the slide's end keeps it there.
TEST_F (InterfaceFixture, PresetBarFollowsAResizeDuringItsSlide)
{
    auto* bar = app->presetBar;
    ASSERT_NE (bar, nullptr);
    // The fixture's setSize came while the bar was sliding in.
    EXPECT_TRUE (bar->isTimerRunning (PresetManager::showTimer));
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 800 - 140, 1280, 140));
    struct Step
    {
        bool show;
        int w, h;
    };
    for (auto step : { Step { true, 1600, 1000 }, Step { false, 1024, 768 }, Step { true, 1100, 700 } })
    {
        SCOPED_TRACE (juce::String (step.w) + (step.show ? " shown" : " hidden"));
        if (! bar->isTimerRunning (step.show ? PresetManager::showTimer : PresetManager::hideTimer))
        {
            if (step.show)
                bar->showBar();
            else
                bar->hideBar();
        }
        app->setSize (step.w, step.h);
        const juce::Rectangle<int> place (0, step.show ? step.h - 140 : step.h, step.w, 140);
        EXPECT_EQ (bar->getBounds(), place);
        bar->timerCallback (step.show ? PresetManager::showTimer : PresetManager::hideTimer);
        EXPECT_EQ (bar->getBounds(), place);
        EXPECT_FALSE (bar->animator.isAnimating (bar));
    }
}

TEST_F (InterfaceFixture, TopBarHoldsTheStandaloneButtonsInOrder)
{
    const char* order[] = { "getPhotoButton", "savePhotoButton", "cropButton", "undoButton",    "zoomInButton",
                            "panTool",        "zoomOutButton",   "redoButton", "originalButton" };
    int previous = -1;
    for (auto* name : order)
    {
        SCOPED_TRACE (name);
        auto* c = app->findControl (name);
        ASSERT_NE (c, nullptr);
        EXPECT_GT (c->getX(), previous);
        previous = c->getX();
        EXPECT_EQ (c->getParentComponent(), app.get());
    }
    for (auto* name : { "infoButton", "productsButton", "randomizeButton" })
        EXPECT_NE (app->findControl (name), nullptr) << name;
    EXPECT_EQ (app->findControl ("renderingModeCheckbox"), nullptr);
    EXPECT_EQ (app->findControl ("renderButton"), nullptr);
    EXPECT_EQ (app->findControl ("savePhotoButton")->getComponentID(), "savePhotoButton");
    // No add-on controls in these looks: the sub-tool bar is hidden right under the top bar's bottom.
    EXPECT_FALSE (app->subToolBarComp->isVisible());
    EXPECT_EQ (app->subToolBarComp->getY(), 3);
    // The arrows: the panel starts out of view, so only the left arrow shows.
    EXPECT_EQ (app->findControl ("arrowRightButton")->getAlpha(), 0.0f);
    EXPECT_EQ (app->effectPanelButton->getAlpha(), 1.0f);
}

TEST_F (InterfaceFixture, PanelComesIntoViewAtStartUnlessClosedLastTime)
{
    EXPECT_GE (app->effectControlPanel->getX(), app->getWidth());
    app->getUserSettings()->setValue ("effectControlComponentOpened", false);
    app->restorePanelsAtStart();
    EXPECT_GE (app->effectControlPanel->getX(), app->getWidth());
    app->getUserSettings()->setValue ("effectControlComponentOpened", true);
    app->restorePanelsAtStart();
    EXPECT_EQ (app->effectControlPanel->getX(), app->getWidth() - 256);
    EXPECT_EQ (app->findControl ("arrowRightButton")->getAlpha(), 1.0f);
    EXPECT_FALSE (app->effectPanelButton->isEnabled());
}

TEST_F (InterfaceFixture, TheToolkitFindsThePanelAndTheSettings)
{
    EXPECT_EQ (app->getEffectControlPanel(), app->effectControlPanel);
    EXPECT_EQ (app->getEffectControlPanel()->getComponentID(), "effectControlComponent");
    GenericImageList::setShouldCloseAfterChoice (false);
    EXPECT_FALSE (app->getUserSettings()->getBoolValue ("shouldCloseImageList", true));
    GenericImageList::setShouldCloseAfterChoice (true);
}

//==============================================================================
TEST (EffectGroups, FirstPrototypeMakesTheProductGroupWithItsIcon)
{
    tw::test::ScopedUserFolders folders;
    tw::test::SaveTestComponent app;
    ASSERT_EQ (app.effectGroups.size(), 1u);
    EXPECT_EQ (app.getCurrentEffectGroupName(), "Tarnishworks");
    EXPECT_EQ (app.getCurrentEffectGroupIcon().getWidth(), 128);
    EXPECT_EQ (app.getCurrentEffectGroupIcon().getHeight(), 128);
    EXPECT_EQ (app.effectGroups[0].prototypes.size(), 2u);
    app.addEffectGroup ("Second", {});
    EXPECT_EQ (app.getCurrentEffectGroupIndex(), 1);
    EXPECT_TRUE (app.getCurrentEffectGroup()->prototypes.empty());
}

TEST (EffectGroups, SelectingBeforeAPhotoDoesNothing)
{
    tw::test::ScopedUserFolders folders;
    InterfaceTestComponent app;
    app.selectEffect (2, true);
    EXPECT_EQ (app.layerManager->getFirstEffectLayer(), nullptr);
    EXPECT_TRUE (app.effectPageSwitcher->pages.empty());
    EXPECT_EQ (app.renderRequests, 0);
}

//==============================================================================
// The overlay: made once, on the view only when shown, centred, gone after hideActivity.
TEST_F (InterfaceFixture, ActivityOverlayAppearsOnlyOnceShownAfterBeingHidden)
{
    app->showActivity ("Rendering...", true, false);
    ASSERT_NE (app->activityOverlay, nullptr);
    EXPECT_EQ (app->activityOverlay->getParentComponent(), nullptr);
    app->showActivity ("Rendering...", true, true);
    EXPECT_EQ (app->activityOverlay->getParentComponent(), nullptr); // not put on screen again
    app->hideActivity();
    EXPECT_EQ (app->activityOverlay, nullptr);
    app->hideActivity(); // nothing to hide: harmless

    app->showActivity ("Rendering...", true, true);
    auto* overlay = dynamic_cast<SxActivityContainer*> (app->activityOverlay.get());
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), app->documentView);
    EXPECT_EQ (overlay->getBounds().getCentre(),
               juce::Point<int> (app->documentView->getWidth() / 2, app->documentView->getHeight() / 2));
    EXPECT_EQ (overlay->titleLabel->getText(), "Rendering...");
    EXPECT_FALSE (overlay->indicator->isStill());
    app->showActivity ("Loading Preset", false, true);
    EXPECT_EQ (overlay->titleLabel->getText(), "Loading Preset");
    EXPECT_TRUE (overlay->indicator->isStill());
    app->hideActivity();
}

//==============================================================================
TEST (LookAndFeels, TooltipIsItsTextPlusEightAndWrapsAt300)
{
    const auto small = SxMainLookAndFeel::tooltipSize ("Undo");
    juce::AttributedString s;
    s.append ("Undo", juce::Font (13.0f, juce::Font::bold));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, 300.0f);
    EXPECT_EQ (small.x, (int) (layout.getWidth() + 8.0f));
    EXPECT_EQ (small.y, (int) (layout.getHeight() + 8.0f));
    const auto big =
        SxMainLookAndFeel::tooltipSize (juce::String::repeatedString ("Controls how rendering is handled. ", 6));
    EXPECT_LE (big.x, 308);
    EXPECT_GT (big.y, 2 * small.y);
}

TEST (LookAndFeels, AlertSoundFollowsTheFramesFlag)
{
    tw::test::ScopedUserFolders folders;
    tw::test::SaveTestComponent app;
    SxMainLookAndFeel lf;
    const int before = SxMainLookAndFeel::beepsPlayed;
    app.alertBeepEnabled = 0;
    lf.playAlertSound();
    EXPECT_EQ (SxMainLookAndFeel::beepsPlayed, before);
    app.alertBeepEnabled = 1;
    lf.playAlertSound();
    EXPECT_EQ (SxMainLookAndFeel::beepsPlayed, before + 1);
}

// Menu items in the window's menus are light whatever colour the caller passes; separators are a
// dark and a light line 5.5 pixels in from each side.
TEST (LookAndFeels, WindowMenuItemsAreLightAndSeparatorsTwoLines)
{
    SxMainWindowLookAndFeel lf;
    juce::Image image (juce::Image::ARGB, 120, 20, true);
    {
        juce::Graphics g (image);
        lf.drawPopupMenuBackground (g, 120, 20);
        const juce::Colour black = juce::Colours::black;
        lf.drawPopupMenuItem (g, { 0, 0, 120, 20 }, false, true, false, false, false, "IIIIIIIIII", {}, nullptr,
                              &black);
    }
    int lightPixels = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 120; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                ++lightPixels;
    EXPECT_GT (lightPixels, 20);

    juce::Image sep (juce::Image::ARGB, 100, 10, true);
    {
        juce::Graphics g (sep);
        g.fillAll (juce::Colour (64, 64, 64));
        lf.drawPopupMenuItem (g, { 0, 0, 100, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    // The dark line straddles rows 4 and 5, the light one rows 5 and 6.
    EXPECT_LT (sep.getPixelAt (50, 4).getBrightness(), juce::Colour (64, 64, 64).getBrightness());
    EXPECT_GT (sep.getPixelAt (50, 6).getBrightness(), juce::Colour (64, 64, 64).getBrightness());
    EXPECT_EQ (sep.getPixelAt (2, 5), juce::Colour (64, 64, 64));
}
