#pragma once
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;
class SxImageButton;

// Told what happens in a custom image chooser. The image given to customImageChosen belongs to the
// chooser and is deleted right after the call: copy it to keep it.
class SxCustomImageComponentCallback
{
public:
    // False: the file is passed on without being loaded for this callback.
    virtual bool acceptsCustomImage() { return true; }
    virtual void customImageChosen (SxImageRgbaBytes* /*image*/, juce::File /*file*/) {}
    // The user cancelled the file chooser.
    virtual void customImageCleared() {}
    // The user pressed the close button (sent before the clearing notices).
    virtual void customImageReset() {}

protected:
    ~SxCustomImageComponentCallback() = default;
};

// A square button inviting the user to choose or drop an image; once one is chosen it shows a
// 200 x 200 thumbnail of it and a small close button that clears the choice. A file that cannot
// be used (missing, not an image, damaged, too large) changes nothing: its reason is shown in a
// bubble and kept in lastLoadError.
class SxCustomImageComponent : public SxComponent,
                               public SxControlChangedCallback,
                               public juce::Button::Listener,
                               public juce::FileDragAndDropTarget
{
public:
    SxCustomImageComponent (const juce::String& name, const juce::String& labelText);
    ~SxCustomImageComponent() override;

    void controlChanged (juce::Component*) override {}
    void updateFromModel() override {}

    virtual void setImage (SxImageRgbaBytes* image);
    virtual void setMaskImage (SxImageAlphaByte* mask);
    virtual void clearImage();
    virtual void openImageChooser();
    virtual void setImageFile (const juce::String& path, bool notify);
    // True when the file was loaded and shown.
    virtual bool loadImageFile (const juce::File& file, bool notify);

    void buttonClicked (juce::Button* b) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The file chooser's answer (also what the asynchronous chooser calls): an empty file is a
    // cancellation.
    void chooserFinished (const juce::File& chosen);

    // The size of the working copy made from a w x h image (fitted into 300 x 300, inclusive edges).
    static juce::Rectangle<int> workingCopySize (int width, int height);
    static bool hasImageExtension (const juce::String& path);

    // The thumbnail currently on the button (invalid while the default picture shows).
    juce::Image thumbnail;

    std::vector<SxCustomImageComponentCallback*> callbacks;
    bool hasImage = false;
    SxImageButton* closeButton = nullptr;
    juce::Label* label = nullptr;
    SxImageButton* chooseButton = nullptr;
    juce::String lastLoadError;

    static constexpr int thumbnailSize = 200;
    static constexpr int workingBox = 300;

private:
    void showPictures (const juce::Image& picture);
    void showThumbnailOf (const SxImageRgbaBytes& source);
    void reportLoadError (const juce::String& message);
    std::unique_ptr<juce::FileChooser> chooser;
};
