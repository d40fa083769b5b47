/*
 * Checks how a light tool turns a light's direction into a draggable handle on the picture and
 * back, and how presses, icons and the callout change the list of lights. Tests feed pointer
 * events in view coordinates through a small rig, then compare the lights in the shared shading
 * object with the calls recorded by the tool's owner. A second rig adds a popup service, which the
 * callout tests need before a callout is opened. The last test repeats the tap and the drag on an
 * image view with its own zoom and pan.
 */
#include "HandleTestViews.h"
#include "support/ToolHarness.h"
#include "imagecore/pixels/SeededRandom.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxColorChipRows.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSlider.h"
#include "tools/edit/SxLightTool.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Stores the reported pointers in call order, so a test can check both which light was named and
// how many calls came. The pointers are compared and not followed, so an entry may outlive its
// light.
struct LightOwner : SxLightToolCallback
{
    std::vector<SxLight*> changed, selected;
    void lightChanged (SxLight* l) override { changed.push_back (l); }
    void lightSelected (SxLight* l) override { selected.push_back (l); }
};

// A light tool over a 400 x 300 picture shown at view (50, 40).
struct LightRig
{
    LightOwner owner;
    SxShading shading;
    PlainHandleView view { 1.0f, 50.0f, 40.0f };
    SxLightTool tool { "lights", {}, {}, {}, &owner, &shading };

    LightRig()
    {
        // The box edges are inclusive pixel positions, so 400 pixels from 50 end at 449 and 300
        // from 40 end at 339.
        view.area = FloatBox (50, 40, 449, 339);
        tool.setHandleView (&view);
    }
    OnePointer<SxLightTool> pointer() { return { tool, view }; }
    // Follows the front of the list at the time of the call, so after a removal or a reset it can
    // name another light than before.
    SxLight& first() { return *shading.lights.front(); }
    SxPoint handleOf (const SxLight& l) { return tool.getHandlePosition (l); }
};

SxPoint centreOf (const FloatBox& b)
{
    return SxPoint ((b.left + b.right) * 0.5f, (b.top + b.bottom) * 0.5f);
}
} // namespace

TEST (LightTool, HandlePositionsFromAzimuthAndElevation)
{
    const FloatBox area (50, 40, 449, 339); // 400 x 300, centre (249.5, 189.5)
    struct PlaceCase
    {
        float azimuth, elevation;
        float x, y;
    };
    // In the last case half a turn points along -x and the cosine of 45 degrees shrinks the
    // radius: 200 * 1.4142 * 0.7071 is about 200, so x comes out near 49.5, just off the left
    // edge, while y stays at the centre.
    const PlaceCase cases[] = {
        { 0.3f, 1.0f, 249.5f, 189.5f },                        // straight above: the centre
        { 0.0f, 0.0f, 249.5f + 200.0f * 1.4142133f, 189.5f },  // horizon along +x
        { 0.25f, 0.0f, 249.5f, 189.5f + 150.0f * 1.4142133f }, // horizon along +y
        { 0.5f, 0.5f, 249.5f - 200.0f * 1.4142133f * std::cos (juce::MathConstants<float>::pi / 4.0f), 189.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.azimuth) + " " + juce::String (c.elevation));
        const SxPoint h = SxLightTool::handlePositionIn (SxLight (c.azimuth, c.elevation, 0xffffffffu), area);
        EXPECT_NEAR (h.x, c.x, 1e-3);
        EXPECT_NEAR (h.y, c.y, 1e-3);
    }
}

