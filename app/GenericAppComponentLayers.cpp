#include "app/GenericAppComponentLayers.h"
#include "app/GenericAppComponentDrops.h"
#include "toolkit/SxCallOutBox.h"

GenericAppComponentLayers::GenericAppComponentLayers() = default;

GenericAppComponentLayers::~GenericAppComponentLayers()
{
    sendToController.reset(); // waits for its scan to end
    refusedDragReset.reset();
    openPopover.reset();
    savePopover.reset();
    hideActivity();      // owned here, though it sits on the image view that goes with the children
    deleteAllChildren(); // a share call-out still up goes here; it leaves the panel to us
    sharePanelStorage.reset();
    documentView = nullptr;
    sharePanel = nullptr;
    shareCallOut = nullptr;
}

void GenericAppComponentLayers::postInitialise()
{
    // A window shows and paints before the post-start work; an unattended run shows no one
    // anything, so its work (the render and the save) starts at the message loop's next turn
    // instead of idling for the delay. Its photo's decode, started with the window, is waited
    // for where it has not finished.
    startTimer (AppTimer::postStart, batchMode ? 1 : 100);
    // An unattended run sends its picture to no program: it scans for none.
    if (! batchMode)
        sendToController = std::make_unique<SxProShareSendToAppController> (this, sendToAppsFolder);
    createSharePanel();
}

SxProShareController* GenericAppComponentLayers::createSharePanel()
{
    sharePanelStorage = std::make_unique<SxProShareController> (this);
    sharePanel = sharePanelStorage.get();
    sharePanel->setTopLeftPosition (0, 0);
    sharePanel->setSize (280, 1640);
    return sharePanel;
}

void GenericAppComponentLayers::setTooltipTexts()
{
    beforeTooltips();
    static const char* const tips[][2] = {
        { "getPhotoButton", "Load a photo or project" },
        { "savePhotoButton", "Save your image or project" },
        { "cropButton", "Cut out an area of your image hiding the rest" },
        { "zoomInButton", "Zoom in to examine small details : keyboard (+)" },
        { "panTool", "Move your image within the app (spacebar)" },
        { "zoomOutButton", "Zoom Out to view a larger proportion of your image : keyboard (-)" },
        { "redoButton", "Redo the last edit that was undone" },
        { "originalButton", "Hold down to view the original image for a quick comparison" },
        { "infoButton", "Opens up the Product Tips dialog" },
        { "productsButton", "Takes you to our website" },
        { "leftArrowButton", "Click to hide/show layers and settings" },
    };
    for (const auto& tip : tips)
    {
        // Controls are found by name; one that is not built (yet) simply gets no tip.
        std::function<juce::Component*(juce::Component&)> find = [&] (juce::Component& c) -> juce::Component*
        {
            for (auto* child : c.getChildren())
            {
                if (child->getName() == tip[0])
                    return child;
                if (auto* found = find (*child))
                    return found;
            }
            return nullptr;
        };
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (find (*this)))
            client->setTooltip (tip[1]);
    }
}

void GenericAppComponentLayers::timerCallback (int timerId)
{
    stopTimer (timerId);
    switch (timerId)
    {
    case AppTimer::postStart:
        GenericAppComponent::postInitialise();
        return;
    case AppTimer::saveImageLater:
        saveImage();
        return;
    case AppTimer::saveProjectLater:
        saveProject (0);
        return;
    case AppTimer::writeProject:
        writePendingProject();
        break; // then on to the frame like every other id
    default:
        break;
    }
    GenericAppComponent::timerCallback (timerId);
}
