#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxSmallComponents.h"
#include <JuceHeader.h>
#include <memory>
#include <optional>
#include <vector>

class PresetImageList;
class PresetBarHost;
class SxCallOutBox;
class SxScroller;
class SxImageRgbaBytes;

// The owner of a strip: told of a picked preset and of a deleted one.
class PresetImageListCallback
{
public:
    virtual void presetChosen (const juce::File& preset) = 0;
    virtual void presetDeleted (const juce::File& preset) = 0;

protected:
    ~PresetImageListCallback() = default;
};

// A rendered thumbnail kept for the life of the strip, keyed by its preset file.
class PresetRenderedCacheImage
{
public:
    PresetRenderedCacheImage (const juce::Image& renderedImage, const juce::File& presetFile)
        : image (renderedImage)
        , preset (presetFile)
    {
    }
    virtual ~PresetRenderedCacheImage() = default;

    juce::Image image;
    juce::File preset;
};

class PresetImageListButton;

// The larger picture with the preset's name that a thumbnail shows while hovered (300 x 300).
class PresetImageButtonHoverOverComponent : public SxColorComponent
{
public:
    PresetImageButtonHoverOverComponent (const juce::String& name, PresetImageListButton* button);
    ~PresetImageButtonHoverOverComponent() override;

    PresetImageListButton* button;
};

// One thumbnail of the strip. Hovering opens a call-out with its hover overlay (one in the whole
// process, closed after ten seconds); its release is no click while the strip suppresses clicks.
class PresetImageListButton : public SxScaleToFillImageButton, public SxClockedTimers
{
public:
    explicit PresetImageListButton (const juce::String& name);
    ~PresetImageListButton() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback (int timerId) override;

    // Closes the open hover call-out when there is one (anywhere in the process).
    static void closeHoverCallOut();
    // The open hover call-out, or null.
    static SxCallOutBox* getOpenHoverCallOut() noexcept;

    PresetImageList* strip = nullptr;
    juce::Label* label = nullptr; // the name label below it; null in grid mode
    std::unique_ptr<PresetImageButtonHoverOverComponent> hoverOverlay;
    juce::File preset;

    static constexpr int hoverTimer = 1;
    static constexpr int hoverCloseMs = 10000;
};

// The presets of one style folder as a scrolling row of named thumbnails, favourites first. A
// one-second press (or the bar's delete button) enters edit mode: delete badges and, outside
// delete mode, favourite stars. Pictures come from a sibling ".jpg", the picture embedded in the
// preset, or a rendered preview handed in later (cached by preset file for the strip's life).
// Files in the folder are untrusted: unreadable or damaged ones list with an empty picture.
class PresetImageList : public SxComponent, public juce::Button::Listener, public SxClockedTimers
{
public:
    PresetImageList (const juce::String& listName, int gridMode);
    ~PresetImageList() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    // The bar marks the strip opaque, so the strip fills itself with the bar's grey: nothing
    // behind an opaque component is drawn.
    void paint (juce::Graphics& g) override;
    void resized() override;
    void dismiss() override;
    // Escape leaves edit mode (and delete mode with it), as a release on the strip does. While
    // edit mode holds the window modal, the keys of the blocked window come here.
    bool keyPressed (const juce::KeyPress& key) override;

    virtual juce::Array<juce::File> listEffectPresets (const juce::String& subFolder);
    virtual juce::Array<juce::File> listEffectThumbnails (const juce::String& subFolder);
    virtual juce::Array<juce::File> listLayerPresets (const juce::String& subFolder);
    virtual juce::Array<juce::File> listLayerThumbnails (const juce::String& subFolder);
    virtual juce::Array<juce::File> listAllPresets();
    // Copies the pixels; the caller keeps the buffer.
    virtual void setRenderedImage (const juce::File& preset, SxImageRgbaBytes* image);
    virtual void toggleEditMode();
    virtual void rebuild();
    virtual void createPresetButton (int index, int x, int y);
    // The folders end with a separator; empty when the names would leave the presets root.
    virtual juce::String getEffectPresetsFolder (const juce::String& subFolder);
    virtual juce::String getLayerPresetsFolder (const juce::String& subFolder);

    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;

