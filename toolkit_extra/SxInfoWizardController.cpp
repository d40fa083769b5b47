/*
 * Shows a paged picture panel, once per name unless forced, and sends a newsletter sign-up from
 * its last page. open checks and sets the shown mark, creates the panel and makes it modal; show
 * also waits for it to close. Arrows and clicks on the page both end in buttonClicked, which moves
 * pageIndex and refreshes the rest from it. A sign-up goes from submitEmail through the installed
 * fetcher or the HTTPS default and comes back in signUpFinished, possibly after the panel is gone.
 * close and filesDropped delete the panel, so nothing may touch it after them.
 */
#include "toolkit_extra/SxInfoWizardController.h"
#include "imagecore/base/GenericAppServices.h"
#include "toolkit/SxButtons.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/SxUserSettings.h"

namespace
{
// Built on first use, whatever the order of static initialisation. It starts empty, which
// submitEmail takes as the sign to use fetchOverHttps.
SxInfoWizardController::Fetcher& fetcher()
{
    static SxInfoWizardController::Fetcher f;
    return f;
}

// Requests in flight; a finished one is dropped on the message thread after its callback.
std::vector<std::unique_ptr<tw::platform::HttpsFetchJob>>& jobs()
{
    static std::vector<std::unique_ptr<tw::platform::HttpsFetchJob>> j;
    return j;
}

// The list owns the job, so the request goes on after this call returns and after the panel that
// started it is deleted. Holding jobs by unique_ptr keeps the raw pointer valid when the vector
// grows or another entry is erased.
void fetchOverHttps (const tw::platform::HttpsRequest& request,
                     std::function<void (const tw::platform::HttpsResult&)> done)
{
    jobs().push_back (std::make_unique<tw::platform::HttpsFetchJob>());
    auto* job = jobs().back().get();
    job->start (request,
                [job, done] (const tw::platform::HttpsResult& result)
                {
                    done (result);
                    // The job is still inside its own callback here, so erasing it now would
                    // destroy it in the middle of the call. The later message looks it up by
                    // address because positions may have shifted since.
                    juce::MessageManager::callAsync (
                        [job]
                        {
                            auto& all = jobs();
                            for (auto it = all.begin(); it != all.end(); ++it)
                                if (it->get() == job)
                                {
                                    all.erase (it);
                                    break;
                                }
                        });
                });
}

juce::String appName()
{
    return GenericAppServices::getInstance().getAppName();
}

// The name is more than a label: buttonClicked picks its action by it. setImages resizes the
// button to its picture, so the bounds expression is applied last, once the parent it refers to is
// in place.
SxImageButton* makeArrow (juce::Component& parent, const juce::String& name, const juce::String& image,
                          const juce::String& bounds, juce::Button::Listener* listener)
{
    auto* b = new SxImageButton (name);
    const auto down = sxUiImage (image + "_down");
    b->setImages (true, true, true, sxUiImage (image), 1.0f, {}, down, 0.8f, {}, down, 1.0f, {});
    b->addListener (listener);
    parent.addAndMakeVisible (b);
    sxSetBoundsExpression (*b, bounds);
    return b;
}
} // namespace

// Passing an empty function brings the HTTPS default back.
void SxInfoWizardController::setFetcher (Fetcher f)
{
    fetcher() = std::move (f);
}

tw::platform::HttpsRequest SxInfoWizardController::signUpRequest (const juce::String& email,
                                                                  const juce::String& message)
{
    tw::platform::HttpsRequest request;
    request.url = tw::platform::makerUrl ("/style/js/newsletterparams.php");
    request.post = true;
    request.formFields = { { "email", email }, { "message", message } };
    return request;
}

void SxInfoWizardController::show (const std::vector<juce::Image>& pages, const juce::String& name, bool forceOpen,
                                   const juce::String& url, juce::Point<float> pageSize)
{
    // open gives null when the panel is not due, and the panel deletes itself on closing, so this
    // is a pointer that JUCE clears when the component goes.
    juce::Component::SafePointer<SxInfoWizardController> wizard (open (pages, name, forceOpen, url, pageSize));
    if (wizard != nullptr)
        wizard->runModalLoop();
}

