#pragma once
#include "platform/HttpsFetch.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <functional>
#include <memory>
#include <vector>

class SxImageButton;
class SxImageComponent;
class SxThreeImageButton;

// A paged news panel over the middle of the application window: one picture per page, page dots,
// arrows, an optional "More Info..." button and, on the last page, a newsletter sign-up. It shows
// once per panel name and is modal until the user clicks past the last page, drops files on it
// or dismisses it; it owns itself and deletes itself when it closes.
class SxInfoWizardController : public SxComponent,
                               public juce::Button::Listener,
                               public juce::FileDragAndDropTarget,
                               public juce::TextEditor::Listener
{
public:
    // Shows the panel and runs a modal loop until it has closed.
    static void show (const std::vector<juce::Image>& pages, const juce::String& name, bool forceOpen,
                      const juce::String& url, juce::Point<float> pageSize);
    // Shows it as a modal pop-up without waiting; null when it was shown before and not forced.
    static SxInfoWizardController* open (const std::vector<juce::Image>& pages, const juce::String& name,
                                         bool forceOpen, const juce::String& url, juce::Point<float> pageSize);
    static juce::String keyFor (const juce::String& name) { return "SxInfoWizardControllerShouldOpen_" + name; }

    // How the sign-up request is made: started here, its result handed back on the message thread.
    // The default sends it through the HTTPS fetch layer; tests put their own in.
    using Fetcher =
        std::function<void (const tw::platform::HttpsRequest&, std::function<void (const tw::platform::HttpsResult&)>)>;
    static void setFetcher (Fetcher fetcher);
    // The sign-up request for an address: a form POST of "email" and "message" to the maker's
    // newsletter page.
    static tw::platform::HttpsRequest signUpRequest (const juce::String& email, const juce::String& message);

    ~SxInfoWizardController() override;

    virtual void rebuildOutline();
    virtual void updatePageDots();
    virtual void submitEmail();

    void paint (juce::Graphics& g) override;
    void resized() override { rebuildOutline(); }
    void mouseDown (const juce::MouseEvent& e) override;
    void buttonClicked (juce::Button* button) override;
    void dismiss() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override {}

    int pageIndex = 0;
    int bottomBarHeight = 35;
    std::vector<juce::Image> pages;
    SxImageButton* rightButton = nullptr;
    SxImageButton* leftButton = nullptr;
    SxThreeImageButton* urlButton = nullptr;
    juce::TextEditor* emailEditor = nullptr;
    juce::Component* signUpPartA = nullptr;
    juce::Component* signUpPartB = nullptr;
    juce::Button* submitButton = nullptr;
    std::vector<SxImageComponent*> pageDots;
    SxComponent* pageHolder = nullptr;
    EaseComponentAnimator animator;
    juce::Path outline;
    juce::String url;
    // The last fading message ("Registered", or why the sign-up failed); null before any.
    juce::Component::SafePointer<juce::Component> fadeMessage;

private:
    SxInfoWizardController (const std::vector<juce::Image>& pages, const juce::String& url,
                            juce::Point<float> pageSize);
    void close();
    void showSignUpRow();
    void signUpFinished (const tw::platform::HttpsResult& result);
    void showFadeMessage (const juce::String& text);

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    bool sending = false;
};
