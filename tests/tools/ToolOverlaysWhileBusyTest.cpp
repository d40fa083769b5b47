/*
 * Compares snapshots of the view with and without a tool, for the four combinations of busy state
 * and tool flag. Small owner objects give the tools something to draw, since an empty overlay
 * would look just like the bare view. Each test hands its tool and a reference to that tool's own
 * flag to one helper, which does the switching and comparing and leaves the harness idle with no
 * tool.
 */
#include "support/FunItemLayer.h"
#include "support/ItemLayerStage.h"
#include "support/ToolHarness.h"
#include "tools/edit/SxCreaseTool.h"
#include "tools/edit/SxSegmentTool.h"
#include "tools/placement/SxFunStuffPlacementTool.h"
#include "tools/placement/SxLayerFunStuffPlacementTool.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// While the application is busy with a preview render, each tool's own flag decides whether its
// overlay stays up; through a full-resolution render the image view paints no tool at all.
namespace
{
// Supplies one segment and one crease record. The tool gets a reference to the list itself, so
// this object has to outlive the tool and is declared before it.
struct BusySegments : SxSegmentToolCallback
{
    std::vector<SxSegment> list { SxSegment (SxPoint (60, 60), SxPoint (300, 200)) };
    std::vector<SxCreaseData> records { SxCreaseData() };

    std::vector<SxSegment>& getSegments() override { return list; }
    void segmentChanged (int) override {}
    void segmentSelected (int) override {}
};

struct BusyCreases : SxCreaseToolCallback
{
    // Shares the lists of the given BusySegments instead of copying them, so that object must live
    // longer than this one.
    explicit BusyCreases (BusySegments& s)
        : segments (s)
    {
    }
    std::vector<SxSegment>* getSegments() override { return &segments.list; }
    std::vector<SxCreaseData>* getCreaseData() override { return &segments.records; }
    SxCreaseData createCreaseData() override { return {}; }
    void creaseChanged (int) override {}
    void segmentSelected (int) override {}
    BusySegments& segments;
};

// Stops at the first differing pixel. Both images must have the same size, as the loops follow the
// first.
bool imagesDiffer (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}

// Paints the view with the tool current for each state of the busy flag and of the tool's own
// paint-while-busy flag: the overlay shows unless the application is busy and the flag is off.
void expectOverlayFollowsTheBusyFlag (tw::test::ToolHarness& h, SxTool& tool, bool& paintsWhileBusy, bool defaultFlag)
{
    // Checked first, because the loop below writes through this reference into the tool and the
    // default is lost.
    EXPECT_EQ (paintsWhileBusy, defaultFlag) << "the flag's default";
    h.activate (nullptr);
    h.busy = false;
    const juce::Image bare = h.snapshot();
    h.activate (&tool);
    for (bool flag : { false, true })
        for (bool busy : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "paint while busy " << flag << ", busy " << busy);
            paintsWhileBusy = flag;
            h.busy = busy;
            // Of the four cases one hides the overlay: busy with the flag off. The idle cases also
            // prove that the tool draws something at all.
            EXPECT_EQ (imagesDiffer (h.snapshot(), bare), ! busy || flag);
        }
    h.busy = false;
    h.activate (nullptr);
}
} // namespace

TEST (ToolOverlaysWhileBusy, SegmentToolHidesByDefaultAndPaintsWhenTold)
{
    tw::test::ToolHarness h;
    BusySegments owner;
    SxSegmentTool tool ("segments", {}, {}, {}, &owner);
    expectOverlayFollowsTheBusyFlag (h, tool, tool.paintDuringFullRender, false);
}

TEST (ToolOverlaysWhileBusy, CreaseToolPaintsByDefaultAndHidesWhenTold)
{
    tw::test::ToolHarness h;
    BusySegments segments;
    BusyCreases owner (segments);
    SxCreaseTool tool ("creases", {}, {}, {}, &owner);
    expectOverlayFollowsTheBusyFlag (h, tool, tool.paintWhileBusy, true);
}

TEST (ToolOverlaysWhileBusy, FunStuffToolPaintsByDefaultAndHidesWhenTold)
{
    tw::test::ToolHarness h;
    tw::test::FunItemLayer owner;
    auto& item = owner.add (std::make_unique<SxFunItem>());
    item.centre = SxPoint (200, 150);
    item.size = SxPoint (160, 100);
    item.isSelected = true;
    SxFunStuffPlacementTool tool ("funStuff", {}, {}, {});
    tool.setCallback (&owner);
    expectOverlayFollowsTheBusyFlag (h, tool, tool.drawWhileBusy, true);
}

// Here the stage is the harness and brings its own tool. The item's layer has to be selected
// before the helper runs, or the tool would have no chosen layer to work on.
TEST (ToolOverlaysWhileBusy, LayerFunStuffToolPaintsByDefaultAndHidesWhenTold)
{
    tw::test::ItemLayerStage stage;
    auto item = std::make_unique<SxFunItem>();
    item->centre = SxPoint (200, 150);
    item->size = SxPoint (160, 100);
    stage.itemLayer (1).add (std::move (item));
    stage.link.selectLayer (&stage.itemLayer (1), false);
    expectOverlayFollowsTheBusyFlag (stage, *stage.tool, stage.tool->paintWhileBusy, true);
}
