/*
 * Puts the preference panels, the new-project controls, the wizards, the tips and the slide panel
 * into gallery sections. Sections that open pop-ups first make a WindowStandIn, which registers
 * itself as the popup service so that a pop-up can find its parent; they build and drive the
 * pop-up, then call release and return the window. Clicks are imitated by calling the handlers
 * directly, and animations are cut short where they would still be running, because no message
 * loop turns between the building and the return.
 */
#include "Gallery.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxPreferenceComponent.h"
#include "toolkit/SxSmallComponents.h"
#include "toolkit_extra/SxGenericSlideLayoutComponent.h"
#include "toolkit_extra/SxInfoWizardController.h"
#include "toolkit_extra/SxNewProjectControls.h"
#include "toolkit_extra/SxNewProjectWizard.h"
#include <memory>
#include "toolkit_extra/SxPictureWizards.h"
#include "toolkit_extra/SxPreferenceController.h"
#include "toolkit/SxLayout.h"
#include <memory>

namespace
{
// A dark stand-in for the application window that the pop-ups of one section are added to: it is
// the popup host only while the section is made, and modal requests are ignored so that the
// gallery stays usable.
class WindowStandIn : public SxComponent, public SxPopupService
{
public:
    WindowStandIn (int w, int h)
        : SxComponent ("windowStandIn")
    {
        setSize (w, h);
        asHost = std::make_unique<SxScopedServices> (SxServices { this });
    }
    ~WindowStandIn() override { asHost.reset(); }
    // Ends the registration while the window lives on. Each section that makes a window calls it
    // as its last step before returning, after which the destructor's reset finds nothing to do.
    void release() { asHost.reset(); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (120, 120, 120));
        g.setColour (juce::Colour (38, 40, 43));
        g.fillRect (0, 0, getWidth(), 34);
    }
    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    juce::Component* getPopupParent() override { return this; }

private:
    std::unique_ptr<SxScopedServices> asHost;
};

// A tip picture drawn here: a framed card with a heading and a line of text.
juce::Image tipPicture (int w, int h, juce::Colour tint, const juce::String& heading, const juce::String& line)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setGradientFill (
        juce::ColourGradient (tint.brighter (0.4f), 0.0f, 0.0f, tint.darker (0.6f), (float) w, (float) h, false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    // The rings are w / 10 across and w / 7 apart: at w 800 they start at x 100, 214, 328, 442 and
    // 557. Their top is at h / 2, below both text boxes: at h 600 those end at y 160 and 270, and
    // the rings start at 300.
    for (int i = 0; i < 5; ++i)
        g.drawEllipse ((float) (w / 8 + i * w / 7), (float) (h / 2), (float) (w / 10), (float) (w / 10), 3.0f);
    g.setColour (juce::Colours::white);
    // Both font sizes follow h, so pages of different sizes keep the same proportions: 600 gives a
    // heading of about 67 and a line of 37.5, 360 gives 40 and 22.5.
    g.setFont (juce::Font ((float) h / 9.0f, juce::Font::bold));
    g.drawFittedText (heading, 0, h / 10, w, h / 6, juce::Justification::centred, 1);
    g.setFont (juce::Font ((float) h / 16.0f));
    g.drawFittedText (line, w / 10, h / 4, w * 8 / 10, h / 5, juce::Justification::centred, 2);
    return image;
}

// Answers the new-project wizard's requests. createNewProject receives the settings as its own, so
// it has to delete them or they would leak; the other two requests are ignored.
struct NoOwner : public SxNewProjectWizardCallback
{
    void createNewProject (NewProjectSettings* s) override { delete s; }
    void newProjectWizardClosed (SxNewProjectWizard*) override {}
    void openProjectRequested (SxNewProjectWizard*) override {}
};
// The wizard gets this object's address and lives on after the section's lambda has returned,
// hence the static storage.
NoOwner noOwner;
} // namespace

TW_GALLERY_SECTION ("Preferences panel", (
                                             []
                                             {
                                                 auto panel = std::make_unique<SxPreferenceComponent>();
                                                 panel->setSize (450, 235);
                                                 return panel;
                                             }));

