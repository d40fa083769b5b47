#include "app/ColorHistoryAddon.h"
#include "app/GenericAppDocument.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxServices.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using tw::test::playLater;

namespace
{
// Pixel words: bytes A, R, G, B from the lowest.
constexpr juce::uint32 red = 0x0000ffffu, teal = 0x80800fffu, translucent = 0x30201080u, clear = 0x00000000u;

// A 40 x 20 picture: the left half red, the right half teal, its bottom-right quarter translucent and
// its top-right corner pixel fully transparent.
std::unique_ptr<SxImageRgbaBytes> knownPicture()
{
    std::unique_ptr<SxImageRgbaBytes> image (SxImageRgbaBytes::create (40, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            image->setPixel (x < 20 ? red : (y >= 10 && x >= 30 ? translucent : teal), x, y);
    image->setPixel (clear, 39, 0);
    return image;
}

// The frame as the picker sees it: a window with a chip in a bar and the real image view below,
// showing the known picture at zoom 4 from (100, 50) of the view.
struct Frame : SxPopupService
{
    Frame()
        : picture (knownPicture())
    {
        if (juce::JUCEApplicationBase::createInstance == nullptr)
            juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
        window.setBounds (0, 0, 900, 600);
        window.addAndMakeVisible (view);
        view.setBounds (0, 100, 900, 500);
        view.setDocumentImage (picture.get());
        view.zoom = 4.0f;
        view.offsetX = 100.0f;
        view.offsetY = 50.0f;
        window.addToDesktop (0);
        window.setVisible (true);
        history.init();
    }
    ~Frame() override
    {
        view.setDocumentImage (nullptr);
        window.removeFromDesktop();
    }
    void showModalPopup (juce::Component* popup, int) override { popup->enterModalState (false, nullptr, false); }
    void hideModalPopup (juce::Component* popup) override
    {
        if (popup != nullptr)
            popup->exitModalState (1);
    }
    juce::Component* getPopupParent() override { return &window; }
    juce::Component* getImageView() override { return &view; }

    // A release of the pointer at a point of the picture (in picture pixels), delivered by the view.
    void releaseOverPicture (float px, float py)
    {
        const float x = 100.0f + px * 4.0f + 1.0f, y = 50.0f + py * 4.0f + 1.0f;
        const auto now = juce::Time::getCurrentTime();
        view.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 1.0f, 0.0f,
                                        0.0f, 0.0f, 0.0f, &view, &view, now, { x, y }, now, 1, false));
    }

    std::unique_ptr<SxImageRgbaBytes> picture;
    juce::Component window;
    GenericAppDocument view;
    ColorHistoryAddon history;
    SxScopedServices services { SxServices { this, nullptr, nullptr, &history } };
};

struct Owner : SxColorPickerCallback
{
    void colorChanged (juce::Component*, juce::uint32 packed) override { colours.push_back (packed); }
    std::vector<juce::uint32> colours;
};

} // namespace

TEST (Eyedropper, ReleasesOverTheImageViewPickItsPixels)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";

    for (bool alphaEditing : { false, true })
    {
        SCOPED_TRACE (alphaEditing ? "alpha editing" : "opaque");
        Frame frame;
        SxColorPicker chip ("tintColor", juce::Colours::white, juce::Colours::white, false, false);
        frame.window.addAndMakeVisible (chip);
        chip.setBounds (400, 20, 44, 23);
        Owner owner;
        juce::uint32 model = 0xffffffffu;
        chip.callback = &owner;
        chip.colorPointer = &model;
        chip.setColor (model);
        chip.setAlphaEditing (alphaEditing);

        struct Pick
        {
            float x, y;
            bool reports;
        };
        std::vector<juce::uint32> afterEach;
        bool interceptSet = false;
        auto pick = [&] (float x, float y) { return [&, x, y] { frame.releaseOverPicture (x, y); }; };
        auto note = [&] { afterEach.push_back (model); };
        playLater ({
            [&] { interceptSet = frame.view.mouseIntercept == &chip; },
            pick (5, 5), // red
            note,
            pick (25, 3), // teal
            note,
            pick (39, 0), // fully transparent: nothing
            note,
            pick (35, 15), // translucent
            note,
            [&] { frame.releaseOverPicture (45, 5); }, // beside the picture: the call-out closes
            [safe = juce::Component::SafePointer<SxColorPicker> (&chip)]
            {
                if (safe != nullptr && safe->callOutBox != nullptr)
                    safe->callOutBox->dismiss();
            },
        });
        chip.buttonClicked (&chip);

        EXPECT_TRUE (interceptSet);
        EXPECT_EQ (frame.view.mouseIntercept, nullptr);
        EXPECT_EQ (chip.callOutBox, nullptr);
        const juce::uint32 opaqueTranslucent = (translucent & 0xffffff00u) | 0xffu;
        const juce::uint32 expectedTranslucent = alphaEditing ? translucent : opaqueTranslucent;
        ASSERT_EQ (afterEach.size(), 4u);
        EXPECT_EQ (afterEach[0], red);
        EXPECT_EQ (afterEach[1], teal | 0xffu);
        EXPECT_EQ (afterEach[2], teal | 0xffu);
        EXPECT_EQ (afterEach[3], expectedTranslucent);
        // Every pick reached the owner once with the reported form; the transparent pixel and the
        // release beside the picture reported nothing.
        const std::vector<juce::uint32> expected { red, teal | 0xffu, expectedTranslucent };
        EXPECT_EQ (owner.colours, expected);
        EXPECT_EQ (chip.getColor(), expectedTranslucent);
        // Each pick went into the colour history, most recent first; closing on the last added
        // nothing more.
        const std::vector<juce::uint32> remembered { expectedTranslucent, teal | 0xffu, red };
        EXPECT_EQ (frame.history.getColors(), remembered);
    }
}

TEST (Eyedropper, OnlyTheOpenCallOutInterceptsTheView)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display";
    Frame frame;
    Owner owner;
    juce::uint32 model = 0x010203ffu;
    {
        SxColorPicker chip ("c", juce::Colours::white, juce::Colours::white, false, false);
        frame.window.addAndMakeVisible (chip);
        chip.callback = &owner;
        chip.colorPointer = &model;
        // Closed: the view's events go to its tool, the picker hears nothing.
        frame.releaseOverPicture (5, 5);
        EXPECT_TRUE (owner.colours.empty());
        EXPECT_EQ (model, 0x010203ffu);

        // A picker that goes away while intercepting leaves the view clean.
        frame.view.setMouseIntercept (&chip);
    }
    EXPECT_EQ (frame.view.mouseIntercept, nullptr);
}