// The positions are compared and not the angles, because one place can be written with different
// azimuths, such as -0.5 and 0.5. Odd and even sizes differ in whether the centre falls on a pixel
// or between two.
TEST (LightTool, HandleRoundTripsWithinHalfAPixelForEvenAndOddSizes)
{
    for (int w : { 400, 401 })
        for (int h : { 300, 301 })
        {
            const FloatBox area (17, 9, 17.0f + (float) w - 1.0f, 9.0f + (float) h - 1.0f);
            // The step is a power of two, so the sums are exact and the loop takes 16 azimuths,
            // stopping before 0.5, which is the same direction as -0.5. The elevations stay clear
            // of 1, where the azimuth no longer affects the position.
            for (float az = -0.5f; az < 0.5f; az += 0.0625f)
                for (float el : { 0.05f, 0.2f, 0.5f, 0.8f, 0.97f })
                {
                    SCOPED_TRACE (juce::String (w) + "x" + juce::String (h) + " az " + juce::String (az) + " el " +
                                  juce::String (el));
                    const SxPoint first = SxLightTool::handlePositionIn (SxLight (az, el, 0xffffffffu), area);
                    // Starts from a default light, so a good result has to come from the position
                    // alone and not from values left over from the first light.
                    SxLight aimed;
                    SxLightTool::aimFromHandlePosition (aimed, first, area);
                    const SxPoint again = SxLightTool::handlePositionIn (aimed, area);
                    EXPECT_LT (pointDistance (first, again), 0.5f);
                }
        }
}

TEST (LightTool, AReleaseUnderFiveViewPixelsChangesNothing)
{
    LightRig r;
    // A copy, since the reference from first() would show later changes and make the comparisons
    // below pass whatever happened.
    const SxLight before = r.first();
    const SxPoint h = r.handleOf (r.first());
    auto p = r.pointer();
    p.pressView (h);
    EXPECT_EQ (r.tool.hitPart, SxLightTool::handle);
    p.dragView (SxPoint (h.x + 4, h.y));
    p.releaseView (SxPoint (h.x + 4, h.y));
    // Exact comparison is intended: the values must be untouched, not computed again from a nearby
    // position.
    EXPECT_EQ (r.first().azimuth, before.azimuth);
    EXPECT_EQ (r.first().elevation, before.elevation);
    EXPECT_TRUE (r.owner.changed.empty());

    // 5 pixels re-aims and reports.
    p.pressView (h);
    p.dragView (SxPoint (h.x + 5, h.y));
    p.releaseView (SxPoint (h.x + 5, h.y));
    EXPECT_NE (r.first().azimuth, before.azimuth);
    // Comparing the whole vector also checks the count: the drag and the release together report
    // one change, and the short drag before it added none.
    EXPECT_EQ (r.owner.changed, std::vector<SxLight*> { &r.first() });
}

// Separates the two phases of a drag. While the pointer moves, the light keeps its elevation of
// 0.5 and just the view is asked to repaint; the light's values are written at the release.
TEST (LightTool, ADragOnlyMovesTheDrawnHandleUntilTheReleaseAimsTheLightAtTheCentre)
{
    LightRig r;
    const SxPoint h = r.handleOf (r.first());
    auto p = r.pointer();
    // Grab off-centre: the grab offset carries the handle, not the pointer, to the centre.
    p.pressView (SxPoint (h.x + 6, h.y - 3));
    const SxPoint centre = centreOf (r.view.area);
    // The pointer goes to the centre plus the same (6, -3) it was grabbed with, so the handle
    // itself lands exactly on the centre. If the tool used the pointer position instead, the
    // elevation would stay below 1.
    p.dragView (SxPoint (centre.x + 6, centre.y - 3));
    EXPECT_EQ (r.first().elevation, 0.5f);
    EXPECT_FALSE (r.view.areaRepaints.empty());
    p.releaseView (SxPoint (centre.x + 6, centre.y - 3));
    EXPECT_FLOAT_EQ (r.first().elevation, 1.0f);
    EXPECT_EQ (r.first().azimuth, -0.375f) << "the centre has no azimuth: the old one stays";
}

