/*
 * Drives the paged info panel through its public handlers: opening, turning pages, closing, and
 * signing up for mail. The fixture supplies a host window, a settings file in a temporary folder
 * and a safe pointer that turns null once the panel is deleted. Sign-up requests go to a
 * replaceable fetcher, so a test holds the completion callback and decides when, and with what
 * result, the answer arrives. That fetcher is static and has to be reset after each test.
 */
#include "toolkit/SxButtons.h"
#include "toolkit/SxUserSettings.h"
#include "toolkit_extra/SxInfoWizardController.h"
#include "toolkit_extra/WizardTestHost.h"
#include <gtest/gtest.h>
#include <memory>

using namespace tw::test;
using tw::platform::HttpsRequest;
using tw::platform::HttpsResult;

namespace
{
// Press position and current position are the same, in c's coordinates.
juce::MouseEvent pressAt (juce::Component& c, float x, float y)
{
    const juce::Point<float> at (x, y);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time::getCurrentTime(), at,
                             juce::Time::getCurrentTime(), 1, false);
}

std::vector<juce::Image> pages (int n)
{
    std::vector<juce::Image> result;
    for (int i = 0; i < n; ++i)
        result.emplace_back (juce::Image::RGB, 60, 40, true);
    return result;
}

struct InfoFixture : ::testing::Test
{
    // The fetchers set by the tests capture locals by reference, and those are gone by now, so the
    // static one is replaced by an empty function. The panel is dismissed only if a test has not
    // closed it already.
    ~InfoFixture() override
    {
        SxInfoWizardController::setFetcher ({});
        if (wizard != nullptr)
            wizard->dismiss();
    }
    SxInfoWizardController* open (int n, const juce::String& url = {})
    {
        wizard = SxInfoWizardController::open (pages (n), "news", true, url, { 680.0f, 460.0f });
        return wizard.getComponent();
    }

    // The folder is declared before the host because the host's settings file lies in it.
    TempFolder tmp;
    WizardTestHost host { tmp.file ("settings.plist") };
    juce::Component::SafePointer<SxInfoWizardController> wizard;
};
} // namespace

TEST_F (InfoFixture, ShowsOncePerNameAndIsModal)
{
    auto* w = SxInfoWizardController::open (pages (2), "first", false, {}, { 680.0f, 460.0f });
    ASSERT_NE (w, nullptr);
    // Handed to the safe pointer so the destructor can still close the panel if a check fails
    // early.
    wizard = w;
    EXPECT_EQ (host.shown.back(), w);
    EXPECT_EQ (w->getBounds(), juce::Rectangle<int> (160, 102, 680, 495)); // centred, page + 35
    // An empty string means the key exists with no value. A missing key reads as "<absent>", so
    // this shows the name was marked as seen on opening.
    EXPECT_EQ (host.storedValue (SxInfoWizardController::keyFor ("first")), "");
    w->dismiss();
    // The mark outlives the panel, so the same name gets null instead of a new wizard.
    EXPECT_EQ (SxInfoWizardController::open (pages (2), "first", false, {}, { 680.0f, 460.0f }), nullptr);
}

TEST_F (InfoFixture, OnePageHasNoDotsOrArrowsAndAClickOnThePictureCloses)
{
    auto* w = open (1);
    EXPECT_EQ (w->rightButton, nullptr);
    EXPECT_EQ (w->leftButton, nullptr);
    EXPECT_FALSE (w->pageHolder->isVisible());
    EXPECT_FALSE (w->urlButton->isVisible());                           // no url: no "More Info..."
    w->mouseDown (pressAt (*w, 10.0f, (float) w->getHeight() - 10.0f)); // the bottom strip: nothing
    ASSERT_NE (wizard.getComponent(), nullptr);
    // A click on the picture moves on to the next page. With one page there is none, so the panel
    // closes and deletes itself.
    w->mouseDown (pressAt (*w, 10.0f, 10.0f));
    EXPECT_EQ (wizard.getComponent(), nullptr);
    EXPECT_EQ (host.hidden.size(), 1u);
}

