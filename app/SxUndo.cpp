/*
 * Keeps snapshots and their stamps in two parallel lists of fixed length. One index marks the
 * current entry and another the newest that can be reached; pushing and stepping move these
 * indices, and the lists never grow.
 */
#include "app/SxUndo.h"
#include "platform/ThreadChecks.h"
#include <algorithm>

SxUndo::SxUndo()
    : snapshots ((size_t) capacity)
    , stamps ((size_t) capacity, 0)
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
        std::move (stamps.begin() + 1, stamps.end(), stamps.begin());
    }
    // Cuts off the redo entries: after two steps back from index 4, a push lands on 3, and the old
    // entry at 4 can no longer be reached.
    topIndex = currentIndex;
    snapshots[(size_t) currentIndex] = std::move (snapshot);
    stamps[(size_t) currentIndex] = ++lastStamp;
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
    // Stays inside the list even at the last entry; the check against topIndex then refuses
    // entries that are stale or were never filled.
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
    stamps.assign ((size_t) capacity, 0);
    currentIndex = -1;
    topIndex = -1;
    clear();
}

juce::uint64 SxUndo::currentStamp() const
{
    return currentIndex >= 0 && currentIndex < capacity ? stamps[(size_t) currentIndex] : 0;
}

void SxUndo::clear()
{
    TW_ASSERT_MESSAGE_THREAD();
    auxiliaryObjects.clear();
    auxiliaryNames.clear();
    auxiliaryObjects2.clear();
    auxiliaryNames2.clear();
}
