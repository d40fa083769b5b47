#pragma once
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <vector>

class SxNewProjectWizard;
class SxNewProjectImageSizeButton;
class SxNewProjectTextBoxItem;
class SxImageChooserRow;
class SxImageComponent;
class SxImageButton;
class SxThreeImageButton;
class SxRoundedComponent;
class GenericImageList;

// What the new-project wizard hands to its owner (who then owns it).
struct NewProjectSettings
{
    int width = 0, height = 0;
    int backgroundMode = 1;            // 0 custom image, 1 colour, 2 paper
    juce::uint32 backgroundColour = 0; // packed: alpha in the lowest byte, then red, green, blue
    juce::String textureName;          // the paper's item name
    juce::String customImagePath;      // empty when no image was chosen
};

// The owner of a new-project wizard.
class SxNewProjectWizardCallback
{
public:
    virtual ~SxNewProjectWizardCallback() = default;
    virtual void spareWizardHook() {}
    // The user asked for a new project (the owner takes the record); the wizard closes right after.
    virtual void createNewProject (NewProjectSettings* settings) = 0;
    // The wizard is closing (before it deletes itself).
    virtual void newProjectWizardClosed (SxNewProjectWizard* wizard) = 0;
    // "Open Project" was pressed; the wizard stays open, so the owner must not destroy it here.
    virtual void openProjectRequested (SxNewProjectWizard* wizard) = 0;
};

// The start panel of a project without a photo: tips on the left; on the right the background
// (custom image, colour or paper), the project size (Square, Tall, Wide or Custom) and "New
// Project". Every choice is remembered in the user settings. Dropping an image, or choosing a
// custom one, starts the project at once; a click on the application's image view closes it.
class SxNewProjectWizard : public SxComponent,
                           public juce::Button::Listener,
                           public SxControlChangedCallback,
                           public GenericImageListCallback,
                           public juce::FileDragAndDropTarget,
                           public juce::MultiTimer
{
public:
    SxNewProjectWizard (SxNewProjectWizardCallback* owner, const std::vector<juce::Image>& tipPages,
                        const juce::String& url, const std::vector<juce::String>& tipCaptions);
    ~SxNewProjectWizard() override;

    virtual void resetState();
    virtual bool isBuilt() const { return container != nullptr; }
    virtual void buildInterface();
    virtual void closeWizard();

    void updatePageDots();
    bool switchSizeField();

    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void controlChanged (juce::Component* sender) override;
    void imageChosen (juce::Component* list, int index) override;
    void customImageChosen (const juce::Image& image, const juce::File& file);
    void customImageCleared();
    void customImageReset();
    void timerCallback (int timerId) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void resized() override {}

    // The size of a preset mode (0 Square, 1 Tall, 2 Wide); the stored custom size for 3.
    static juce::Point<int> presetSize (int mode);
    static constexpr int doneTimerId = 0x444f4e45; // "DONE"

    SxNewProjectWizardCallback* owner = nullptr;
    EaseComponentAnimator animator;
    int tipIndex = 0;
    std::vector<juce::Image> tipPages;
    juce::String url;
    int backgroundMode = 1;
    int sizeMode = 2;
    juce::uint32 backgroundColour = 0xffffffffu;
    juce::String textureName;
    juce::String customImagePath;
    int projectWidth = 4000, projectHeight = 2500;
    bool presetSizeJustChosen = false;

    juce::Component* separator = nullptr;
    SxRoundedComponent* container = nullptr;
    SxComponent* backgroundSegments = nullptr;
    SxImageChooserRow* customImageComponent = nullptr;
    SxComponent* colourPicker = nullptr;
    GenericImageList* paperList = nullptr;
    juce::Label* tipsCaption = nullptr;
    std::vector<SxImageComponent*> pageDots;
    std::vector<juce::String> tipCaptions;
    SxComponent* pageHolder = nullptr;
    juce::Component* tipsPicture = nullptr;
    SxComponent* customSizePanel = nullptr;
    SxComponent* startRow = nullptr;
    SxNewProjectImageSizeButton *squareButton = nullptr, *tallButton = nullptr, *wideButton = nullptr,
                                *customButton = nullptr;
    juce::Label *customSizeLabel = nullptr, *widthLabel = nullptr, *heightLabel = nullptr;
    SxImageButton *rightButton = nullptr, *leftButton = nullptr;
    SxNewProjectTextBoxItem *widthBox = nullptr, *heightBox = nullptr;
    SxThreeImageButton* doneButton = nullptr;

private:
    void nullChildPointers();
    void writeChoices();
    void selectSizeButton (SxNewProjectImageSizeButton* chosen);
    juce::Component* imageView = nullptr;
};
