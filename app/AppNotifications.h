#pragma once
#include "panels/SxAdvertisementClass.h"

// The application's side of the notifications banner: pages a notification links to are opened
// through the platform's allow-list of link schemes, never handed to the desktop as they come.
class AppAdvertisementCallback : public SxAdvertisementCallback
{
public:
    void openUrl (juce::String url) override;
};
