#include "Gallery.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxServices.h"
#include "tools/addons/DocumentSizeAddon.h"
#include <memory>

namespace
{
// The size editor as it opens, left open: the gallery runs no modal loop.
class OpenDocumentSizeAddon : public DocumentSizeAddon
{
public:
    using DocumentSizeAddon::DocumentSizeAddon;

protected:
    void runCallOutLoop (SxCallOutBox&) override {}
};

// A dark tool bar with the size bar at its right end and the size editor open below it; the stage
// is the popup host while the editor opens, so that the call-out lands on it.
class DocumentSizeStage : public juce::Component, public SxPopupService, public DocumentSizeAddonCallback
{
public:
    explicit DocumentSizeStage (bool refuseZeroHeight)
    {
        setSize (720, 230);
        addAndMakeVisible (toolBar);
        toolBar.setBounds (0, 24, 720, 46);
        title.reset (caption (*this,
                              refuseZeroHeight ? "Document size editor: Apply with a height of 0 marks the field"
                                               : "Document size bar at the right end of a tool bar, its editor open",
                              10, 4, 600));

        addon.buildSizeBar (&toolBar);
        DocumentSize size;
        size.width = 1500;
        size.height = 1000;
        addon.setDocumentSize (size);
        SxScopedServices asHost { SxServices { this } };
        addon.showSizeEditor();
        if (refuseZeroHeight && addon.getHeightEditor() != nullptr)
        {
            addon.getHeightEditor()->setText ("0", false);
            addon.buttonClicked (addon.getApplyButton());
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff2b2e33));
        g.setColour (juce::Colour (0xff1c1e21));
        g.fillRect (toolBar.getBounds());
    }

    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return this; }

    void documentSizeChosen (DocumentSizeAddon*, const DocumentSize&) override {}
    bool canEditDocumentSize (DocumentSizeAddon*) override { return true; }

private:
    juce::Component toolBar;
    std::unique_ptr<juce::Label> title;
    // Declared last: it takes its bar and its call-out away before the tool bar and the stage go.
    OpenDocumentSizeAddon addon { this };
};
} // namespace

TW_GALLERY_SECTION ("Tools: document size bar and its editor",
                    []
                    {
                        std::unique_ptr<juce::Component> c = std::make_unique<DocumentSizeStage> (false);
                        return c;
                    });

TW_GALLERY_SECTION ("Tools: document size editor refusing a zero height",
                    []
                    {
                        std::unique_ptr<juce::Component> c = std::make_unique<DocumentSizeStage> (true);
                        return c;
                    });
