/*
 * Builds the new-project panel, keeps its choices in the user settings and hands the finished
 * choice to its owner. buildInterface restores saved values and creates the controls;
 * controlChanged then handles them by component name, updates the members and ends in a shared
 * refresh. The background row and the colour picker are given pointers to backgroundMode and
 * backgroundColour, so their new values are read from those members. Picking or dropping an image
 * takes the same path as the New Project button. That path ends in closeWizard, which deletes the
 * object, so no code may use a member after it.
 */
#include "toolkit_extra/SxNewProjectWizard.h"
#include "imagecore/resources/SxResourcePack.h"
#include "toolkit/GenericImageList.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxColourChipSeam.h"
#include "toolkit/SxColourChipSeam.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/SxUserSettings.h"
#include "toolkit_extra/SxNewProjectControls.h"
#include "toolkit_extra/SxWizardSeams.h"

namespace
{
// A component painted by a function of its owner.
class PaintedBy : public SxComponent
{
public:
    PaintedBy (const juce::String& name, std::function<void (juce::Graphics&, juce::Component&)> painter)
        : SxComponent (name)
        , paintWith (std::move (painter))
    {
    }
    // The painters used below capture the wizard and draw its current values, so the component
    // must not outlive the wizard.
    void paint (juce::Graphics& g) override { paintWith (g, *this); }

private:
    std::function<void (juce::Graphics&, juce::Component&)> paintWith;
};

juce::Label* makeLabel (juce::Component& parent, const juce::String& name, const juce::String& text, float height,
                        const juce::String& bounds, juce::Justification justification)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (height, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
    sxSetBoundsExpression (*label, bounds);
    label->setJustificationType (justification);
    return label;
}

SxImageComponent* makeBadge (juce::Component& parent, const juce::String& image, juce::Rectangle<int> bounds)
{
    auto* badge = new SxImageComponent (juce::String());
    badge->setImage (sxUiImage (image), juce::RectanglePlacement::stretchToFit);
    badge->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (badge);
    badge->setBounds (bounds);
    return badge;
}

SxImageButton* makePageArrow (juce::Component& parent, const juce::String& name, const juce::String& image,
                              const juce::String& bounds, juce::Button::Listener* listener)
{
    auto* b = new SxImageButton (name);
    const auto down = sxUiImage (image + "_down");
    b->setImages (true, true, true, sxUiImage (image), 1.0f, {}, down, 0.8f, {}, down, 1.0f, {});
    parent.addAndMakeVisible (b);
    sxSetBoundsExpression (*b, bounds);
    b->addListener (listener);
    return b;
}

// Takes one byte out of a packed colour: byteOf (0x11223344, 8) gives 0x33, which is 51.
int byteOf (juce::uint32 colour, int shift)
{
    return (int) ((colour >> shift) & 0xffu);
}

// Used by index throughout: 0 is the mode, 1 the width and 2 the height, so the order must stay.
const char* const sizeKeys[] = { "newProjectWizardCurrentSelectedSizeMode", "newProjectWizardCustomWidth",
                                 "newProjectWizardCustomHeight" };
} // namespace

// Stores its input and sets defaults; the controls come with buildInterface. Captions belong to
// pages by index and the list may be shorter than the pages, which is why readers check tipIndex
// against its size.
SxNewProjectWizard::SxNewProjectWizard (SxNewProjectWizardCallback* o, const std::vector<juce::Image>& pages,
                                        const juce::String& address, const std::vector<juce::String>& captions)
    : SxComponent (juce::String())
    , owner (o)
    , tipPages (pages)
    , url (address)
    , tipCaptions (captions)
{
    presetSizeJustChosen = false;
    resetState();
}

// When closeWizard has run first, it has left imageView null and no children, so these steps find
// nothing to do. They matter when the wizard is deleted directly.
SxNewProjectWizard::~SxNewProjectWizard()
{
    stopTimer (doneTimerId);
    if (imageView != nullptr)
        imageView->removeMouseListener (this);
    deleteAllChildren();
    resetState();
}

// Modes 0 to 2 are fixed sizes. Mode 3 reads the stored width and height, which controlChanged
// overwrites for a preset too: after choosing Tall, the stored custom size is 2376 by 3360.
juce::Point<int> SxNewProjectWizard::presetSize (int mode)
{
    switch (mode)
    {
    case 0:
        return { 3000, 3000 };
    case 1:
        return { 2376, 3360 };
    case 2:
        return { 3360, 2376 };
    default:
    {
        auto& s = sxUserSettings();
        return { s.getIntValue (sizeKeys[1], 2000), s.getIntValue (sizeKeys[2], 2000) };
    }
    }
}

