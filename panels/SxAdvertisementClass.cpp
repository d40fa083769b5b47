/*
 * Shows a picture notification in a call-out, taken from reminder records on disk or from a feed
 * fetched on a worker thread, and remembers on disk which ids have been dismissed.
 * checkForNotifications starts one cycle on the message thread. The worker fills the current
 * notification and triggers an async update; its handler first collects the worker, then checks
 * the result and shows it. A click on the picture or a change reported by the call-out ends in
 * buttonClicked, which marks the id as shown and removes the content before the call-out. The
 * worker uses plain pointers, so it must end before the notification or the banner goes.
 */
#include "panels/SxAdvertisementClass.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "platform/HttpsFetch.h"
#include "platform/OwnFiles.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxServices.h"
#include <algorithm>

namespace sxnotify
{
// Ids come from feeds and records and become part of file names, so path separators, colons,
// control characters and a leading dot are refused. "spring-12" passes; "../x", "a/b" and an empty
// id do not.
bool isPlainFileName (const juce::String& id)
{
    if (id.isEmpty() || id.length() > 128 || id.startsWithChar ('.'))
        return false;
    for (auto c : id)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

juce::Image decodeBoundedPicture (const void* data, size_t size)
{
    // Both the sides and the pixel count are bounded; the cast makes the product a 64-bit one
    // before it can overflow.
    return tw::loadImageWithinLimits (data, size, { maxPictureSide, (juce::int64) maxPictureSide * maxPictureSide });
}

juce::Point<int> calloutContentSize (int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return { 1, 1 };
    // The picture's box, inclusive edges, fitted into the 512 x 512 frame.
    FloatBox box (0.0f, 0.0f, (float) pictureWidth, (float) pictureHeight);
    box.fitCentred (FloatBox (0.0f, 0.0f, 512.0f, 512.0f));
    // The + 1 counts both edges: a fitted box running from 0 to 512 gives 513.
    return { (int) (box.right - box.left) + 1, (int) (box.bottom - box.top) + 1 };
}
} // namespace sxnotify

namespace
{
juce::String feedText (const SxPropertySet& set, const char* key)
{
    return set.getValue (key, {});
}

// The notification's reminder files, only for ids that are plain names.
juce::File reminderFile (const SxBrivNotification& notification, const char* extension)
{
    // Callers get an empty File for such an id and must check for it before deleting.
    if (! sxnotify::isPlainFileName (notification.notificationID))
        return {};
    return SxAdvertisementClass::reminderFolder().getChildFile (notification.notificationID + extension);
}

SxPropertySet readShownList()
{
    // A list that is absent, too large or not a property list reads as empty, so no id counts as
    // shown.
    SxPropertySet list;
    if (const auto text =
            tw::platform::readRegularTextFile (SxAdvertisementClass::shownListFile(), sxnotify::maxReminderRecordBytes))
        if (auto xml = parsePlistText (*text))
            list.loadFromPlist (*xml);
    return list;
}

// Searches depth first: each child is compared before its own children, and the first match wins.
// The parent itself is not compared.
juce::Component* findByName (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name || child->getComponentID() == name)
            return child;
        if (auto* found = findByName (*child, name))
            return found;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<SxCallOutBox> SxAdvertisementClass::createCallout (SxComponent& content, juce::Rectangle<int> target,
                                                                   juce::Component* parent)
{
    if (parent == nullptr)
        return nullptr; // never a window of its own
    // The caller owns the box. showNotification releases it into callout and keeps a guard beside
    // it, because the parent may delete it first.
    auto box = std::make_unique<SxCallOutBox> (&content, target, parent, false);
    box->ownerCallback = this;
    return box;
}

//==============================================================================
SxBrivNotification::SxBrivNotification (juce::String source)
    : sourceURL (std::move (source))
{
}

SxBrivNotification::~SxBrivNotification() = default;

// Blocks until the reply is in or shouldCancel answers true, so it belongs on the worker. On a
// failed fetch or an unreadable feed the fields stay as they were, and handleAsyncUpdate then
// finds no id and shows nothing.
void SxBrivNotification::downloadNotificationFeed (std::function<bool()> shouldCancel)
{
    if (sourceURL.isEmpty())
        return;
    tw::platform::HttpsRequest request;
    request.url = sourceURL;
    request.maxResponseBytes = sxnotify::maxFeedBytes;
    request.timeoutMs = sxnotify::fetchTimeoutMs;
    const auto result = tw::platform::fetchNow (request, std::move (shouldCancel));
    if (! result.succeeded())
        return;
    auto xml = parsePlistText (result.bodyAsText());
    if (xml == nullptr)
        return;
    SxPropertySet feed;
    feed.loadFromPlist (*xml);
    notificationID = feedText (feed, "notificationID");
    imageURL = feedText (feed, "imageURL");
    navigateToURL = feedText (feed, "navigateToURL");
    blacklistString = feedText (feed, "blacklist");
    if (blacklistString.isNotEmpty())
    {
        juce::StringArray pieces;
        // "com.a, com.b" gives two entries, the second trimmed of its space.
        pieces.addTokens (blacklistString, ",", {});
        for (const auto& piece : pieces)
            blacklist.push_back (piece.trim());
    }
}

bool SxBrivNotification::isBlacklisted() const
{
    // An entry matches anywhere in the identifier, whatever the case: "com.example" covers
    // "com.Example.paint". Without a banner the identifier is empty.
    const auto identifier = (banner != nullptr ? banner->getBundleIdentifier() : juce::String()).trim().toLowerCase();
    for (const auto& entry : blacklist)
        if (identifier.containsIgnoreCase (entry.trim().toLowerCase()))
            return true;
    return false;
}

void SxBrivNotification::prepareNotificationImage (std::function<bool()> shouldCancel)
{
    // Needs the id and blacklist, so the feed or record must have been read first; a notification
    // that will not be shown costs no picture download.
    if (isBlacklisted() || (banner != nullptr && banner->isNotificationShown (this)))
        return;
    // A picture that came with a reminder is kept and not fetched again.
    if (image.isNull() && imageURL.isNotEmpty())
    {
        tw::platform::HttpsRequest request;
        request.url = imageURL;
        request.maxResponseBytes = sxnotify::maxPictureBytes;
        request.timeoutMs = sxnotify::fetchTimeoutMs;
        const auto result = tw::platform::fetchNow (request, std::move (shouldCancel));
        if (result.succeeded())
            image = sxnotify::decodeBoundedPicture (result.body.getData(), result.body.getSize());
    }
    // The picture button is the last step of preparing. Components are made on the message thread
    // only: on the worker it is made there when the banner's update arrives.
    if (juce::MessageManager::existsAndIsCurrentThread())
        createImageButton();
}

void SxBrivNotification::createImageButton()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // May be called repeatedly: handleAsyncUpdate and showNotification both do, and a button
    // already made is kept. The shown list is asked again because it may have changed since the
    // picture was fetched.
    if (image.isNull() || imageButton != nullptr || isBlacklisted() ||
        (banner != nullptr && banner->isNotificationShown (this)))
        return;
    auto button = std::make_unique<SxImageButton> ("mainImageButton");
    button->setComponentID ("mainImageButton");
    // The same untinted picture serves all three states, and the threshold of 0 makes transparent
    // pixels clickable as well.
    button->setImages (true, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f,
                       juce::Colours::transparentBlack, image, 1.0f, juce::Colours::transparentBlack, 0.0f);
    // The button calls back into this notification, which must therefore outlive it.
    // checkForNotifications sees to that by not replacing current while content is up.
    button->addListener (this);
    imageButton = std::move (button);
}

void SxBrivNotification::readReminderRecord (const SxPropertySet& record)
{
    notificationID = record.getValue ("notificationID", {});
    // Without an id the picture is not decoded, as handleAsyncUpdate would refuse the notification
    // anyway. If the text is not valid Base64 the image stays null, and prepareNotificationImage
    // can still fetch it from imageURL.
    if (record.containsKey ("image") && notificationID.isNotEmpty())
    {
        juce::MemoryOutputStream decoded;
        if (juce::Base64::convertFromBase64 (decoded, record.getValue ("image", {})))
            image = sxnotify::decodeBoundedPicture (decoded.getData(), decoded.getDataSize());
    }
    blacklistString = record.getValue ("blacklist", {});
    sourceURL = record.getValue ("notificationURL", {});
    notificationID = record.getValue ("notificationID", {});
    imageURL = record.getValue ("imageURL", {});
    navigateToURL = record.getValue ("navigateToURL", {});
    productID = record.getValue ("productID", {});
}

void SxBrivNotification::writeReminderRecord (SxPropertySet& record) const
{
    record.setString ("notificationID", notificationID);
    if (image.getWidth() > 0 && image.getHeight() > 0)
    {
        // The starting size is a guess of a quarter byte per pixel, 30000 bytes for 400 x 300; the
        // stream grows if the JPEG needs more.
        juce::MemoryOutputStream jpeg ((size_t) ((double) image.getWidth() * image.getHeight() * 0.25));
        tw::JPEGImageFormat format;
        format.setQuality (0.8f);
        // When encoding fails the key is left out, and a reader of the record falls back on
        // imageURL.
        if (format.writeImageToStream (image, jpeg))
            record.setString ("image", juce::Base64::toBase64 (jpeg.getData(), jpeg.getDataSize()));
    }
    record.setString ("blacklist", blacklistString);
    record.setString ("notificationURL", sourceURL);
    record.setString ("notificationID", notificationID);
    record.setString ("imageURL", imageURL);
    record.setString ("navigateToURL", navigateToURL);
    record.setString ("productID", productID);
}

void SxBrivNotification::buttonClicked (juce::Button*)
{
    // The banner may delete this notification while dismissing; nothing of it is used after.
    if (callback != nullptr)
        callback->openUrl (navigateToURL);
    if (banner != nullptr)
        banner->dismissNotification();
}

//==============================================================================
SxSetupBrivNotifications::SxSetupBrivNotifications (SxBrivNotification* n, SxAdvertisementClass* b)
    : juce::Thread ({})
    , notification (n)
    , banner (b)
{
}

SxSetupBrivNotifications::~SxSetupBrivNotifications()
{
    // Waits without a time limit. The fetches poll the exit flag through cancelled, which is what
    // lets the wait end early.
    stopThread (-1);
}

void SxSetupBrivNotifications::run()
{
    auto cancelled = [this] { return threadShouldExit(); };
    // The order matters: the feed supplies the id, blacklist and picture address that the next
    // step works from.
    notification->downloadNotificationFeed (cancelled);
    notification->prepareNotificationImage (cancelled);
    // Triggered even when nothing was fetched, because the handler is what collects this thread.
    // Otherwise feedThread would stay set and block later checks.
    banner->triggerAsyncUpdate();
}

//==============================================================================
SxAdvertisementClass::SxAdvertisementClass()
    : juce::Component (juce::String())
{
}

SxAdvertisementClass::~SxAdvertisementClass()
{
    cancelPendingUpdate();
    if (feedThread != nullptr)
    {
        feedThread->signalThreadShouldExit();
        feedThread.reset(); // waits for the worker to end
    }
    // The worker may have triggered another update while it was ending, after the first cancel;
    // none may be pending once this object is gone.
    cancelPendingUpdate();
    // The content goes before the call-out that holds it, as in buttonClicked.
    closeNotification();
    deleteCallout();
}

void SxAdvertisementClass::deleteCallout()
{
    // The call-out is a child of the application component, which may have deleted it already.
    if (auto* box = calloutGuard.getComponent())
    {
        // A box that dismissed itself has already left its modal state.
        if (auto* host = SxServices::current().popups; host != nullptr && ! box->dismissed)
            host->hideModalPopup (box);
        // By now the host has let go of a box that was still modal, so it is not left holding a
        // deleted one.
        delete box;
    }
    calloutGuard = nullptr;
    callout = nullptr;
}

juce::File SxAdvertisementClass::shownListFile()
{
    return GenericAppServices::getInstance()
        .getApplicationDataFolder()
        .getChildFile ("Notifications")
        .getChildFile ("notification.plist");
}

juce::File SxAdvertisementClass::reminderFolder()
{
    return GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("RemindNotifications");
}

juce::String SxAdvertisementClass::notificationFeedUrl()
{
    return tw::platform::makerUrl ("/notify/WinOS.brivNotification");
}

juce::String SxShareMenuAdvertisementClass::notificationFeedUrl()
{
    return tw::platform::makerUrl ("/notify/v2/WinOS.brivNotification");
}

juce::Array<juce::File> SxAdvertisementClass::listReminderFiles()
{
    tw::platform::FolderScan scan;
    // Depth and number are bounded, so a crowded folder cannot hold up the message thread for
    // long; files past the limit are not seen in this call.
    scan.pattern = "*.brivNotification";
    scan.maxDepth = sxnotify::maxReminderDepth;
    scan.maxFiles = sxnotify::maxReminders;
    auto files = tw::platform::listRegularFiles (reminderFolder(), scan);
    // The folder's order is the file system's; sorted, the same records come first every time.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    return files;
}

void SxAdvertisementClass::loadReminders()
{
    for (const auto& file : listReminderFiles())
    {
        const auto text = tw::platform::readRegularTextFile (file, sxnotify::maxReminderRecordBytes);
        auto xml = text ? parsePlistText (*text) : nullptr;
        if (xml == nullptr)
        {
            // Too large or not a property list: it could never be shown, so it is not read again
            // at every check.
            file.deleteFile();
            continue;
        }
        SxPropertySet record;
        record.loadFromPlist (*xml);
        auto reminder = std::make_unique<SxBrivNotification> (juce::String());
        reminder->banner = this;
        reminder->callback = callback;
        reminder->readReminderRecord (record);
        // The file's name need not match the id inside it, so the path is remembered for deleting
        // it later.
        reminder->reminderRecordFile = file;
        // A record read at an earlier check is not queued twice.
        const bool queued = std::any_of (reminders.begin(), reminders.end(),
                                         [&] (const auto& r) { return r->notificationID == reminder->notificationID; });
        // Records with an empty id compare equal too, so at most one of them waits in the queue.
        // The file of a dropped duplicate stays on disk.
        if (! queued)
            reminders.push_back (std::move (reminder));
    }
}

void SxAdvertisementClass::checkForNotifications()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // One cycle at a time: a check while a fetch runs or a notification is up does nothing.
    if (feedThread != nullptr || calloutContent != nullptr)
        return;