// Each copy becomes the selected light and so the source of the next round, which makes a chain of
// 40 copies whose offsets add up. The limits are therefore checked against the direct source and
// not against the first light.
TEST (LightTool, DuplicatesAreSelectedCopiesWithinTheJitter)
{
    LightRig r;
    // A fixed seed gives the same jitter on each run, so a failing round can be reproduced.
    seedGlobalRandom (1234);
    for (int i = 0; i < 40; ++i)
    {
        SxLight* source = r.tool.getSelectedLight();
        ASSERT_NE (source, nullptr);
        // Taken by value before the call, so the comparison does not depend on what duplicating
        // does to the source.
        const SxLight before = *source;
        r.tool.duplicateSelectedLight();
        // The rig starts with one light, so the first round, with i = 0, must leave two.
        ASSERT_EQ ((int) r.shading.lights.size(), i + 2);
        SxLight* copy = r.shading.lights.back().get();
        EXPECT_EQ (r.tool.getSelectedLight(), copy);
        // The list holds its lights through pointers, so source still names the same light after
        // the list has grown.
        EXPECT_FALSE (source->selected);
        const float da = copy->azimuth - before.azimuth, de = copy->elevation - before.elevation;
        // The offset lies in a range 0.05 wide that is not centred on zero: from -0.0025 up to,
        // but not including, 0.0475. The extra 1e-6 absorbs float rounding in the subtraction.
        EXPECT_GE (da, -0.0025f - 1e-6f);
        EXPECT_LT (da, 0.0475f + 1e-6f);
        EXPECT_GE (de, -0.0025f - 1e-6f);
        EXPECT_LT (de, 0.0475f + 1e-6f);
        EXPECT_EQ (copy->lightColor, before.lightColor);
        EXPECT_EQ (copy->shadowRadius, before.shadowRadius);
        EXPECT_EQ (r.owner.changed.back(), copy);
        EXPECT_EQ (r.owner.selected.back(), copy);
    }
}

TEST (LightTool, TheLastLightCannotBeRemoved)
{
    LightRig r;
    // One light: its close icon is neither there nor hit.
    const SxPoint h = r.handleOf (r.first());
    auto p = r.pointer();
    // iconRect gives a place for the icon even when the icon is not offered, which lets the test
    // press exactly there.
    const SxPoint close = centreOf (r.tool.iconRect (h, SxHandleIcons::close));
    p.pressView (close);
    EXPECT_NE (r.tool.hitPart, SxLightTool::closeIcon);
    p.releaseView (close);
    // The direct call has to hold the same rule as the icon: with one light left it does nothing,
    // so the list does not become empty.
    r.tool.removeSelectedLight();
    EXPECT_EQ (r.shading.lights.size(), 1u);
}

TEST (LightTool, TheCloseIconOfOneOfTwoLightsRemovesItAndSelectsTheOther)
{
    LightRig r;
    // Selection is a flag on each light, so the test clears the old one by hand to keep a single
    // selected light.
    r.first().selected = false;
    auto& second = r.shading.addLight (SxLight (0.1f, 0.3f, 0xffffffffu));
    second.selected = true;
    const SxPoint close = centreOf (r.tool.iconRect (r.handleOf (second), SxHandleIcons::close));
    auto p = r.pointer();
    p.pressView (close);
    EXPECT_EQ (r.tool.hitPart, SxLightTool::closeIcon);
    p.releaseView (close);
    // From here on the reference second names a removed light and must not be used; the checks
    // below go through first().
    ASSERT_EQ (r.shading.lights.size(), 1u);
    EXPECT_TRUE (r.first().selected);
    EXPECT_EQ (r.owner.changed, std::vector<SxLight*> { &r.first() });
    // The single entry also shows that pressing an icon of the light that is already selected does
    // not report a selection; the one call comes from the removal.
    EXPECT_EQ (r.owner.selected, std::vector<SxLight*> { &r.first() });
}

TEST (LightTool, ResetLeavesOneSelectedDefaultLight)
{
    LightRig r;
    r.shading.addLight (SxLight (0.1f, 0.3f, 0xff00ff00u)).selected = true;
    r.first().selected = false;
    juce::Component strip;
    // The reset button is asked for after this call has built it into the strip.
    r.tool.buildToolButtons (strip);
    auto* button = r.tool.getResetButton();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getParentComponent(), &strip);
    EXPECT_EQ (button->getTooltip(), "Reset the lights to one default light.");
    // Calls the listener method directly, so no mouse click or message loop is needed.
    r.tool.buttonClicked (button);
    ASSERT_EQ (r.shading.lights.size(), 1u);
    const SxLight& l = r.first();
    EXPECT_EQ (l.azimuth, -0.375f);
    EXPECT_EQ (l.elevation, 0.5f);
    EXPECT_EQ (l.lightColor, 0xffffff7fu);
    EXPECT_TRUE (l.selected);
    // The expected pointer is read from the list after the reset, so the owner must have been told
    // about the light that is in the list now.
    EXPECT_EQ (r.owner.changed, std::vector<SxLight*> { r.shading.lights.front().get() });
}

