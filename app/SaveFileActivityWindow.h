#pragma once
#include "app/ThreadedActivityWindow.h"

class SxProShareSendToAppController;

// Writes the picture for "Send To..." and starts the chosen program, on the worker thread, while
// the window waits modally with "Saving...".
class SaveFileActivityWindow : public ThreadedActivityWindow
{
public:
    SaveFileActivityWindow (SxProShareSendToAppController* controller, const juce::String& imageName,
                            const juce::File& executable);
    ~SaveFileActivityWindow() override { stopWorker(); }
    void run() override;

    SxProShareSendToAppController* controller = nullptr;
    juce::String imageName;
    juce::File executable;
};
