/*
 * Checks a layer on its own and inside a stack: settings, cached output, sub-layers, tools,
 * add-ons, requests, copying and preset files. Fake images, documents and services take the place
 * of the application and record what a layer asks of them. Some state is shared beyond a single
 * layer: tool access is static, and a TestServices object replaces the effect host while it lives.
 * Tests that install tool access or write preset files therefore undo that at their end.
 */
#include "LayerFakes.h"
#include "effects/AddonCallback.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

using namespace layerfakes;

namespace
{
// Tool pointers are only compared and handed on by a layer; these stand in for tools.
SxTool* fakeTool (int& storage)
{
    // The address of an int serves as identity, so two calls with the same int name the same tool.
    // The pointer must not be followed, as no SxTool lies behind it.
    return reinterpret_cast<SxTool*> (&storage);
}

RenderContext contextFor (SxImageRgbaBytes* input)
{
    RenderContext context;
    // The context only borrows the image, so the image must outlive it. Everything else in the
    // context keeps its default.
    context.input = input;
    return context;
}

// Records what the host asks of it, in one shared log.
class LoggingAddon : public AddonCallback
{
public:
    // The base constructor attaches the add-on to its host, so a bare new is enough and the layer
    // then owns it. The log is held by reference and has to outlive the add-on, because the
    // destructor still writes to it.
    LoggingAddon (Layer* hostLayer, juce::String tagToUse, std::vector<juce::String>& logToUse)
        : AddonCallback (hostLayer)
        , tag (std::move (tagToUse))
        , log (logToUse)
    {
    }
    ~LoggingAddon() override { log.push_back (tag + ":destroyed"); }

    void controlChangedByName (juce::Component*) override { log.push_back (tag + ":control"); }
    void buildOptionUi (Layer*) override { log.push_back (tag + ":ui"); }
    void loadSettings (SxPropertySet&, const LayerSaveOptions&) override { log.push_back (tag + ":load"); }
    void saveSettings (SxPropertySet& set, const LayerSaveOptions&) override
    {
        // The key contains the tag, so the test can see that an add-on writes into the same set as
        // its layer.
        set.setString ("addon" + tag, "saved");
        log.push_back (tag + ":save");
    }
    void refreshFromStrokes (SxImageRgbaBytes*, bool) override { log.push_back (tag + ":strokes"); }
    void rememberActiveTool() override { log.push_back (tag + ":remember"); }
    void rescaleStrokes (SxImageRgbaBytes*, SxImageRgbaBytes*) override { log.push_back (tag + ":rescale"); }
    void renderMask (SxImageRgbaBytes*, SxImageRgbaBytes*) override { log.push_back (tag + ":mask"); }
    void addonHook (RenderContext*) override { log.push_back (tag + ":hook"); }

    juce::String tag;
    std::vector<juce::String>& log;
};
} // namespace

TEST (Layer, FreshLayerAndDisplayName)
{
    Layer layer;
    // Nothing has been rendered yet, so a new layer has to start dirty.
    EXPECT_TRUE (layer.isDirty());
    EXPECT_TRUE (layer.isVisible());
    EXPECT_FALSE (layer.isSelected());
    // An empty name falls back to "Layer" for display. The name set below takes its place.
    EXPECT_EQ (layer.getDisplayName(), "Layer");
    EXPECT_EQ (layer.getStyleName(), "Layer");
    EXPECT_EQ (layer.getLayerNumber(), 0);
    layer.name = "Mine";
    EXPECT_EQ (layer.getDisplayName(), "Mine");

    std::unique_ptr<Layer> other (layer.createInstance());
    EXPECT_EQ (other->getClassName(), "Layer");
    EXPECT_NE (other.get(), &layer);
}