TEST_F (InfoFixture, PagesTurnByArrowsAndClicksButNeverInTheBottomStrip)
{
    auto* w = open (3, "https://example.invalid/more");
    EXPECT_TRUE (w->urlButton->isVisible());
    EXPECT_FALSE (w->leftButton->isEnabled());
    EXPECT_TRUE (w->rightButton->isEnabled());
    // The strip starts exactly at this y. The loop tries its first row, one inside and the last,
    // and the row just above it is the first that turns a page.
    const int strip = w->getHeight() - w->bottomBarHeight;
    for (int y : { strip, strip + 10, w->getHeight() - 1 })
        w->mouseDown (pressAt (*w, 100.0f, (float) y));
    EXPECT_EQ (w->pageIndex, 0);
    w->mouseDown (pressAt (*w, 100.0f, (float) strip - 1.0f));
    EXPECT_EQ (w->pageIndex, 1);
    w->buttonClicked (w->rightButton);
    EXPECT_EQ (w->pageIndex, 2);
    EXPECT_FALSE (w->rightButton->isEnabled());
    EXPECT_TRUE (w->leftButton->isEnabled());
    w->buttonClicked (w->rightButton); // the last page: nothing
    EXPECT_EQ (w->pageIndex, 2);
    w->buttonClicked (w->urlButton);
    // The host records the address instead of starting a browser.
    EXPECT_EQ (host.events, juce::StringArray ({ "open https://example.invalid/more" }));
    // The sign-up row shows on the last page only.
    EXPECT_TRUE (w->emailEditor->isVisible());
    w->buttonClicked (w->leftButton);
    EXPECT_FALSE (w->emailEditor->isVisible());
}

TEST_F (InfoFixture, SignUpIsConfirmedOnlyWhenTheServerTookIt)
{
    std::vector<HttpsRequest> sent;
    std::function<void (const HttpsResult&)> pending;
    // Nothing touches the network: the request is kept for inspection and the callback is held
    // back until the test calls it.
    SxInfoWizardController::setFetcher (
        [&] (const HttpsRequest& r, std::function<void (const HttpsResult&)> done)
        {
            sent.push_back (r);
            pending = std::move (done);
        });
    auto* w = open (2);
    w->buttonClicked (w->rightButton);
    w->emailEditor->setText ("");
    w->buttonClicked (w->submitButton);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].url.startsWith ("https://"));
    EXPECT_TRUE (sent[0].url.endsWith ("/style/js/newsletterparams.php"));
    ASSERT_EQ (sent[0].formFields.size(), 2u);
    EXPECT_EQ (sent[0].formFields[0].first, "email");
    EXPECT_EQ (sent[0].formFields[0].second, ""); // an empty field is still sent
    EXPECT_EQ (sent[0].formFields[1].first, "message");
    // The first request is still unanswered, so this press is dropped.
    w->buttonClicked (w->submitButton); // one request at a time
    EXPECT_EQ (sent.size(), 1u);

    HttpsResult failed;
    failed.status = HttpsResult::Status::failed;
    // A failed answer shows a message, stores nothing and frees the button for another try.
    pending (failed);
    ASSERT_NE (w->fadeMessage.getComponent(), nullptr);
    EXPECT_TRUE (
        dynamic_cast<juce::Label*> (w->fadeMessage.getComponent())->getText().startsWith ("Could not register"));
    EXPECT_EQ (host.storedValue ("SxInfoWizardPageSignedUp"), "<absent>");

    w->emailEditor->setText ("reader@example.org");
    w->buttonClicked (w->submitButton);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[1].formFields[0].second, "reader@example.org");
    HttpsResult ok;
    ok.status = HttpsResult::Status::ok;
    pending (ok);
    EXPECT_EQ (dynamic_cast<juce::Label*> (w->fadeMessage.getComponent())->getText(), "Registered");
    // The sign-up mark is written only now, after an ok answer.
    EXPECT_EQ (host.storedValue ("SxInfoWizardPageSignedUp"), "1");
}

TEST_F (InfoFixture, AnAnswerAfterTheWizardClosedIsIgnored)
{
    std::function<void (const HttpsResult&)> pending;
    SxInfoWizardController::setFetcher ([&] (const HttpsRequest&, std::function<void (const HttpsResult&)> done)
                                        { pending = std::move (done); });
    auto* w = open (1);
    w->buttonClicked (w->submitButton);
    w->dismiss();
    HttpsResult ok;
    ok.status = HttpsResult::Status::ok;
    pending (ok); // must not touch the deleted panel
    // Even an ok answer leaves no mark once the panel is gone.
    EXPECT_EQ (host.storedValue ("SxInfoWizardPageSignedUp"), "<absent>");
}