TW_GALLERY_SECTION ("Settings panel: image quality", (
                                                         []
                                                         {
                                                             auto panel = std::make_unique<SxPreferenceController>();
                                                             panel->setSize (300, 210);
                                                             panel->buildInterface();
                                                             return panel;
                                                         }));

TW_GALLERY_SECTION ("New-project size buttons and number boxes",
                    (
                        []
                        {
                            auto strip = std::make_unique<SxComponent> ("sizes");
                            strip->setSize (420, 100);
                            // Added first, so it lies behind the buttons and boxes that follow.
                            auto* back = new SxColorComponent();
                            back->setColor ((int) sxPackColour (58, 58, 58));
                            strip->addAndMakeVisible (back);
                            back->setBounds (0, 0, 420, 100);
                            // Bounds are x, y, width and height. Only "Wide" is selected, which
                            // puts the selected look beside the plain one.
                            const struct
                            {
                                const char* caption;
                                juce::Rectangle<int> bounds;
                                bool selected;
                            } buttons[] = { { "Square", { 10, 10, 55, 55 }, false },
                                            { "Tall", { 75, 5, 55, 75 }, false },
                                            { "Wide", { 140, 10, 75, 55 }, true },
                                            { "Custom", { 225, 10, 65, 60 }, false } };
                            for (const auto& b : buttons)
                            {
                                auto* button = new SxNewProjectImageSizeButton (b.caption, nullptr);
                                strip->addAndMakeVisible (button);
                                button->setBounds (b.bounds);
                                button->setSelected (b.selected, true);
                            }
                            // The boxes stand 30 apart: 2000 at y 15 and 1500 at y 45, each 20
                            // high, which leaves 10 between them.
                            for (int i = 0; i < 2; ++i)
                            {
                                auto* box = new SxNewProjectTextBoxItem (i == 0 ? "2000" : "1500", nullptr);
                                box->setBounds (305, 15 + i * 30, 90, 20);
                                box->buildInterface();
                                strip->addAndMakeVisible (box);
                            }
                            return strip;
                        }));

TW_GALLERY_SECTION ("New-project wizard",
                    (
                        []
                        {
                            // The window is 20 larger than the wizard each way, so a rim of 10
                            // pixels shows all round it.
                            auto window = std::make_unique<WindowStandIn> (870, 540);
                            std::vector<juce::Image> pages {
                                tipPicture (800, 600, juce::Colour (40, 90, 140), "Start from paper",
                                            "Pick a paper, a colour or your own picture as the ground."),
                                tipPicture (800, 600, juce::Colour (120, 60, 40), "Any size",
                                            "Square, tall, wide or your own width and height.")
                            };
                            auto* wizard =
                                new SxNewProjectWizard (&noOwner, pages, "https://www.brivane.example/tips",
                                                        { "Start from paper, colour or a picture of your own.",
                                                          "Choose a size, or drag an image here." });
                            window->addAndMakeVisible (wizard);
                            wizard->setBounds (10, 10, 850, 520);
                            wizard->buildInterface();
                            // The wizard need not open on the first page; with two pages, a single
                            // step back is enough to reach it.
                            if (wizard->tipIndex > 0)
                                wizard->controlChanged (wizard->leftButton); // the first page, its caption and arrows
                            // Chooses the wide size through the wizard's own handler, so that
                            // whatever a press sets in motion is set in motion here too.
                            wizard->controlChanged (wizard->wideButton);
                            // Passing true moves the animated components to their end positions at
                            // once, so the section shows the finished state and not the first
                            // frame.
                            wizard->animator.cancelAllAnimations (true);
                            window->release();
                            return window;
                        }));

TW_GALLERY_SECTION ("Info wizard", (
                                       []
                                       {
                                           auto window = std::make_unique<WindowStandIn> (760, 460);
                                           std::vector<juce::Image> pages {
                                               tipPicture (680, 360, juce::Colour (60, 70, 150), "What's new",
                                                           "Seven looks, each with its own presets."),
                                               tipPicture (680, 360, juce::Colour (30, 110, 110), "Stay in touch",
                                                           "Sign up below for news and tips.")
                                           };
                                           // open is not handed the window; the link between them
                                           // is the popup service that WindowStandIn registered,
                                           // so the window has to be made first and released last.
                                           // The size at the end is that of the page pictures
                                           // drawn above.
                                           auto* wizard = SxInfoWizardController::open (pages, "gallery", true,
                                                                                        "https://www.brivane.example",
                                                                                        { 680.0f, 360.0f });
                                           // The result of open is checked for null before a click
                                           // on rightButton is imitated to move on from the first
                                           // page.
                                           if (wizard != nullptr)
                                               wizard->buttonClicked (wizard->rightButton);
                                           window->release();
                                           return window;
                                       }));