TEST (Layer, SavesAndLoadsItsCommonSettings)
{
    Layer layer;
    layer.name = "Top";
    layer.opacity = 0.5f;
    layer.visible = false;

    SxPropertySet set;
    layer.saveState (set, {});
    EXPECT_EQ (set.getAllProperties().getAllKeys(), juce::StringArray ({ "layerName", "layerOpacity", "visible" }));
    EXPECT_EQ (set.getValue ("layerOpacity"), "0.5");
    EXPECT_EQ (set.getValue ("visible"), "0");

    Layer copy;
    // Cleared first, so the dirty flag checked after the load can only come from loadState.
    copy.setDirty (false);
    copy.loadState (set, {});
    EXPECT_EQ (copy.name, "Top");
    EXPECT_FLOAT_EQ (copy.opacity, 0.5f);
    EXPECT_FALSE (copy.isVisible());
    EXPECT_TRUE (copy.isDirty());

    SxPropertySet empty;
    copy.setDirty (false);
    // Loading is not a merge. Keys missing from the set put their fields back to the defaults:
    // "Top" becomes empty, the opacity goes from 0.5 to 1 and the hidden layer is visible again.
    copy.loadState (empty, {});
    EXPECT_EQ (copy.name, "");
    EXPECT_FLOAT_EQ (copy.opacity, 1.0f);
    EXPECT_TRUE (copy.isVisible());
    EXPECT_TRUE (copy.isDirty());
}

TEST (Layer, OutputIsCachedWhileCleanAndOfTheInputSize)
{
    auto input = patternImage (5, 3);
    AddRedLayer layer;
    auto context = contextFor (input.get());

    // The first call renders and clears the dirty flag. The second returns the same buffer without
    // rendering, so the count stays at 1.
    auto* first = layer.getOutput (&context);
    EXPECT_FALSE (layer.isDirty());
    EXPECT_EQ (layer.getOutput (&context), first);
    EXPECT_EQ (layer.renders, 1);

    // Another input size renders again, even when clean.
    auto wider = patternImage (6, 3);
    auto widerContext = contextFor (wider.get());
    // A clean flag alone does not make the cache valid: the cached output is 5 wide and the input
    // now 6, so the layer renders again.
    auto* second = layer.getOutput (&widerContext);
    EXPECT_EQ (layer.renders, 2);
    EXPECT_EQ (second->width, 6);

    // The input size is unchanged here, so the third render can only come from the flag.
    layer.setDirty (true);
    layer.getOutput (&widerContext);
    EXPECT_EQ (layer.renders, 3);
}

TEST (Layer, EnsureOutputImageKeepsABufferOfTheRightSize)
{
    auto input = patternImage (4, 4);
    auto context = contextFor (input.get());
    Layer layer;
    layer.ensureOutputImage (&context);
    ASSERT_NE (layer.outputImage, nullptr);
    // The colour marks the buffer, so the next call shows whether both the object and its content
    // are kept.
    layer.outputImage->fill (argb (255, 1, 2, 3));
    auto* kept = layer.outputImage;

    layer.ensureOutputImage (&context);
    EXPECT_EQ (layer.outputImage, kept);
    EXPECT_EQ (layer.outputImage->getPixel (3, 3), argb (255, 1, 2, 3));

    auto other = patternImage (2, 7);
    auto otherContext = contextFor (other.get());
    // A 2 by 7 input cannot use the 4 by 4 buffer. The last pixel of the new one, at (1, 6), reads
    // 0, so it starts out clear and nothing of the marker colour is carried over.
    layer.ensureOutputImage (&otherContext);
    EXPECT_EQ (layer.outputImage->width, 2);
    EXPECT_EQ (layer.outputImage->height, 7);
    EXPECT_EQ (layer.outputImage->getPixel (1, 6), 0u);

    // These two buffers follow the context they are given, so they become 4 by 4 although the
    // output buffer is now 2 by 7.
    layer.ensureAuxImage (&context);
    layer.ensureSecondPassImage (&context);
    EXPECT_EQ (layer.auxImage->width, 4);
    EXPECT_EQ (layer.secondPassImage->height, 4);

    layer.releaseCachedImages();
    EXPECT_EQ (layer.auxImage, nullptr);
    EXPECT_EQ (layer.outputImage, nullptr);
}

