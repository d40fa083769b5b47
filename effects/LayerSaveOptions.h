#pragma once

// Flags handed by reference to every save and load of layer settings and of layer stacks.
// Layer itself reads none of them; the stack reads storeNested, add-ons may read the others.
struct LayerSaveOptions
{
    // Each layer's settings are kept as a nested property set instead of property-list text
    // (undo snapshots, which live only in memory).
    bool storeNested = false;
    // The stack is loaded only to render a preset preview.
    bool forPresetPreview = false;
    // The settings are saved and loaded to copy a layer.
    bool forCopy = false;
};

// The name the application frame uses for the same record.
using LayerStateOptions = LayerSaveOptions;
