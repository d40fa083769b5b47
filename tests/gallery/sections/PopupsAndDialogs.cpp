/*
 * Builds framed panels, call-outs, alerts, naming dialogs and a pop-over list as still pictures
 * for the gallery. Every section makes a PopupStage of a fixed size, fills it and returns it to
 * the gallery. Panels and call-outs are given the stage directly as their parent, while alerts,
 * dialogs and the pop-over list are created or opened inside buildAsHost(), where they find the
 * stage through the popup service. Alerts and dialogs start an animation when built, so it is
 * finished by hand before the stage is returned. Content that a pop-up shows but does not own is
 * kept in the stage's ownedContent.
 */
#include "Gallery.h"
#include "toolkit/SxAlerts.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxNamingDialog.h"
#include "toolkit/SxPanels.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxServices.h"
#include <memory>

namespace
{
// A small stand-in for the application window: pop-ups that attach themselves to the popup host
// are built while this stage is the host, then shown landed (no slide, not modal).
class PopupStage : public SxComponent, public SxPopupService
{
public:
    PopupStage (int w, int h)
        : SxComponent ("popupStage")
    {
        setSize (w, h);
    }

    // Builds whatever make() creates with this stage as the popup host.
    template <typename Make>
    void buildAsHost (Make&& make)
    {
        // This has to be a named local: it keeps the stage registered as popup host until make()
        // has returned, whereas an unnamed temporary would be gone before make() ran. Anything in
        // make() that looks up the host must therefore do so during the call, not later from a
        // timer or a callback.
        SxScopedServices asHost { SxServices { this } };
        make();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3a3d42)); }

    // Requests to go modal end here, so drawing a pop-up in the gallery enters no modal state
    // through the stage.
    void showModalPopup (juce::Component*, int) override {}
    void hideModalPopup (juce::Component*) override {}
    // Pop-ups add themselves to the component returned here, which puts them inside the stage and
    // so inside the picture.
    juce::Component* getPopupParent() override { return this; }

    // Keeps alive what a call-out or list shows, since those are handed a plain pointer. As a
    // member of the derived class it is destroyed before the SxComponent base, so the content
    // takes itself off its parent while that base still exists.
    std::unique_ptr<juce::Component> ownedContent;
};

// A centred note used as the body of the call-outs. It sets its own size on construction, so the
// size is already known when a call-out is built around it.
class NoteContent : public juce::Component
{
public:
    explicit NoteContent (juce::String t)
        : text (std::move (t))
    {
        setSize (220, 70);
    }
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (250, 250, 250));
        g.setFont (14.0f);
        // The text gets 208 by 58 pixels (220 by 70 less 6 on each side) and at most three lines;
        // JUCE squeezes or shortens text that does not fit.
        g.drawFittedText (text, getLocalBounds().reduced (6), juce::Justification::centred, 3);
    }
    juce::String text;
};
} // namespace

TW_GALLERY_SECTION ("Panels: framed panel with title",
                    []
                    {
                        auto stage = std::make_unique<PopupStage> (320, 200);
                        auto* panel = new SxPanelComponent (false, false);
                        stage->addAndMakeVisible (panel);
                        // The bounds leave a margin of 10 on all four sides of the 320 by 200
                        // stage. Bounds and title are both in place before buildPanel() is called.
                        panel->setBounds (10, 10, 300, 180);
                        panel->setTitle ("Framed panel");
                        panel->buildPanel();
                        return stage;
                    });

TW_GALLERY_SECTION ("Panels: extra bottom margin",
                    []
                    {
                        auto stage = std::make_unique<PopupStage> (320, 200);
                        // The second flag is what sets this panel apart from the one in the
                        // section before; position, size and build order are the same.
                        auto* panel = new SxPanelComponent (false, true);
                        stage->addAndMakeVisible (panel);
                        panel->setBounds (10, 10, 300, 180);
                        panel->setTitle ("Bottom margin");
                        panel->buildPanel();
                        return stage;
                    });

TW_GALLERY_SECTION ("Panels: dialog panel with its title strip",
                    []
                    {
                        auto stage = std::make_unique<PopupStage> (320, 200);
                        auto* panel = new SxDialogPanelComponent();
                        stage->addAndMakeVisible (panel);
                        panel->setBounds (10, 10, 300, 180);
                        panel->buildPanel();
                        panel->buildTitleStrip(); // a flat strip over the title bar (and its title)
                        return stage;
                    });

TW_GALLERY_SECTION ("Call-out: below a button",
                    []
                    {
                        auto stage = std::make_unique<PopupStage> (420, 220);
                        auto* target = new juce::TextButton ("Target");
                        stage->addAndMakeVisible (target);
                        // The button's centre is at x = 210, the middle of the 420 wide stage, and
                        // 184 pixels remain below its lower edge at y = 36, enough for the 70 high
                        // note.
                        target->setBounds (160, 10, 100, 26);
                        stage->ownedContent = std::make_unique<NoteContent> ("A call-out pointing at the button");
                        // The rectangle is in the coordinates of the button's parent, which is the
                        // stage, and the stage is also the parent passed here. A button nested
                        // deeper would need its bounds converted first.
                        new SxCallOutBox (stage->ownedContent.get(), target->getBounds(), stage.get(), false);
                        return stage;
                    });

