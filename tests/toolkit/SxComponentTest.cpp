/*
 * Tests the base behaviour shared by toolkit controls: binding to a model value, ownership of
 * children, dismissal, bounds expressions, fading and enablement. Binding checks use a small
 * control that writes the model first and then tells a recording owner, which copies the model
 * value at that moment to prove the order. The modal, drop and enablement tests open a real window
 * and feed events straight into its peer, so the framework's own routing decides who receives
 * them; without a display they are skipped. Most delegates and owners here only record, and the
 * tests compare what they recorded.
 */
#include "toolkit/SxComponent.h"
#include "toolkit/SxModelBinding.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A minimal bound control in the shape every toolkit control takes: it shows one model value,
// writes it on a user change and then tells its owner; updateFromModel only re-reads.
template <typename T>
class BoundControl : public SxComponent
{
public:
    // The default serves twice: as the first shown value and as the fallback that read returns
    // when no variable is bound.
    BoundControl (T* variable, SxControlChangedCallback* ownerIn, T defaultValue)
        : SxComponent ("boundControl")
        , binding (variable)
        , owner (ownerIn)
        , shown (defaultValue)
        , fallback (defaultValue)
    {
        // A virtual call from a constructor runs this class's version, so a subclass override
        // would not be reached here.
        updateFromModel();
    }

    // Relies on write returning true only when the model really changed. It returns false for an
    // unbound control and for a value equal to the current one, and the owner then hears nothing.
    void userChanged (T value)
    {
        // Set before the owner is told, so an owner that looks at the control during the callback
        // already finds the new value.
        shown = value;
        if (binding.write (value) && owner != nullptr)
            owner->controlChanged (this);
    }

    void updateFromModel() override { shown = binding.read (fallback); }

    SxModelBinding<T> binding;
    // Not owned and may be null; it must outlive the control.
    SxControlChangedCallback* owner;
    T shown;
    T fallback;
};

// Records each controlChanged together with the model value seen at that moment.
template <typename T>
struct RecordingOwner : public SxControlChangedCallback
{
    explicit RecordingOwner (const T* modelIn)
        : model (modelIn)
    {
    }
    void controlChanged (juce::Component* sender) override
    {
        senders.push_back (sender);
        // Copies the value during the callback. Had the control notified before writing, the old
        // value would be stored here and the check in checkBinding would fail.
        seen.push_back (model != nullptr ? *model : T());
    }
    const T* model;
    std::vector<juce::Component*> senders;
    std::vector<T> seen;
};

template <typename T>
struct BindingCase
{
    // userValue must differ from initial, or the write counts as no change and no notification
    // comes. reloaded must differ from userValue, or the silent reload could not be seen.
    T initial, userValue, reloaded, defaultValue;
};

// Takes one control through its whole life: initial read, user change, outside change with a
// reload, and finally the unbound case. The count of senders must stay at 1 after the single user
// change.
template <typename T>
void checkBinding (const BindingCase<T>& k)
{
    T model = k.initial;
    RecordingOwner<T> owner (&model);
    BoundControl<T> control (&model, &owner, k.defaultValue);
    EXPECT_EQ (control.shown, k.initial);

    // A user change writes the variable before the owner hears of it.
    control.userChanged (k.userValue);
    EXPECT_EQ (model, k.userValue);
    // An assertion rather than an expectation, because the next lines index the first element.
    ASSERT_EQ (owner.senders.size(), 1u);
    EXPECT_EQ (owner.senders[0], &control);
    EXPECT_EQ (owner.seen[0], k.userValue);

    // A load changes the model behind the control's back; updateFromModel shows it, silently.
    model = k.reloaded;
    control.updateFromModel();
    EXPECT_EQ (control.shown, k.reloaded);
    EXPECT_EQ (owner.senders.size(), 1u);

    // Unbound: the default is shown and nothing is written or reported.
    BoundControl<T> unbound (nullptr, &owner, k.defaultValue);
    EXPECT_EQ (unbound.shown, k.defaultValue);
    unbound.userChanged (k.userValue);
    // The unbound control shares the same owner, so a wrong notification would raise this count to
    // 2.
    EXPECT_EQ (owner.senders.size(), 1u);
}
} // namespace

