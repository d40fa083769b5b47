#pragma once
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxComponent.h"
#include <JuceHeader.h>
#include <utility>
#include <vector>

// A category: pairs of strings of which the first pair's second string names a resource pack.
using SxCategoryPairs = std::vector<std::pair<juce::String, juce::String>>;

// The shell of a list of category thumbnails: it fixes what a concrete list answers.
class CategoryImageList : public SxComponent,
                          public juce::Button::Listener,
                          public juce::MultiTimer,
                          public juce::ChangeListener,
                          public juce::AsyncUpdater,
                          public SxControlChangedCallback,
                          public juce::KeyListener
{
public:
    CategoryImageList()
        : SxComponent (juce::String())
    {
    }
    void controlChanged (juce::Component*) override {}
    using SxComponent::keyPressed;
};

// The sliding variant of the shell.
class CategoryImageListSlideComponent : public CategoryImageList
{
public:
    CategoryImageListSlideComponent() = default;
};

// One category's thumbnail: the first picture of the category's resource pack on an image button,
// shadowed and framed. Clicks reach the listener, which does nothing here.
class CategoryImageListButton : public SxComponent, public juce::Button::Listener
{
public:
    CategoryImageListButton();
    ~CategoryImageListButton() override;

    virtual void setCategory (const SxCategoryPairs& pairs);
    virtual void buildButton (SxCategoryPairs pairs);
    virtual void setButtonImage (const juce::Image& image);
    virtual void createImageButton();
    virtual void addShadow();
    virtual void addBorder();
    virtual void loadCategoryImage (SxCategoryPairs pairs);

    void buttonClicked (juce::Button*) override {}

    juce::ImageButton* imageButton = nullptr;
};