SxInfoWizardController* SxInfoWizardController::open (const std::vector<juce::Image>& pages, const juce::String& name,
                                                      bool forceOpen, const juce::String& url,
                                                      juce::Point<float> pageSize)
{
    const auto key = keyFor (name);
    auto& settings = sxUserSettings();
    (void) settings.getBoolValue ("SxInfoWizardPageSignedUp", false);
    // A forced opening sets the mark too: a forced "News" panel marks
    // SxInfoWizardControllerShouldOpen_News, and a later unforced call for that name goes by it.
    if (! sxShouldShowOnce (key) && ! forceOpen)
        return nullptr;
    auto* wizard = new SxInfoWizardController (pages, url, pageSize);
    sxMarkShown (key);
    if (auto* host = SxServices::current().popups)
        host->showModalPopup (wizard, 0);
    else
        wizard->enterModalState (false, nullptr, false);
    return wizard;
}

SxInfoWizardController::SxInfoWizardController (const std::vector<juce::Image>& p, const juce::String& address,
                                                juce::Point<float> pageSize)
    : SxComponent (juce::String())
    , pages (p)
    , url (address)
{
    auto* host = SxServices::current().popups;
    auto* parent = host != nullptr ? host->getPopupParent() : nullptr;
    const int w = (int) pageSize.x, h = (int) pageSize.y + bottomBarHeight;
    if (parent != nullptr)
    {
        // The panel joins its parent first, because the bounds expression below names siblings by
        // their component ID. The literal 35 in that expression has to match bottomBarHeight.
        parent->addAndMakeVisible (this, -1);
        // Beside the effect panel and above the preset bar when the window has both; otherwise
        // centred.
        if (parent->findChildWithID ("effectControlComponent") != nullptr &&
            parent->findChildWithID ("presetControlComponent") != nullptr)
            setBounds ("((effectControlComponent.left) / 2) - 340, ((presetControlComponent.top) / 2) - 230, left + " +
                       juce::String (pageSize.x) + ", top + " + juce::String (pageSize.y) + " + 35");
        else
            setBounds (parent->getLocalBounds().withSizeKeepingCentre (w, h));
    }
    else
    {
        setSize (w, h);
    }
    repaint();

    const int n = (int) pages.size();
    // Dots are 9 wide on a pitch of 19, with no gap after the last: three pages give 47, with dots
    // at 0, 19 and 38.
    const int u = 19 * n - 10;
    pageHolder = new SxComponent ("wizardPageHolderComp");
    if (n > 1)
        addAndMakeVisible (pageHolder);
    sxSetBoundsExpression (
        *pageHolder, juce::String::formatted ("(parent.width / 2) - (%d / 2), parent.height - %d, left + %d, top + %d",
                                              u, 35, u, 35));
    for (int i = 0; i < n; ++i)
    {
        auto* dot = new SxImageComponent ("PageButton" + juce::String (i));
        pageHolder->addAndMakeVisible (dot);
        sxSetBoundsExpression (
            *dot, juce::String::formatted ("%d, (parent.height / 2) - (9/2) - 2, left + 9, top + 9", i * 19));
        dot->setImage (sxUiImage (i == 0 ? "BlueButton" : "BlueButtonDisabled"));
        pageDots.push_back (dot);
    }
    if (n <= 1)
    {
        // Kept for the dots' owner but never shown.
        pageHolder->setVisible (false);
        addChildComponent (pageHolder);
    }

    if (n > 1)
    {
        rightButton = makeArrow (*this, "rightButton", "ui_arrow-right",
                                 "parent.width - 51, parent.height - 35, left + 41, top + 30", this);
        leftButton =
            makeArrow (*this, "leftButton", "ui_arrow-left", "10, parent.height - 35, left + 41, top + 30", this);
        sxSetEnabled (*leftButton, false);
    }

    urlButton = new SxThreeImageButton ("urlButton", "More Info...", false);
    urlButton->addListener (this);
    if (url.isNotEmpty())
        addAndMakeVisible (urlButton);
    else
        addChildComponent (urlButton);
    sxSetBoundsExpression (*urlButton, "parent.width - 51 - 100 - 10, parent.height - 31, left + 100, top + 23");
    urlButton->setVisible (url.isNotEmpty());

    // The sign-up row: a caption, the address field and its button, shown on the last page just
    // above the bottom strip.
    auto* caption = new juce::Label ("signUpCaption", "Get news and tips:");
    caption->setFont (juce::Font (13.0f));
    caption->setColour (juce::Label::textColourId, juce::Colours::white);
    caption->setColour (juce::Label::backgroundColourId, juce::Colour (58, 58, 58).withAlpha (0.85f));
    // Clicks on the caption go through to the panel, where mouseDown treats them as clicks on the
    // page.
    caption->setInterceptsMouseClicks (false, false);
    signUpPartA = caption;
    addChildComponent (caption);
    emailEditor = new juce::TextEditor ("emailEditor");
    emailEditor->setTextToShowWhenEmpty ("your e-mail address", juce::Colours::grey);
    emailEditor->setInputRestrictions (254);
    emailEditor->addListener (this);
    addChildComponent (emailEditor);
    auto* submit = new SxThreeImageButton ("submitButton", "Sign Up", true);
    submit->addListener (this);
    submitButton = submit;
    signUpPartB = submit;
    addChildComponent (submit);
    // For a 600 by 435 panel the row starts at 366, leaving 8 pixels between the 26-high caption
    // and the strip at 400. The field then spans 145 to 490 and the button 500 to 590.
    const int rowY = h - bottomBarHeight - 34;
    caption->setBounds (10, rowY, 130, 26);
    emailEditor->setBounds (145, rowY + 2, juce::jmax (80, w - 145 - 110), 22);
    submit->setBounds (w - 100, rowY + 2, 90, 23);
    showSignUpRow();
}

