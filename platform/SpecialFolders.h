#pragma once
#include <JuceHeader.h>

namespace tw::platform
{
// The product name that names the application's own data folder.
inline constexpr const char* productName = "Tarnishworks";

// The per-user application data folder: $XDG_CONFIG_HOME when it holds an absolute path,
// otherwise JUCE's user application data directory (~/.config). JUCE itself ignores the
// variable, so it is read here.
juce::File userApplicationDataFolder();

// userApplicationDataFolder() joined with the product name. Created on demand.
juce::File applicationDataFolder (bool createIfMissing = true);

// The user's Pictures folder and the global applications folder.
juce::File userPicturesFolder();
juce::File globalApplicationsFolder();
} // namespace tw::platform
