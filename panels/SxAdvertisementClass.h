#pragma once
#include "toolkit/SxButtons.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxAdvertisementClass;
class SxCallOutBox;
class SxPropertySet;

// Opens a notification's page; the application implements it.
class SxAdvertisementCallback
{
public:
    virtual ~SxAdvertisementCallback() = default;
    virtual bool canOpenUrl() { return true; }
    virtual void openUrl (juce::String url) = 0;
};

namespace sxnotify
{
// Caps on what the maker's server may hand the banner. A feed is a few lines of text; the
// picture is shown at most 512 pixels wide.
constexpr juce::int64 maxFeedBytes = 64 * 1024;
constexpr juce::int64 maxPictureBytes = 4 * 1024 * 1024;
constexpr int maxPictureSide = 4096;
constexpr juce::int64 maxReminderRecordBytes = 8 * 1024 * 1024;
constexpr int maxReminderDepth = 4;
constexpr int maxReminders = 256;
constexpr int fetchTimeoutMs = 20000;

// True for a notification id that can name files: not empty, at most 128 characters, no path
// separators, no control characters, not "." or ".." and not starting with a dot. Other ids are
// still recorded as shown, but no file is ever made, read or deleted in their name.
bool isPlainFileName (const juce::String& id);

// Decodes a picture through the application's formats, its header read first so that a small
// file cannot make the decoder allocate a huge image: within maxPictureSide on both sides as it
// is, a larger JPEG reduced to fit, anything else larger gives a null image.
juce::Image decodeBoundedPicture (const void* data, size_t size);

// The content size of the call-out for a picture: its rectangle fitted into 512 x 512 with its
// aspect ratio, plus one pixel each way.
juce::Point<int> calloutContentSize (int pictureWidth, int pictureHeight);
} // namespace sxnotify

// One notification: where it came from, its id, picture, page and blacklist.
class SxBrivNotification : public juce::Button::Listener
{
public:
    explicit SxBrivNotification (juce::String sourceURL);
    ~SxBrivNotification() override;

    // Worker thread: fetches and reads the feed (nothing when sourceURL is empty). shouldCancel
    // ends a fetch early.
    void downloadNotificationFeed (std::function<bool()> shouldCancel = {});
    // Worker (or message thread for a reminder, which has its picture already): fetches and
    // decodes the picture unless the notification is blacklisted or already shown; on the message
    // thread it then makes the picture button too, so that showing may follow at once.
    void prepareNotificationImage (std::function<bool()> shouldCancel = {});
    // Message thread: the picture button, once the picture is ready (and the notification is
    // neither blacklisted nor shown); nothing when it exists already.
    void createImageButton();
    bool isBlacklisted() const;
    void readReminderRecord (const SxPropertySet& record);
    void writeReminderRecord (SxPropertySet& record) const;

    // The picture was clicked: open the page, then dismiss the banner.
    void buttonClicked (juce::Button*) override;

    SxAdvertisementCallback* callback = nullptr;
    SxAdvertisementClass* banner = nullptr;
    juce::String sourceURL;
    juce::String notificationID;
    juce::Image image;
    juce::String imageURL, navigateToURL, productID;
    std::vector<juce::String> blacklist;
    std::unique_ptr<SxImageButton> imageButton; // "mainImageButton"; moved into the call-out when shown
    juce::String blacklistString;
    // The reminder record this notification was read from (none for a feed's): it goes once the
    // notification has had its one chance to be shown, whatever its id.
    juce::File reminderRecordFile;

    JUCE_DECLARE_NON_COPYABLE (SxBrivNotification)
};

// The worker that fetches the feed and the picture of one notification.
class SxSetupBrivNotifications : public juce::Thread
{
public:
    SxSetupBrivNotifications (SxBrivNotification* notification, SxAdvertisementClass* banner);
    ~SxSetupBrivNotifications() override;
    void run() override;

private:
    SxBrivNotification* notification;
    SxAdvertisementClass* banner;
};

// The notifications banner: invisible itself, it fetches the maker's feed on a worker thread and
// shows the announced picture, once per notification id, in a call-out by the products button.
class SxAdvertisementClass : public juce::Component,
                             public juce::Button::Listener,
                             public juce::AsyncUpdater,
                             public SxControlChangedCallback
{
public:
    SxAdvertisementClass();
    ~SxAdvertisementClass() override;

    // The reminder records: regular files only (a pipe would hold the message thread), found
    // without following linked folders, at most maxReminderDepth folders deep and maxReminders
    // of them.
    virtual juce::Array<juce::File> listReminderFiles();
    virtual void loadReminders();
    virtual void showNotification (SxBrivNotification* notification);
    virtual juce::String notificationHookA() { return {}; }
    virtual void notificationHookB (juce::String) {}
    virtual void notificationHookC (juce::String) {}
    virtual bool notificationHookD() { return true; }
    virtual void checkForNotifications();
    virtual void closeNotification();
    virtual void dismissNotification();
    virtual bool isNotificationShown (SxBrivNotification* notification);
    virtual void markNotificationShown (SxBrivNotification* notification);
    virtual juce::String notificationFeedUrl();

    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component* sender) override;
    void handleAsyncUpdate() override;

    // The running application's bundle identifier, matched against blacklists.
    void setBundleIdentifier (const juce::String& identifier) { bundleIdentifier = identifier; }
    const juce::String& getBundleIdentifier() const noexcept { return bundleIdentifier; }

    // "Notifications/notification.plist" and "RemindNotifications" in the application folder.
    static juce::File shownListFile();
    static juce::File reminderFolder();

    // Whether a fetch is running (its worker exists and has not been collected).
    bool isFetching() const noexcept { return feedThread != nullptr; }
    SxBrivNotification* getCurrent() const noexcept { return current.get(); }

    SxAdvertisementCallback* callback = nullptr;
    SxComponent* calloutContent = nullptr;
    SxCallOutBox* callout = nullptr;
    std::unique_ptr<SxSetupBrivNotifications> feedThread;
    bool readRemindersSwitch = true;
    std::unique_ptr<SxBrivNotification> current;
    std::vector<std::unique_ptr<SxBrivNotification>> reminders;

protected:
    // The call-out around the content, pointing at target (in parent's coordinates); it reports
    // its closing through controlChanged with itself as the sender.
    virtual std::unique_ptr<SxCallOutBox> createCallout (SxComponent& content, juce::Rectangle<int> target,
                                                         juce::Component* parent);

private:
    void collectFeedThread();
    juce::String bundleIdentifier;
    void deleteCallout();
    // Both are children of other components while shown (the content of the call-out, the
    // call-out of the application component), so either may be deleted by its parent first.
    juce::Component::SafePointer<SxComponent> contentGuard;
    juce::Component::SafePointer<SxCallOutBox> calloutGuard;

    JUCE_DECLARE_NON_COPYABLE (SxAdvertisementClass)
};

// The same banner reading the second feed.
class SxShareMenuAdvertisementClass : public SxAdvertisementClass
{
public:
    juce::String notificationFeedUrl() override;
};
