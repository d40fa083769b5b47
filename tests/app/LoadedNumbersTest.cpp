// Numbers from projects and presets that no control can give (far beyond a slider's ends, or no
// number at all) load inside their settings' ranges, and every look renders with them.
#include "app/ProjectFile.h"
#include "app/SaveFixtures.h"
#include "app/TarnishworksAppComponent.h"
#include "effects/Grunge.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "effects/LayerSaveOptions.h"
#include "effects/LookSettings.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxPropertySet.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
using LookApp = tw::test::QuietProductApp;

bool isNumberText (const juce::String& value)
{
    // The digit test keeps out empty text and lone signs, which containsOnly would let through.
    // "0.25" and "1e5" count as numbers, while "Soft" does not and keeps its value.
    return value.containsAnyOf ("0123456789") && value.containsOnly ("0123456789.-+eE");
}

// Every number of the set (and of the settings sets nested in it) becomes bad; the photo's own
// sizes stay, so that the project still holds a photo.
void spoilNumbers (SxPropertySet& set, const juce::String& bad)
{
    // keys is a copy, so the loop is not disturbed when values in the set are replaced.
    const auto keys = set.getAllProperties().getAllKeys();
    for (const auto& key : keys)
    {
        if (key.startsWith ("ORIG_IMAGE"))
            continue;
        if (key.contains ("EffectDictionary"))
        {
            auto nested = set.getChildPlist (key);
            spoilNumbers (nested, bad);
            // nested is a separate copy, so the spoiled numbers reach the outer set only when it
            // is written back.
            set.setChildPlist (key, nested);
        }
        else if (isNumberText (set.getValue (key, {})))
        {
            set.setValue (key, bad);
        }
    }
}

enum class Form
{
    project,      // the VER3 container the application saves
    preset,       // property-list text, as the factory presets are
    legacyPreset, // the old positional list, one value a line
};
} // namespace