TEST (Layer, SetDirtyReachesEverySubLayer)
{
    Layer layer;
    // Neither layer is deleted by the test, since a layer owns the sub-layers added to it.
    auto* sub = new Layer();
    auto* subSub = new Layer();
    sub->addSubLayer (subSub);
    layer.addSubLayer (sub);

    // Both values travel down the whole tree, so clearing the top layer also clears the layer two
    // levels below.
    layer.setDirty (false);
    EXPECT_FALSE (sub->isDirty());
    EXPECT_FALSE (subSub->isDirty());
    layer.setDirty (true);
    EXPECT_TRUE (subSub->isDirty());

    auto* inserted = new Layer();
    // Position -1 lies before the first sub-layer, so inserting after it puts the new one at the
    // front.
    layer.insertSubLayerAfter (inserted, -1);
    EXPECT_EQ (layer.subLayers.front(), inserted);
    layer.removeSubLayer (inserted);
    // Removing only detaches the sub-layer. The caller owns it again and has to delete it.
    std::unique_ptr<Layer> owned (inserted);
    EXPECT_EQ (layer.subLayers.size(), 1u);
}

TEST (Layer, ToolListKeepsTheFirstToolActive)
{
    int a = 0, b = 0;
    Layer layer;
    layer.removeTool (fakeTool (a));
    EXPECT_EQ (layer.getActiveTool(), nullptr);

    layer.addTool (fakeTool (a));
    layer.addTool (fakeTool (b));
    // A tool may be listed twice: the list is now a, b, a, and the first tool added stays the
    // active one.
    layer.addTool (fakeTool (a));
    EXPECT_EQ (layer.getActiveTool(), fakeTool (a));

    layer.removeTool (fakeTool (a)); // both occurrences
    EXPECT_EQ (layer.tools, std::vector<SxTool*> { fakeTool (b) });
    // The active tool was taken out, so the role passes to the first tool that is left.
    EXPECT_EQ (layer.getActiveTool(), fakeTool (b));

    layer.removeTool (fakeTool (b));
    EXPECT_FALSE (layer.hasTools());
    EXPECT_EQ (layer.getActiveTool(), nullptr);

    // An empty list leaves the active tool alone.
    layer.activeTool = fakeTool (a);
    layer.removeTool (fakeTool (a));
    EXPECT_EQ (layer.getActiveTool(), fakeTool (a));
    layer.activeTool = nullptr;
}

TEST (Layer, DeletingToolsForgetsTheApplicationsCurrentTool)
{
    // The lambdas below capture nothing, which works because these variables are static. Static
    // values also outlast a run of the test, so the list is cleared before use.
    static std::vector<SxTool*> destroyed;
    static SxTool* activeOne = nullptr;
    destroyed.clear();
    Layer::ToolAccess access;
    access.isActive = [] (SxTool* t) { return t == activeOne; };
    access.destroy = [] (SxTool* t) { destroyed.push_back (t); };
    // The access functions serve all layers until they are set again. This destroy only records
    // the pointer, because the fake tools are addresses of local ints and must not be deleted.
    Layer::setToolAccess (access);

    TestServices services;
    RecordingDocument document;
    int a = 0, b = 0;
    {
        Layer layer;
        layer.owner = &document;
        layer.addTool (fakeTool (a));
        layer.addTool (fakeTool (b));

        // An already active tool only becomes the layer's; another goes through the owner.
        activeOne = fakeTool (b);
        layer.setActiveTool (fakeTool (b));
        EXPECT_TRUE (document.toolRequests.empty());
        EXPECT_EQ (layer.getActiveTool(), fakeTool (b));
        layer.setActiveTool (fakeTool (a));
        EXPECT_EQ (document.toolRequests, std::vector<SxTool*> { fakeTool (a) });

        // The application's current tool is one of those about to be destroyed. It has to be
        // forgotten, or the application would keep a pointer to a deleted tool. Tool a is not
        // current, so it does not appear in the forgotten list.
        services.currentTool = fakeTool (b);
        layer.deleteTools();
        EXPECT_EQ (destroyed, (std::vector<SxTool*> { fakeTool (a), fakeTool (b) }));
        EXPECT_EQ (services.forgotten, std::vector<SxTool*> { fakeTool (b) });
        EXPECT_EQ (services.currentTool, nullptr);
        EXPECT_EQ (layer.getActiveTool(), nullptr);
        EXPECT_FALSE (layer.hasTools());

        // buildControls empties the list without deleting.
        layer.addTool (fakeTool (a));
        layer.buildControls();
        EXPECT_FALSE (layer.hasTools());
    }
    // The count is still 2 although tool a was added once more, so clearing the list in
    // buildControls did not pass it to destroy.
    EXPECT_EQ (destroyed.size(), 2u);
    // Takes the recording functions out again, so that later tests in the same process do not call
    // them.
    Layer::setToolAccess ({});
}

