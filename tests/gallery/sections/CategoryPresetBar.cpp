#include "Gallery.h"
#include "PresetStage.h"
#include "effects/BuiltInPresets.h"
#include "panels/PresetManagerCategory.h"
#include <memory>

namespace
{
// The category bar lists the sub-folders of the application's preset folder. The gallery gives
// it an application folder of its own under the temporary folder (never the user's): categories
// of factory presets and a few empty ones, enough that the row overflows and scrolls.
juce::File galleryConfigFolder()
{
    static const juce::File folder = []
    {
        auto config = galleryScratchFolder ("categories");
        auto root = config.getChildFile ("Tarnishworks").getChildFile ("EffectPresets");
        const std::pair<const char*, const char*> filled[] = { { "Grunge", "Autumn" }, { "Worn", "Black & White" } };
        for (auto& [type, category] : filled)
        {
            auto target = root.getChildFile (category);
            target.createDirectory();
            if (const auto* bundle = BuiltInPresets::bundle (type))
                for (int i = 0; i < bundle->count; ++i)
                    target.getChildFile (bundle->names[i]).replaceWithData (bundle->data[i], (size_t) bundle->sizes[i]);
        }
        // Layer mode's plain bar lists the presets directly in the root, which no category shows.
        if (const auto* bundle = BuiltInPresets::bundle ("Pop Grunge"))
            for (int i = 0; i < bundle->count; ++i)
                root.getChildFile (bundle->names[i]).replaceWithData (bundle->data[i], (size_t) bundle->sizes[i]);
        for (const char* empty :
             { "Cinema", "Dust", "Faded", "Film", "Grain", "Night", "Paper", "Portrait", "Street", "Travel", "Winter" })
            root.getChildFile (empty).createDirectory();
        return config;
    }();
    return folder;
}

// Points the application folder at the gallery's own while the bar lists its folders.
struct GalleryConfig
{
    GalleryConfig()
    {
        if (auto* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        hadPrevious = std::getenv ("XDG_CONFIG_HOME") != nullptr;
        setenv ("XDG_CONFIG_HOME", galleryConfigFolder().getFullPathName().toRawUTF8(), 1);
    }
    ~GalleryConfig()
    {
        if (hadPrevious)
            setenv ("XDG_CONFIG_HOME", previous.c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
    }
    std::string previous;
    bool hadPrevious = false;
};

// The bottom edge of a main window with the category bar docked there, shown, a photo loaded:
// with one application (the standard layout) or several (a band on top with "Change App"), in
// effect or layer mode. The row is scrolled a little so both arrows show, and the pointer rests on
// the right arrow.
class CategoryStage : public PresetStageBase
{
public:
    CategoryStage (int w, int apps, bool layerModeIn, bool plainBar)
        : layerMode (layerModeIn)
    {
        for (int i = 0; i < apps; ++i)
            appNames.push_back (i == 0 ? "Tarnishworks" : "Application " + juce::String (i + 1));
        const int h = apps > 1 ? 170 : 140;
        setSize (w, h + 40);
        GalleryConfig config;
        HostScope hosts (*this);
        settings.setValue ("LastPresetCategory", 1);

        if (plainBar)
            bar = std::make_unique<PresetManager>();
        else
            bar = std::make_unique<PresetManagerCategory>();
        addAndMakeVisible (*bar);
        bar->owner = this;
        bar->setBounds (0, getHeight() - h, w, h);
        bar->updatePresetStrip();
        if (! plainBar)
            bar->selectStyle (1);
        bar->setEnabled (true);
        if (bar->showButton != nullptr)
            bar->showButton->setAlpha (0.0f);
        if (! plainBar && bar->styleScroller != nullptr)
        {
            bar->styleScroller->setViewPosition (60, 0);
            // The pointer rests on the right arrow (the button's own entry, reached as a component's).
            if (juce::Component* arrow = bar->rightArrowButton; arrow != nullptr && arrow->isVisible())
                hover (*arrow);
        }
    }

    std::vector<Layer*> getStylePrototypes() override { return {}; }
    Layer* getCurrentEffect() override { return nullptr; }
    bool isLayerMode() override { return layerMode; }

    std::vector<juce::String> getCategoryNames() override { return appNames; }

    bool layerMode;
    std::vector<juce::String> appNames;
};
} // namespace

TW_GALLERY_SECTION ("Category preset bar", [] { return std::make_unique<CategoryStage> (1300, 1, false, false); });
TW_GALLERY_SECTION ("Category preset bar, several applications",
                    [] { return std::make_unique<CategoryStage> (1300, 3, false, false); });
TW_GALLERY_SECTION ("Category preset bar, layer mode",
                    [] { return std::make_unique<CategoryStage> (1300, 1, true, false); });
TW_GALLERY_SECTION ("Preset bar, layer mode (PRESETS title)",
                    [] { return std::make_unique<CategoryStage> (1300, 1, true, true); });