TEST (SxModelBinding, EveryBoundTypeWritesThenNotifiesAndReloadsSilently)
{
    checkBinding<float> ({ 0.25f, 0.75f, 0.5f, 1.0f });
    // With two possible values reloaded equals initial, but it still differs from userValue. The
    // default true differs from the initial false, so showing false proves that the model wins
    // over the default.
    checkBinding<bool> ({ false, true, false, true });
    // A packed colour: bytes alpha, red, green, blue in memory.
    checkBinding<int> ({ (int) 0xff102030, (int) 0x80aabbcc, 0x00000000, -1 });
    checkBinding<juce::String> ({ "Paper 01", "Border 07", "Grunge 03", "" });
}

TEST (SxModelBinding, SameValueIsNotReportedAsAChange)
{
    float model = 0.5f;
    RecordingOwner<float> owner (&model);
    BoundControl<float> control (&model, &owner, 0.0f);
    control.userChanged (0.5f);
    EXPECT_TRUE (owner.senders.empty());
}

namespace
{
struct DeletionProbe : public juce::Component
{
    explicit DeletionProbe (int* counterIn)
        : counter (counterIn)
    {
    }
    // The counter is reached through a pointer, so it must outlive every probe that points to it.
    ~DeletionProbe() override { ++*counter; }
    int* counter;
};

struct RecordingDelegate : public SxDismissDelegate
{
    // Stores the bare pointer for comparison only; the list does not keep the component alive.
    void componentDismissed (juce::Component* c) override { dismissed.push_back (c); }
    std::vector<juce::Component*> dismissed;
};
} // namespace

// A plain juce::Component only detaches its children when it is destroyed, while SxComponent
// deletes them. Children given to an SxComponent must therefore be on the heap and have no other
// owner.
TEST (SxComponent, DeletesEveryChildIncludingOnesOthersAdded)
{
    int deleted = 0;
    auto* parent = new SxComponent ("panel");
    parent->addAndMakeVisible (new DeletionProbe (&deleted));
    auto* inner = new SxComponent ("inner");
    // Added without being made visible, so the test also covers a hidden child and one level of
    // nesting: one probe dies directly and one through inner, which makes 2.
    parent->addChildComponent (inner);
    inner->addAndMakeVisible (new DeletionProbe (&deleted));
    delete parent;
    EXPECT_EQ (deleted, 2);
}

TEST (SxComponent, DismissTellsOnlyTheDelegateAndChangesNothingElse)
{
    SxComponent plain ("plain");
    plain.setVisible (true);
    // No delegate is set yet, so this call must pass without any effect.
    plain.dismiss();
    EXPECT_TRUE (plain.isVisible());

    RecordingDelegate delegate;
    plain.dismissDelegate = &delegate;
    plain.dismiss();
    ASSERT_EQ (delegate.dismissed.size(), 1u);
    EXPECT_EQ (delegate.dismissed[0], &plain);
    EXPECT_TRUE (plain.isVisible());
}

TEST (SxComponent, BoundsExpressionIsKeptAndFollowsTheParent)
{
    SxComponent parent ("parent");
    parent.setBounds (0, 0, 400, 300);
    auto* child = new SxComponent ("child");
    parent.addAndMakeVisible (child);
    // The four terms are left, top, right and bottom, not width and height. With a parent of 400
    // by 300 the right edge is 10 + 400 - 30 = 380, so the width is 370; the bottom is 20 + 300 -
    // 40 = 280, so the height is 260.
    child->setBounds (juce::String ("10, 20, left + parent.width - 30, top + parent.height - 40"));
    EXPECT_EQ (child->getBoundsExpression(), "10, 20, left + parent.width - 30, top + parent.height - 40");
    EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (10, 20, 370, 260));
    // The stored expression is evaluated again on a parent resize: the right edge becomes 10 + 500
    // - 30 = 480 and the bottom 20 + 400 - 40 = 380.
    parent.setSize (500, 400);
    EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (10, 20, 470, 360));

    // An empty string takes the stored expression away.
    child->setBounds (juce::String());
    EXPECT_TRUE (child->getBoundsExpression().isEmpty());
}

