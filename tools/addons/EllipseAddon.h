#pragma once
#include "effects/AddonCallback.h"
#include "imagecore/pixels/SxImage.h"
#include "tools/addons/PublishedCopy.h"
#include "tools/edit/SxEllipseTool.h"
#include "tools/geometry/SxEllipse.h"
#include <JuceHeader.h>
#include <atomic>
#include <memory>
#include <vector>

// Up to four soft "detail" ellipses over the picture, edited with the ellipse tool and turned into
// a mask (detailMask) at every render of the host layer; the host decides what the mask means.
// The ellipses are stored in a 1000 x 1000 frame so that they survive a change of picture size.
//
// The add-on protocol's operations are named by the host (AddonCallback):
//   refreshFromStrokes - a new source picture (enables or disables the remove button)
//   rememberActiveTool - the host takes its controls down (the buttons are forgotten)
//   rescaleStrokes     - rescale the ellipses to the full-resolution picture
//   renderMask         - rescale them back afterwards
//   addonHook          - the start of every render: builds detailMask
//
// Threads: addonHook runs on the render thread while the tool edits `ellipses` on the message
// thread. Every change made on the message thread publishes a copy of the list (PublishedCopy);
// renders draw from that copy only, and publish the finished mask the same way, so a mask a
// reader still holds is never freed under it.
class EllipseAddon : public SxEllipseToolCallback, public AddonCallback
{
public:
    static constexpr float referenceSize = 1000.0f;
    // Radii grow by this before rendering, so the soft ramp ends outside the drawn outline.
    static constexpr double renderEnlargement = 1.2;

    explicit EllipseAddon (Layer* hostLayer);
    ~EllipseAddon() override;

    // SxEllipseToolCallback
    void ellipseChanged() override;
    std::vector<SxEllipse>& getEllipses() override { return ellipses; }

    void deselectAll();
    virtual bool showsOptionUi() { return true; }
    // The mask of the current ellipses into the caller's mask: one ellipse overwrites it, several
    // are screened over what it holds. Draws from the published copy of the list.
    void renderEllipsesToMask (SxImageAlphaByte& mask);
    // The ellipse the add button makes: centred on the preview picture, a fifth of its size,
    // slightly tilted (not under the photo-library host), inner fraction 0.4, selected.
    SxEllipse makeDefaultEllipse();

    bool toggleInvert();
    void setInvert (bool shouldInvert);

    // The mask of the last render (null before the first); shared so a reader keeps it alive.
    std::shared_ptr<const SxImageAlphaByte> getDetailMask() const;
    // The list the renders draw from; the message thread refreshes it after every change.
    std::vector<SxEllipse> getPublishedEllipses() const;
    // Copies the live list for the renders. The tool changes the list in place while it drags;
    // owners that want a render during a drag call this first.
    void publishEllipses();

    // AddonCallback
    void controlChangedByName (juce::Component* sender) override;
    void buildOptionUi (Layer* hostLayer) override;
    void loadSettings (SxPropertySet& set, const LayerSaveOptions& options) override;
    void saveSettings (SxPropertySet& set, const LayerSaveOptions& options) override;
    void refreshFromStrokes (SxImageRgbaBytes* newSource, bool flag) override;
    void rememberActiveTool() override;
    void rescaleStrokes (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void renderMask (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* baseImage) override;
    void addonHook (RenderContext* context) override;

    // The tool, or null once its host deleted it.
    SxEllipseTool* getTool() const { return ellipseTool.getComponent(); }

    bool maskEnabled = true;
    std::vector<SxEllipse> ellipses; // preview-picture coordinates, creation order
    juce::ImageButton* addButton = nullptr;
    juce::ImageButton* removeButton = nullptr;
    std::atomic<bool> invertMask { false };

private:
    static void renderInto (SxImageAlphaByte& mask, const std::vector<SxEllipse>& list, bool invert, bool maskIsClear);
    SxPoint previewSize() const;
    // Rescales the live ellipses from one picture's size to another's and publishes them.
    void rescaleEllipses (const SxImageRgbaBytes* from, const SxImageRgbaBytes* to);
    void updateButtons();

    // The host owns the tool and may delete it at any time; the pointer then reads null.
    juce::Component::SafePointer<SxEllipseTool> ellipseTool;
    PublishedCopy<std::vector<SxEllipse>> published;
    PublishedCopy<SxImageAlphaByte> detailMask;
};
