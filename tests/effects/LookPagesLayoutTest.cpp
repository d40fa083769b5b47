// The looks' "Adjust" pages as the user sees them: every component's name, bounds and tooltip, the
// rows' labels and their sliders' ranges.
#include "effects/GrungeLooks.h"
#include "toolkit/SxTabs.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <map>
#include <memory>
#include <set>

namespace
{
// What a person sees of a component and its children, one line each, values and choices left out.
void describePageLayout (juce::Component& c, int depth, juce::String& out)
{
    out << depth << " " << c.getName() << " " << c.getBounds().toString() << " " << (int) c.isVisible();
    if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
        out << " tip=" << tip->getTooltip();
    if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        out << " range=" << slider->getMinimum() << ".." << slider->getMaximum() << "/" << slider->getInterval();
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        out << " label=" << label->getText();
    out << "\n";
    for (auto* child : c.getChildren())
        describePageLayout (*child, depth + 1, out);
}

juce::uint64 pageLayoutChecksum (const juce::String& text)
{
    juce::uint64 hash = 14695981039346656037ull;
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        hash = (hash ^ (juce::uint8) *p) * 1099511628211ull;
    return hash;
}
} // namespace

// Pinned by checksum, so that a row moved by a pixel, a changed tooltip or label, a row of another
// kind or in another place fails here. TW_PRINT_GOLDEN=1 prints the new table when such a change
// is intended.
TEST (LookPagesLayout, EveryLooksAdjustPageKeepsItsPinnedLayout)
{
    const std::map<juce::String, juce::uint64> pinned = {
        { "PopArtGrunge", 0x729557241718145bull },  { "Bleach", 0xb0c33b3ccf9132a4ull },
        { "Grunge", 0xa6d794a553b10177ull },        { "GrungeDistressed", 0x27ab6bbec3a999b1ull },
        { "GrungeGritty", 0x9861bd7bdedc362bull },  { "GrungeWorn", 0x098a4e6f2ded217dull },
        { "GrungeWornPop", 0x91efd4e31c4795f7ull },
    };
    const bool print = juce::SystemStats::getEnvironmentVariable ("TW_PRINT_GOLDEN", {}).isNotEmpty();
    std::set<juce::String> seen;
    for (auto* prototype : createGrungeLookPrototypes())
    {
        std::unique_ptr<Layer> look (prototype);
        const auto name = look->getClassName();
        seen.insert (name);
        look->buildControls();
        ASSERT_EQ (look->getTabs().size(), 1u) << name;
        juce::String layout;
        describePageLayout (*look->getTabs().front(), 0, layout);
        const auto checksum = pageLayoutChecksum (layout);
        if (print)
            std::printf ("        { \"%s\", 0x%016llxull },\n", name.toRawUTF8(), (unsigned long long) checksum);
        const auto found = pinned.find (name);
        EXPECT_TRUE (found != pinned.end() && found->second == checksum) << name << "\n" << layout;
        look->releaseUserInterface();
    }
    EXPECT_EQ (seen.size(), pinned.size());
}
