#pragma once
// A main component whose hooks write what they were asked to do, with stand-ins for the controls
// the interface builder makes (named as the frame knows them), a preset bar that records the
// buttons it is handed, and a photo on display when asked.
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "imagecore/pixels/SxImage.h"
#include "support/TestSupport.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <string>
#include <vector>

namespace tw::test
{
using HookLog = std::vector<std::string>;

// The preset bar as the frame reaches it: a component with the bar's ID whose button handler
// writes the names of the buttons it gets and slides itself in and out at once.
struct FakePresetBar : juce::Component, juce::Button::Listener
{
    FakePresetBar() { setComponentID ("presetControlComponent"); }
    void buttonClicked (juce::Button* b) override
    {
        received.push_back (b->getName().toStdString());
        auto* parent = getParentComponent();
        if (parent == nullptr)
            return;
        if (b->getName() == "upArrowButton")
            setTopLeftPosition (0, parent->getHeight() - getHeight());
        else if (b->getName() == "presetArrowDownButton")
            setTopLeftPosition (0, parent->getHeight());
    }
    std::vector<std::string> received;
};

class CommandFrame : public GenericAppComponent
{
public:
    CommandFrame()
    {
        initialiseApp();
        setSize (1024, 768);
        commandManager->setFirstCommandTarget (this);
    }
    ~CommandFrame() override
    {
        commandManager->setFirstCommandTarget (nullptr);
        releaseDocument();
    }

    void note (const char* what) { log.push_back (what); }
    juce::StringArray linkProblems;
    void showSavePresetDialog() override { note ("showSavePresetDialog"); }
    void saveImage() override { note ("saveImage"); }
    void undoLastChange() override { note ("undoLastChange"); }
    void redoLastChange() override { note ("redoLastChange"); }
    void selectAll() override { note ("selectAll"); }
    void showPreferences() override { note ("showPreferences"); }
    void showOpenImageDialog() override { note ("showOpenImageDialog"); }
    void openProductInfoPage() override { note ("openProductInfoPage"); }
    void openProductsPage() override { note ("openProductsPage"); }
    void reportLinkNotOpened (const juce::String& url, bool noBrowser) override
    {
        linkProblems.add ((noBrowser ? "no browser: " : "refused: ") + url);
    }
    // Noted instead of shown: an alert left up would stay modal into the next test.
    void showCropProblem (const juce::String&) override { note ("showCropProblem"); }
    void showProductTips() override { note ("showProductTips"); }
    void showProductTipsPage() override { note ("showProductTipsPage"); }
    void showAboutBox() override { note ("showAboutBox"); }
    void defineCurrentSettingsAsDefault() override { note ("defineCurrentSettingsAsDefault"); }
    void showOpenProjectDialog() override { note ("showOpenProjectDialog"); }
    void saveProject (int) override { note ("saveProject"); }
    void startNewProject() override { note ("startNewProject"); }
    void randomize() override { note ("randomize"); }
    void renderFinished() override { note ("renderFinished"); }
    juce::String getAppName() const override { return "Tarnishworks"; }
    bool isLayerMode() override { return layerMode; }
    bool supportsProjects() override { return projects; }
    bool supportsNewProject() override { return newProject; }
    bool supportsDefaultSettings() override { return defaults; }
    bool showsPresetFolderItem() override { return presetFolderItem; }
    bool hasProductTips() override { return tips; }
    bool hasProductTipsPage() override { return tipsPage; }

    // A photo in the view and a working image, as after opening one.
    void showPhoto()
    {
        finishOriginalCopy(); // the worker may still be copying the photo being replaced
        sourceImage.reset (SxImageRgbaBytes::create (60, 40));
        sourceImage->fill (0xff406080u);
        workingImage.reset (sourceImage->clone());
        documentView->setDocumentImage (workingImage.get());
    }

    // Stand-ins for the controls of the top bar, with the names the frame looks them up by.
    void addTopBarStandIns()
    {
        for (const char* name :
             { "getPhotoButton", "savePhotoButton", "zoomInButton", "undoButton", "cropButton", "zoomOutButton",
               "redoButton", "originalButton", "randomizeButton", "infoButton", "productsButton" })
        {
            auto* b = new juce::TextButton (name);
            b->setName (name);
            addAndMakeVisible (b);
        }
        auto* bar = new juce::Component();
        bar->setComponentID ("topBar");
        addAndMakeVisible (bar);
        bar->setBounds (0, 0, getWidth(), 33);
    }

    // The two panels out of view, as the interface builder leaves them, and the two arrows.
    void addPanelStandIns()
    {
        presetBarStandIn = new FakePresetBar();
        addAndMakeVisible (presetBarStandIn);
        presetBarStandIn->setBounds (0, getHeight(), getWidth(), 140);
        auto* panel = new SxComponent(); // deletes its button with itself
        panel->setComponentID ("effectControlComponent");
        addAndMakeVisible (panel);
        sxSetBoundsExpression (*panel, "parent.width, topBar.height, left + 256, presetControlComponent.top");
        auto* randomizeEffect = new juce::TextButton();
        randomizeEffect->setName ("randomizeEffectButton");
        panel->addAndMakeVisible (randomizeEffect);
        for (const char* name : { "arrowRightButton", "leftArrowButton" })
        {
            auto* b = new juce::TextButton();
            b->setName (name);
            addAndMakeVisible (b);
        }
        findControl ("arrowRightButton")->setAlpha (0.0f);
        effectPanelButton = findControl ("leftArrowButton");
    }

    // The Tab key's state as the test sets it; every other key is up.
    bool isKeyDown (int keyCode) const override { return keyCode == juce::KeyPress::tabKey && isTabDown; }

    HookLog log;
    bool isTabDown = false;
    FakePresetBar* presetBarStandIn = nullptr;
    bool layerMode = false, projects = false, newProject = false, defaults = false, presetFolderItem = false,
         tips = false, tipsPage = false;
};
} // namespace tw::test