// A running request may report back after this point; clearing the shared flag makes its callback
// skip signUpFinished on the deleted panel.
SxInfoWizardController::~SxInfoWizardController()
{
    *alive = false;
    if (emailEditor != nullptr)
        emailEditor->removeListener (this);
}

// A single-page panel is on its last page from the start, so the row can show at once. With no
// pages 0 is compared with -1 and the row stays hidden.
void SxInfoWizardController::showSignUpRow()
{
    const bool last = pageIndex == (int) pages.size() - 1;
    const bool signedUp = sxUserSettings().getBoolValue ("SxInfoWizardPageSignedUp", false);
    for (auto* c : { signUpPartA, (juce::Component*) emailEditor, signUpPartB })
        if (c != nullptr)
            c->setVisible (last && ! signedUp);
}

void SxInfoWizardController::rebuildOutline()
{
    repaint();
    outline.clear();
    const auto r = getLocalBounds().toFloat();
    const juce::Rectangle<float> inner (r.getX() + 2.0f, r.getY() + 2.0f, juce::jmax (0.0f, r.getWidth() - 4.0f),
                                        juce::jmax (0.0f, r.getHeight() - 4.0f));
    outline.addRoundedRectangle (inner, 10.0f);
}

void SxInfoWizardController::updatePageDots()
{
    for (size_t i = 0; i < pageDots.size(); ++i)
        pageDots[i]->setImage (sxUiImage ((int) i == pageIndex ? "BlueButton" : "BlueButtonDisabled"));
}

void SxInfoWizardController::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.saveState();
    // Clipping to the outline rounds the corners of the picture and also cuts the outer half off
    // the border, so about 1.5 of its 3 pixels show.
    g.reduceClipRegion (outline);
    g.setColour (juce::Colour (58, 58, 58));
    g.fillPath (outline);
    if (pageIndex >= 0 && pageIndex < (int) pages.size())
        g.drawImage (pages[(size_t) pageIndex],
                     juce::Rectangle<int> (0, 0, getWidth(), getHeight() - bottomBarHeight).toFloat());
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (3.0f));
    g.restoreState();
}

void SxInfoWizardController::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    const int n = (int) pages.size();
    // pageIndex is a public member, so it is brought into range first; with no pages the upper
    // bound becomes 0 rather than -1.
    pageIndex = juce::jlimit (0, juce::jmax (0, n - 1), pageIndex);
    const auto name = button->getName();
    if (name == "rightButton")
    {
        if (pageIndex >= n - 1)
            return;
        ++pageIndex;
    }
    else if (name == "leftButton")
    {
        if (pageIndex <= 0)
            return;
        --pageIndex;
    }
    else if (name == "urlButton")
    {
        if (auto* host = SxServices::current().webLinks)
        {
            if (url == "infoPage")
                host->openProductInfoPage();
            else
                host->openWebPage (url);
        }
        return;
    }
    else if (name == "submitButton")
    {
        submitEmail();
        return;
    }
    // What the panel shows is derived from pageIndex again here. The link and submit branches have
    // returned because they leave the page unchanged.
    if (leftButton != nullptr)
        sxSetEnabled (*leftButton, pageIndex > 0);
    if (rightButton != nullptr)
        sxSetEnabled (*rightButton, pageIndex < n - 1);
    updatePageDots();
    showSignUpRow();
    repaint();
}

