/*
 * Checks where the application's data folder is placed, depending on XDG_CONFIG_HOME. Each test
 * changes the variable through ScopedEnv, which puts the former state back at the end of the
 * scope.
 */
#include "platform/SpecialFolders.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
struct ScopedEnv
{
    ScopedEnv (const char* variable, const char* value)
        : name (variable)
    {
        // The old value is copied because setenv may invalidate the pointer that getenv returned.
        if (auto* old = std::getenv (variable))
        {
            had = true;
            previous = old;
        }
        if (value)
            setenv (variable, value, 1);
        else
            unsetenv (variable);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }
    // Kept as a pointer, so the name must outlive the object, as a string literal does.
    const char* name;
    bool had = false;
    std::string previous;
};
} // namespace

TEST (SpecialFolders, XdgConfigHomeWinsWhenAbsolute)
{
    tw::test::TempFolder tmp;
    ScopedEnv env ("XDG_CONFIG_HOME", tmp.get().getFullPathName().toRawUTF8());
    EXPECT_EQ (tw::platform::userApplicationDataFolder(), tmp.get());

    auto app = tw::platform::applicationDataFolder();
    EXPECT_EQ (app, tmp.file ("Tarnishworks"));
    EXPECT_TRUE (app.isDirectory());
}

TEST (SpecialFolders, RelativeOrMissingXdgFallsBackToHomeConfig)
{
    const auto fallback = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    // The cast gives the list a single element type; the null entry makes ScopedEnv unset the
    // variable.
    for (const char* value : { "relative/path", "", (const char*) nullptr })
    {
        ScopedEnv env ("XDG_CONFIG_HOME", value);
        EXPECT_EQ (tw::platform::userApplicationDataFolder(), fallback) << (value ? value : "(unset)");
    }
}