    // Records are read at every check; duplicates are dropped by id.
    if (readRemindersSwitch)
        loadReminders();

    // With an empty address the check ends here, and reminders just loaded stay queued.
    const auto url = notificationFeedUrl();
    if (url.isEmpty())
        return;

    current = std::make_unique<SxBrivNotification> (url);
    current->banner = this;
    current->callback = callback;

    if (! reminders.empty())
    {
        // One reminder is taken per check, from the back. With files a, b and c the queue is a, b,
        // c and c comes first; at the next check a and b are already queued and b follows.
        current = std::move (reminders.back());
        reminders.pop_back();
        // A reminder has one chance: its files go now, whether it can be shown or not.
        const auto picture = reminderFile (*current, ".brivPicture");
        // A picture file beside the record takes the place of the picture inside it. If it does
        // not decode, the image is null and the call below can fetch it again.
        if (const auto bytes = tw::platform::readRegularFile (picture, sxnotify::maxPictureBytes))
            current->image = sxnotify::decodeBoundedPicture (bytes->getData(), bytes->getSize());
        if (picture != juce::File())
            picture.deleteFile();
        if (auto record = reminderFile (*current, ".brivNotification"); record != juce::File())
            record.deleteFile();
        // Often the same file as the record just deleted, in which case this does nothing.
        current->reminderRecordFile.deleteFile();
        // This is the message thread, so the button is made in the same call.
        current->prepareNotificationImage();
        if (current->image.isValid())
            triggerAsyncUpdate();
        // A reminder uses up this check even when it has no picture; the feed is asked once the
        // queue is empty.
        return;
    }