void SxNewProjectWizard::resetState()
{
    backgroundColour = 0xffffffffu;
    backgroundMode = 1;
    sizeMode = 2;
    projectWidth = 4000;
    projectHeight = 2500;
    textureName = "sketch00";
    const int pages = juce::jmax (1, (int) tipPages.size());
    // Opens on a random tip: with four pages a draw of 0.6 gives 2.4 and so page 2. No pages
    // counts as one, giving 0, and jmin catches a product rounded up to the page count.
    tipIndex = juce::jmin (pages - 1, (int) (juce::Random::getSystemRandom().nextFloat() * (float) pages));
    nullChildPointers();
}

// Forgets the children without deleting them. Once they are gone, the null checks in
// controlChanged and the other handlers depend on this having run.
void SxNewProjectWizard::nullChildPointers()
{
    separator = nullptr;
    container = nullptr;
    backgroundSegments = nullptr;
    customImageComponent = nullptr;
    colourPicker = nullptr;
    paperList = nullptr;
    tipsCaption = nullptr;
    pageDots.clear();
    pageHolder = nullptr;
    tipsPicture = nullptr;
    customSizePanel = nullptr;
    startRow = nullptr;
    squareButton = tallButton = wideButton = customButton = nullptr;
    customSizeLabel = widthLabel = heightLabel = nullptr;
    rightButton = leftButton = nullptr;
    widthBox = heightBox = nullptr;
    doneButton = nullptr;
}

