#include "app/UiProbe.h"
#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "effects/Layer.h"
#include "effects/LayerManager.h"
#include "imagecore/pixels/SxImage.h"

namespace
{
const char* kindOf (juce::Component& c)
{
    if (dynamic_cast<juce::Slider*> (&c) != nullptr)
        return "slider";
    if (dynamic_cast<juce::Button*> (&c) != nullptr)
        return "button";
    if (dynamic_cast<juce::Label*> (&c) != nullptr)
        return "label";
    if (dynamic_cast<juce::MenuBarComponent*> (&c) != nullptr)
        return "menubar";
    if (dynamic_cast<juce::TextEditor*> (&c) != nullptr)
        return "text";
    return "component";
}

// Names and IDs go into a space-separated line: spaces become underscores, empty becomes "-".
juce::String word (const juce::String& text)
{
    return text.isEmpty() ? juce::String ("-") : text.replaceCharacter (' ', '_');
}

// The menu bar carries no name of its own; the map gives it one. The caller passes a window that
// shows, so a component shows when it and every parent up to the window are visible: the test
// walks down with isVisible. isShowing would ask the display server about the window once for
// every component (a round trip each), which on a loaded machine held the message thread for
// seconds at every map and delayed the clicks the walkthroughs wait on.
void describeTree (juce::Component& c, juce::String& out, bool isRoot = true)
{
    if (! c.isVisible())
        return;
    // An alert inside the window is listed as a window of its own, after the window's own part.
    if (! isRoot && dynamic_cast<juce::AlertWindow*> (&c) != nullptr)
        return;
    auto name = c.getName();
    if (name.isEmpty() && dynamic_cast<juce::MenuBarComponent*> (&c) != nullptr)
        name = "menuBar";
    // Text fields are listed named or not, with what they hold (a file dialog's proposed name).
    auto* editor = dynamic_cast<juce::TextEditor*> (&c);
    if (name.isNotEmpty() || c.getComponentID().isNotEmpty() || editor != nullptr)
    {
        const auto b = c.getScreenBounds();
        out << "control " << word (name) << ' ' << word (c.getComponentID()) << ' ' << kindOf (c) << ' ' << b.getX()
            << ' ' << b.getY() << ' ' << b.getWidth() << ' ' << b.getHeight() << ' ' << (c.isEnabled() ? 1 : 0) << ' '
            << juce::String (c.getAlpha(), 2);
        if (auto* slider = dynamic_cast<juce::Slider*> (&c))
            out << ' ' << slider->getValue();
        if (editor != nullptr)
            out << ' ' << word (editor->getText());
        out << '\n';
    }
    // The menu bar's titles, placed as the bar places them: one after the other from its left.
    if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (&c); bar != nullptr && bar->getModel() != nullptr)
    {
        const auto b = c.getScreenBounds();
        const auto names = bar->getModel()->getMenuBarNames();
        int x = 0;
        for (int i = 0; i < names.size(); ++i)
        {
            const int w = bar->getLookAndFeel().getMenuBarItemWidth (*bar, i, names[i]);
            out << "menu " << word (names[i]) << ' ' << b.getX() + x << ' ' << b.getY() << ' ' << w << ' '
                << b.getHeight() << '\n';
            x += w;
        }
    }
    for (auto* child : c.getChildren())
        describeTree (*child, out, false);
}

void describeWindow (const juce::String& name, juce::Component& top, juce::String& out)
{
    const auto tb = top.getScreenBounds();
    out << "toplevel " << word (name) << ' ' << tb.getX() << ' ' << tb.getY() << ' ' << tb.getWidth() << ' '
        << tb.getHeight() << '\n';
    describeTree (top, out);
}
} // namespace

std::unique_ptr<UiProbe> UiProbe::createIfRequested (juce::Component& window, GenericAppComponent& frame)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("TW_UI_MAP", {});
    if (! juce::File::isAbsolutePath (path))
        return nullptr;
    return std::unique_ptr<UiProbe> (new UiProbe (window, frame, juce::File (path)));
}

UiProbe::UiProbe (juce::Component& w, GenericAppComponent& f, const juce::File& t)
    : window (&w)
    , frame (f)
    , target (t)
{
    startTimer (100);
}

UiProbe::~UiProbe()
{
    stopTimer();
}

juce::String UiProbe::describe() const
{
    juce::String out;
    if (window == nullptr)
        return out;
    const auto b = window->getScreenBounds();
    out << "window " << word (window->getName()) << ' ' << b.getX() << ' ' << b.getY() << ' ' << b.getWidth() << ' '
        << b.getHeight() << '\n';
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* effect = frame.layerManager != nullptr ? frame.layerManager->getFirstEffectLayer() : nullptr;
    const auto* image = frame.documentView != nullptr ? frame.documentView->image : nullptr;
    out << "state controlsEnabled " << (frame.controlsEnabled ? 1 : 0) << " showingOriginal "
        << (frame.showingOriginal ? 1 : 0) << " rendering " << (frame.rendering ? 1 : 0) << " modal "
        << juce::Component::getNumCurrentlyModalComponents() << " image "
        << (image != nullptr ? juce::String (image->width) + "x" + juce::String (image->height) : juce::String ("-"))
        << " undo " << frame.undoStack.currentIndex << " effect "
        << word (effect != nullptr ? effect->getTypeName() : juce::String()) << " focus "
        << word (focused != nullptr ? focused->getName() : juce::String()) << '\n';
    if (window->isShowing())
    {
        describeTree (*window, out);
        for (auto* child : window->getChildren())
            if (dynamic_cast<juce::AlertWindow*> (child) != nullptr && child->isVisible())
                describeWindow (child->getName(), *child, out);
    }
    // Pop-up menus and dialogs are windows of their own.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* top = desktop.getComponent (i);
        if (top == nullptr || top == window.getComponent() || ! top->isShowing())
            continue;
        describeWindow (top->getName(), *top, out);
    }
    return out;
}

void UiProbe::timerCallback()
{
    const auto text = describe();
    if (text == lastWritten)
        return;
    // Written beside and renamed over, so that a reader never sees half a map.
    const auto temp = target.getSiblingFile (target.getFileName() + ".part");
    if (temp.replaceWithText (text, false, false, "\n") && temp.moveFileTo (target))
        lastWritten = text;
}