    // A notification made from the address has no id until its feed is read, so this lets the
    // worker start. The check that counts follows in prepareNotificationImage and
    // handleAsyncUpdate.
    if (! isNotificationShown (current.get()))
    {
        feedThread = std::make_unique<SxSetupBrivNotifications> (current.get(), this);
        feedThread->startThread();
    }
}

void SxAdvertisementClass::collectFeedThread()
{
    if (feedThread != nullptr)
    {
        feedThread->stopThread (-1); // it has triggered this update as its last step
        // Clearing the pointer allows the next check to start a cycle.
        feedThread.reset();
    }
}

void SxAdvertisementClass::handleAsyncUpdate()
{
    // Comes first because the lines below read fields the worker writes; after this it has ended.
    // For a reminder there is no thread to collect.
    collectFeedThread();
    // An empty id is refused because it could not be marked as shown, and the notification would
    // come back at each check.
    if (current == nullptr || isNotificationShown (current.get()) || current->image.isNull() ||
        current->notificationID.isEmpty())
        return;
    current->createImageButton();
    if (current->imageButton != nullptr)
        showNotification (current.get());
}

void SxAdvertisementClass::showNotification (SxBrivNotification* notification)
{
    if (notification == nullptr || calloutContent != nullptr)
        return;
    // Prepared on a worker, the notification has its picture but not yet its button.
    notification->createImageButton();
    if (notification->imageButton == nullptr)
        return;
    const auto size = sxnotify::calloutContentSize (notification->image.getWidth(), notification->image.getHeight());

    calloutContent = new SxComponent (juce::String());
    contentGuard = calloutContent;
    calloutContent->setSize (size.x, size.y);
    // The content now holds the button, and closeNotification deletes it along with the content.
    auto* button = notification->imageButton.release();
    calloutContent->addAndMakeVisible (button);
    sxSetBoundsExpression (*button, "0, 0, left + parent.width, top + parent.height");

    auto* host = SxServices::current().popups;
    auto* parent = host != nullptr ? host->getPopupParent() : getParentComponent();
    // Stays an empty rectangle when no "productsButton" is found; otherwise it is that button's
    // area in the parent's coordinates.
    juce::Rectangle<int> target;
    if (parent != nullptr)
        if (auto* products = findByName (*parent, "productsButton"))
            target = parent->getLocalArea (products, products->getLocalBounds());

    callout = createCallout (*calloutContent, target, parent).release();
    calloutGuard = callout;
    if (callout == nullptr)
    {
        // No call-out has taken the content, so it is deleted here. The id is not marked as shown.
        closeNotification();
        return;
    }
    if (host != nullptr)
        host->showModalPopup (callout, 0);
}