void SxNewProjectWizard::buildInterface()
{
    // Must come before the first child is created, since it nulls the pointers to them. The
    // defaults it sets for mode, size, colour and texture are replaced by stored values below,
    // while the random tip stays.
    resetState();
    if (auto* host = SxServices::current().popups)
        imageView = host->getImageView();
    // Listening to the image view lets mouseUp close the wizard on a click in the document. The
    // listener has to be removed before the wizard goes, which closeWizard and the destructor both
    // see to.
    if (imageView != nullptr)
        imageView->addMouseListener (this, false);

    container = new SxRoundedComponent ("projectWizardContainer", 4.5f, false, false, true, true);
    container->buildPaths();
    addAndMakeVisible (container, -1);
    // Takes the size as it is now instead of an expression, so the wizard needs its size before
    // buildInterface is called.
    container->setBounds (0, 0, getWidth(), getHeight());

    auto& settings = sxUserSettings();
    backgroundMode = juce::jlimit (0, 2, settings.getIntValue ("newProjectWizardBackgroundMode", 1));
    // The limits matter because the value indexes byMode below: a stored 7 becomes 3 instead of
    // reading past the array.
    sizeMode = juce::jlimit (0, 3, settings.getIntValue (sizeKeys[0], 2));
    const auto size = presetSize (sizeMode);
    projectWidth = size.x;
    projectHeight = size.y;
    backgroundColour = sxPackColour ((juce::uint8) settings.getIntValue ("newProjectWizardImageColor.red", 255),
                                     (juce::uint8) settings.getIntValue ("newProjectWizardImageColor.green", 255),
                                     (juce::uint8) settings.getIntValue ("newProjectWizardImageColor.blue", 255));
    textureName = settings.getValue ("newProjectWizardTextureImage", "sketch01");

    makeLabel (*this, "projectWizardMainLabel", "Welcome To Vellumark", 30.0f,
               "(parent.width / 2) - (300 / 2), 35, left + 300, top + 40", juce::Justification::centred);

    separator = new PaintedBy ("underScoreSeperatorComponent",
                               [this] (juce::Graphics& g, juce::Component&)
                               {
                                   g.setOpacity (1.0f);
                                   g.setColour (juce::Colour (211, 211, 211));
                                   g.drawLine (0.0f, 0.0f, (float) getWidth(), 0.0f, 3.0f);
                               });
    container->addAndMakeVisible (separator);
    sxSetBoundsExpression (*separator, "60, 80, parent.width - 60, top + 10");

    auto* tipsFrame = new SxRoundedComponent ("tipsContainer", 4.5f, false, true, false, false);
    tipsFrame->plainRectangle = true;
    tipsFrame->outlineThickness = 1.5f;
    tipsFrame->buildPaths();
    container->addAndMakeVisible (tipsFrame);
    sxSetBoundsExpression (*tipsFrame, "55, 100, left + 400, top + 300");

    // tipIndex is read at paint time, so turning a tip takes no more than a repaint of this
    // component.
    tipsPicture = new PaintedBy ("tipsPaintContainer",
                                 [this] (juce::Graphics& g, juce::Component& c)
                                 {
                                     if (tipIndex >= 0 && tipIndex < (int) tipPages.size())
                                         g.drawImage (tipPages[(size_t) tipIndex], c.getLocalBounds().toFloat(),
                                                      juce::RectanglePlacement::stretchToFit);
                                 });
    tipsFrame->addAndMakeVisible (tipsPicture);
    sxSetBoundsExpression (*tipsPicture, "3, 3, parent.width - 3, parent.height - 3");

    tipsCaption = makeLabel (*this, "tipsCaptionLabel",
                             tipIndex < (int) tipCaptions.size() ? tipCaptions[(size_t) tipIndex] : juce::String(),
                             14.0f, "72, 405, left + 350, top + 80", juce::Justification::topLeft);
    tipsCaption->setMinimumHorizontalScale (1.0f);

    // Step 1: the background.
    makeLabel (*this, "createProjectLabel", "Create a New Project", 20.0f, "468, 100, left + 190, top + 23",
               juce::Justification::centred);
    makeBadge (*this, "open_circle_1", { 468, 150, 41, 41 });

    SxSegmentRowRequest segments;
    segments.name = "backgroundImageSegmentControl";
    segments.caption = "Choose a Background Style";
    // The row works on backgroundMode through this pointer, and its segments are in mode order: 0
    // image, 1 colour, 2 paper. controlChanged reads the member once the row reports.
    segments.selected = &backgroundMode;
    segments.segments = { "Image", "Color", "Paper" };
    segments.owner = this;
    backgroundSegments = sxMakeSegmentRow (segments);
    if (auto* row = dynamic_cast<SxLabelSegmentController*> (backgroundSegments))
    {
        // The wizard's captions are larger than a settings panel's.
        row->label->setFont (juce::Font (14.0f, juce::Font::plain));
        row->label->setTopLeftPosition (0, -4);
    }
    addAndMakeVisible (backgroundSegments);
    backgroundSegments->setBounds (521, 140, 225, 53);
    backgroundSegments->updateFromModel();

    SxImageChooserRequest chooser;
    chooser.name = "customImageComponent";
    chooser.onChosen = [this] (const juce::Image& image, const juce::File& file) { customImageChosen (image, file); };
    chooser.onCleared = [this] { customImageCleared(); };
    customImageComponent = sxMakeImageChooser (chooser);
    addChildComponent (customImageComponent);
    sxSetBoundsExpression (*customImageComponent, "757, 145, left + 53, top + 53");

    SxColourChipRequest chip;
    chip.name = "backgroundColorPicker";
    chip.colour = &backgroundColour;
    chip.owner = this;
    colourPicker = sxMakeColourChip (chip);
    addChildComponent (colourPicker);
    sxSetBoundsExpression (*colourPicker, "757, 145, left + 53, top + 53");
    colourPicker->updateFromModel();

    // Shares the 53 by 53 slot at 757, 145 with the image chooser and the colour picker;
    // backgroundMode decides which of the three is visible.
    paperList = new GenericImageList (false, true, "473, 115, left + 360, top + 350", false);
    paperList->setName ("imageList");
    addChildComponent (paperList);
    paperList->setImageSource ("Thumbnail_ScrapbookPapers", {});
    paperList->setColumnCount (4);
    paperList->thumbSize = 65;
    paperList->title = "Background";
    paperList->hasOpener = true;
    paperList->showSelectionFrame = true;
    paperList->showNumbers = false;
    paperList->setSize (50, 50);
    paperList->rebuild();
    paperList->callback = this;
    sxSetBoundsExpression (*paperList, "757, 145, left + 53, top + 53");
    paperList->selectImageNamed (textureName);

    if (backgroundMode == 1)
        colourPicker->setVisible (true);
    else if (backgroundMode == 2)
        paperList->setVisible (true);
    else
        customImageComponent->setVisible (true);

    // Step 2: the size.
    makeBadge (*this, "open_circle_2", { 468, 250, 41, 41 });
    makeLabel (*this, "projectSizeLabel", "Choose Project Size (or Drag Image Here)", 14.0f,
               "518, 220, left + 290, top + 23", juce::Justification::left);

    // The name given here is the key that controlChanged matches, so both places must use the same
    // names.
    auto sizeButton = [this] (const juce::String& caption, const juce::String& name, const juce::String& bounds)
    {
        auto* b = new SxNewProjectImageSizeButton (caption, this);
        b->setName (name);
        addAndMakeVisible (b);
        sxSetBoundsExpression (*b, bounds);
        return b;
    };
    squareButton = sizeButton ("Square", "squareImageSizeButton", "528, 250, left + 55, top + 55");
    tallButton = sizeButton ("Tall", "tallImageSizeButton", "593, 245, left + 55, top + 75");
    wideButton = sizeButton ("Wide", "wideImageSizeButton", "658, 250, left + 75, top + 55");
    customButton = sizeButton ("Custom", "customImageSizeButton", "745, 250, left + 65, top + 60");
    // The array order is the meaning of sizeMode: 0 square, 1 tall, 2 wide, 3 custom.
    SxNewProjectImageSizeButton* const byMode[] = { squareButton, tallButton, wideButton, customButton };
    byMode[sizeMode]->setSelected (true, true);

    // Step 3: start.
    startRow = new SxComponent (juce::String());
    addAndMakeVisible (startRow);
    // The size fields reach down to y 391, so the row sits at 403 while they are shown and at 343
    // otherwise. controlChanged slides it to the same two positions.
    sxSetBoundsExpression (*startRow,
                           sizeMode == 3 ? "462, 403, parent.width, top + 45" : "462, 343, parent.width, top + 45");
    startRow->setInterceptsMouseClicks (false, true);
    makeBadge (*startRow, "open_circle_3", { 5, 3, 41, 41 });
    makeLabel (*startRow, "startNewProjectLabel", "Click the New Project button to start ... ", 14.0f,
               "55, 10, left + 290, top + 23", juce::Justification::left);

    customSizePanel = new SxComponent (juce::String());
    addAndMakeVisible (customSizePanel);
    sxSetBoundsExpression (*customSizePanel, "0, 0, left + parent.width, top + parent.height");
    // The panel covers the whole wizard and lies over the controls added earlier. It lets clicks
    // pass except on its children; otherwise the buttons beneath could not be reached.
    customSizePanel->setInterceptsMouseClicks (false, true);
    customSizeLabel = makeLabel (*customSizePanel, "customSizeLabel", "Image Size", 12.0f,
                                 "518, 340, left + 190, top + 23", juce::Justification::left);
    widthLabel = makeLabel (*customSizePanel, "widthLabel", "Width : ", 12.0f, "528, 370, left + 190, top + 23",
                            juce::Justification::left);
    auto sizeBox = [this] (int v, const juce::String& name, const juce::String& bounds)
    {
        auto* box = new SxNewProjectTextBoxItem (juce::String (v), this);
        box->wizard = this;
        box->setName (name);
        box->buildInterface();
        customSizePanel->addAndMakeVisible (box);
        sxSetBoundsExpression (*box, bounds);
        box->setWantsKeyboardFocus (false);
        if (box->editor != nullptr)
            box->editor->setExplicitFocusOrder (0);
        return box;
    };
    widthBox = sizeBox (projectWidth, "widthTextEditor", "573, 371, left + 90, top + 20");
    heightLabel = makeLabel (*customSizePanel, "heightLabel", "Height : ", 12.0f, "668, 370, left + 190, top + 23",
                             juce::Justification::left);
    heightBox = sizeBox (projectHeight, "heightTextEditor", "718, 371, left + 90, top + 20");
    customSizePanel->setVisible (sizeMode == 3);

    // Tip pages.
    const int n = (int) tipPages.size();
    // Dots are 9 wide on a pitch of 19 with no gap after the last: four tips give 4 * 19 - 10 =
    // 66, the right edge of the dot at 57.
    const int u = 19 * n - 10;
    pageHolder = new SxComponent ("wizardPageHolderComp");
    addAndMakeVisible (pageHolder);
    sxSetBoundsExpression (
        *pageHolder,
        juce::String::formatted ("(parent.width / 2) - (%d / 2) - 180, parent.height - 65, left + %d, top + 35", u, u));
    for (int i = 0; i < n; ++i)
    {
        auto* dot = new SxImageComponent ("PageButton" + juce::String (i));
        pageHolder->addAndMakeVisible (dot);
        sxSetBoundsExpression (
            *dot, juce::String::formatted ("%d, (parent.height / 2) - (9/2) - 2, left + 9, top + 9", i * 19));
        pageDots.push_back (dot);
    }
    updatePageDots();

    rightButton =
        makePageArrow (*this, "rightButton", "ui_arrow-right", "390, parent.height - 65, left + 41, top + 30", this);
    leftButton =
        makePageArrow (*this, "leftButton", "ui_arrow-left", "60, parent.height - 65, left + 41, top + 30", this);
    if (tipIndex <= 0)
        sxSetEnabled (*leftButton, false);
    else if (tipIndex >= n - 1)
        sxSetEnabled (*rightButton, false);

    doneButton = new SxThreeImageButton ("projectWizardDoneButton", "New Project", true);
    doneButton->highlighted = true;
    addAndMakeVisible (doneButton);
    sxSetBoundsExpression (*doneButton, "parent.width - 150, parent.height - 63, left + 90, top + 25");
    doneButton->addListener (this);
    auto* urlButton = new SxThreeImageButton ("urlButton", "More Info...", false);
    addAndMakeVisible (urlButton);
    sxSetBoundsExpression (*urlButton, "parent.width - 400, parent.height - 63, left + 90, top + 25");
    urlButton->addListener (this);
    auto* openButton = new SxThreeImageButton ("openProjectButton", "Open Project", false);
    addAndMakeVisible (openButton);
    sxSetBoundsExpression (*openButton, "parent.width - 253, parent.height - 63, left + 90, top + 25");
    openButton->addListener (this);
}

