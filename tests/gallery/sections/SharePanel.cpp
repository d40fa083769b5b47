/*
 * Shows the save menu as a call-out under a "Save" button. The stage owns the share controller and
 * is also its callback. The controller is first filled at a generous height, then cut down to its
 * content, and only then wrapped in a call-out, so the call-out is built around the final size.
 */
#include "Gallery.h"
#include "panels/SxProShareController.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"
#include <memory>

namespace
{
class ShareStage : public SxComponent, public SxProShareDialogCallback
{
public:
    ShareStage()
        : SxComponent ("shareStage")
    {
        setSize (420, 560);
        auto* target = new juce::TextButton ("Save");
        addAndMakeVisible (target);
        target->setBounds (160, 8, 60, 28);

        // The rows the frame's save button shows, with two other programs found.
        panel = std::make_unique<SxProShareController> (this);
        panel->setSize (280, 1640);
        panel->buildScroller();
        panel->addSectionHeader ("Save");
        panel->addShareItem ("Save", sxUiImage ("share_save"), 0);
        panel->addShareItem ("Save Preset", sxUiImage ("share_preset"), 2);
        panel->addSectionHeader ("Social");
        panel->addShareItem ("Follow Us", sxUiImage ("share_fb"), 8);
        panel->addShareItem ("Newsletter Signup", sxUiImage ("share_newsletter"), 9);
        panel->addShareItem ("Email Support", sxUiImage ("share_contact"), 10);
        panel->addSectionHeader ("Send To...");
        panel->addShareItem ("Brush Studio", sxUiImage ("share_unknown_app_icon"), 100);
        panel->addShareItem ("Colour Lab", sxUiImage ("share_unknown_app_icon"), 101);
        // The panel is as tall as its rows but no taller than 450: rows adding up to 380 give 380,
        // while 600 would give 450 and leave the rest to the scroller.
        panel->setSize (280, juce::jmin (450, panel->getContentHeight()));
        panel->scroller->setBounds (panel->getLocalBounds());
        // The content takes the scroller's new width and keeps its own height, which may be larger
        // than the visible part.
        panel->content->setSize (panel->scroller->getWidth(), panel->content->getHeight());
        new SxCallOutBox (panel.get(), target->getBounds(), this, false);
    }
    // The panel holds the stage as its callback, so it is destroyed here, while the stage is still
    // a complete object.
    ~ShareStage() override { panel.reset(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3a3d42)); }

    std::unique_ptr<SxProShareController> panel;
};
} // namespace

TW_GALLERY_SECTION ("Share panel: the save menu with two other programs found",
                    [] { return std::make_unique<ShareStage>(); });
