// Files dropped on the window: photos open, projects open after the unsaved-changes question,
// anything else is refused and the window stays ready for the next drop.
#include "app/GenericAppComponentDrops.h"

void GenericAppComponentLayers::RefusedDragReset::handleAsyncUpdate()
{
    if (! pending)
        return;
    pending = false;
    if (auto* peer = owner.getPeer())
    {
        // A drag leaving the window: the peer's remembered component is cleared. No target is
        // set while the drag is refused, so nothing else changes.
        juce::ComponentPeer::DragInfo none;
        peer->handleDragExit (none);
    }
}

bool GenericAppComponentLayers::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (refusedDragReset == nullptr)
        refusedDragReset = std::make_unique<RefusedDragReset> (*this);
    bool interested = false;
    if (! isHostMode (1))
    {
        for (const auto& path : files)
            if (path.endsWithIgnoreCase ("." + getProjectExtension()))
                interested = true;
        if (! interested)
            interested = GenericAppComponent::isInterestedInFileDrag (files);
    }
    if (interested)
        refusedDragReset->accepted();
    else
        refusedDragReset->refused();
    return interested;
}

void GenericAppComponentLayers::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;
    const juce::File file (files[0]); // only the first file counts
    if (files[0].endsWithIgnoreCase ("." + getProjectExtension()))
    {
        // A project opens whether or not the menus offer projects (as one handed over by a second
        // instance does); a missing one is ignored. The reader asks about unsaved changes first.
        if (file.existsAsFile())
            readProjectFile (file);
        return;
    }
    loadImage (file, false);
}
