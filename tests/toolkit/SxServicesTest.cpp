/*
 * Checks the shared set of service pointers: a scope object installs a set for its own lifetime
 * and then restores the earlier one, while withdraw takes out single entries.
 */
#include "toolkit/SxServices.h"
#include <gtest/gtest.h>

namespace
{
struct Popups : SxPopupService
{
    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return nullptr; }
};

struct Tools : SxToolService
{
    void setActiveTool (SxTool*) override {}
};
} // namespace

TEST (SxServices, AScopeRegistersItsSetAndPutsTheEarlierOneBack)
{
    Popups outerPopups, innerPopups;
    Tools outerTools;
    SxScopedServices outer { SxServices { &outerPopups, nullptr, &outerTools } };
    {
        // Only the popup pointer is given, so the tool pointer is null; the current set is swapped
        // whole, not merged with the outer one.
        SxScopedServices inner { SxServices { &innerPopups } };
        EXPECT_EQ (SxServices::current().popups, &innerPopups);
        EXPECT_EQ (SxServices::current().tools, nullptr) << "a scope replaces the whole set";
    }
    EXPECT_EQ (SxServices::current().popups, &outerPopups);
    EXPECT_EQ (SxServices::current().tools, &outerTools);
}

TEST (SxServices, WithdrawingClearsOnlyWhatIsStillRegistered)
{
    Popups registeredPopups, otherPopups;
    Tools registeredTools;
    SxScopedServices scope { SxServices { &registeredPopups, nullptr, &registeredTools } };

    // A component going away withdraws its services; one that was replaced in between leaves the
    // replacement alone.
    SxServices::withdraw (SxServices { &otherPopups, nullptr, &registeredTools });
    // The comparison goes entry by entry: the popup pointer differed and stayed, the tool pointer
    // matched and was cleared.
    EXPECT_EQ (SxServices::current().popups, &registeredPopups);
    EXPECT_EQ (SxServices::current().tools, nullptr);
}