TEST (SxComponent, FadeInCanKeepTheCurrentAlpha)
{
    for (bool keep : { false, true })
    {
        juce::ComponentAnimator animator;
        juce::Component parent, c;
        parent.setBounds (0, 0, 100, 100);
        // Added without being shown, so the later visibility check proves that sxFadeIn itself
        // makes the component visible.
        parent.addChildComponent (c);
        c.setAlpha (0.6f);
        sxFadeIn (animator, &c, 100, keep);
        EXPECT_TRUE (c.isVisible());
        // Without keep the fade starts from 0; with it the 0.6 set above is the starting point.
        EXPECT_FLOAT_EQ (c.getAlpha(), keep ? 0.6f : 0.0f);
        // Stops the fade before the component goes out of scope; false means it is not moved to
        // its final state first.
        animator.cancelAllAnimations (false);
    }
}

namespace
{
// JUCE sets up its X11 error handling (which ignores the harmless errors of a bare X server
// without a window manager) only when it believes it runs a standalone application, which it
// recognises by an installed application factory. None is ever called here.
const bool actsAsStandaloneApplication = []
{
    // Fills the factory only when none is installed, so one set elsewhere stays in place.
    if (juce::JUCEApplicationBase::createInstance == nullptr)
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    // Nobody reads this value. Initialising the constant is what runs the lambda, before the tests
    // of this file start.
    return true;
}();

// Counts what reaches the component behind a pop-up; while the pop-up is modal both counts must
// stay 0.
struct ReleaseProbe : public juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    int downs = 0, ups = 0;
};
} // namespace

// A press outside a modal pop-up is only remembered, and the dismissal comes with its release. The
// test calls dismissIfBlockedPressEnded by hand after each event, so it depends on no message
// loop.
TEST (SxComponent, ModalPopupIsDismissedByTheReleaseOfABlockedPressNotByThePress)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";

    juce::Component window;
    window.setBounds (0, 0, 400, 300);
    // A component has a peer, and can be sent window events, only while it is on the desktop.
    window.addToDesktop (0);
    window.setVisible (true);
    ReleaseProbe behind;
    window.addAndMakeVisible (behind);
    behind.setBounds (0, 0, 400, 300);
    SxComponent popup ("popup");
    window.addAndMakeVisible (popup);
    popup.setBounds (100, 100, 100, 100);
    RecordingDelegate delegate;
    popup.dismissDelegate = &delegate;
    // The arguments mean no keyboard focus, no callback and no deletion on dismissal. The last
    // matters, because the pop-up lives on the stack.
    popup.enterModalState (false, nullptr, false);

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto at = juce::Point<float> (20.0f, 20.0f); // outside the pop-up, over the blocked component
    // Hands an event to the peer as the window system would. It is processed before the call
    // returns, so results can be checked on the next line.
    auto send = [&] (juce::ModifierKeys mods, juce::int64 time)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
    };
    const auto t0 = juce::Time::currentTimeMillis();
    // A move without buttons comes first, so that the following event is seen as a fresh press.
    // The times rise by 1 ms to keep the events in order.
    send (juce::ModifierKeys(), t0);
    send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), t0 + 1);

    // Nothing was dismissed by the press, and the blocked component did not see it.
    EXPECT_FALSE (popup.dismissIfBlockedPressEnded());
    EXPECT_TRUE (delegate.dismissed.empty());
    EXPECT_EQ (behind.downs, 0);

    send (juce::ModifierKeys(), t0 + 2);
    EXPECT_TRUE (popup.dismissIfBlockedPressEnded());
    ASSERT_EQ (delegate.dismissed.size(), 1u);
    EXPECT_EQ (delegate.dismissed[0], &popup);
    EXPECT_EQ (behind.ups, 0) << "the release is not delivered to the blocked component";
    EXPECT_FALSE (popup.dismissIfBlockedPressEnded()) << "one release, one dismissal";

    // The modal state is ended before the stack objects are destroyed, since the delegate used
    // here only records.
    popup.exitModalState (0);
    window.removeFromDesktop();
}