// The pressed point lies both in an icon's square and in the handle's circle. Unlocked, the icon
// wins, so icons are tested ahead of the handle; locked, the same press has to reach the handle.
TEST (LightTool, LockedIconsFallThroughToTheHandle)
{
    struct LockCase
    {
        bool locked;
        int kind;
        int hit;
    };
    // A point inside each icon square but within 25 pixels of the handle.
    const LockCase cases[] = {
        { false, SxHandleIcons::clone, SxLightTool::cloneIcon }, { true, SxHandleIcons::clone, SxLightTool::handle },
        { false, SxHandleIcons::edit, SxLightTool::editIcon },   { true, SxHandleIcons::edit, SxLightTool::handle },
        { false, SxHandleIcons::close, SxLightTool::closeIcon }, { true, SxHandleIcons::close, SxLightTool::handle },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + (c.locked ? " locked" : ""));
        // A new rig for each case, because a press changes the tool's state and would carry over
        // into the next one.
        LightRig r;
        r.shading.addLight (SxLight (0.4f, 0.1f, 0xffffffffu)); // so that the close icon exists
        r.tool.lockedIcons = c.locked;
        const SxPoint h = r.handleOf (r.first());
        const FloatBox sq = r.tool.iconRect (h, c.kind);
        // The corner of the square nearest the handle.
        const SxPoint q (sq.left > h.x ? sq.left : (sq.right < h.x ? sq.right : h.x),
                         sq.top > h.y ? sq.top : (sq.bottom < h.y ? sq.bottom : h.y));
        // Guards the test itself: at 25 pixels or more the locked cases could miss the handle and
        // would no longer show the fall-through.
        ASSERT_LT (pointDistance (q, h), 25.0f);
        auto p = r.pointer();
        p.pressView (q);
        EXPECT_EQ (r.tool.hitPart, c.hit);
    }
}

// There is no release here, so the selection has to change, and be reported once, on the press
// itself.
TEST (LightTool, APressOnAnotherHandleSelectsItsLight)
{
    LightRig r;
    auto& other = r.shading.addLight (SxLight (0.1f, 0.6f, 0xffffffffu));
    auto p = r.pointer();
    p.pressView (r.handleOf (other));
    EXPECT_TRUE (other.selected);
    EXPECT_FALSE (r.first().selected);
    EXPECT_EQ (r.owner.selected, std::vector<SxLight*> { &other });
}

TEST (LightTool, AClickOnNothingHidesTheHandlesAndTheNextShowsThem)
{
    LightRig r;
    auto p = r.pointer();
    // Outside the picture, which starts at (50, 40), and away from the handle and its icons.
    const SxPoint far (5, 5);
    p.pressView (far);
    p.releaseView (far);
    EXPECT_TRUE (r.tool.overlayHidden);
    p.pressView (far);
    p.releaseView (far);
    EXPECT_FALSE (r.tool.overlayHidden);
}

// Covers the two null pointers the constructor accepts. A tool without an owner must not even
// toggle its handles on an empty click, and one without a shading has no selected light and
// reports nothing.
TEST (LightTool, EventsAreIgnoredWithoutAnOwnerOrLights)
{
    SxShading shading;
    PlainHandleView view (1.0f, 0.0f, 0.0f);
    view.area = FloatBox (0, 0, 99, 99);
    SxLightTool orphan ("lights", {}, {}, {}, nullptr, &shading);
    orphan.setHandleView (&view);
    OnePointer<SxLightTool> p { orphan, view };
    p.pressView (SxPoint (1, 1));
    p.releaseView (SxPoint (1, 1));
    EXPECT_FALSE (orphan.overlayHidden);

    LightOwner owner;
    SxLightTool noShading ("lights", {}, {}, {}, &owner, nullptr);
    noShading.setHandleView (&view);
    OnePointer<SxLightTool> q { noShading, view };
    q.pressView (SxPoint (50, 50));
    q.dragView (SxPoint (60, 60));
    q.releaseView (SxPoint (60, 60));
    EXPECT_EQ (noShading.getSelectedLight(), nullptr);
    EXPECT_TRUE (owner.changed.empty());
}

