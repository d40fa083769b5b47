#pragma once
#include "toolkit/SxComponent.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxTool.h"
#include <JuceHeader.h>
#include <string>
#include <vector>

namespace tw::test
{
// A small picture of one colour, so that tests can tell a tool's three button images apart.
inline juce::Image swatch (juce::Colour colour, int w = 48, int h = 48)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Writes "<who>: <tool> on|off" for each toolChanged.
struct ToolChangeLog : SxToolCallback
{
    ToolChangeLog (std::string whoIn, std::vector<std::string>& logIn)
        : who (std::move (whoIn))
        , log (logIn)
    {
    }
    void toolChanged (SxTool* tool, bool active) override
    {
        log.push_back (who + ": " + tool->getName().toStdString() + (active ? " on" : " off"));
    }
    std::string who;
    std::vector<std::string>& log;
};

// The application as the tools see it: a tool list, a pan tool, the selected layer's tools, and a
// switch that keeps the frame's order (the old tool off, then the new one on).
struct FakeToolHost : SxPopupService, SxToolService
{

    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return nullptr; }

    void setActiveTool (SxTool* tool) override
    {
        requests.push_back (tool);
        if (tool == current)
            return;
        if (current != nullptr)
            current->setActive (false);
        current = tool;
        if (tool != nullptr)
            tool->setActive (true);
    }
    std::vector<SxTool*> getApplicationTools() override { return appTools; }
    SxTool* getApplicationPanTool() override { return panTool; }
    bool isHostMode (int kind) override { return kind == 7 && photoLibraryHost; }
    bool getSelectedLayerTools (std::vector<SxTool*>& tools, SxTool*& active) override
    {
        if (! oneSelectedLayer)
            return false;
        tools = layerTools;
        active = layerActiveTool;
        return true;
    }

    std::vector<SxTool*> requests;
    SxTool* current = nullptr;
    std::vector<SxTool*> appTools;
    SxTool* panTool = nullptr;
    bool photoLibraryHost = false;
    bool oneSelectedLayer = false;
    std::vector<SxTool*> layerTools;
    SxTool* layerActiveTool = nullptr;
    SxScopedServices services { SxServices { this, nullptr, this } };
};
} // namespace tw::test