// A delegate alone is not enough: with no blocked press on record, the poll returns false and
// calls nobody.
TEST (SxComponent, WithoutABlockedPressNothingIsDismissed)
{
    SxComponent popup ("popup");
    RecordingDelegate delegate;
    popup.dismissDelegate = &delegate;
    EXPECT_FALSE (popup.dismissIfBlockedPressEnded());
    EXPECT_TRUE (delegate.dismissed.empty());
}

namespace
{
// A blocked component that takes file and text drops.
struct DropTarget : public juce::Component, public juce::FileDragAndDropTarget, public juce::TextDragAndDropTarget
{
    // Accepts everything, so an empty list later shows that the modal block held the drop back and
    // not a lack of interest.
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int, int) override { dropped.addArray (files); }
    bool isInterestedInTextDrag (const juce::String&) override { return true; }
    void textDropped (const juce::String& text, int, int) override { dropped.add (text); }
    juce::StringArray dropped;
};

// A delegate that ends the pop-up's modal state, as the application's hideModalPopup does.
struct ReleasingDelegate : public RecordingDelegate
{
    void componentDismissed (juce::Component* c) override
    {
        // Records first, so the dismissal is noted before the modal state ends.
        RecordingDelegate::componentDismissed (c);
        c->exitModalState (0);
    }
};
} // namespace

// A drop has no release to wait for, so it must dismiss within the drop call itself. This is
// checked for files and for text, each with a delegate that leaves the pop-up modal and one that
// ends the modal state.
TEST (SxComponent, DropOnABlockedComponentDismissesAtOnce)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";

    for (int run = 0; run < 4; ++run)
    {
        // Bit 0 chooses the delegate and bit 1 the kind of drop. Run 0 is files with a keeping
        // delegate, run 1 files with a releasing one, and runs 2 and 3 repeat this with text.
        const bool delegateEndsModalState = (run & 1) != 0;
        const bool textDrop = (run & 2) != 0;
        juce::Component window;
        window.setBounds (0, 0, 400, 300);
        window.addToDesktop (0);
        window.setVisible (true);
        DropTarget behind;
        window.addAndMakeVisible (behind);
        behind.setBounds (0, 0, 400, 300);
        SxComponent popup ("popup");
        window.addAndMakeVisible (popup);
        popup.setBounds (100, 100, 100, 100);
        RecordingDelegate keeping;
        ReleasingDelegate releasing;
        RecordingDelegate& delegate = delegateEndsModalState ? releasing : keeping;
        popup.dismissDelegate = &delegate;
        popup.enterModalState (false, nullptr, false);

        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        juce::ComponentPeer::DragInfo drop;
        if (textDrop)
            drop.text = "some text";
        else
            drop.files.add ("/photos/a.jpg");
        drop.position = { 20, 20 }; // over the blocked component
        peer->handleDragDrop (drop);

        ASSERT_EQ (delegate.dismissed.size(), 1u) << "the drop itself dismisses, no release follows";
        EXPECT_EQ (delegate.dismissed[0], &popup);
        EXPECT_TRUE (behind.dropped.isEmpty()) << "never delivered while blocked, nor synchronously";
        EXPECT_FALSE (popup.dismissIfBlockedPressEnded()) << "no press is pending after a drop";
        EXPECT_EQ (popup.isCurrentlyModal (false), ! delegateEndsModalState);

        // Only the runs with the keeping delegate are still modal here.
        if (popup.isCurrentlyModal (false))
            popup.exitModalState (0);
        window.removeFromDesktop();
    }
}

