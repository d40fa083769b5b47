#pragma once
#include <JuceHeader.h>

// What the image core needs of the application, which lives above it: its name and its data
// folder. The application component implements this interface and registers itself at start-up;
// until one registers (tests, tools), getInstance() answers with a default that describes this
// product: name "Tarnishworks", data folder under the user application data folder. What the
// layers need of the application is the effects library's EffectHost.
class GenericAppServices
{
public:
    virtual ~GenericAppServices();

    // The registered application component, or the default when none is registered. Never null.
    static GenericAppServices& getInstance() noexcept;
    // Makes services the instance (null restores the default).
    static void registerInstance (GenericAppServices* services) noexcept;
    // Restores the default when services is the registered instance; used by destructors.
    static void unregisterInstance (GenericAppServices* services) noexcept;

    // The application's name, which also names its folder in the user application data folder.
    virtual juce::String getAppName() const;
    // Base name of the resource pack beside the executable; the application name unless overridden.
    virtual juce::String getResourcePackName() const;
    // The application folder: the user application data folder joined with getAppName(). Swap
    // files, page files, image stores, logs and preset folders live there. Not created by this call.
    juce::File getApplicationDataFolder() const;
};