TEST (Layer, AddonsAreCalledInAttachmentOrderAndDestroyedWithTheLayer)
{
    std::vector<juce::String> log;
    {
        AddRedLayer layer;
        new LoggingAddon (&layer, "a", log);
        auto* second = new LoggingAddon (&layer, "b", log);
        ASSERT_EQ (layer.addons.size(), 2u);

        SxPropertySet set;
        // From here to renderAddonMasks each call leaves one pair in the log, a before b, so ten
        // calls make twenty entries. buttonClicked and comboBoxChanged both arrive as
        // controlChangedByName, which is why the control pair appears twice, and
        // releaseUserInterface shows up as the remember pair.
        layer.saveState (set, {});
        layer.loadState (set, {});
        EXPECT_EQ (set.getValue ("addona"), "saved");

        auto input = patternImage (2, 2);
        auto context = contextFor (input.get());
        layer.getOutput (&context);
        juce::TextButton button;
        layer.buttonClicked (&button);
        layer.comboBoxChanged (&button);
        layer.buildAddonControls();
        layer.releaseUserInterface();
        layer.sourceImageChanged (input.get(), false);
        layer.rescaleToImage (nullptr, nullptr);
        layer.renderAddonMasks (nullptr, nullptr);
        EXPECT_EQ (layer.outputImage, nullptr); // a new source drops the cache

        EXPECT_EQ (log, (std::vector<juce::String> { "a:save",    "b:save",    "a:load",     "b:load",     "a:hook",
                                                     "b:hook",    "a:control", "b:control",  "a:control",  "b:control",
                                                     "a:ui",      "b:ui",      "a:remember", "b:remember", "a:strokes",
                                                     "b:strokes", "a:rescale", "b:rescale",  "a:mask",     "b:mask" }));
        log.clear();

        // Destroying an add-on detaches it from its host.
        delete second;
        EXPECT_EQ (layer.addons.size(), 1u);
        // Drops the entry that b wrote when it was deleted, so the one checked after the scope
        // comes from the layer destroying a. Had b stayed in the list, the layer would delete it a
        // second time.
        log.clear();
    }
    EXPECT_EQ (log, std::vector<juce::String> { "a:destroyed" });
}

TEST (Layer, RequestsGoToTheStackAndTheApplication)
{
    TestServices services;
    TestStack s (2);
    // Rendering cleans both effect layers, so the dirty flag checked below comes from the
    // invalidation, which reaches the layer above. It also provides the output that
    // requestFullRender needs.
    s.stack.renderLayers (nullptr, false, false);
    auto* layer = s.effectLayers[0];

    FloatBox area (1.0f, 1.0f, 2.0f, 2.0f);
    layer->invalidateAndRender (&area);
    EXPECT_TRUE (s.effectLayers[1]->isDirty());
    ASSERT_EQ (s.owner.requests.size(), 1u);
    EXPECT_TRUE (s.owner.requests[0].hadArea);
    EXPECT_EQ (s.owner.requests[0].area, area);

    layer->requestFullRender (false);
    ASSERT_EQ (services.areaRenders.size(), 1u);
    // The area spans the whole output, 5 by 3 here, and the request goes to the application
    // services instead of the owner of the stack.
    EXPECT_EQ (services.areaRenders[0], FloatBox (0.0f, 0.0f, 5.0f, 3.0f));

    Layer loose; // no stack, no output: nothing happens
    loose.invalidateAndRender (nullptr);
    loose.requestFullRender (false);
    EXPECT_EQ (services.areaRenders.size(), 1u);

    RecordingDocument document;
    // Without an owner this call has no effect. Only the second one, made after the owner is set,
    // is counted.
    loose.pushUndoState();
    loose.owner = &document;
    loose.pushUndoState();
    EXPECT_EQ (document.undoStates, 1);
}

