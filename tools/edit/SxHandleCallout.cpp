/*
 * Manages the lifetime of a call-out: makeContent() creates the content that controls are built
 * into, open() boxes and shows it, and close() or free() takes it down. Dismissal can re-enter
 * through the owner, so teardown tolerates running twice.
 */
#include "tools/edit/SxHandleCallout.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxCallbacks.h"
#include "toolkit/SxLayout.h"
#include "toolkit/SxServices.h"
#include "tools/edit/SxHandleView.h"

// Defined here, where the types held by the unique_ptr members are complete.
SxHandleCallout::SxHandleCallout() = default;

SxHandleCallout::~SxHandleCallout()
{
    free();
}

juce::Point<int> SxHandleCallout::pointInParent (SxHandleView* view, juce::Component* parent, juce::Point<int> at)
{
    if (view != nullptr && parent != nullptr)
        if (auto* viewComponent = view->getViewComponent())
            return parent->getLocalPoint (viewComponent, at);
    return at;
}

SxLayoutComponent& SxHandleCallout::makeContent()
{
    ownedContent = std::make_unique<SxLayoutComponent> (0, 0);
    content = ownedContent.get();
    return *ownedContent;
}

void SxHandleCallout::useContent (SxLayoutComponent* newContent)
{
    if (box != nullptr)
        close();
    // The listed controls belong to the previous content, even if no box was open.
    controls.clear();
    content = newContent;
}

void SxHandleCallout::open (const juce::Rectangle<int>& target, juce::Component* parent, SxPopupService* host,
                            const char* name, SxControlChangedCallback* owner)
{
    // Needs makeContent() first, since the box receives the owned content.
    box = std::make_unique<SxCallOutBox> (ownedContent.get(), target, parent, false);
    box->fillOpacity = 0.75f;
    box->ownerCallback = owner;
    box->setName (name);
    box->setComponentID (name);
    if (host != nullptr)
        host->showModalPopup (box.get(), 0);
}

void SxHandleCallout::close()
{
    if (box == nullptr)
        return;
    if (! box->dismissed)
        box->dismiss(); // tells the owner, which frees box and content
    // The box may already be null after dismiss(), so it must not be used here; free() accepts
    // that.
    free();
}

void SxHandleCallout::free()
{
    // Detached first, so destroying the box cannot call the owner.
    if (box != nullptr)
        box->ownerCallback = nullptr;
    box.reset();
    if (content == ownedContent.get())
    {
        controls.clear();
        content = nullptr;
    }
    ownedContent.reset();
}

bool SxHandleCallout::isBox (const juce::Component* c) const noexcept
{
    // Without the null test, a null component would match a closed call-out.
    return c != nullptr && c == box.get();
}

void SxHandleCallout::refreshControls()
{
    for (auto* c : controls)
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (c))
            updatable->updateFromModel();
}