void SxNewProjectWizard::updatePageDots()
{
    for (size_t i = 0; i < pageDots.size(); ++i)
        pageDots[i]->setImage (sxUiImage ((int) i == tipIndex ? "BlueButton" : "BlueButtonDisabled"));
}

// Moves editing from one size field to the other and tells whether it did. The focus test includes
// children, since the focus sits in the box's editor. Starting the other edit takes the focus
// away, which ends the first one through textEditorFocusLost.
bool SxNewProjectWizard::switchSizeField()
{
    if (widthBox == nullptr || heightBox == nullptr)
        return false;
    if (widthBox->hasKeyboardFocus (true))
    {
        heightBox->beginEditing();
        return true;
    }
    if (heightBox->hasKeyboardFocus (true))
    {
        widthBox->beginEditing();
        return true;
    }
    return false;
}

// Clears all four first, because a button does not know of the others. A null argument leaves none
// selected.
void SxNewProjectWizard::selectSizeButton (SxNewProjectImageSizeButton* chosen)
{
    for (auto* b : { squareButton, tallButton, wideButton, customButton })
        if (b != nullptr)
            b->setSelected (false, true);
    if (chosen != nullptr)
        chosen->setSelected (true, true);
}

// Stores colour and texture; mode and size are set in controlChanged as they change, and the save
// at the end covers those too. Red is taken from bits 8 to 15, green from 16 to 23 and blue from
// 24 to 31, which must match how sxPackColour puts them together in buildInterface.
void SxNewProjectWizard::writeChoices()
{
    auto& s = sxUserSettings();
    s.setValue ("newProjectWizardImageColor.red", byteOf (backgroundColour, 8));
    s.setValue ("newProjectWizardImageColor.green", byteOf (backgroundColour, 16));
    s.setValue ("newProjectWizardImageColor.blue", byteOf (backgroundColour, 24));
    s.setValue ("newProjectWizardTextureImage", textureName);
    sxSaveUserSettings();
}

