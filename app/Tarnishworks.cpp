/*
 * Creates the application object, which in turn creates the product's main component.
 */
#include "app/Tarnishworks.h"
#include "app/TarnishworksAppComponent.h"

GenericAppComponent* Tarnishworks::createAppComponent()
{
    return new TarnishworksAppComponent();
}

juce::JUCEApplicationBase* createApplicationInstance()
{
    return new Tarnishworks();
}