TEST (LoadedNumbers, ProjectAndPresetNumbersOutOfRangeLoadInRangeAndEveryLookRenders)
{
    tw::test::ScopedUserFolders folders;
    tw::test::TempFolder tmp;
    LookApp app;
    std::unique_ptr<SxImageRgbaBytes> photo (SxImageRgbaBytes::create (32, 20));
    for (int y = 0; y < photo->height; ++y)
        for (int x = 0; x < photo->width; ++x)
            photo->getLinePointer (y)[x] = sxpixel::makeWord (255, x * 8, y * 12, (x + y) * 5);
    app.sourceImage.reset (photo->clone());
    app.startFreshProject (false);
    auto& prototypes = app.getEffectGroups()->front().prototypes;
    ASSERT_EQ (prototypes.size(), 7u);
    // A fixed seed makes randomize() give the same settings on each run, so a failing case can be
    // repeated.
    juce::Random::getSystemRandom().setSeed (777);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* text;
        double value;
    } bads[] = { { "1e9", 1.0e9 }, { "-1e9", -1.0e9 }, { "nan", nan } };

    // Three forms, three bad values and seven looks make 63 loads, all through the same
    // application object.
    for (const auto form : { Form::project, Form::preset, Form::legacyPreset })
        for (const auto& bad : bads)
            for (size_t i = 0; i < prototypes.size(); ++i)
            {
                auto* look = dynamic_cast<Grunge*> (prototypes[i]);
                ASSERT_NE (look, nullptr);
                SCOPED_TRACE (look->getClassName() + " " + bad.text + " form " + juce::String ((int) form));
                app.selectEffect ((int) i, false);
                look->randomize();

                // The file: the look's own saved form with every number replaced.
                const auto file = tmp.file ("bad" + juce::String ((int) form) + ".file");
                if (form == Form::project)
                {
                    app.writeProjectFile (file);
                    ASSERT_TRUE (app.lastProjectWrite.wasOk());
                    auto contents = ProjectFile::decode (file);
                    ASSERT_TRUE (contents.error.isEmpty()) << contents.error;
                    spoilNumbers (contents.set, bad.text);
                    juce::MemoryOutputStream out;
                    ASSERT_TRUE (ProjectFile::writeVer3 (out, contents.set, app.workingImage.get()));
                    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
                }
                else if (form == Form::preset)
                {
                    SxPropertySet set;
                    look->saveState (set, LayerStateOptions());
                    spoilNumbers (set, bad.text);
                    ASSERT_TRUE (file.replaceWithText (set.createPlistXml()->toString()));
                }
                else
                {
                    juce::StringArray lines;
                    // The old list has no keys and a setting is found by its line, so the bad
                    // number is repeated for positions 0 to 39.
                    for (int line = 0; line < 40; ++line)
                        lines.add (bad.text);
                    ASSERT_TRUE (file.replaceWithText (lines.joinIntoString ("\r\n")));
                }

                // The settings are changed again after the file is written, so values that pass
                // the checks come from loading and are not left over from saving.
                look->randomize();
                if (form == Form::project)
                    app.readProjectFile (file);
                else
                    app.presetChosen (file);
                EXPECT_TRUE (app.problems.isEmpty()) << app.problems.joinIntoString ("\n");
                // The load has to fill this same look object, since the checks below read its
                // settings through the look pointer.
                ASSERT_EQ (app.layerManager->getFirstEffectLayer(), look);

                // A look that loaded nothing but the missing keys gives the NaN's values.
                std::unique_ptr<Layer> fresh (look->createInstance());
                SxPropertySet empty;
                fresh->loadState (empty, LayerStateOptions());
                for (const auto& setting : look->settingTable())
                {
                    if (setting.kind != LookSetting::Kind::number && setting.kind != LookSetting::Kind::complement)
                        continue;
                    // A negative position means that the old list does not carry this setting, so
                    // the file says nothing about it.
                    if (form == Form::legacyPreset && setting.legacyPosition < 0)
                        continue;
                    SCOPED_TRACE (setting.key);
                    const float loaded = setting.number (*look);
                    ASSERT_TRUE (setting.minimum <= setting.maximum);
                    // Any comparison with NaN is false, so these two checks also fail if a NaN got
                    // through.
                    EXPECT_GE (loaded, (float) setting.minimum);
                    EXPECT_LE (loaded, (float) setting.maximum);
                    // NaN needs its own branch: it is not greater than zero, so the test below
                    // would treat it as a low number.
                    if (std::isnan (bad.value))
                    {
                        EXPECT_EQ (loaded, setting.number (*dynamic_cast<Grunge*> (fresh.get())));
                    }
                    else
                    {
                        // A complement is stored as 1 - value, except in the old list.
                        const bool flipped =
                            setting.kind == LookSetting::Kind::complement && form != Form::legacyPreset;
                        // A plain 1e9 ends at the maximum. A complement stored as 1e9 means 1 -
                        // 1e9, so it ends at the minimum, and -1e9 ends at the maximum. In the old
                        // list the complement is not turned round and 1e9 gives the maximum again.
                        EXPECT_EQ (loaded, (float) ((bad.value > 0) != flipped ? setting.maximum : setting.minimum));
                    }
                }
                if (form == Form::project)
                {
                    // NaN is not below zero, so it is expected to give full opacity, as 1e9 does.
                    EXPECT_EQ (look->opacity, bad.value < 0 ? 0.0f : 1.0f);
                    EXPECT_EQ (app.imageDpiX, 72.0f);
                }

                // All layers are marked dirty so that the picture is rendered with the loaded
                // numbers and no earlier result is reused.
                app.layerManager->markAllDirty();
                auto* rendered = app.layerManager->renderLayers (nullptr, false, false);
                ASSERT_NE (rendered, nullptr);
                EXPECT_EQ (rendered->width, app.workingImage->width);
                EXPECT_EQ (rendered->height, app.workingImage->height);
            }
}
