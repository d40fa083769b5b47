/*
 * Checks how a LayerManager writes its stack into a property set and rebuilds it, as a whole
 * stack, as a nested undo snapshot and as a preset of the selected layers. Whole stacks number
 * their effect layers from 1, because index 0 is the base layer that stays in place, while presets
 * number from 0. Many tests save one stack, load the set into another and compare layers,
 * selection and the render requests recorded by the owner. Sets written by hand cover odd counts,
 * missing keys and the layer limit.
 */
#include "LayerFakes.h"
#include <gtest/gtest.h>

using namespace layerfakes;

namespace
{
// Takes an index into the whole stack, base layer included, so 1 is the first effect layer. The
// result is null past the end or for a layer of another class.
AddRedLayer* addRedAt (LayerManager& stack, size_t index)
{
    return index < stack.layers.size() ? dynamic_cast<AddRedLayer*> (stack.layers[index]) : nullptr;
}

// The text of one layer dictionary as the writers store it.
juce::String dictionaryText (int amount)
{
    SxPropertySet settings;
    settings.setInt ("amount", amount);
    // The holder only receives the text under a throwaway key, so sets made by hand carry the same
    // encoding that storeSetAsText gives.
    SxPropertySet holder;
    LayerManager::storeSetAsText (settings, holder, "x");
    return holder.getValue ("x");
}

// Loading creates layers from the class names in the set, so the fake classes are registered
// before each test. The services member stands in as the effect host for the length of a test and
// supplies the layer limit.
struct PersistenceTest : public ::testing::Test
{
    void SetUp() override { registerFakePrototypes(); }
    TestServices services;
    RecordingDocument document;
};
} // namespace

TEST_F (PersistenceTest, WholeStackIsWrittenWithTheExactKeys)
{
    TestStack s (1);
    s.effectLayers[0]->amount = 7;

    SxPropertySet set;
    s.stack.saveLayers (set, {});

    // The whole key list is compared in order, so an added, missing, renamed or moved key fails.
    // The base layer has no keys and is not counted in LayerCount.
    EXPECT_EQ (set.getAllProperties().getAllKeys(), juce::StringArray ({ "LayerCount", "SelectedLayer", "ClassName1",
                                                                         "EffectDictionary1", "SubLayerCount1" }));
    EXPECT_EQ (set.getValue ("LayerCount"), "1");
    EXPECT_EQ (set.getValue ("SelectedLayer"), "0");
    EXPECT_EQ (set.getValue ("ClassName1"), "TestAddRed");
    EXPECT_EQ (set.getValue ("SubLayerCount1"), "0");

    // One-line property-list text of the layer's settings.
    const auto text = set.getValue ("EffectDictionary1");
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    auto settings = LayerManager::readSetFromText (set, "EffectDictionary1");
    EXPECT_EQ (settings.getValue ("amount"), "7");
    EXPECT_EQ (settings.getValue ("visible"), "1");
    // Without nested storage the settings exist only as text, so no child set may appear beside
    // them.
    EXPECT_EQ (set.getNumChildSets(), 0);
}

TEST_F (PersistenceTest, WholeStackRoundTripsIntoABaseOnlyStack)
{
    TestStack s (3);
    s.effectLayers[0]->amount = 11;
    s.effectLayers[1]->name = "Middle";
    s.effectLayers[2]->setVisible (false);
    auto* sub = new AddRedTwiceLayer();
    sub->amount = 40;
    s.effectLayers[1]->addSubLayer (sub);
    s.stack.selectLayer (s.effectLayers[1], true);

    SxPropertySet set;
    s.stack.saveLayers (set, {});
    // Sub-layer keys join the stack index of the layer, from 1, with the index of the sub-layer,
    // from 0. The first sub-layer of layer 2 therefore ends in "2Sub0".
    EXPECT_EQ (set.getValue ("SubLayerCount2"), "1");
    EXPECT_EQ (set.getValue ("SubLayerClassName2Sub0"), "TestAddRedTwice");
    EXPECT_TRUE (set.containsKey ("SubLayerEffectDictionary2Sub0"));

    TestStack target (0);
    target.stack.loadLayers (set, &document, {}, true);

    ASSERT_EQ (target.stack.layers.size(), 4u);
    EXPECT_EQ (target.stack.layers[0], target.base);
    EXPECT_EQ (addRedAt (target.stack, 1)->amount, 11);
    EXPECT_EQ (target.stack.layers[2]->name, "Middle");
    EXPECT_FALSE (target.stack.layers[3]->isVisible());
    for (size_t i = 1; i < 4; ++i)
    {
        // The rebuilt layers are new objects, so each has to point at the target stack and at the
        // document passed to the load, and start dirty so that it renders.
        EXPECT_EQ (target.stack.layers[i]->manager, &target.stack);
        EXPECT_EQ (target.stack.layers[i]->owner, &document);
        EXPECT_TRUE (target.stack.layers[i]->isDirty());
    }
    EXPECT_EQ (target.stack.getSelectedIndex(), 2);

    auto& subs = target.stack.layers[2]->subLayers;
    ASSERT_EQ (subs.size(), 1u);
    auto* loadedSub = dynamic_cast<AddRedTwiceLayer*> (subs[0]);
    ASSERT_NE (loadedSub, nullptr);
    EXPECT_EQ (loadedSub->amount, 40);
    EXPECT_EQ (loadedSub->parent, target.stack.layers[2]);
    EXPECT_EQ (loadedSub->owner, &document);

    // With true as the last argument the load asks for one render of the whole picture, which is
    // why the request carries no area.
    ASSERT_EQ (target.owner.requests.size(), 1u);
    EXPECT_FALSE (target.owner.requests[0].hadArea);

    // Rendering the rebuilt stack gives the same picture as the original.
    std::unique_ptr<SxImageRgbaBytes> original (s.stack.renderLayers (nullptr, false, true));
    std::unique_ptr<SxImageRgbaBytes> rebuilt (target.stack.renderLayers (nullptr, false, true));
    EXPECT_TRUE (original->hasSamePixels (*rebuilt));
}

