#include "app/AppNotifications.h"
#include "app/GenericAppComponent.h"
#include "platform/WebLinks.h"

void AppAdvertisementCallback::openUrl (juce::String url)
{
    if (! tw::platform::openWebLink (url))
        juce::Logger::writeToLog ("A notification's link was not opened: it is not a web address");
}

void GenericAppComponent::createNotificationsBanner()
{
    if (notificationsBanner != nullptr)
        return;
    advertisementCallback = std::make_unique<AppAdvertisementCallback>();
    auto* banner = new SxAdvertisementClass();
    banner->callback = advertisementCallback.get();
    banner->setBundleIdentifier (getBundleIdentifier());
    addChildComponent (banner); // owned as a child: invisible, it only anchors the fetch
    sxSetBoundsExpression (*banner, "0, 0, 0, 0");
    notificationsBanner = banner;
}

void GenericAppComponent::showNotifications()
{
    createNotificationsBanner();
    notificationsBanner->checkForNotifications();
}
