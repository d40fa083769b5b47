#pragma once
#include <JuceHeader.h>
#include <vector>

class Layer;

// Turns a class name stored in a file back into a layer. It keeps one prototype of every
// registered layer class and asks the matching prototype for a new object of its own class
// (Layer::createInstance). Names are those of Layer::getClassName, compared exactly.
//
// The lists are filled on the message thread at start-up, before any stack is read, and only
// read afterwards (also from the preset-thumbnail thread), so no lock is taken. Prototypes
// live for the rest of the program and belong to whoever registered them.
class EffectRegistry
{
public:
    // Appends an effect prototype. Registering a class twice is allowed; the first one wins.
    static void registerPrototype (Layer* prototype);
    // Appends a sub-layer prototype.
    static void registerSubLayerPrototype (Layer* prototype);

    // The sub-layer prototypes in registration order (the layer panel's sub-layer menu).
    static std::vector<Layer*> getSubLayerPrototypes();
    // A new layer of the named class, owned by the caller, from the effect prototypes and then
    // the sub-layer prototypes in registration order; null for an empty or unknown name.
    static Layer* createByClassName (const juce::String& className);
    // As createByClassName, searching only the sub-layer prototypes.
    static Layer* createSubLayerByClassName (const juce::String& className);
};
