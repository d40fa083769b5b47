#include "app/SxUndo.h"
#include "platform/ThreadChecks.h"
#include <algorithm>

SxUndo::SxUndo()
    : snapshots ((size_t) capacity)
{
}

SxUndo::~SxUndo()
{
    clear();
}

void SxUndo::push (SxPropertySet snapshot)
{
    TW_ASSERT_MESSAGE_THREAD();
    ++currentIndex;
    if (currentIndex >= capacity)
    {
        // Full: the oldest snapshot goes and the new one takes the last place.
        currentIndex = capacity - 1;
        std::move (snapshots.begin() + 1, snapshots.end(), snapshots.begin());
    }
    topIndex = currentIndex;
    snapshots[(size_t) currentIndex] = std::move (snapshot);
}

SxPropertySet SxUndo::stepBack()
{
    TW_ASSERT_MESSAGE_THREAD();
    --currentIndex;
    if (currentIndex < 0)
    {
        currentIndex = 0;
        return {};
    }
    return snapshots[(size_t) currentIndex];
}

SxPropertySet SxUndo::stepForward()
{
    TW_ASSERT_MESSAGE_THREAD();
    currentIndex = juce::jmin (currentIndex + 1, capacity - 1);
    if (currentIndex > topIndex)
    {
        currentIndex = topIndex;
        return {};
    }
    return snapshots[(size_t) currentIndex];
}

void SxUndo::reset()
{
    TW_ASSERT_MESSAGE_THREAD();
    snapshots.assign ((size_t) capacity, SxPropertySet());
    currentIndex = -1;
    topIndex = -1;
    clear();
}

void SxUndo::clear()
{
    TW_ASSERT_MESSAGE_THREAD();
    auxiliaryObjects.clear();
    auxiliaryNames.clear();
    auxiliaryObjects2.clear();
    auxiliaryNames2.clear();
}
