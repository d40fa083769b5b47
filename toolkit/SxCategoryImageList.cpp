/*
 * Builds a category's thumbnail from the first picture in its resource pack. setCategory leads to
 * buildButton, which stacks the image button, the shadow and the border in that order, later ones
 * on top. Their bounds are taken from the component's size at that moment and are not updated
 * here, so the size must be set before the category.
 */
#include "toolkit/SxCategoryImageList.h"
#include "imagecore/resources/SxResourcePack.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxUiImages.h"

CategoryImageListButton::CategoryImageListButton()
    : SxComponent (juce::String())
{
}

CategoryImageListButton::~CategoryImageListButton()
{
    // The button, shadow and border are owned as children and deleted here, which leaves
    // imageButton dangling until it is cleared.
    deleteAllChildren();
    imageButton = nullptr;
}

void CategoryImageListButton::setCategory (const SxCategoryPairs& pairs)
{
    if (! pairs.empty())
        buildButton (pairs);
}

void CategoryImageListButton::buildButton (SxCategoryPairs pairs)
{
    if (pairs.empty())
        return;
    // Must precede loadCategoryImage, because setButtonImage silently does nothing while
    // imageButton is null.
    createImageButton();
    loadCategoryImage (pairs);
    addShadow();
    addBorder();
}

void CategoryImageListButton::setButtonImage (const juce::Image& image)
{
    if (! image.isValid() || imageButton == nullptr)
        return;
    const juce::Colour none;
    // The picture is stretched to the button without keeping its proportions, at opacity 0.9 until
    // pressed and 1.0 while down.
    imageButton->setImages (false, true, false, image, 0.9f, none, image, 0.9f, none, image, 1.0f, none, 0.0f);
}

void CategoryImageListButton::createImageButton()
{
    // A deleted component removes itself from its parent, and deleting null on the first call is
    // harmless.
    delete imageButton;
    auto* b = new SxImageButton ("ImageButtonClosed");
    b->setBounds (2, 2, getWidth() - 4, getHeight() - 4);
    b->addListener (this);
    addAndMakeVisible (b);
    imageButton = b;
}

void CategoryImageListButton::addShadow()
{
    auto* shadow = new juce::ImageComponent (juce::String());
    shadow->setImage (sxUiImage ("shadow-image-list"), juce::RectanglePlacement::stretchToFit);
    shadow->setBounds (2, 2, getWidth() - 4, getHeight() - 4);
    // The shadow lies over the button, so it must let clicks through.
    shadow->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (shadow);
}

void CategoryImageListButton::addBorder()
{
    auto* border = new juce::ImageComponent ("TempImageComp");
    border->setImage (sxUiImage ("ImageListBorder"), juce::RectanglePlacement::stretchToFit);
    border->setBounds (0, 0, getWidth(), getHeight());
    border->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (border);
}

void CategoryImageListButton::loadCategoryImage (SxCategoryPairs pairs)
{
    if (pairs.empty())
        return;
    const auto pack = pairs.front().second;
    const auto names = SxResourcePack::getItemNames (pack, false);
    // A missing or empty pack leaves the button without a picture.
    if (names.empty())
        return;
    const auto& first = names.front();
    auto image = juce::ImageCache::getFromHashCode (first.hashCode64());
    if (! image.isValid())
    {
        image = SxResourcePack::loadImage (pack, first);
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, first.hashCode64());
    }
    setButtonImage (image);
}
