/*
 * Turns the short requests into toolkit rows and keeps the one replaceable image asker. The
 * segment row is an SxLabelSegmentController filled from the request, while the image row wraps an
 * SxCustomImageComponent and passes its reports on as onChosen or onCleared. When an asker is set,
 * both openChooser and sxAskForImageFile use it in place of a file window.
 */
#include "toolkit_extra/SxWizardSeams.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCustomImageComponent.h"
#include "toolkit/SxLabelSegmentController.h"

namespace
{
// Made on first use, so it is ready however early another static object asks for it.
SxImageFileAsker& fileAsker()
{
    static SxImageFileAsker f;
    return f;
}

// The custom image chooser inside the square a panel gives it: the picture button fills the
// square, and the chooser's reports become the request's answers.
class CustomImageChooserRow : public SxImageChooserRow, private SxCustomImageComponentCallback
{
public:
    explicit CustomImageChooserRow (const SxImageChooserRequest& r)
        : SxImageChooserRow (r.name)
        , request (r)
    {
        chooser = new SxCustomImageComponent (r.name + "Chooser", {});
        addAndMakeVisible (chooser);
        sxSetBoundsExpression (*chooser, "0, 0, left + parent.width, top + parent.height");
        chooser->label->setVisible (false);
        sxSetBoundsExpression (*chooser->chooseButton, "0, 0, left + parent.width, top + parent.height");
        // The chooser is a child deleted with this row, so its raw pointer back to the row does
        // not outlive the row.
        chooser->callbacks.push_back (this);
    }
    ~CustomImageChooserRow() override { deleteAllChildren(); }

    bool hasImage() const override { return chooser->hasImage; }

    void openChooser() override
    {
        if (fileAsker())
            chooser->chooserFinished (fileAsker()());
        else
            chooser->openImageChooser();
    }

private:
    void customImageChosen (SxImageRgbaBytes* image, juce::File file) override
    {
        // The chooser says "chosen" with no image when its choice is taken back.
        if (image == nullptr)
        {
            if (request.onCleared)
                request.onCleared();
            return;
        }
        // The panel gets the chooser's thumbnail, not the image bytes; the file is there for
        // whoever needs the full picture.
        if (request.onChosen)
            request.onChosen (chooser->thumbnail, file);
    }
    void customImageCleared() override
    {
        if (request.onCleared)
            request.onCleared();
    }

    SxImageChooserRequest request;
    SxCustomImageComponent* chooser;
};
} // namespace

SxComponent* sxMakeSegmentRow (const SxSegmentRowRequest& request)
{
    auto* row = new SxLabelSegmentController (request.name, request.caption, request.selected, false, false);
    row->setComponentID (request.name);
    for (const auto& title : request.segments)
        row->addSegment (title, 1);
    row->buildSegments();
    // Set after the segments are built, so the owner hears nothing through it during the build.
    // The int behind request.selected must live as long as the row uses it.
    row->controlChangedCallback = request.owner;
    return row;
}

SxImageChooserRow* sxMakeImageChooser (const SxImageChooserRequest& request)
{
    auto* row = new CustomImageChooserRow (request);
    row->setComponentID (request.name);
    return row;
}

void sxSetImageFileAsker (SxImageFileAsker asker)
{
    // Setting an empty function brings the file window back.
    fileAsker() = std::move (asker);
}

juce::File sxAskForImageFile()
{
    if (fileAsker())
        return fileAsker()();
    juce::FileChooser chooser ("Choose an image", {},
                               "*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.JPG;*.JPEG;*.PNG;*.TIF;*.TIFF");
    // Blocks until the window closes; a cancelled choice gives an empty File.
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}