void SxInfoWizardController::mouseDown (const juce::MouseEvent& e)
{
    if (e.y >= getHeight() - bottomBarHeight)
        return; // the bottom strip never turns or closes pages
    // With three pages, a click on page 0 or 1 goes to the next one and a click on page 2 closes
    // the panel.
    if (pageIndex < (int) pages.size() - 1)
    {
        if (rightButton != nullptr)
            buttonClicked (rightButton);
        return;
    }
    close();
}

// Modality ends before the object is deleted, by the same choice of host or own modal state as in
// open. The panel must live on the heap.
void SxInfoWizardController::close()
{
    if (auto* host = SxServices::current().popups)
        host->hideModalPopup (this);
    else if (isCurrentlyModal (false))
        exitModalState (0);
    delete this;
}

void SxInfoWizardController::dismiss()
{
    close();
}

// Accepts what the application's own drop target accepts, and nothing when there is no host or
// target.
bool SxInfoWizardController::isInterestedInFileDrag (const juce::StringArray& files)
{
    auto* host = SxServices::current().popups;
    auto* target = host != nullptr ? host->getApplicationDropTarget() : nullptr;
    return target != nullptr && target->isInterestedInFileDrag (files);
}

void SxInfoWizardController::filesDropped (const juce::StringArray& files, int x, int y)
{
    auto* host = SxServices::current().popups;
    // The panel stops being modal before the application takes the files, so anything the drop
    // opens does not come up behind a modal panel.
    if (host != nullptr)
        host->hideModalPopup (this);
    if (auto* target = host != nullptr ? host->getApplicationDropTarget() : nullptr)
        target->filesDropped (files, x, y);
    delete this;
}

void SxInfoWizardController::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (isShowing())
        grabKeyboardFocus();
    juce::Component::unfocusAllComponents();
    submitEmail();
}

void SxInfoWizardController::submitEmail()
{
    if (sending || emailEditor == nullptr)
        return;
    // Set before the request starts, since a fetcher may answer at once: signUpFinished would
    // clear the flag, and setting it afterwards would leave it stuck at true and block further
    // tries.
    sending = true;
    const auto request = signUpRequest (emailEditor->getText(), appName());
    // The callback holds its own reference to the flag, so the flag outlives the panel and can be
    // tested before this is used.
    auto done = [this, flag = alive] (const tw::platform::HttpsResult& result)
    {
        if (*flag)
            signUpFinished (result);
    };
    if (fetcher())
        fetcher() (request, done);
    else
        fetchOverHttps (request, done);
}

void SxInfoWizardController::signUpFinished (const tw::platform::HttpsResult& result)
{
    sending = false;
    if (! result.succeeded())
    {
        // Only a sign-up the server took is confirmed; the field stays for another try.
        showFadeMessage ("Could not register: " + tw::platform::describe (result.status));
        return;
    }
    // Stored before the fade, so that showSignUpRow keeps the row hidden if the user pages back
    // and forth, and later panels leave it out too.
    sxUserSettings().setValue ("SxInfoWizardPageSignedUp", true);
    sxSaveUserSettings();
    showFadeMessage ("Registered");
    for (auto* c : { (juce::Component*) emailEditor, signUpPartA, signUpPartB })
        if (c != nullptr)
            animator.fadeOut (c, 1000);
}

void SxInfoWizardController::showFadeMessage (const juce::String& text)
{
    // A new message replaces the one before. The safe pointer goes null when its label is deleted,
    // so the same label is not deleted twice.
    if (fadeMessage != nullptr)
        delete fadeMessage.getComponent();
    auto* message = new juce::Label ("sxInfoWizardFadeMessage", text);
    message->setJustificationType (juce::Justification::centred);
    message->setFont (juce::Font (20.0f, juce::Font::bold));
    message->setColour (juce::Label::textColourId, juce::Colours::white);
    message->setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha (0.6f));
    message->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (message);
    message->setBounds (getLocalBounds().withTrimmedBottom (bottomBarHeight));
    fadeMessage = message;
    animator.fadeOut (message, 800);
}