TEST (Layer, ATimerStartedOnALayerFiresOnce)
{
    Layer layer;
    // With an interval of a minute no timer fires by itself during the test, and the callback is
    // called by hand. It stops only the timer whose id it is given, so 4 keeps running.
    layer.startTimer (3, 60000);
    layer.startTimer (4, 60000);
    layer.timerCallback (3);
    EXPECT_FALSE (layer.isTimerRunning (3));
    EXPECT_TRUE (layer.isTimerRunning (4));
}

//==============================================================================
TEST (LayerCopy, CopiesSettingsAndAppendsCopiedSubLayers)
{
    // Sub-layers are copied by creating new ones from their class name, so the classes have to be
    // registered before copyFrom.
    registerFakePrototypes();
    RecordingDocument document;
    LayerManager stack;

    AddRedLayer source;
    source.amount = 9;
    source.name = "Source";
    source.selected = true;
    source.owner = &document;
    source.manager = &stack;
    for (int amount : { 4, 5 })
    {
        auto* sub = new AddRedLayer();
        sub->amount = amount;
        sub->parent = &source;
        source.addSubLayer (sub);
    }
    auto* unknown = new Layer(); // its class is not registered: skipped
    source.addSubLayer (unknown);

    AddRedLayer copy;
    auto* existing = new AddRedLayer();
    copy.addSubLayer (existing);
    // Source and copy are both selected and the copy is clean. The checks below therefore show
    // that copyFrom clears the selection and sets the dirty flag itself, instead of keeping or
    // taking over a value.
    copy.selected = true;
    copy.setDirty (false);
    copy.copyFrom (&source);

    EXPECT_EQ (copy.amount, 9);
    EXPECT_EQ (copy.name, "Source");
    EXPECT_FALSE (copy.selected);
    EXPECT_TRUE (copy.isDirty());
    EXPECT_EQ (copy.owner, &document);
    EXPECT_EQ (copy.manager, &stack);

    // Copying appends to what is there: one existing sub-layer and two copied ones make 3. A
    // caller who wants an exact copy has to start from a layer without sub-layers.
    ASSERT_EQ (copy.subLayers.size(), 3u);
    EXPECT_EQ (copy.subLayers[0], existing);
    for (int j = 0; j < 2; ++j)
    {
        auto* sub = dynamic_cast<AddRedLayer*> (copy.subLayers[(size_t) j + 1]);
        ASSERT_NE (sub, nullptr);
        EXPECT_EQ (sub->amount, 4 + j);
        EXPECT_EQ (sub->parent, &copy);
        EXPECT_EQ (sub->manager, &stack);
        // The sub-layers must be new objects. Each layer deletes its own, so a shared one would be
        // deleted twice.
        EXPECT_NE (sub, source.subLayers[(size_t) j]);
    }
}

TEST (LayerCopy, SubLayerKeysCarryNoLayerIndex)
{
    registerFakePrototypes();

    // Watches the set it is loaded from.
    struct Watching : public AddRedLayer
    {
        // copyFrom passes the settings through a property set and loadState, so this override sees
        // the keys a copy is made from. It takes its notes first and then lets the base class load
        // as usual.
        void loadState (SxPropertySet& set, const LayerSaveOptions& options) override
        {
            keys = set.getAllProperties().getAllKeys();
            forCopy = options.forCopy;
            AddRedLayer::loadState (set, options);
        }
        juce::StringArray keys;
        bool forCopy = false;
    };

    AddRedLayer source;
    source.addSubLayer (new AddRedLayer());
    source.addSubLayer (new AddRedTwiceLayer());
    Watching copy;
    copy.copyFrom (&source);

    EXPECT_TRUE (copy.forCopy);
    // A copied layer has no place in a stack, so the number before "Sub" is left out:
    // "SubLayerClassNameSub0" here, against "SubLayerClassName2Sub0" for layer 2 of a stack.
    for (auto* key : { "SubLayerCount", "SubLayerClassNameSub0", "SubLayerEffectDictionarySub0",
                       "SubLayerClassNameSub1", "SubLayerEffectDictionarySub1" })
        EXPECT_TRUE (copy.keys.contains (key)) << key;
    ASSERT_EQ (copy.subLayers.size(), 2u);
    EXPECT_EQ (copy.subLayers[1]->getClassName(), "TestAddRedTwice");
}