// Takes reports from the controls and also calls made on their behalf by the timer, a drop,
// customImageReset and its own number-field branch. A branch that returns early skips the refresh
// and the save at the end.
void SxNewProjectWizard::controlChanged (juce::Component* sender)
{
    if (sender == nullptr)
        return;
    const int n = (int) tipPages.size();
    tipIndex = juce::jlimit (0, juce::jmax (0, n - 1), tipIndex);
    const auto name = sender->getName();
    auto& settings = sxUserSettings();

    auto moveStartRow = [this] (int y)
    {
        if (startRow == nullptr)
            return;
        sxSetBoundsExpression (*startRow, {});
        animator.animateComponent (startRow, { startRow->getX(), y, getWidth(), 45 }, 1.0f, 300, false, 0.5, 0.5, 0);
    };

    if (name == "rightButton")
    {
        if (tipIndex >= n - 1)
            return;
        ++tipIndex;
        if (tipsCaption != nullptr && tipIndex < (int) tipCaptions.size())
            tipsCaption->setText (tipCaptions[(size_t) tipIndex], juce::dontSendNotification);
    }
    else if (name == "leftButton")
    {
        if (tipIndex <= 0)
            return;
        --tipIndex;
        if (tipsCaption != nullptr && tipIndex < (int) tipCaptions.size())
            tipsCaption->setText (tipCaptions[(size_t) tipIndex], juce::dontSendNotification);
    }
    else
    {
        // The wizard goes on to the refresh after this call, so the owner must not delete it from
        // inside openProjectRequested.
        if (name == "openProjectButton" && owner != nullptr)
            owner->openProjectRequested (this);
        if (name == "urlButton")
            if (auto* host = SxServices::current().webLinks)
                host->openWebPage (url);

        const juce::String presetNames[] = { "squareImageSizeButton", "tallImageSizeButton", "wideImageSizeButton" };
        const int preset = name == presetNames[0] ? 0 : name == presetNames[1] ? 1 : name == presetNames[2] ? 2 : -1;
        if (preset >= 0)
        {
            // A number field that loses the focus to this choice would report itself and reach the
            // branch that selects Custom. The flag tells its textEditorFocusLost to stay silent.
            presetSizeJustChosen = true;
            selectSizeButton (dynamic_cast<SxNewProjectImageSizeButton*> (sender));
            sizeMode = preset;
            const auto size = presetSize (preset);
            projectWidth = size.x;
            projectHeight = size.y;
            settings.setValue (sizeKeys[0], sizeMode);
            settings.setValue (sizeKeys[1], projectWidth);
            settings.setValue (sizeKeys[2], projectHeight);
            if (customSizePanel != nullptr)
                animator.fadeOut (customSizePanel, 400);
            moveStartRow (343);
        }
        else if (name == "customImageSizeButton")
        {
            selectSizeButton (customButton);
            // Width and height are kept as they are, so the fields open with the size last in
            // force and a preset becomes the starting point for editing.
            sizeMode = 3;
            settings.setValue (sizeKeys[0], sizeMode);
            if (customSizePanel != nullptr)
                animator.fadeIn (customSizePanel, 400);
            if (widthBox != nullptr && widthBox->label != nullptr)
                widthBox->label->setText (juce::String (projectWidth), juce::dontSendNotification);
            if (heightBox != nullptr && heightBox->label != nullptr)
                heightBox->label->setText (juce::String (projectHeight), juce::dontSendNotification);
            moveStartRow (403);
        }
        else if (name == "widthTextEditor" || name == "heightTextEditor")
        {
            // A report from either field reads both. Text converts from its leading number: 1200
            // gives 1200 and an empty field gives 0.
            projectWidth = widthBox != nullptr ? widthBox->getText().getIntValue() : projectWidth;
            projectHeight = heightBox != nullptr ? heightBox->getText().getIntValue() : projectHeight;
            settings.setValue (sizeKeys[1], projectWidth);
            settings.setValue (sizeKeys[2], projectHeight);
            // A typed size means Custom, so the call is passed on as if that button had been
            // chosen; it stores mode 3 and sets the labels from the new numbers.
            if (customButton != nullptr)
                controlChanged (customButton);
        }
        else if (name == "backgroundImageSegmentControl")
        {
            // All three are hidden before the chosen one is shown, so the previous mode need not
            // be known.
            for (auto* c : { (juce::Component*) customImageComponent, (juce::Component*) colourPicker,
                             (juce::Component*) paperList })
                if (c != nullptr)
                    c->setVisible (false);
            if (backgroundMode == 0)
            {
                // The mode is stored once an image arrives.
                if (customImageComponent != nullptr)
                {
                    customImageComponent->setVisible (true);
                    if (! customImageComponent->hasImage())
                        customImageComponent->openChooser();
                }
                return;
            }
            // Modes 1 and 2 are the ones stored here, since image mode has returned above.
            settings.setValue ("newProjectWizardBackgroundMode", backgroundMode);
            if (backgroundMode == 1 && colourPicker != nullptr)
                colourPicker->setVisible (true);
            else if (backgroundMode == 2 && paperList != nullptr)
                paperList->setVisible (true);
        }
        else if (name == "projectWizardDoneButton")
        {
            // The owner takes over the record and has to delete it; without an owner it is deleted
            // here. It is handed over before closeWizard, while the wizard still exists.
            auto* record = new NewProjectSettings();
            record->width = projectWidth;
            record->height = projectHeight;
            record->backgroundMode = backgroundMode;
            record->backgroundColour = backgroundColour;
            record->textureName = textureName;
            record->customImagePath = customImagePath;
            if (owner != nullptr)
                owner->createNewProject (record);
            else
                delete record;
            closeWizard();
            // The object is gone, so the refresh below must not run.
            return;
        }
    }

    // The tail.
    if (leftButton != nullptr)
        sxSetEnabled (*leftButton, tipIndex > 0);
    if (rightButton != nullptr)
        sxSetEnabled (*rightButton, tipIndex < n - 1);
    if (tipsPicture != nullptr)
        tipsPicture->repaint();
    writeChoices();
    updatePageDots();
}

