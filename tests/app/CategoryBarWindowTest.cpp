// The main component of a product that switches preset categories on (this product keeps them
// off): the frame builds the category bar, with its "Projects" category, in place of the plain
// bar. With TW_SHOT_DIR set, the test also saves a picture of the whole component there.
#include "app/GenericAppComponentLayers.h"
#include "app/GenericAppDocument.h"
#include "app/SaveFixtures.h"
#include "effects/BuiltInPresets.h"
#include "effects/GrungeLooks.h"
#include "effects/LayerManager.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "panels/PresetManagerCategory.h"
#include "panels/PresetSegmentController.h"
#include "toolkit/SxTabs.h"
#include "TwSamplePhoto.h"
#include <gtest/gtest.h>
#include <memory>

namespace
{
class CategoryProduct : public GenericAppComponentLayers
{
public:
    CategoryProduct()
    {
        initialiseApp();
        setSize (1280, 860);
        buildInterface();
    }
    ~CategoryProduct() override
    {
        discardPreviewRender();
        if (layerManager != nullptr)
            if (auto* layer = layerManager->getFirstEffectLayer())
                layer->releaseUserInterface();
        if (effectPageSwitcher != nullptr)
            effectPageSwitcher->clearPages();
        releaseDocument();
    }
    juce::String getAppName() const override { return "Tarnishworks"; }
    bool usesPresetCategories() override { return true; }
    bool presetCategoriesShowProjects() override { return true; }
    void registerEffects() override
    {
        for (auto* prototype : createGrungeLookPrototypes())
        {
            looks.emplace_back (prototype);
            addEffectToGroup (prototype);
        }
    }
    // The sample photograph stretched to w x h and opened as a fresh project.
    void openPhoto (int w, int h)
    {
        std::unique_ptr<SxImageRgbaBytes> photo (SxImageRgbaBytes::create (w, h));
        const auto sample = tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG));
        ASSERT_TRUE (sample.isValid()) << TW_SAMPLE_PHOTO_PNG;
        std::unique_ptr<SxImageRgbaBytes> source (SxImageRgbaBytes::createFromJuceImage (sample));
        photo->resampleFrom (*source, source->getBounds(), photo->getBounds(), 1);
        finishOriginalCopy(); // the worker may still be copying the photo being replaced
        sourceImage = std::move (photo);
        startFreshProject (false);
    }
    std::vector<std::unique_ptr<Layer>> looks;
};

// Preset categories in the application folder: two of factory presets, and empty ones enough
// to make the row scroll.
void writeCategories()
{
    const auto root = PresetImageList::getEffectPresetsRootFolder();
    const std::pair<const char*, const char*> filled[] = { { "Grunge", "Autumn" }, { "Worn", "Black & White" } };
    for (auto& [type, category] : filled)
    {
        auto folder = root.getChildFile (category);
        folder.createDirectory();
        if (const auto* bundle = BuiltInPresets::bundle (type))
            for (int i = 0; i < bundle->count; ++i)
                folder.getChildFile (bundle->names[i]).replaceWithData (bundle->data[i], (size_t) bundle->sizes[i]);
    }
    for (const char* empty : { "Cinema", "Dust", "Faded", "Film", "Grain", "Night", "Paper", "Portrait", "Street" })
        root.getChildFile (empty).createDirectory();
}
} // namespace

TEST (CategoryBarWindow, TheFrameBuildsTheCategoryBarWhenItsHookIsOn)
{
    tw::test::ScopedUserFolders folders;
    writeCategories();
    CategoryProduct app;
    auto* bar = dynamic_cast<PresetManagerCategory*> (app.presetBar);
    ASSERT_NE (bar, nullptr);
    EXPECT_EQ (bar->getComponentID(), "presetControlComponent");
    EXPECT_TRUE (bar->showProjects);
    // "Projects" first (made by the build), then every folder in natural order: the ones made
    // here among the looks' own preset folders, which the start-up wrote.
    const auto& labels = bar->styleRow->labels;
    ASSERT_GT (labels.size(), 12);
    EXPECT_EQ (labels[0], "Projects");
    for (int i = 2; i < labels.size(); ++i)
        EXPECT_LT (labels[i - 1].compareNatural (labels[i]), 0) << labels.joinIntoString (", ");
    for (const char* name : { "Autumn", "Black & White", "Cinema", "Street", "Classic", "Worn Pop" })
        EXPECT_TRUE (labels.contains (name)) << name << " in " << labels.joinIntoString (", ");
    EXPECT_TRUE (PresetImageList::getEffectPresetsRootFolder().getChildFile ("Projects").isDirectory());
    // The frame's own style follow-ups do not move the category bar.
    EXPECT_EQ (bar->presetStrip->listName, "Projects");
    EXPECT_EQ (bar->scrollerParent->getBounds(), juce::Rectangle<int> (60, 0, app.getWidth() - 210, 28));
    EXPECT_EQ (bar->leftArrowButton->getParentComponent(), bar->scrollerParent->getParentComponent());
    EXPECT_EQ (bar->changeAppButton, nullptr); // one application: no "Change App"

    app.openPhoto (1301, 975);
    bar->selectStyle (labels.indexOf ("Autumn"));
    EXPECT_EQ (bar->presetStrip->listName, "Autumn");
    EXPECT_GT (bar->presetStrip->buttons.size(), 0);

    const auto shots = juce::SystemStats::getEnvironmentVariable ("TW_SHOT_DIR", {});
    if (shots.isNotEmpty() && juce::File::isAbsolutePath (shots))
    {
        app.setSize (1280, 860);
        app.placeEffectPanelInView();
        if (app.documentView != nullptr)
            app.documentView->fitInWindow (false);
        app.finishPreviewRenderNow();
        // The bar where its slide ends, and the row scrolled a little so both arrows show.
        bar->animator.cancelAllAnimations (true);
        bar->timerCallback (PresetManager::showTimer);
        bar->styleScroller->setViewPosition (80, 0);
        bar->setEnabled (true);
        const juce::File folder (shots);
        folder.createDirectory();
        const auto file = folder.getChildFile ("app-window-category-bar.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (
            juce::PNGImageFormat().writeImageToStream (app.createComponentSnapshot (app.getLocalBounds()), out));
    }
}
