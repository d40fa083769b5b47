#pragma once
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxCallOutBox;
class SxControlChangedCallback;
class SxHandleView;
class SxLayoutComponent;
class SxPopupService;

// The call-out of a handle tool (creases, lights): the box and the content it owns, or an owner's
// component that takes the content's place, with the controls bound into that content. The box is
// shown through the frame's modal pop-up and freed, with owned content, when it is closed or
// dismissed.
class SxHandleCallout
{
public:
    SxHandleCallout();
    ~SxHandleCallout();

    // A point of the view, in the coordinates of the pop-up parent (unchanged without a parent or
    // a view component).
    static juce::Point<int> pointInParent (SxHandleView* view, juce::Component* parent, juce::Point<int> at);

    // New owned content (replacing any before), made the current content.
    SxLayoutComponent& makeContent();
    // Builds the controls into an owner's component from now on (not owned; null forgets it);
    // an open box is closed first.
    void useContent (SxLayoutComponent* content);

    // Puts the owned content in a box of fill opacity 0.75 named name, pointing at target (in the
    // parent's coordinates), which tells owner when it is dismissed; the host shows it modally.
    void open (const juce::Rectangle<int>& target, juce::Component* parent, SxPopupService* host, const char* name,
               SxControlChangedCallback* owner);
    // Dismisses an open box, then frees box and owned content.
    void close();
    // Frees box and owned content (the controls go with owned content).
    void free();
    // Reads every control's value again from the model.
    void refreshControls();

    bool isOpen() const noexcept { return box != nullptr; }
    // True when c is the open box (a dismissed box reports itself through its owner callback).
    bool isBox (const juce::Component* c) const noexcept;
    SxCallOutBox* getBox() const noexcept { return box.get(); }
    SxLayoutComponent* getContent() const noexcept { return content; }

    std::vector<juce::Component*> controls; // children of the content; not owned here

private:
    std::unique_ptr<SxCallOutBox> box;
    std::unique_ptr<SxLayoutComponent> ownedContent;
    SxLayoutComponent* content = nullptr; // ownedContent, or the owner's component
};
