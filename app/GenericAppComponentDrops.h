#pragma once
#include "app/GenericAppComponentLayers.h"

// The window's peer remembers the component it last asked about a drag and does not ask again
// while the pointer stays over it; after a refused drop nothing tells it to forget, so every
// later drag over that spot would stay refused until a drag left the window. After each refusal
// this makes the peer forget, on the next pass of the message loop, unless a drag has been
// accepted meanwhile.
struct GenericAppComponentLayers::RefusedDragReset : public juce::AsyncUpdater
{
    explicit RefusedDragReset (GenericAppComponentLayers& o)
        : owner (o)
    {
    }
    ~RefusedDragReset() override { cancelPendingUpdate(); }
    void refused()
    {
        pending = true;
        triggerAsyncUpdate();
    }
    void accepted() { pending = false; }
    void handleAsyncUpdate() override;

    GenericAppComponentLayers& owner;
    bool pending = false;
};