// The index comes from the thumbnail list but is looked up among the ScrapbookPapers names, so
// both must list their papers in the same order. An index out of range keeps the current texture.
void SxNewProjectWizard::imageChosen (juce::Component*, int index)
{
    const auto names = SxResourcePack::getItemNames ("ScrapbookPapers", false);
    if (index >= 0 && index < (int) names.size())
        textureName = names[(size_t) index];
    writeChoices();
}

void SxNewProjectWizard::customImageChosen (const juce::Image&, const juce::File& file)
{
    backgroundMode = 0;
    customImagePath = file.getFullPathName();
    // Finishing deletes the children, the chooser among them, and this runs inside the chooser's
    // callback. The timer puts the end off to a later message, and the wizard is hidden in the
    // meantime.
    startTimer (doneTimerId, 0);
    setVisible (false);
}

// Does nothing while the chooser still holds an image; otherwise the background falls back to
// plain colour.
void SxNewProjectWizard::customImageCleared()
{
    if (customImageComponent != nullptr && customImageComponent->hasImage())
        return;
    customImageReset();
}

// Sets the mode, makes the row show it, then acts as if the row had reported it, which hides the
// chooser, shows the picker and stores mode 1.
void SxNewProjectWizard::customImageReset()
{
    backgroundMode = 1;
    if (backgroundSegments != nullptr)
    {
        backgroundSegments->updateFromModel();
        controlChanged (backgroundSegments);
    }
}