TEST_F (PersistenceTest, LoadingWithoutASelectionSelectsTheStoredIndexOrTheTop)
{
    struct Case
    {
        int stored;
        int effects;
        int expected;
    };
    // A stored index is used only if it names an effect layer. With one effect 5 is past the end,
    // and 0 and -1 name no effect, so the top layer is taken: 1, 2 and 2. A stored 1 with two
    // effects is valid and stays 1.
    for (auto c : { Case { 5, 1, 1 }, Case { 0, 2, 2 }, Case { -1, 2, 2 }, Case { 1, 2, 1 } })
    {
        TestStack s (c.effects);
        SxPropertySet set;
        s.stack.saveLayers (set, {});
        // Replaces the index that saving wrote, so values a real selection would not give can be
        // tried.
        set.setInt ("SelectedLayer", c.stored);

        TestStack target (0);
        target.stack.loadLayers (set, &document, {}, false);
        EXPECT_EQ (target.stack.getSelectedIndex(), c.expected) << "stored " << c.stored;
        EXPECT_TRUE (target.owner.requests.empty());
    }
}

TEST_F (PersistenceTest, NestedSnapshotKeepsSettingsAsChildSets)
{
    TestStack s (2);
    s.effectLayers[1]->amount = 5;
    LayerSaveOptions nested;
    // Nested storage puts each layer's settings into a child set under the key that would
    // otherwise hold text. The load gets the same options, so that it looks for them there.
    nested.storeNested = true;

    SxPropertySet set;
    s.stack.saveLayers (set, nested);
    EXPECT_FALSE (set.containsKey ("EffectDictionary1"));
    EXPECT_EQ (set.getNumChildSets(), 2);
    EXPECT_EQ (set.getChildSet ("EffectDictionary2").getValue ("amount"), "5");

    TestStack target (0);
    target.stack.loadLayers (set, &document, nested, false);
    ASSERT_EQ (target.stack.layers.size(), 3u);
    EXPECT_EQ (addRedAt (target.stack, 2)->amount, 5);
}

TEST_F (PersistenceTest, UndoSnapshotOfTheSameShapeReloadsOnlyTheActiveLayer)
{
    TestStack s (2);
    s.stack.selectLayer (s.effectLayers[1], true);
    LayerSaveOptions nested;
    nested.storeNested = true;

    s.effectLayers[0]->amount = 3;
    s.effectLayers[1]->amount = 4;
    SxPropertySet snapshot;
    s.stack.saveLayers (snapshot, nested);
    // Index 2 is effectLayers[1], the layer selected above, since the base takes 0. With the same
    // layers and the same selection, this key lets the load touch that single layer.
    snapshot.setInt ("ActiveUndoLayer", 2);

    // Rendering leaves the layers clean. Setting an amount directly does not mark a layer dirty,
    // so a dirty flag seen after the load can only come from the load.
    s.stack.renderLayers (nullptr, false, false);
    s.effectLayers[0]->amount = 30;
    s.effectLayers[1]->amount = 40;
    // A copy of the pointers. Finding the same list afterwards proves that the layer objects were
    // kept, so s.effectLayers may still be read.
    auto layersBefore = s.stack.layers;

    s.stack.loadLayers (snapshot, &document, nested, false);
    EXPECT_EQ (s.stack.layers, layersBefore);
    EXPECT_EQ (s.effectLayers[0]->amount, 30); // not reloaded
    EXPECT_FALSE (s.effectLayers[0]->isDirty());
    EXPECT_EQ (s.effectLayers[1]->amount, 4);
    EXPECT_TRUE (s.effectLayers[1]->isDirty());
    ASSERT_EQ (s.owner.requests.size(), 1u);
    EXPECT_TRUE (s.owner.requests[0].showActivity);

    // Another selection means another shape: the whole stack is rebuilt.
    s.stack.selectLayer (s.effectLayers[0], true);
    s.stack.loadLayers (snapshot, &document, nested, false);
    // The lookup goes through the stack because the rebuild makes new layers, while s.effectLayers
    // holds pointers to the old ones. The amount of 30 now gives way to the snapshot's 3.
    EXPECT_EQ (addRedAt (s.stack, 1)->amount, 3);
}

