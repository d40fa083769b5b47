/*
 * Runs the controller's saveAndLaunch as the window's work, or nothing when the controller is
 * null. The controller is a plain pointer and must outlive the worker.
 */
#include "app/SaveFileActivityWindow.h"
#include "panels/SxProShareSendToAppController.h"

SaveFileActivityWindow::SaveFileActivityWindow (SxProShareSendToAppController* c, const juce::String& name,
                                                const juce::File& program)
    : ThreadedActivityWindow ("Saving...", 10000)
    , controller (c)
    , imageName (name)
    , executable (program)
{
}

void SaveFileActivityWindow::run()
{
    if (controller != nullptr)
        controller->saveAndLaunch (imageName, executable);
}
