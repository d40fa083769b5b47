/*
 * Stages two pop-ups with made-up content. For the first, a picture drawn in code is wrapped in a
 * notification, which the banner takes over and shows in a scene that also has a products button.
 * For the second, the sign-up dialog is laid on a plain component with a sample address filled in.
 */
#include "Gallery.h"
#include "app/SxEmailSignupDialog.h"
#include "panels/SxAdvertisementClass.h"
#include "toolkit/SxCallOutBox.h"

namespace
{
// An announcement picture of the kind the maker's feed names.
juce::Image announcementPicture()
{
    juce::Image picture (juce::Image::ARGB, 512, 256, true);
    juce::Graphics g (picture);
    // The gradient runs from corner to corner, so its end point repeats the picture's 512 by 256.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff1d2b33), 0.0f, 0.0f, juce::Colour (0xff2f8f9d), 512.0f, 256.0f, false));
    g.fillAll();
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (38.0f, juce::Font::bold));
    g.drawText ("New looks are here", 0, 70, 512, 50, juce::Justification::centred);
    g.setFont (juce::Font (20.0f));
    g.drawText ("Click to see what is new in Tarnishworks", 0, 130, 512, 30, juce::Justification::centred);
    return picture;
}

// A stand-in top bar with the products button, and the banner showing one notification.
struct BannerScene : public SxComponent
{
    BannerScene()
        : SxComponent ("bannerScene")
    {
        setSize (640, 400);
        auto* bar = new juce::Component ("topBar");
        bar->setBounds (0, 0, 640, 40);
        addAndMakeVisible (bar);
        auto* products = new juce::TextButton ("Products");
        products->setName ("productsButton");
        // Name and component ID are separate in JUCE; with both set, the button can be found by
        // either.
        products->setComponentID ("productsButton");
        products->setBounds (560, 6, 70, 28);
        addAndMakeVisible (products);

        banner = new SxAdvertisementClass();
        // Unlike addAndMakeVisible, this leaves the banner hidden until it has something to show.
        addChildComponent (banner);
        auto notification = std::make_unique<SxBrivNotification> (juce::String());
        notification->banner = banner;
        notification->notificationID = "gallery";
        notification->image = announcementPicture();
        // Comes after the image is set, as the button is made for that picture.
        notification->createImageButton();
        // Ownership moves to the banner and the local pointer is empty from here on, hence
        // getCurrent in the next call.
        banner->current = std::move (notification);
        banner->showNotification (banner->getCurrent());
    }
    ~BannerScene() override
    {
        // The banner removes its call-out and content before the scene deletes what is left.
        delete banner;
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3a3a3a)); }
    // Owned by the scene; deleting a JUCE component also takes it out of its parent, so it is no
    // longer among the children when the base class is destroyed.
    SxAdvertisementClass* banner = nullptr;
};
} // namespace

TW_GALLERY_SECTION ("Notifications banner", [] { return std::make_unique<BannerScene>(); });

TW_GALLERY_SECTION ("E-mail sign-up dialog",
                    []
                    {
                        auto c = std::make_unique<SxComponent> ("signupScene");
                        c->setSize (340, 240);
                        auto* dialog = new SxEmailSignupDialog (nullptr);
                        // False stops the animations without jumping to their targets; the bounds
                        // set below decide the place, leaving a margin of 20 on each side.
                        dialog->animator.cancelAllAnimations (false);
                        c->addAndMakeVisible (dialog);
                        dialog->setBounds (20, 20, 300, 200);
                        dialog->nameBox->setText ("reader@example.org");
                        return c;
                    });