TEST_F (PersistenceTest, SelectedLayersMakeAPresetThatAppendsOnTop)
{
    TestStack s (3);
    s.effectLayers[0]->amount = 21;
    s.effectLayers[2]->amount = 23;
    s.stack.selectLayer (s.effectLayers[0], false);
    // With false the layer joins the selection instead of replacing it, so the first and third
    // effects are saved and the middle one is left out.
    s.stack.selectLayer (s.effectLayers[2], false);

    SxPropertySet preset;
    s.stack.saveSelectedLayers (preset);
    // Preset keys start at 0 and leave out SelectedLayer. The unselected middle layer leaves no
    // gap: the third effect is written as index 1.
    EXPECT_EQ (preset.getAllProperties().getAllKeys(),
               juce::StringArray ({ "LayerCount", "ClassName0", "EffectDictionary0", "SubLayerCount0", "ClassName1",
                                    "EffectDictionary1", "SubLayerCount1" }));
    EXPECT_EQ (preset.getValue ("LayerCount"), "2");

    TestStack target (1);
    EXPECT_TRUE (target.stack.appendLayersFromPreset (preset, &document));
    ASSERT_EQ (target.stack.layers.size(), 4u);
    EXPECT_EQ (addRedAt (target.stack, 2)->amount, 21);
    EXPECT_EQ (addRedAt (target.stack, 3)->amount, 23);
    EXPECT_EQ (target.stack.layers[3]->owner, &document);
    // Only the topmost of the appended layers ends up selected, not the whole preset.
    EXPECT_EQ (target.stack.getSelectedLayers(), std::vector<Layer*> { target.stack.layers[3] });
    EXPECT_EQ (target.owner.requests.size(), 1u);
}

TEST_F (PersistenceTest, AppendingAPresetRespectsTheLayerLimit)
{
    // The limit of 10 leaves out the base layer. The target already has one effect, so 10 more
    // would make 11 and the whole preset is refused, without a render request. With 9 more there
    // are 10 effects, which fit, and 11 layers with the base.
    for (int count : { 10, 9 })
    {
        SxPropertySet preset;
        preset.setInt ("LayerCount", count);
        for (int k = 0; k < count; ++k)
            preset.setString ("ClassName" + juce::String (k), "TestAddRed");

        TestStack target (1);
        const bool appended = target.stack.appendLayersFromPreset (preset, &document);
        EXPECT_EQ (appended, count == 9);
        EXPECT_EQ (target.stack.layers.size(), count == 9 ? 11u : 2u);
        EXPECT_EQ (target.owner.requests.size(), count == 9 ? 1u : 0u);

        // Without a dictionary a layer keeps its construction defaults.
        if (appended)
        {
            EXPECT_EQ (addRedAt (target.stack, 10)->amount, 1);
        }
    }

    // A limit of -1 means no limit: the base, one effect and 12 appended layers make 14.
    services.maximumLayers = -1;
    SxPropertySet many;
    many.setInt ("LayerCount", 12);
    for (int k = 0; k < 12; ++k)
        many.setString ("ClassName" + juce::String (k), "TestAddRed");
    TestStack unlimited (1);
    EXPECT_TRUE (unlimited.stack.appendLayersFromPreset (many, &document));
    EXPECT_EQ (unlimited.stack.layers.size(), 14u);
}