void SxAdvertisementClass::closeNotification()
{
    // The content lives inside the call-out; whoever deleted the call-out deleted it too.
    if (auto* content = contentGuard.getComponent())
    {
        content->deleteAllChildren();
        delete content;
    }
    contentGuard = nullptr;
    // Cleared even when the content was already deleted elsewhere, since checkForNotifications and
    // showNotification take a non-null pointer to mean a notification is up.
    calloutContent = nullptr;
}

void SxAdvertisementClass::dismissNotification()
{
    // Deferred one message: the click that asked for it is still being delivered by the picture
    // button, which closing deletes.
    juce::Component::SafePointer<SxAdvertisementClass> self (this);
    // The guard covers a banner deleted before the message arrives.
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->buttonClicked (nullptr);
        });
}

void SxAdvertisementClass::buttonClicked (juce::Button*)
{
    // Marked before anything is torn down. The notification itself stays in current until a later
    // check replaces it.
    if (current != nullptr)
        markNotificationShown (current.get());
    closeNotification();
    if (callout != nullptr)
        deleteCallout();
}

void SxAdvertisementClass::controlChanged (juce::Component* sender)
{
    // A sender other than the present call-out is ignored.
    if (sender != nullptr && sender == callout)
        buttonClicked (nullptr);
}

bool SxAdvertisementClass::isNotificationShown (SxBrivNotification* notification)
{
    if (notification == nullptr || notification->notificationID.isEmpty())
        return false;
    // Read from disk at each call with nothing kept in memory, so a mark made a moment ago already
    // counts.
    return readShownList().getBoolValue (notification->notificationID, false);
}

void SxAdvertisementClass::markNotificationShown (SxBrivNotification* notification)
{
    if (notification == nullptr)
        return;
    if (auto picture = reminderFile (*notification, ".brivPicture"); picture.existsAsFile())
        picture.deleteFile();
    if (auto record = reminderFile (*notification, ".brivNotification"); record.existsAsFile())
        record.deleteFile();
    if (notification->reminderRecordFile != juce::File())
        notification->reminderRecordFile.deleteFile();
    // The reminder's files are gone by now even without an id; only the entry in the list needs
    // one.
    if (notification->notificationID.isEmpty())
        return;

    // The list is read afresh and one id added, so the ids already in it are kept when the whole
    // file is written back.
    auto list = readShownList();
    list.setBool (notification->notificationID, true);
    const auto file = shownListFile();
    file.getParentDirectory().createDirectory();
    if (auto xml = list.createPlistXml())
        writePlistDocumentFile (*xml, file);
}