TW_GALLERY_SECTION ("Picture wizard on its veil",
                    (
                        []
                        {
                            auto window = std::make_unique<WindowStandIn> (600, 380);
                            // The result is not kept: the wizard has its parent from the popup
                            // service, so this call has to come before release.
                            SxWizardController::open (tipPicture (440, 300, juce::Colour (150, 90, 30), "Drag to pan",
                                                                  "Hold the space bar and drag the photo."),
                                                      "gallery", true);
                            window->release();
                            return window;
                        }));

TW_GALLERY_SECTION ("Single picture tip and a tour call-out",
                    (
                        []
                        {
                            auto window = std::make_unique<WindowStandIn> (600, 380);
                            auto* target = new juce::TextButton ("Looks");
                            window->addAndMakeVisible (target);
                            target->setBounds (470, 60, 100, 28);
                            SxSingleWizardController::show (
                                tipPicture (360, 200, juce::Colour (90, 40, 120), "Tip", "Click to close."), "gallery",
                                true, false, 20, false);
                            // The box does not own its content; this keeps it for the gallery's life.
                            static std::unique_ptr<SxComponent> kept;
                            // Making the section again replaces the content of the run before,
                            // which is destroyed here.
                            kept = std::make_unique<SxComponent> (juce::String());
                            auto* content = kept.get();
                            // The string measured has to be the label's text word for word, or the
                            // box would be sized for a different tip.
                            const auto size =
                                SxPopupWizardController::measureTip ("Pick a look here, then a preset below.");
                            content->setSize (size.getWidth(), size.getHeight());
                            // A component keeps only a reference to its look-and-feel and does not
                            // own it, so this one is static to outlast the lambda.
                            static SxPopupWizardControllerLookAndFeel look;
                            auto* label = new juce::Label ("tipLabel", "Pick a look here, then a preset below.");
                            label->setLookAndFeel (&look);
                            label->setBorderSize ({ 5, 5, 5, 5 });
                            label->setFont (juce::Font (15.0f));
                            label->setColour (juce::Label::textColourId, juce::Colours::white);
                            content->addAndMakeVisible (label);
                            // The content has its measured size by now; before setSize its local
                            // bounds would be empty.
                            label->setBounds (content->getLocalBounds());
                            // target is a direct child of the window, so its bounds are already in
                            // the window's coordinates: 470, 60, 100 by 28. A target nested deeper
                            // would need its bounds converted first.
                            new SxWizardCallOutBox (content, target->getBounds(), window.get(), false);
                            window->release();
                            return window;
                        }));

TW_GALLERY_SECTION (
    "Slide layout panel, open",
    (
        []
        {
            auto window = std::make_unique<WindowStandIn> (620, 420);
            auto* slide = new SxGenericSlideLayoutComponent ("gallerySlide", "More Choices");
            slide->title = "Choices";
            for (const char* text : { "First choice", "Second choice", "Third choice", "Fourth choice" })
            {
                auto* b = new SxCheckbox (text, text, nullptr);
                b->setSize (200, 22);
                slide->layout->addComponent (b);
            }
            window->addAndMakeVisible (slide);
            slide->setBounds (20, 60, 250, 30);
            slide->buildInterface();
            // The panel is placed and built before it is toggled. It starts closed, so one call
            // opens it and a second would close it again.
            slide->togglePanel();
            // Carries the opening movement to its end, with the components at their final bounds.
            slide->animator.cancelAllAnimations (true);
            // A timer would make this call later, from the message loop. Making it by hand, once
            // the animation is finished, gives the panel its resting open state before the section
            // is returned.
            slide->timerCallback (SxGenericSlideLayoutComponent::restOpenTimer);
            window->release();
            return window;
        }));