TEST_F (PersistenceTest, CraftedStacksLoadCleanlyWithinTheLimit)
{
    struct Case
    {
        const char* what;
        int layerCount;
        int classKeys; // ClassName1 .. ClassNameN written
        int maximum;
        size_t expectedLayers;
    };

    // The expected sizes include the base layer. Unlike appending, loading cuts a stack that is
    // too long: 15 layers under a limit of 10 leave 10 + 1 = 11. The huge count finds three class
    // names and gives 4, the count of 2 ignores the four surplus names and gives 3, and a negative
    // count loads no effect at all.
    for (auto c : { Case { "more layers than the limit", 15, 15, 10, 11 },
                    Case { "count far beyond the keys", 2147483647, 3, 10, 4 },
                    Case { "count below the keys", 2, 6, 10, 3 }, Case { "negative count", -5, 4, 10, 1 },
                    Case { "no limit", 15, 15, -1, 16 }, Case { "limit of zero", 3, 3, 0, 1 } })
    {
        SCOPED_TRACE (c.what);
        services.maximumLayers = c.maximum;
        SxPropertySet set;
        set.setInt ("LayerCount", c.layerCount);
        for (int i = 1; i <= c.classKeys; ++i)
        {
            set.setString ("ClassName" + juce::String (i), "TestAddRed");
            // The amount is 100 plus the index, so 101 at stack index 1 shows that loading began
            // with the first key.
            set.setString ("EffectDictionary" + juce::String (i), dictionaryText (100 + i));
        }

        // The target starts with two effects of its own. They have to be gone after the load, even
        // when the set brings nothing to replace them.
        TestStack target (2);
        target.stack.loadLayers (set, &document, {}, false);
        EXPECT_EQ (target.stack.layers.size(), c.expectedLayers);
        if (c.expectedLayers > 1)
        {
            EXPECT_EQ (addRedAt (target.stack, 1)->amount, 101);
        }
    }
    services.maximumLayers = 10;
}

TEST_F (PersistenceTest, UnknownClassesMissingAndDamagedKeysAreSkipped)
{
    SxPropertySet set;
    // Six indexes are announced and four layers result, because 2 has an unknown class and 4 has
    // no class name. Indexes 1, 3, 5 and 6 close up to stack positions 1 to 4, with the amounts 5,
    // 1, 1 and 8.
    set.setInt ("LayerCount", 6);
    set.setString ("ClassName1", "TestAddRed");
    set.setString ("EffectDictionary1", dictionaryText (5));
    set.setString ("ClassName2", "SomeOtherProductsEffect");
    set.setString ("EffectDictionary2", dictionaryText (6));
    set.setString ("ClassName3", "TestAddRed");
    set.setString ("EffectDictionary3", "<plist><dict><key>amount"); // does not parse
    // ClassName4 missing.
    set.setString ("ClassName5", "TestAddRed");  // no dictionary: defaults
    set.setString ("ClassName06", "TestAddRed"); // not a key the writers make
    set.setString ("ClassName6", "TestAddRed");
    set.setString ("EffectDictionary6", dictionaryText (8));
    // Of three announced sub-layers only Sub0 remains. A sub-layer without a dictionary is
    // dropped, whereas a stack layer without one is kept with its defaults.
    set.setInt ("SubLayerCount6", 3);
    set.setString ("SubLayerClassName6Sub0", "TestAddRedTwice");
    set.setString ("SubLayerEffectDictionary6Sub0", dictionaryText (9));
    set.setString ("SubLayerClassName6Sub1", "TestAddRedTwice"); // no dictionary: dropped
    set.setString ("SubLayerClassName6Sub2", "Unknown");
    set.setString ("SubLayerEffectDictionary6Sub2", dictionaryText (9));

    TestStack target (0);
    target.stack.loadLayers (set, &document, {}, false);
    ASSERT_EQ (target.stack.layers.size(), 5u);
    EXPECT_EQ (addRedAt (target.stack, 1)->amount, 5);
    EXPECT_EQ (addRedAt (target.stack, 2)->amount, 1);
    EXPECT_EQ (addRedAt (target.stack, 3)->amount, 1);
    EXPECT_EQ (addRedAt (target.stack, 4)->amount, 8);
    ASSERT_EQ (target.stack.layers[4]->subLayers.size(), 1u);
    EXPECT_EQ (dynamic_cast<AddRedLayer*> (target.stack.layers[4]->subLayers[0])->amount, 9);

    // A set without any keys leaves only the base layer.
    SxPropertySet empty;
    target.stack.loadLayers (empty, &document, {}, false);
    EXPECT_EQ (target.stack.layers.size(), 1u);
    EXPECT_EQ (target.stack.layers[0], target.base);
}

TEST_F (PersistenceTest, EmptyPresetAppendsNothingButStillRenders)
{
    TestStack target (1);
    SxPropertySet empty;
    // A missing LayerCount counts as no layers and as success, so a true result does not prove
    // that the stack grew.
    EXPECT_TRUE (target.stack.appendLayersFromPreset (empty, &document));
    EXPECT_EQ (target.stack.layers.size(), 2u);
    EXPECT_EQ (target.owner.requests.size(), 1u);
}