    bool isEditModeShowing() const;
    bool isSelectionFrameShowing() const;
    void hideSelectionFrame();
    bool isLayerPreset (const juce::File& file) const;
    void saveFavourites();
    void clearRenderedThumbnails();
    // The rendered preview cached for that file, or a null image.
    juce::Image findRenderedImage (const juce::File& preset) const;

    // The picture a preset shows without a rendered preview: the sibling picture named like it,
    // else the picture embedded in a "VER3" preset (offset and length checked against the file);
    // a null image when neither can be decoded. Either is read header first within
    // tw::thumbnailDecodeLimits: a larger JPEG comes reduced, any other larger picture counts as
    // missing.
    static juce::Image loadPresetPicture (const juce::File& preset, const juce::Array<juce::File>& thumbnails);
    // The favourites kept in the settings text: each name followed by ";" (a name after the last
    // ";" is ignored).
    static std::vector<juce::String> parseFavourites (juce::String text);

    // True for a regular file (not a folder, a pipe or a device): only those are opened, so a
    // pipe dropped into a preset folder cannot block the strip.
    static bool isRegularFile (const juce::File& file);
    // The presets root under the application folder: "EffectPresets" (with a separator).
    static juce::File getEffectPresetsRootFolder();
    // Starts reading the pictures of a style's presets on a worker (PresetPictureCache), so that
    // the strip's first listing of that style finds them decoded; nothing for an unsafe name.
    static void preloadStylePictures (const juce::String& styleName);

    bool clicksSuppressed = false;
    bool pressPending = false;
    bool hoverPreviews = true;
    SxScroller* scroller = nullptr;
    juce::String listName;
    EaseComponentAnimator animator;
    juce::Component* selectionFrame = nullptr;
    juce::Component* insideComponent = nullptr;
    bool badgesVisibleOnBuild = false;
    bool gridMode;
    bool selectionFrameEnabled = true;
    int columns = 1;
    bool rebuildPending = false;
    bool swallowNextMouseUp = false;
    std::vector<PresetImageListButton*> buttons;
    std::vector<std::unique_ptr<PresetRenderedCacheImage>> renderedCache;
    juce::Array<juce::Button*> deleteBadges;
    bool deleteMode = false;
    juce::Array<juce::Button*> favouriteStars;
    juce::Array<juce::Component*> layerBadges;
    std::vector<juce::String> favourites;
    PresetImageListCallback* callback = nullptr; // not owned
    PresetBarHost* host = nullptr;               // the registered host at construction; null: no photo, no settings
    juce::Array<juce::File> presets;
    juce::Array<juce::File> thumbnails;
    juce::Array<juce::File> layerPresets, layerThumbnails;
    float itemSize = 100.0f;
    int labelHeight = 10;

    static constexpr int longPressTimer = 100;
    static constexpr int reorderTimer = 200;
    static constexpr int longPressMs = 1000;
    static constexpr int reorderMs = 350;
    static constexpr int fadeMs = 300;
    static constexpr int dragThreshold = 8;
    // Preset files and pictures above these sizes are not opened for a picture.
    static constexpr juce::int64 maxPictureBytes = 32 * 1024 * 1024;

private:
    bool hasPreviewImage() const;
    void fadeTo (juce::Component* component, float alpha);
    void endModalPopup();
    // Edit mode as last entered or left (the badges may still be fading).
    bool editModeOn = false;
    // While rebuild places the buttons: each preset's picture as read for this listing (none for
    // those showing a rendered preview).
    std::vector<std::optional<juce::Image>> listedPictures;
    juce::Point<int> pressPosition;

    JUCE_DECLARE_NON_COPYABLE (PresetImageList)
};
