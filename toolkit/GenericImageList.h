#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxCallbacks.h" // GenericImageListCallback
#include "toolkit/SxClock.h"
#include "toolkit/SxClockedTimers.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <vector>

class SxScroller;
class SxCheckbox;
class SxCallOutBox;
class SxPanelComponent;

// A scrolling grid of square thumbnails with a frame round the chosen one. The pictures come from
// images compiled into the program, from an entry of the resource pack, or from a table of an
// image store; decoded thumbnails stay in the named image cache. With hasOpener set the list
// shows only the chosen thumbnail, and a click on it slides the whole grid in from the right edge
// of the main window beside the effect controls.
class GenericImageList : public SxComponent,
                         public juce::Button::Listener,
                         public SxClockedTimers,
                         public juce::ChangeListener,
                         public juce::AsyncUpdater,
                         public SxControlChangedCallback,
                         public juce::KeyListener
{
public:
    GenericImageList (bool fullWidth, bool inCallOut, juce::String callOutBounds, bool framed);
    ~GenericImageList() override;

    virtual bool isOpen() const { return opened; }
    virtual void clickOpener();
    virtual void rebuild();
    virtual void reloadImages();
    virtual void discardPanel() { clearPanel(); }
    virtual void setImageSource (const juce::String& newListName, const juce::String& newStoreName);
    virtual void setColumnCount (int count);
    virtual void selectImageNamed (const juce::String& name);
    virtual void selectImageIndex (int index);
    virtual void closePanel() { slidePanelOut(); }
    virtual void slidePanelOut();
    virtual void buildPanel (bool frameOnly);
    virtual void clearPanel();

    void paint (juce::Graphics&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerId) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;
    void controlChanged (juce::Component* sender) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    using SxComponent::keyPressed;

    // Puts the grid's pictures on its buttons where the build left them for the opening (lists
    // behind an opener); nothing otherwise.
    void showGridPictures();

    // The thumbnail of item i for the grid (key list name + item name) and for the opener (key
    // the item name alone); a null image when it cannot be had.
    juce::Image gridImage (int index);
    juce::Image openerImage (int index);

    // The persistent "shouldCloseImageList" setting (true when never set).
    static bool shouldCloseAfterChoice();
    static void setShouldCloseAfterChoice (bool shouldClose);

    // Every "*.JPG" file below the folder of that name beside the executable.
    static juce::Array<juce::File> listJpegFiles (const juce::String& folderName);

    static constexpr int slideMs = 300;
    static constexpr int reportAfterCloseMs = 350;
    static constexpr int panelWidth = 256;
    static constexpr int panelTop = 33;

    bool showSelectionFrame = true;
    bool showNumbers = true;
    bool centreOnShadows = false;
    bool hasOpener = false;
    bool fullWidth;
    bool inCallOut;
    bool framed;
    bool showShadows = true;
    bool hoverPreviews = false;
    bool buildOnOpen = false;
    juce::String callOutBounds;
    juce::String title { "null" };
    SxScroller* scroller = nullptr;
    std::vector<juce::Button*> buttons;
    juce::Component* panel = nullptr;
    std::vector<juce::String> names;
    const void* const* imageData = nullptr;
    const int* imageSizes = nullptr;
    int imageCount = 0;
    juce::String listName;
    juce::String storeName;
    int selectedIndex = 0;
    int thumbSize = 100;
    bool opened = false;
    int columns = 0;
    int rows = 0;
    bool horizontal = false;
    GenericImageListCallback* callback = nullptr;
    SxControlChangedCallback* cancelCallback = nullptr;
    juce::ImageButton* cancelButton = nullptr;
    juce::ImageComponent* selectionFrame = nullptr;
    juce::ImageButton* openerButton = nullptr;
    SxCheckbox* autoCloseCheckbox = nullptr;
    SxCallOutBox* callOut = nullptr;
    SxPanelComponent* callOutContent = nullptr;
    juce::Point<int> savedViewPosition;
    EaseComponentAnimator animator;

protected:
    // The opener half: the opener, the sliding panel or call-out content, the close button and the
    // auto-close check box.
    void buildOpenerFrame();
    void buildCloseControls();
    void openPanel();
    void setOpenerImage (int index);
    void moveFrameTo (juce::Button* button);
    void rememberViewPositionOf (juce::Button* button);
    void readSource();
    juce::Component* mainComponent() const;
    juce::Component* effectControlPanel() const;
    int edgeExtra() const { return fullWidth ? 0 : 50; }
    int openDuration() const { return fullWidth ? 0 : slideMs; }

private:
    // The grid was built without its pictures, for showGridPictures.
    bool gridPicturesPending = false;
    // Both thumbnail lookups: compiled-in data, else the named cache, else the pack or the store.
    juce::Image cachedImage (int index, bool keyWithListName);
    static void setThumbnail (juce::ImageButton& button, const juce::Image& image, bool fitButtonToImage);
    void addFramePart (juce::Component* part);
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericImageList)
};
