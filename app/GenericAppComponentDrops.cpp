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
        // Every file is taken, so that one the window cannot open is refused with the reason
        // (filesDropped) instead of a drop that does nothing.
        interested = ! files.isEmpty();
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
    if (const auto reason = dropRefusal (files); reason.isNotEmpty())
    {
        showLoadFailure (file, reason);
        return;
    }
    loadImage (file, false);
}

juce::String GenericAppComponentLayers::dropRefusal (const juce::StringArray& files)
{
    const juce::File file (files[0]);
    if (file.isDirectory())
        return "it is a folder. Drop a photo (JPEG, PNG or TIFF) or a ." + getProjectExtension() + " project";
    // The frame's own test of the names: the photo types that open by a drop.
    if (GenericAppComponent::isInterestedInFileDrag (juce::StringArray (files[0])))
        return {};
    if (file.hasFileExtension ("gif"))
        return "GIF pictures are not opened by a drop. Open it with \"Open\" (Ctrl+O), or drop a JPEG, PNG or "
               "TIFF photo";
    return "only photos (JPEG, PNG or TIFF) and ." + getProjectExtension() + " projects can be dropped on the window";
}
