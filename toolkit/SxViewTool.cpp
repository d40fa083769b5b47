/*
 * Answers which finger an event comes from, through one replaceable function that is created on
 * first use and shared by all callers.
 */
#include "toolkit/SxViewTool.h"

namespace
{
std::function<int (const juce::MouseEvent&)>& indexer()
{
    static std::function<int (const juce::MouseEvent&)> f;
    return f;
}
} // namespace

namespace sxtouch
{
int sourceIndex (const juce::MouseEvent& e)
{
    auto& f = indexer();
    return f ? f (e) : e.source.getIndex();
}

void setIndexer (std::function<int (const juce::MouseEvent&)> newIndexer)
{
    indexer() = std::move (newIndexer);
}
} // namespace sxtouch