namespace
{
// A bar that only stores its enabled flag: the framework still counts it enabled, so the strip of
// buttons inside it stays clickable.
struct FlagOnlyBar : public SxComponent
{
    // Does not pass the flag on to juce::Component, so isEnabled of the bar, and with it that of
    // its children, stays true.
    void setEnabled (bool e) override { storedEnabled = e; }
    bool storedEnabled = true;
};

// The same on another framework base, as a control built on a plain component is.
struct FlagOnlyPlainBar : public juce::Component, public SxEnablement
{
    // juce::Component::setEnabled is not virtual, so the override is that of SxEnablement, the
    // interface through which the flag can reach this class.
    void setEnabled (bool e) override { storedEnabled = e; }
    bool storedEnabled = true;
};
} // namespace

// In JUCE a component counts as enabled only if its parents are too. Disabling an ordinary bar
// therefore switches off the button inside it, while a bar that only stores the flag leaves its
// button working. Both effects are checked: the reported state and a real click.
TEST (SxEnablement, BarsThatOnlyStoreTheirFlagKeepTheirButtonsClickableOthersDoNot)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a window on a display (the test script runs under Xvfb)";

    juce::Component window;
    window.setBounds (0, 0, 400, 100);
    window.addToDesktop (0);
    window.setVisible (true);
    FlagOnlyBar flagOnly;
    FlagOnlyPlainBar flagOnlyPlain;
    SxComponent plainSx ("plainSx");
    juce::Component plain;
    struct Case
    {
        juce::Component* bar;
        bool clickableWhenDisabled;
    };
    const Case cases[] = { { &flagOnly, true }, { &flagOnlyPlain, true }, { &plainSx, false }, { &plain, false } };
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    std::vector<int> clicks (4, 0);
    int x = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        auto* bar = cases[i].bar;
        window.addAndMakeVisible (bar);
        bar->setBounds (x, 0, 100, 100);
        x += 100;
        buttons.push_back (std::make_unique<juce::TextButton> ("button"));
        bar->addAndMakeVisible (*buttons.back());
        buttons.back()->setBounds (0, 0, 100, 100);
        // The index is captured by value, so each button counts in its own slot; clicks is
        // captured by reference and is never resized afterwards.
        buttons.back()->onClick = [&clicks, i] { ++clicks[i]; };
        // Goes through the helper because bar is a juce::Component pointer: calling setEnabled on
        // it directly would bypass the overrides in the flag-only bars.
        sxSetEnabled (*bar, false);
    }
    EXPECT_FALSE (flagOnly.storedEnabled);
    EXPECT_FALSE (flagOnlyPlain.storedEnabled);

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto t = juce::Time::currentTimeMillis();
    for (size_t i = 0; i < 4; ++i)
    {
        // The middle of each bar: x is 50, 150, 250 and 350 in turn.
        const juce::Point<float> at ((float) cases[i].bar->getX() + 50.0f, 50.0f);
        // A move, a press and a release make one click. Starting without buttons also separates
        // the click from that on the bar before.
        for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                           juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    ++t);
        EXPECT_EQ (buttons[i]->isEnabled(), cases[i].clickableWhenDisabled) << "case " << i;
        EXPECT_EQ (clicks[i], cases[i].clickableWhenDisabled ? 1 : 0) << "case " << i;
    }

    sxSetEnabled (flagOnly, true);
    sxSetEnabled (plainSx, true);
    EXPECT_TRUE (flagOnly.storedEnabled);
    // Index 2 is the button in plainSx; enabling the bar again is enough to bring it back.
    EXPECT_TRUE (buttons[2]->isEnabled());
    // An SxComponent deletes the children it still has, but these buttons belong to the vector, so
    // the bars are emptied first.
    for (size_t i = 0; i < 4; ++i)
        cases[i].bar->removeAllChildren();
    window.removeAllChildren();
    window.removeFromDesktop();
}