void SxNewProjectWizard::timerCallback (int timerId)
{
    if (timerId != doneTimerId)
        return;
    // The timer repeats until stopped, and it must stop first because controlChanged ends in
    // deleting the wizard.
    stopTimer (doneTimerId);
    if (doneButton != nullptr)
        controlChanged (doneButton); // deletes the wizard
}

bool SxNewProjectWizard::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        for (const char* ext : { "JPG", "PNG", "JPEG", "TIF", "TIFF" })
            if (f.endsWithIgnoreCase (ext))
                return true;
    return false;
}

// The first file becomes the background and the project is created at once. No timer is used as in
// customImageChosen, because the wizard itself receives the drop and not one of the children it is
// about to delete.
void SxNewProjectWizard::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;
    backgroundMode = 0;
    customImagePath = files[0];
    if (doneButton != nullptr)
        controlChanged (doneButton);
}

// Gets the wizard's own clicks and those from the image view; the name test lets a click on the
// document close it and ignores the others.
void SxNewProjectWizard::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != nullptr && e.eventComponent->getName() == "GenericAppDocument")
        closeWizard();
}

// The order matters: the wizard stops listening, tells the owner while its children still exist,
// then stops the timer, deletes the children and clears their pointers, and finally leaves its
// parent and deletes itself. The owner must not delete it in newProjectWizardClosed, since the
// steps after that call still use it.
void SxNewProjectWizard::closeWizard()
{
    if (imageView != nullptr)
        imageView->removeMouseListener (this);
    imageView = nullptr;
    if (owner != nullptr)
        owner->newProjectWizardClosed (this);
    stopTimer (doneTimerId);
    deleteAllChildren();
    setVisible (false);
    nullChildPointers();
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    delete this;
}
