#pragma once
// The small owner interfaces through which toolkit controls report to whoever created them.
// Each has one or two operations; owners implement them and pass themselves to the controls.
#include <JuceHeader.h>

// Something that shows model values it is bound to and can re-read them on request.
// updateFromModel never reports a change back to the owner.
class SxUpdateComponent
{
public:
    virtual ~SxUpdateComponent() = default;
    virtual void updateFromModel() {}
};

// Model input notification; kept for controls that want it (nothing overrides it today).
class SxModelInputCallback
{
public:
    virtual ~SxModelInputCallback() = default;
    virtual void modelInputReceived() {}
};

// A control tells its owner that the user changed it. Owners tell senders apart by pointer
// or by component name. Never deleted through this interface.
class SxControlChangedCallback
{
public:
    virtual void controlChanged (juce::Component* sender) = 0;

protected:
    ~SxControlChangedCallback() = default;
};

// Told when a component is dismissed (closed on request, e.g. a pop-up released outside).
class SxDismissDelegate
{
public:
    virtual ~SxDismissDelegate() = default;
    virtual void componentDismissed (juce::Component* dismissed) = 0;
};

// Owner of an image list: told which thumbnail the user picked (the index is the thumbnail's
// position in its source).
class GenericImageListCallback
{
public:
    virtual ~GenericImageListCallback() = default;
    virtual void imageChosen (juce::Component* list, int index) {}
};

// Owner of a segment controller: told which segment the user chose. Never deleted through
// this interface.
class SegmentControllerCallback
{
public:
    virtual void segmentChanged (int index, juce::Component* sender) {}

protected:
    ~SegmentControllerCallback() = default;
};

// Owner of a labelled combo box: told after the user picked another item.
class SxComboBoxCallback
{
public:
    virtual ~SxComboBoxCallback() = default;
    virtual void comboBoxChanged (juce::Component* comboBox) = 0;
};

class SxMainTabComponent;

// Owner of a settings page: told when the page is chosen.
class SxMainTabComponentCallback
{
public:
    virtual ~SxMainTabComponentCallback() = default;
    virtual void mainTabChanged (SxMainTabComponent* page) {}
};

// Listener of the colour history: given a copy of the whole list after each change; the flag is
// true for changes made through the history's own editing calls, false after a project restored it.
class ColorHistoryChangedCallback
{
public:
    virtual ~ColorHistoryChangedCallback() = default;
    virtual void colorHistoryChanged (std::vector<juce::uint32> colours, bool changedByUser) = 0;
};

class SxTool;

// Holder of a tool (the tool strip, the object that created the tool): told when a control of the
// tool's option panel changed and when the tool was switched on or off. Never deleted through
// this interface.
class SxToolCallback
{
public:
    virtual void toolControlChanged (juce::Component* sender) {}
    virtual void toolChanged (SxTool* tool, bool active) {}

protected:
    ~SxToolCallback() = default;
};