TW_GALLERY_SECTION ("Call-out: sideways, beside a button near the right edge",
                    []
                    {
                        auto stage = std::make_unique<PopupStage> (420, 220);
                        auto* target = new juce::TextButton ("Target");
                        stage->addAndMakeVisible (target);
                        // The button ends at x = 410, 10 pixels short of the stage's right edge,
                        // and has 310 pixels free to its left. The note is 220 wide, so it has
                        // room on the left side and none on the right.
                        target->setBounds (310, 95, 100, 26);
                        stage->ownedContent = std::make_unique<NoteContent> ("Opens to the left or the right only");
                        new SxHorizontalCallOutBox (stage->ownedContent.get(), target->getBounds(), stage.get(), false);
                        return stage;
                    });

TW_GALLERY_SECTION ("Alerts: one button",
                    []
                    {
                        auto stage = std::make_unique<PopupStage> (640, 200);
                        stage->buildAsHost (
                            [&]
                            {
                                auto* alert = new SxAlertComponent (
                                    "ExceededLayers", "Too Many Layers",
                                    "Cannot add this as it will exceed the maximum number of layers.", nullptr);
                                // Passing true moves the animated components straight to their end
                                // positions, so the alert is drawn where it would come to rest
                                // instead of part of the way there.
                                alert->animator.cancelAllAnimations (true);
                                // Runs the step of timer 1 by hand, so the picture does not depend
                                // on the message loop firing that timer before it is drawn.
                                alert->timerCallback (1);
                            });
                        return stage;
                    });

TW_GALLERY_SECTION ("Alerts: three buttons",
                    []
                    {
                        auto stage = std::make_unique<PopupStage> (640, 200);
                        stage->buildAsHost (
                            [&]
                            {
                                // Only a name, a title and a message are passed as text, so the
                                // three buttons come from the class itself. Settling it takes the
                                // same two steps as the one-button alert.
                                auto* alert = new SxPluginAlertComponent (
                                    "pluginQuitAlert", "Quit or Apply?",
                                    "Plugin is active, would you like to Quit or Apply?", nullptr);
                                alert->animator.cancelAllAnimations (true);
                                alert->timerCallback (1);
                            });
                        return stage;
                    });

TW_GALLERY_SECTION ("Naming dialog",
                    []
                    {
                        auto stage = std::make_unique<PopupStage> (460, 150);
                        stage->buildAsHost (
                            [&]
                            {
                                auto* dialog = new SxNamingDialog ("savePresetDialog", nullptr, "Name your preset");
                                dialog->animator.cancelAllAnimations (true);
                                // The text goes in after the dialog has been moved to its end
                                // position. Unlike the alerts, the dialog needs no timer step
                                // here.
                                dialog->nameBox->setText ("Sunset warm 2");
                            });
                        return stage;
                    });

TW_GALLERY_SECTION ("Naming dialog: pasted line breaks left out, and said so",
                    []
                    {
                        auto stage = std::make_unique<PopupStage> (460, 150);
                        stage->buildAsHost (
                            [&]
                            {
                                auto* dialog = new SxNamingDialog ("savePresetDialog", nullptr, "Name your preset");
                                dialog->animator.cancelAllAnimations (true);
                                // JUCE's text editor puts pasted text in through
                                // insertTextAtCaret(), so this follows the route of a real paste,
                                // which setText() in the section before does not. The sample holds
                                // a carriage return with a line feed, and a tab.
                                dialog->nameBox->insertTextAtCaret ("Sunset\r\nwarm\t2");
                            });
                        return stage;
                    });

TW_GALLERY_SECTION (
    "Pop-over list: open below its button",
    []
    {
        auto stage = std::make_unique<PopupStage> (300, 260);
        auto* target = new juce::TextButton ("Open");
        stage->addAndMakeVisible (target);
        target->setBounds (100, 10, 100, 26);
        auto combo = std::make_unique<SxPopoverComboBox> ("openProjectImageComboBox", 140, 150, true);
        // The five rows are added before showPopover(), so the list opens with them in place. Only
        // the opening needs the stage as host; the combo box itself is built outside
        // buildAsHost().
        for (const char* text : { "Open Image", "Open Project", "Open Recent", "Open Sample", "Import" })
            combo->addItem (text);
        stage->buildAsHost ([&] { combo->showPopover (target); });
        // The second row as if the pointer were over it.
        combo->items[1].button->setState (juce::Button::buttonOver);
        // Comes last because the move leaves combo null. Without it the combo box would be
        // destroyed at the end of this lambda, before the stage is drawn.
        stage->ownedContent = std::move (combo);
        return stage;
    });