//==============================================================================
TEST (LayerPresets, UserPresetsNeedMoreThanOneFile)
{
    struct Styled : public Layer
    {
        // The preset folder is found by style name, so a name of its own keeps this test away from
        // the presets of other styles.
        juce::String getStyleName() override { return "Test Style"; }
    };
    Styled layer;
    const auto folder = Layer::getPresetFolder ("Test Style");
    // Files left by a run that stopped halfway would change the count, so the folder is removed
    // before the first check as well as at the end.
    folder.deleteRecursively();
    EXPECT_FALSE (layer.hasUserPresets());

    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("one.pre").replaceWithText ("x");
    folder.getChildFile (".hidden").replaceWithText ("x");
    folder.getChildFile ("sub").createDirectory();
    // One ordinary file, one hidden file and one folder are present. If either of the last two
    // counted, the total would exceed one and the answer would be true.
    EXPECT_FALSE (layer.hasUserPresets());

    folder.getChildFile ("two.pre").replaceWithText ("y");
    EXPECT_TRUE (layer.hasUserPresets());
    folder.deleteRecursively();
}

TEST (LayerPresets, InstallReplacesFilesAndStaysInsideThePresetFolder)
{
    struct Styled : public Layer
    {
        juce::String getStyleName() override { return "Install Style"; }
    };
    Styled layer;
    const auto folder = Layer::getPresetFolder ("Install Style");
    folder.deleteRecursively();
    EXPECT_TRUE (folder.isAChildOf (GenericAppServices::getInstance().getApplicationDataFolder()));

    const char longer[] = "first contents";
    const char shorter[] = "2nd";
    // sizeof includes the closing zero of the text, so one is taken off: 14 characters for "first
    // contents" and 3 for "2nd".
    layer.installPresetFile ("A.pre", longer, (int) sizeof (longer) - 1, {});
    EXPECT_EQ (folder.getChildFile ("A.pre").loadFileAsString(), "first contents");
    // The shorter text shows that the file is replaced, not written over in place, which would
    // leave "2ndst contents".
    layer.installPresetFile ("A.pre", shorter, (int) sizeof (shorter) - 1, {});
    EXPECT_EQ (folder.getChildFile ("A.pre").loadFileAsString(), "2nd");

    // A length of zero is valid and still creates the file, with nothing in it.
    layer.installPresetFile ("Empty.pre", shorter, 0, {});
    EXPECT_TRUE (folder.getChildFile ("Empty.pre").existsAsFile());
    EXPECT_EQ (folder.getChildFile ("Empty.pre").getSize(), 0);

    // The last argument chooses the folder of another style. Left empty, as above, it means the
    // style of the layer itself.
    layer.installPresetFile ("B.pre", shorter, 3, "Other Style");
    EXPECT_TRUE (Layer::getPresetFolder ("Other Style").getChildFile ("B.pre").existsAsFile());

    // Names that would reach outside the preset folder write nothing.
    layer.installPresetFile ("../escaped.pre", shorter, 3, {});
    layer.installPresetFile ("C.pre", shorter, 3, "..");
    // Both attempts, one through the file name and one through the style name, would land in the
    // parent of the style's folder, so that is where their absence is checked.
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("escaped.pre").exists());
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("C.pre").exists());

    folder.deleteRecursively();
    Layer::getPresetFolder ("Other Style").deleteRecursively();
}

TEST (EffectHost, DefaultsDescribeAStackWithoutAnApplication)
{
    auto& host = EffectHost::getInstance();
    EXPECT_EQ (host.getMaximumLayerCount(), 10);
    EXPECT_TRUE (host.readsLayerLists());
    EXPECT_FALSE (host.showsLayerTools());
    EXPECT_EQ (host.getPanTool(), nullptr);
    EXPECT_EQ (host.getCurrentTool(), nullptr);
    {
        // The object becomes the effect host when it is constructed and gives way to the default
        // host when it is destroyed. A test must therefore keep it alive for as long as its layers
        // rely on it.
        layerfakes::TestServices services;
        EXPECT_EQ (&EffectHost::getInstance(), static_cast<EffectHost*> (&services));
    }
    EXPECT_EQ (&EffectHost::getInstance(), &host);
}
