#include "app/AppNotifications.h"
#include "app/GenericAppComponent.h"
#include "platform/WebLinks.h"

void AppAdvertisementCallback::openUrl (juce::String url)
{
    // The main component tells the user when the link does not open.
    if (auto* app = GenericAppComponent::getInstance())
        app->openUrl (url);
    else
        tw::platform::openWebLink (url);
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
