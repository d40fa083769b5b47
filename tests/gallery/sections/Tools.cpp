/*
 * Shows a tool strip and a tool layout at work inside one component that plays their host.
 * ToolBars registers itself as the popup and tool service, so that the bars can reach its tools
 * and ask it to change the active one, even while they are being built. setActiveTool then
 * switches the tools off and on, with one current tool kept for each bar. The tools and entries
 * are owned here and reach the layout as plain pointers, so both bars are destroyed before them.
 */
#include "Gallery.h"
#include "panels/SxPanTool.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxToolTabController.h"
#include "toolkit_extra/SxToolLayout.h"
#include <memory>
#include <vector>

namespace
{
juce::Image art (const char* name)
{
    return sxUiImage (name);
}

// A label that stands for a tool's option controls.
juce::Component* optionLabel (const juce::String& text, int width)
{
    auto* label = new juce::Label ({}, text);
    label->setColour (juce::Label::textColourId, juce::Colour (230, 230, 230));
    label->setFont (juce::Font (13.0f));
    label->setSize (width, 24);
    return label;
}

// Both tool bars on one dark strip: the frame's tool strip (pan tool active, its options on the
// right) and a tool layout with three tools, the brush current and switched on. The section
// answers the tools' requests as the application would while it is shown.
class ToolBars : public juce::Component, public SxPopupService, public SxToolService
{
public:
    ToolBars()
    {
        pan = std::make_unique<SxPanTool> ("panTool", art ("tool_pan-clear"), art ("tool_pan-hover"),
                                           art ("tool_pan-down"));
        pan->optionPanel->addAndMakeVisible (optionLabel ("Drag to move the photo, double-click to zoom", 300));
        brush = std::make_unique<SxTool> ("brushTool", art ("tool_brush-on"), art ("tool_brush-on-hover"),
                                          art ("tool_brush-on-active"));
        eraser = std::make_unique<SxTool> ("eraserTool", art ("tool_eraser2"), art ("tool_eraser2-hover"),
                                           art ("tool_eraser2-hover"));

        strip = std::make_unique<SxToolTabController>();
        addAndMakeVisible (*strip);
        strip->setBounds (10, 10, 520, 30);
        strip->rebuildToolStrip (true, true);

        layoutTools = { brush.get(), eraser.get() };
        for (auto* tool : layoutTools)
            entries.push_back (std::make_unique<SxToolLayoutComponent> (
                tool->getName(), tool->normalImage, tool->overImage, tool->downImage,
                optionLabel (tool->getName() + " size and softness", tool == brush.get() ? 220 : 160), tool));
        layout = std::make_unique<SxToolLayoutController>();
        for (auto& e : entries)
            layout->addEntry (e.get());
        addAndMakeVisible (*layout);
        layout->setBounds (10, 60, 520, 40);
        layout->buildInterface();
        layout->toggleCurrentTool();
        setSize (540, 110);
    }

    ~ToolBars() override
    {
        // Both bars go while the tools, the entries and the service registration still exist; the
        // members are destroyed only after this body has run, asHost first.
        strip.reset();
        layout.reset();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (40, 40, 40));
        g.setColour (juce::Colour (28, 28, 28));
        g.fillRect (strip->getBounds());
        g.fillRect (layout->getBounds());
    }

    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return this; }
    std::vector<SxTool*> getApplicationTools() override { return { pan.get() }; }
    SxTool* getApplicationPanTool() override { return pan.get(); }
    // The strip's tool and the layout's tool are switched separately here, so both show active.
    void setActiveTool (SxTool* tool) override
    {
        // Picks the slot to change by reference: the pan tool goes to stripCurrent, the brush or
        // eraser to layoutCurrent. With the pan tool current in the strip, a null tool matches
        // neither test and clears layoutCurrent, so the pan tool stays on; with stripCurrent still
        // null it matches that slot and the call returns below.
        auto& current = (tool == pan.get() || stripCurrent == tool) ? stripCurrent : layoutCurrent;
        if (tool == current)
            return;
        // The old tool is switched off before the new one goes on, so the two do not overlap; a
        // null tool just leaves the slot empty.
        if (current != nullptr)
            current->setActive (false);
        current = tool;
        if (tool != nullptr)
            tool->setActive (true);
    }

private:
    std::unique_ptr<SxPanTool> pan;
    std::unique_ptr<SxTool> brush, eraser;
    std::vector<SxTool*> layoutTools;
    std::vector<std::unique_ptr<SxToolLayoutComponent>> entries;
    std::unique_ptr<SxToolTabController> strip;
    std::unique_ptr<SxToolLayoutController> layout;
    SxTool* stripCurrent = nullptr;
    SxTool* layoutCurrent = nullptr;
    // Declared last so that it is built after the other members, yet before the constructor body,
    // where the bars are made and may call the services.
    SxScopedServices asHost { SxServices { this, nullptr, this } };
};
} // namespace

TW_GALLERY_SECTION ("Tools: tool strip and tool layout",
                    []
                    {
                        std::unique_ptr<juce::Component> c = std::make_unique<ToolBars>();
                        return c;
                    });
