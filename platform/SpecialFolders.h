#pragma once
#include "platform/ProductInfo.h"
#include <JuceHeader.h>

namespace tw::platform
{
// The per-user application data folder: $XDG_CONFIG_HOME when it holds an absolute path,
// otherwise JUCE's user application data directory (~/.config). JUCE itself ignores the
// variable, so it is read here.
juce::File userApplicationDataFolder();

// The one application folder: userApplicationDataFolder() joined with the application's name
// (the product name unless an application renames itself). Created on demand.
juce::File applicationDataFolder (const juce::String& appName = productName, bool createIfMissing = true);

// The user's Pictures folder ($XDG_PICTURES_DIR when it holds an absolute path) and the global
// applications folder.
juce::File userPicturesFolder();
juce::File globalApplicationsFolder();
} // namespace tw::platform
