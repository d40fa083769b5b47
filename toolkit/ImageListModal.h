#pragma once
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxPanels.h"
#include <JuceHeader.h>

class GenericImageList;
class SxCallOutBox;
class ImageListButtonHoverOverComponent;

// A plain component that deletes its children with itself: the grid's content and the
// full-width panel of a thumbnail list.
class SxDeleteChildrenComponent : public juce::Component
{
public:
    explicit SxDeleteChildrenComponent (const juce::String& name);
    ~SxDeleteChildrenComponent() override;
};

// The sliding panel of a thumbnail list: a dismissal (a click outside while it is modal) closes
// the panel through its list.
class ImageListModalContainer : public SxComponent
{
public:
    explicit ImageListModalContainer (const juce::String& name);
    ~ImageListModalContainer() override;

    void dismiss() override;

    GenericImageList* owner = nullptr; // not owned
};

// A framework image button that owns what is laid on it (a thumbnail's number badge, the close
// button's text) and deletes it with itself; the framework's button would leave it behind.
class ThumbnailButton : public juce::ImageButton
{
public:
    explicit ThumbnailButton (const juce::String& name);
    ~ThumbnailButton() override;
};

// A thumbnail button that shows an enlarged copy of its picture in a call-out while the pointer
// rests on it; one preview at a time in the whole program, closed after 10 seconds at the latest.
class ImageListButton : public ThumbnailButton, public SxClockedTimers
{
public:
    explicit ImageListButton (const juce::String& name);
    ~ImageListButton() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback (int timerId) override;

    bool isPreviewOpen() const noexcept;

    static constexpr int previewTimeoutMs = 10000;

    ImageListButtonHoverOverComponent* hoverComponent = nullptr; // owned while set
    static SxCallOutBox* currentHoverCallOut;
    // The button whose preview currentHoverCallOut shows.
    static ImageListButton* currentHoverOwner;

private:
    void closePreview();
};

// The content of a hover preview: the button's picture on a dark square, 300 x 300.
class ImageListButtonHoverOverComponent : public SxComponent
{
public:
    ImageListButtonHoverOverComponent (const juce::String& name, ImageListButton* button);
    ~ImageListButtonHoverOverComponent() override;

    ImageListButton* button; // not owned
};
