/*
 * Shows the preset bar at the bottom edge of a stage, reading factory presets from a scratch
 * folder. The stage owns a list of named looks and offers them to the bar as style prototypes; the
 * bar creates its strip through GalleryBar, and that strip looks for its files under
 * galleryPresetRoot(). The looks must exist and the stage must be the host before the bar is
 * created, and a style must be selected before the strip is put into edit mode or hovered. The
 * sections differ in stage size, chosen style and those two flags.
 */
#include "Gallery.h"
#include "PresetStage.h"
#include "effects/BuiltInPresets.h"
#include "effects/Layer.h"
#include "panels/PresetManager.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxUiImages.h"
#include <memory>

namespace
{
// The factory presets of the looks, written once into a folder of the gallery's own under the
// temporary folder (never into the user's preset folders), one sub-folder per style.
juce::File galleryPresetRoot()
{
    // The initialiser runs on the first call, so the files are on disk before the first folder
    // path is handed out; later calls return the same folder without writing again.
    static const juce::File root = []
    {
        auto folder = galleryScratchFolder ("presets");
        // Pairs a bundle's type with the sub-folder for its style: the "Grunge" bundle is written
        // to "Classic". The stage lists seven looks, but these two are the ones given files here.
        const std::pair<const char*, const char*> styles[] = { { "Grunge", "Classic" }, { "Worn", "Worn" } };
        for (auto& [type, style] : styles)
        {
            auto target = folder.getChildFile (style);
            target.createDirectory();
            // A type without a bundle is skipped and leaves its folder empty.
            if (const auto* bundle = BuiltInPresets::bundle (type))
                for (int i = 0; i < bundle->count; ++i)
                    target.getChildFile (bundle->names[i]).replaceWithData (bundle->data[i], (size_t) bundle->sizes[i]);
        }
        return folder;
    }();
    return root;
}

class GalleryStrip : public PresetImageList
{
public:
    GalleryStrip()
        : PresetImageList ("presetImageList", 0)
    {
    }
    juce::String getEffectPresetsFolder (const juce::String&) override
    {
        // The argument is ignored and the strip's current listName decides the folder. The slash
        // is added because getFullPathName() does not end in one: a listName of "Classic" gives
        // the root path followed by "/Classic/".
        return galleryPresetRoot().getChildFile (listName).getFullPathName() + "/";
    }
};

class GalleryBar : public PresetManager
{
public:
    PresetImageList* createPresetStrip() override { return new GalleryStrip(); }
};

// A layer that carries just a type and a style name, enough for the bar to list it as a style.
class NamedLook : public Layer
{
public:
    NamedLook (juce::String t, juce::String s)
        : type (t)
        , style (s)
    {
    }
    juce::String getTypeName() override { return type; }
    juce::String getStyleName() override { return style; }
    Layer* createInstance() override { return new NamedLook (type, style); }
    juce::String type, style;
};

// A stand-in for the main window's bottom edge: the bar docked there, shown, with a photo loaded.
class PresetStage : public PresetStageBase
{
public:
    PresetStage (int w, int h, const juce::String& style, bool editMode, bool hoverThumbnail)
    {
        setSize (w, h);
        const char* names[][2] = { { "Grunge", "Classic" },        { "Pop Grunge", "Pop" }, { "Bleached", "Bleached" },
                                   { "Distressed", "Distressed" }, { "Gritty", "Gritty" },  { "Worn", "Worn" },
                                   { "Worn Pop", "Worn Pop" } };
        for (auto& n : names)
            looks.push_back (std::make_unique<NamedLook> (n[0], n[1]));

        // Stays in force until the constructor returns, so it covers the creation of the bar as
        // well as the style selection, edit mode and hover below.
        HostScope hosts (*this);
        bar = std::make_unique<GalleryBar>();
        addAndMakeVisible (*bar);
        bar->owner = this;
        // The bar takes the bottom 140 pixels. A stage 180 high leaves 40 above it; the hover
        // section's 520 leaves 380 for the preview.
        bar->setBounds (0, h - 140, w, 140);
        bar->updatePresetStrip();
        bar->selectStyleByName (style);
        if (bar->showButton != nullptr)
            bar->showButton->setAlpha (0.0f);
        auto* strip = bar->presetStrip;
        if (editMode)
        {
            strip->toggleEditMode();
            strip->animator.cancelAllAnimations (true);
        }
        // The third thumbnail is hovered, so at least three must exist; with fewer, the section
        // shows the bar without a preview.
        if (hoverThumbnail && strip->buttons.size() > 2)
        {
            auto* button = strip->buttons[2];
            hover (*button);
            // Stopped so that the hover timer does not fire later and change what has just been
            // set up.
            button->stopTimer (PresetImageListButton::hoverTimer);
        }
    }

    std::vector<Layer*> getStylePrototypes() override
    {
        std::vector<Layer*> result;
        for (auto& l : looks)
            result.push_back (l.get());
        return result;
    }
    // The first look, "Grunge", whichever style the section selected. front() needs a filled list,
    // which the constructor sees to before it creates the bar.
    Layer* getCurrentEffect() override { return looks.front().get(); }

    std::vector<std::unique_ptr<NamedLook>> looks;
};
} // namespace

TW_GALLERY_SECTION ("Preset bar (Classic)",
                    [] { return std::make_unique<PresetStage> (1300, 180, "Grunge", false, false); });
TW_GALLERY_SECTION ("Preset strip in edit mode",
                    [] { return std::make_unique<PresetStage> (1300, 180, "Grunge", true, false); });
TW_GALLERY_SECTION ("Preset hover preview (Worn)",
                    [] { return std::make_unique<PresetStage> (1300, 520, "Worn", false, true); });
TW_GALLERY_SECTION ("Preset style row, narrow window",
                    [] { return std::make_unique<PresetStage> (640, 180, "Worn Pop", false, false); });
