#include "toolkit_extra/SxWizardSeams.h"
#include "imagecore/ImageFormats.h"

namespace
{
SxSegmentRowFactory& segmentFactory()
{
    static SxSegmentRowFactory f;
    return f;
}
SxImageChooserFactory& chooserFactory()
{
    static SxImageChooserFactory f;
    return f;
}
SxImageFileAsker& fileAsker()
{
    static SxImageFileAsker f;
    return f;
}

class SegmentRowStandIn : public SxComponent, private juce::Button::Listener
{
public:
    explicit SegmentRowStandIn (const SxSegmentRowRequest& r)
        : SxComponent (r.name)
        , request (r)
    {
        caption.setText (r.caption, juce::dontSendNotification);
        caption.setFont (juce::Font (14.0f));
        caption.setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        caption.setBorderSize ({ 0, 0, 0, 0 });
        addAndMakeVisible (caption);
        for (int i = 0; i < r.segments.size(); ++i)
        {
            auto* b = buttons.add (new juce::TextButton (r.segments[i]));
            b->setName (r.segments[i]);
            b->setClickingTogglesState (false);
            b->setColour (juce::TextButton::buttonColourId, juce::Colour (45, 45, 45));
            b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (81, 196, 212));
            b->setColour (juce::TextButton::textColourOffId, juce::Colour (230, 230, 230));
            b->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
            const int edges = (i > 0 ? juce::Button::ConnectedOnLeft : 0) |
                              (i < r.segments.size() - 1 ? juce::Button::ConnectedOnRight : 0);
            b->setConnectedEdges (edges);
            b->addListener (this);
            addAndMakeVisible (b);
        }
        updateFromModel();
    }
    ~SegmentRowStandIn() override { removeAllChildren(); }

    void updateFromModel() override
    {
        const int chosen = request.selected != nullptr ? *request.selected : -1;
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setToggleState (i == chosen, juce::dontSendNotification);
    }

    void resized() override
    {
        caption.setBounds (0, 0, getWidth(), 18);
        const int n = juce::jmax (1, buttons.size());
        const int top = 20, h = juce::jmin (26, getHeight() - top);
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setBounds (i * getWidth() / n, top, (i + 1) * getWidth() / n - i * getWidth() / n, h);
    }

private:
    void buttonClicked (juce::Button* b) override
    {
        const int index = buttons.indexOf (dynamic_cast<juce::TextButton*> (b));
        if (index < 0 || request.selected == nullptr)
            return;
        *request.selected = index;
        updateFromModel();
        if (request.owner != nullptr)
            request.owner->controlChanged (this);
    }

    SxSegmentRowRequest request;
    juce::Label caption;
    juce::OwnedArray<juce::TextButton> buttons;
};

class ImageChooserStandIn : public SxImageChooserRow
{
public:
    explicit ImageChooserStandIn (const SxImageChooserRequest& r)
        : SxImageChooserRow (r.name)
        , request (r)
    {
    }

    bool hasImage() const override { return image.isValid(); }

    void openChooser() override
    {
        const auto file = sxAskForImageFile();
        auto loaded = file.existsAsFile() ? tw::loadImageFrom (file) : juce::Image();
        if (! loaded.isValid())
        {
            if (request.onCleared)
                request.onCleared();
            return;
        }
        image = loaded;
        repaint();
        if (request.onChosen)
            request.onChosen (image, file);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (e.mouseWasClicked())
            openChooser();
    }

    void paint (juce::Graphics& g) override
    {
        const auto r = getLocalBounds().reduced (2).toFloat();
        g.setColour (juce::Colour (45, 45, 45));
        g.fillRoundedRectangle (r, 4.0f);
        if (image.isValid())
            g.drawImageWithin (image, (int) r.getX(), (int) r.getY(), (int) r.getWidth(), (int) r.getHeight(),
                               juce::RectanglePlacement::centred);
        else
        {
            g.setColour (juce::Colour (250, 250, 250));
            g.setFont (juce::Font (11.0f));
            g.drawFittedText ("Choose...", r.toNearestInt(), juce::Justification::centred, 2);
        }
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (r, 4.0f, 2.0f);
    }

private:
    SxImageChooserRequest request;
    juce::Image image;
};
} // namespace

void sxSetSegmentRowFactory (SxSegmentRowFactory factory)
{
    segmentFactory() = std::move (factory);
}

SxComponent* sxMakeSegmentRow (const SxSegmentRowRequest& request)
{
    SxComponent* row = segmentFactory() ? segmentFactory() (request) : nullptr;
    if (row == nullptr)
        row = new SegmentRowStandIn (request);
    row->setName (request.name);
    row->setComponentID (request.name);
    return row;
}

void sxSetImageChooserFactory (SxImageChooserFactory factory)
{
    chooserFactory() = std::move (factory);
}

SxImageChooserRow* sxMakeImageChooser (const SxImageChooserRequest& request)
{
    SxImageChooserRow* row = chooserFactory() ? chooserFactory() (request) : nullptr;
    if (row == nullptr)
        row = new ImageChooserStandIn (request);
    row->setName (request.name);
    row->setComponentID (request.name);
    return row;
}

void sxSetImageFileAsker (SxImageFileAsker asker)
{
    fileAsker() = std::move (asker);
}

juce::File sxAskForImageFile()
{
    if (fileAsker())
        return fileAsker()();
    juce::FileChooser chooser ("Choose an image", {},
                               "*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.JPG;*.JPEG;*.PNG;*.TIF;*.TIFF");
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}
