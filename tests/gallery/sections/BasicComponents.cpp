/*
 * Registers one gallery section, a rounded panel of 160 by 60, built anew each time its factory
 * runs.
 */
#include "Gallery.h"
#include "toolkit/SxSmallComponents.h"

TW_GALLERY_SECTION ("Small components: rounded panel",
                    []
                    {
                        auto c = std::make_unique<SxRoundedComponent> ("roundedPanel", 10.0f, true, false, true, true);
                        c->setSize (160, 60);
                        return c;
                    });