//==============================================================================
namespace
{
// Installs the popup stub for the lifetime of the rig. The scoped object is declared last, so it
// is destroyed before the services and the popups it refers to.
struct LightCalloutRig : LightRig
{
    PopupStub popups { 1000, 700 };
    SxServices services;
    std::unique_ptr<SxScopedServices> scoped;
    LightCalloutRig()
    {
        // Set before the services are installed, so that the tool finds a popup host from the
        // start.
        services.popups = &popups;
        scoped = std::make_unique<SxScopedServices> (services);
    }
};
} // namespace

// The height follows the rows shown: dropping the light row takes 30 off 165, and dropping the
// softness row takes 40. The third case leaves the softness flag on but has no radius row, because
// that row belongs to the shadow rows.
TEST (LightToolCallout, SizeAndRowsFollowTheShowFlags)
{
    struct FlagCase
    {
        bool lightRow, shadowRows, softness;
        int height;
        std::vector<const char*> rows;
    };
    const FlagCase cases[] = {
        { true,
          true,
          true,
          165,
          { "lightColorSlider", "shadowColorStrengthSlider", "shadowHeightSlider", "shadowRadiusSlider" } },
        { false, true, true, 135, { "shadowColorStrengthSlider", "shadowHeightSlider", "shadowRadiusSlider" } },
        { true, false, true, 65, { "lightColorSlider" } },
        { true, true, false, 125, { "lightColorSlider", "shadowColorStrengthSlider", "shadowHeightSlider" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        LightCalloutRig r;
        r.tool.showLightControls = c.lightRow;
        r.tool.showShadowControls = c.shadowRows;
        r.tool.showSoftnessControl = c.softness;
        r.tool.showLightCallout (&r.first());
        ASSERT_TRUE (r.tool.isCalloutOpen());
        EXPECT_EQ (r.tool.getCalloutContent()->getWidth(), 250);
        EXPECT_EQ (r.tool.getCalloutContent()->getHeight(), c.height);
        // Asserted and not just expected, since the loop below indexes both lists with the same
        // counter.
        ASSERT_EQ (r.tool.calloutControls.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ (r.tool.calloutControls[i]->getName(), c.rows[i]);
    }
}

TEST (LightToolCallout, TheEditIconOpensItForTheLightSelectedAtThePress)
{
    LightCalloutRig r;
    const SxPoint edit = centreOf (r.tool.iconRect (r.handleOf (r.first()), SxHandleIcons::edit));
    auto p = r.pointer();
    p.pressView (edit);
    EXPECT_EQ (r.tool.hitPart, SxLightTool::editIcon);
    p.releaseView (edit);
    ASSERT_TRUE (r.tool.isCalloutOpen());
    EXPECT_EQ (r.popups.shown, 1);
    EXPECT_EQ (r.tool.getCalloutBox()->getName(), "LightEditCalloutBox");
    // Below the handle (handle y + 25 + 10), while it fits.
    const SxPoint h = r.handleOf (r.first());
    // The handle's y plus 25 is cut to a whole number before the gap of 10 is added: a handle at y
    // 83.4 gives 108 + 10 = 118 as the smallest allowed arrow target.
    EXPECT_GE (r.tool.getCalloutBox()->getArrowTarget().y, (float) (int) (h.y + 25.0f) + 10.0f);
}

TEST (LightToolCallout, EachBoundControlWritesTheLightAndReportsOneChange)
{
    LightCalloutRig r;
    SxLight& l = r.first();
    r.tool.showLightCallout (&l);
    auto& content = *r.tool.getCalloutContent();
    // The field pointers lead into the rig's own light, so a check after moving a slider reads
    // what the control wrote.
    struct SliderCase
    {
        const char* name;
        float* field;
        double value;
    };
    // Choose values that differ from the light's current ones and lie within the slider's range.
    // JUCE sends no notification when a slider is set to the value it already has, and a value
    // outside the range would be limited.
    const SliderCase cases[] = {
        { "lightColorSlider", &l.lightStrength, 0.25 },
        { "shadowColorStrengthSlider", &l.shadowStrength, 0.75 },
        { "shadowHeightSlider", &l.shadowHeight, 12.0 },
        { "shadowRadiusSlider", &l.shadowRadius, 20.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* row = findNamed<SxSlider> (content, c.name);
        ASSERT_NE (row, nullptr);
        r.owner.changed.clear();
        // The synchronous notification runs the listeners before setValue returns, so the checks
        // can follow at once without a message loop.
        row->slider->setValue (c.value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (*c.field, (float) c.value);
        EXPECT_EQ (r.owner.changed, std::vector<SxLight*> { &l });
    }
    auto* chip = findNamed<SxColorChipSelectionSlider> (content, "lightColorSlider");
    ASSERT_NE (chip, nullptr);
    r.owner.changed.clear();
    // The same row carries a strength slider and a colour choice. The colour is passed in by
    // calling the callback, with null as the sender.
    chip->colorChanged (nullptr, 0xff2040ffu);
    EXPECT_EQ (l.lightColor, 0xff2040ffu);
    EXPECT_EQ (r.owner.changed, std::vector<SxLight*> { &l });
}

// Values above and below the ranges are pulled to the nearest end and written back to the light:
// 40 becomes 15, -2 becomes 0 and 3 becomes 1. The three corrections together make one report to
// the owner.
TEST (LightToolCallout, OutOfRangeValuesAreClampedBeforeTheSlidersShowThem)
{
    LightCalloutRig r;
    SxLight& l = r.first();
    l.shadowHeight = 40.0f;
    l.shadowRadius = -2.0f;
    l.lightStrength = 3.0f;
    r.tool.showLightCallout (&l);
    EXPECT_EQ (l.shadowHeight, 15.0f);
    EXPECT_EQ (l.shadowRadius, 0.0f);
    EXPECT_EQ (l.lightStrength, 1.0f);
    EXPECT_EQ (r.owner.changed, std::vector<SxLight*> { &l });
}

// The callout's controls are bound to one light, so it has to be gone once the list changes.
// Starting from two lights, duplicating leaves three, while removing and resetting leave one.
TEST (LightToolCallout, ListChangesCloseTheCalloutFirst)
{
    struct ListChange
    {
        const char* name;
        std::function<void (LightCalloutRig&)> run;
        size_t countAfter;
    };
    const ListChange changes[] = {
        { "duplicate", [] (LightCalloutRig& r) { r.tool.duplicateSelectedLight(); }, 3 },
        { "remove", [] (LightCalloutRig& r) { r.tool.removeSelectedLight(); }, 1 },
        { "reset", [] (LightCalloutRig& r) { r.tool.resetLights(); }, 1 },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.name);
        LightCalloutRig r;
        r.shading.addLight (SxLight (0.2f, 0.4f, 0xffffffffu));
        r.tool.showLightCallout (&r.first());
        // A SafePointer turns null when its component is deleted, so it tells a freed callout from
        // one that was merely hidden.
        juce::Component::SafePointer<juce::Component> box (r.tool.getCalloutBox());
        juce::Component::SafePointer<juce::Component> content (r.tool.getCalloutContent());
        c.run (r);
        EXPECT_FALSE (r.tool.isCalloutOpen());
        EXPECT_EQ (box.getComponent(), nullptr);
        EXPECT_EQ (content.getComponent(), nullptr);
        EXPECT_EQ (r.popups.hidden, 1);
        EXPECT_EQ (r.shading.lights.size(), c.countAfter);
    }
}

TEST (LightToolCallout, DismissingFreesBoxAndContentEveryTime)
{
    LightCalloutRig r;
    for (int i = 0; i < 100; ++i)
    {
        r.tool.showLightCallout (&r.first());
        juce::Component::SafePointer<juce::Component> box (r.tool.getCalloutBox());
        juce::Component::SafePointer<juce::Component> content (r.tool.getCalloutContent());
        // Escape has to delete the box within this call, as the next lines check without running
        // the message loop. The box must not be touched through a plain pointer afterwards.
        box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_EQ (box.getComponent(), nullptr);
        ASSERT_EQ (content.getComponent(), nullptr);
    }
    EXPECT_EQ (r.popups.hidden, 100);
}

// Both heights give the same four controls, so the tooltip serves to tell the layouts apart. 200
// and 400 are chosen so that the second sits exactly on the limit, which belongs to the rows.
TEST (LightToolCallout, AnOwnersPanelGetsPairsBelow400AndRowsFromThere)
{
    for (int height : { 200, 400 })
    {
        SCOPED_TRACE (height);
        LightRig r;
        SxLayoutComponent panel (0, 0);
        panel.setBounds (0, 0, 500, height);
        r.tool.showLightControls = false; // the flags do not limit an owner's panel
        // The panel has to be handed over before the controls are built, because they are placed
        // in it and its height decides the layout.
        r.tool.setCalloutContent (&panel);
        r.tool.buildCalloutControls (&r.first());
        ASSERT_EQ (r.tool.calloutControls.size(), 4u);
        auto* light = findNamed<SxColorChipSelectionSlider> (panel, "lightColorSlider");
        ASSERT_NE (light, nullptr);
        EXPECT_EQ (light->slider->getTooltip().isNotEmpty(), true);
        auto* height3 = findNamed<SxSlider> (panel, "shadowHeightSlider");
        ASSERT_NE (height3, nullptr);
        EXPECT_EQ (height3->slider->getTooltip(), height >= 400 ? "Increases the distance of the shadow off the paper."
                                                                : "Change how high the shadow is.");
    }
}

TEST (LightTool, OnTheImageViewATapChangesNothingAndADragToTheCentreAimsStraightUp)
{
    tw::test::ToolHarness h (400, 300, 800, 600);
    h.setZoomAndPan (1.0f, 100.0f, 50.0f);
    LightOwner owner;
    SxShading shading;
    SxLightTool tool ("lights", {}, {}, {}, &owner, &shading);
    h.activate (&tool);
    owner.selected.clear();
    SxLight& light = *shading.lights.front();

    const SxPoint handle = tool.getHandlePosition (light);
    // Pointer positions are whole pixels here, so the grab usually misses the handle's exact
    // position by a fraction, which the later target has to take into account.
    const juce::Point<float> grab ((float) (int) handle.x, (float) (int) handle.y);
    h.press (grab);
    h.drag (grab + juce::Point<float> (4.0f, 0.0f));
    h.release (grab + juce::Point<float> (4.0f, 0.0f));
    EXPECT_EQ (light.elevation, 0.5f);
    EXPECT_TRUE (owner.changed.empty());

    // The handle, not the pointer, goes to the centre: release where the grab offset lands it there.
    const SxPoint centre = centreOf (h.view().getVisibleImageArea());
    // Subtracting the grab offset gives the pointer position that puts the handle on the centre,
    // and rounding moves it by up to half a pixel on each axis. Half a pixel on both axes still
    // gives an elevation of about 0.998, within the tolerance of 0.005.
    const juce::Point<float> target (std::round (centre.x - (handle.x - grab.x)),
                                     std::round (centre.y - (handle.y - grab.y)));
    h.press (grab);
    h.drag (target);
    h.release (target);
    EXPECT_NEAR (light.elevation, 1.0f, 0.005f);
    EXPECT_EQ (owner.changed, std::vector<SxLight*> { &light });
    // The harness is declared first and so outlives the tool; it has to let go of the tool before
    // the tool is destroyed.
    h.activate (nullptr);
}
