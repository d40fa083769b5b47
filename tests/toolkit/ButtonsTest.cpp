/*
 * Checks the toolkit's image and shape buttons by painting them into off-screen images and reading
 * back single pixels, without opening a window. Slices of one solid colour let a single pixel tell
 * which picture was drawn and at what opacity. Where a scaled picture lands is checked through a
 * LookAndFeel that records the draw call instead of drawing. Other tests cover the caption labels,
 * the effect of enabling and disabling, file drops, resampling quality and the lookup of built-in
 * pictures by name.
 */
#include "toolkit/SxButtons.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxUiImages.h"
#include <gtest/gtest.h>

namespace
{
// The colour, ignoring the last step of alpha that resampling leaves on a stretched image's far edge.
::testing::AssertionResult isColour (juce::Colour actual, juce::Colour expected)
{
    // The actual colour is compared with its alpha forced to 255, so the expected colour must be
    // opaque or nothing can match it. Alpha then has its own check: 0xfeff0000 passes as red,
    // while red at alpha 229 fails.
    if (actual.withAlpha ((juce::uint8) 255) == expected && actual.getAlpha() >= 250)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "0x" << actual.toDisplayString (true) << " is not 0x"
                                         << expected.toDisplayString (true);
}

juce::Image solid (int w, int h, juce::Colour colour)
{
    // The false leaves the new pixels uncleared, which is fine only because the next line writes
    // all of them.
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), colour);
    return image;
}

// Calls paintButton directly with the wanted flags, so neither the mouse nor the button's own
// state plays a part, and child components such as a caption are not in the result. It is a
// template because juce::Button declares paintButton protected: the call has to go through a
// concrete type that makes it public. Give the button a size first, since the image takes its
// width and height from it.
template <typename ButtonType>
juce::Image paintButtonState (ButtonType& button, bool over, bool down)
{
    // The image starts fully transparent, so a pixel the button leaves alone reads as alpha 0.
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, over, down);
    return image;
}

// All opaque, with each channel at 00 or ff. Such channels come back exact after drawing at
// reduced opacity, so the tests can compare hue and alpha separately.
const juce::Colour red (0xffff0000), green (0xff00ff00), blue (0xff0000ff);
const juce::Colour cyan (0xff00ffff), magenta (0xffff00ff), yellow (0xffffff00);

// Normal slices red, green, blue; active slices cyan, magenta, yellow; all 12 x 54.
void giveSolidSlices (SxThreeImageButton& b)
{
    // These replace the pictures the constructor loaded, so call this after construction and
    // before painting.
    b.leftImage = solid (12, 54, red);
    b.centerImage = solid (12, 54, green);
    b.rightImage = solid (12, 54, blue);
    b.leftActiveImage = solid (12, 54, cyan);
    b.centerActiveImage = solid (12, 54, magenta);
    b.rightActiveImage = solid (12, 54, yellow);
}
} // namespace

// The slices are 12 x 54 and the button is 27 high, half the slice height, so each cap should come
// out 6 pixels wide.
TEST (SxThreeImageButton, CapsAreHalfTheSliceWidthAndTheCentreFillsTheRest)
{
    SxThreeImageButton button ("ok", "OK", false);
    button.setSize (100, 27);
    giveSolidSlices (button);
    // Painted as hovered because that state draws at full opacity. At rest the alpha would be
    // about 229, below the 250 that isColour asks for.
    const auto image = paintButtonState (button, true, false);
    struct Column
    {
        int x;
        juce::Colour colour;
    };
    // Columns on both sides of each seam: with caps of 6 in a width of 100, the left cap covers 0
    // to 5, the centre 6 to 93 and the right cap 94 to 99. The three rows are the top, middle and
    // bottom of the button, so a slice that fails to fill the height shows up too.
    for (auto c : { Column { 0, red }, Column { 5, red }, Column { 6, green }, Column { 50, green },
                    Column { 93, green }, Column { 94, blue }, Column { 99, blue } })
        for (int y : { 0, 13, 26 })
            EXPECT_TRUE (isColour (image.getPixelAt (c.x, y), c.colour)) << "x " << c.x << " y " << y;
}

TEST (SxThreeImageButton, OpacityAndSliceSetFollowThePressHoverAndHighlight)
{
    // One row for each combination tried, with the centre slice's colour telling which set was
    // used and the alpha telling the opacity.
    struct Case
    {
        bool highlighted, over, down;
        juce::Colour centre;
        int alpha;
    };
    const Case cases[] = {
        { false, false, false, green, 229 },  // at rest: normal set, 0.9
        { false, true, false, green, 255 },   // hover: normal set, full
        { false, true, true, magenta, 229 },  // pressed: active set, 0.9
        { false, false, true, magenta, 229 }, // pressed without hover
        { true, false, false, magenta, 255 }, // highlighted: active set, full, in every state
        { true, true, false, magenta, 255 },  { true, true, true, magenta, 255 },
    };
    for (const auto& k : cases)
    {
        // A new button for each row, so no state carries over from the row before.
        SxThreeImageButton button ("b", {}, false);
        button.setSize (60, 27);
        giveSolidSlices (button);
        button.highlighted = k.highlighted;
        // Column 30 is the middle of a button 60 wide, well clear of the 6 pixel caps, so this
        // pixel comes from the centre slice.
        const auto p = paintButtonState (button, k.over, k.down).getPixelAt (30, 13);
        const auto label = ::testing::Message()
                           << "highlighted " << k.highlighted << " over " << k.over << " down " << k.down;
        // 0.9 * 255 is 229.5, so the tolerance of 1 accepts rounding either way.
        EXPECT_NEAR (p.getAlpha(), k.alpha, 1) << label;
        EXPECT_EQ (p.withAlpha ((juce::uint8) 255).getARGB(), k.centre.getARGB()) << label;
    }
}

TEST (SxThreeImageButton, ActiveLookShowsTheActiveSlicesOnlyWhileEnabled)
{
    // Fetched by name here to compare with what the buttons hold. The two left pictures must be
    // valid, or comparing empty images would prove nothing.
    const auto normalLeft = sxUiImage ("Button_Cyan_Left");
    const auto activeLeft = sxUiImage ("Button_Cyan_Left_Active");
    const auto activeCentre = sxUiImage ("Button_Cyan_Center_Active");
    ASSERT_TRUE (normalLeft.isValid());
    ASSERT_TRUE (activeLeft.isValid());
    EXPECT_EQ (normalLeft.getWidth(), 12);
    EXPECT_EQ (normalLeft.getHeight(), 54);

    SxThreeImageButton plain ("plain", {}, false);
    // juce::Image compares by shared pixel data, not by content. These checks therefore also need
    // the button to hold the very image the lookup returns, not a copy of it.
    EXPECT_EQ (plain.leftImage, normalLeft);
    EXPECT_EQ (plain.leftActiveImage, activeLeft);

    // With the last argument true the active pictures sit in the normal slots, so the button looks
    // active even at rest. Disabling puts the normal pictures back in those slots, and enabling
    // swaps them again.
    SxThreeImageButton active ("active", {}, true);
    EXPECT_EQ (active.leftImage, activeLeft);
    EXPECT_EQ (active.centerImage, activeCentre);
    sxSetEnabled (active, false);
    EXPECT_EQ (active.leftImage, normalLeft);
    EXPECT_EQ (active.leftActiveImage, activeLeft) << "the active set stays for presses";
    sxSetEnabled (active, true);
    EXPECT_EQ (active.leftImage, activeLeft);

    // Disabling the parent disables the button too, and its look follows.
    juce::Component parent;
    parent.addAndMakeVisible (active);
    // The button's own enabled flag stays true here. A juce component counts as disabled while a
    // parent is, and is told when that changes, so the look has to follow isEnabled and not only
    // direct calls on the button.
    parent.setEnabled (false);
    EXPECT_EQ (active.leftImage, normalLeft);
    parent.setEnabled (true);
    EXPECT_EQ (active.leftImage, activeLeft);
    // The parent is declared after the button and so is destroyed first; the button is detached
    // before that happens.
    parent.removeChildComponent (&active);
}

TEST (SxTextButtons, CaptionIsACentredClickThroughLabelOnlyWhenThereIsText)
{
    // With empty text no label is made at all, so code using the label must be ready for null.
    SxThreeImageButton bare ("bare", {}, false);
    EXPECT_EQ (bare.getLabel(), nullptr);
    EXPECT_EQ (bare.getNumChildComponents(), 0);
    SxRoundRectangleButton bareRound ("bareRound", {}, "tip", 4, 0, 0, 0, 0);
    EXPECT_EQ (bareRound.label, nullptr);
    EXPECT_EQ (bareRound.getTooltip(), "tip");
    EXPECT_EQ (bareRound.getComponentID(), "bareRound");

    SxThreeImageButton three ("okButton", "OK", false);
    SxRoundRectangleButton round ("roundButton", "Apply", {}, 4, 0, 0, 0, 0);
    using Captioned = std::pair<juce::Component*, juce::Label*>;
    // Both button kinds go through the same checks. If getLabel returned something other than a
    // juce::Label, the cast would give null and the ASSERT below would stop the test before the
    // pointer is used.
    for (const auto& pair :
         { Captioned { &three, dynamic_cast<juce::Label*> (three.getLabel()) }, Captioned { &round, round.label } })
    {
        auto* button = pair.first;
        auto* label = pair.second;
        ASSERT_NE (label, nullptr);
        // The label's name is the button's name with "label" added directly, such as
        // "okButtonlabel".
        EXPECT_EQ (label->getName(), button->getName() + "label");
        EXPECT_EQ (label->getParentComponent(), button);
        EXPECT_EQ (label->getFont().getHeight(), 12.0f);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        // Both start as true, so the false values expected below can only have been written by the
        // call. A label that took clicks would keep them from the button beneath it.
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
        // Resized after the label was made, which shows that the label is laid out again on each
        // resize and not just once at construction.
        button->setSize (120, 30);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, 0, 120, 30)) << "the caption follows the button";
    }
}

TEST (SxRoundRectangleButton, FillsAndOutlinesInTheUpOrDownPackedColours)
{
    // Packed colours: bytes alpha, red, green, blue from the lowest.
    const int outline = (int) 0x00ffffffu;     // alpha ff, red ff, green ff, blue 00
    const int outlineDown = (int) 0xff0000ffu; // alpha ff, red 00, green 00, blue ff
    const int fill = (int) 0x302010ffu;        // alpha ff, red 10, green 20, blue 30
    const int fillDown = (int) 0x605040ffu;    // alpha ff, red 40, green 50, blue 60
    // The packed bytes run in the opposite order to juce's ARGB: 0x302010ff has alpha ff in its
    // lowest byte, then red 10, green 20 and blue 30, which gives 0xff102030.
    EXPECT_EQ (sxColourFromPacked (fill).getARGB(), 0xff102030u);
    EXPECT_EQ (sxColourFromPacked (outlineDown).getARGB(), 0xff0000ffu);
    // Only the highest byte is set, so blue is 80 and alpha is 0. Reading the value as ARGB would
    // give alpha 80 instead.
    EXPECT_EQ (sxColourFromPacked ((int) 0x80000000u).getARGB(), 0x00000080u) << "alpha is the first byte";

    SxRoundRectangleButton button ("r", {}, {}, 6, outline, outlineDown, fill, fillDown);
    button.setSize (80, 30);
    for (bool over : { false, true })
    {
        const auto up = paintButtonState (button, over, false);
        EXPECT_EQ (up.getPixelAt (40, 15).getARGB(), 0xff102030u) << "hover changes nothing";
        EXPECT_EQ (up.getPixelAt (0, 0).getAlpha(), 0) << "the corner is rounded off";
        // An edge pixel may be a blend, so only ranges are asked for. They still tell outline from
        // fill: the fill's red is just 10, so a red above 80 has to come from the outline.
        const auto edge = up.getPixelAt (40, 0);
        EXPECT_GT (edge.getRed(), 0x80);
        EXPECT_LT (edge.getBlue(), 0x40);
    }
    const auto down = paintButtonState (button, false, true);
    EXPECT_EQ (down.getPixelAt (40, 15).getARGB(), 0xff405060u);
    // The same idea with the pressed colours: the fill's blue is 60 and its red 40, so pure fill
    // would fail both checks.
    const auto edge = down.getPixelAt (40, 0);
    EXPECT_GT (edge.getBlue(), 0x80);
    EXPECT_LT (edge.getRed(), 0x40);
}

TEST (HorizontalTileComponent, CapsTakeHalfTheirWidthAndTheMiddleStretches)
{
    HorizontalTileComponent tile (solid (20, 8, red), solid (4, 8, green), solid (31, 8, blue));
    // The tile is 20 high while the slices are 8, so rows 0 and 19 are covered only if the slices
    // are stretched vertically as well.
    tile.setSize (200, 20);
    juce::Image image (juce::Image::ARGB, 200, 20, true);
    {
        juce::Graphics g (image);
        tile.paint (g);
    }
    // In a width of 200 the right cap starts at 200 - 15 = 185, leaving columns 10 to 184 to the
    // middle. That slice is only 4 pixels wide, so it is stretched to 175.
    struct Column
    {
        int x;
        juce::Colour colour;
    };
    // Left cap 10 wide, right cap (31 * 0.5) truncated = 15 wide.
    for (auto c : { Column { 0, red }, Column { 9, red }, Column { 10, green }, Column { 184, green },
                    Column { 185, blue }, Column { 199, blue } })
        for (int y : { 0, 19 })
            EXPECT_TRUE (isColour (image.getPixelAt (c.x, y), c.colour)) << "x " << c.x;
}

namespace
{
// Keeps the arguments of the latest drawImageButton call and draws nothing, so a test can read the
// exact rectangle and opacity instead of judging them from pixels.
struct RecordingLook : public juce::LookAndFeel_V4
{
    void drawImageButton (juce::Graphics&, juce::Image* image, int x, int y, int w, int h, const juce::Colour& overlay,
                          float opacity, juce::ImageButton&) override
    {
        drawn = { x, y, w, h };
        // The width is enough to identify a picture, because the state test gives its three
        // pictures different widths.
        imageWidth = image->getWidth();
        lastOverlay = overlay;
        lastOpacity = opacity;
        ++calls;
    }
    juce::Rectangle<int> drawn;
    int imageWidth = 0;
    juce::Colour lastOverlay;
    float lastOpacity = 0.0f;
    // Tells "not called again" from "called with the same values", which the other fields cannot
    // do.
    int calls = 0;
};
} // namespace

TEST (SxScaleToFillImageButton, PictureCoversTheButtonCentred)
{
    struct Case
    {
        int buttonW, buttonH, imageW, imageH;
        bool rescale, preserve;
        juce::Rectangle<int> expected;
    };
    // With rescaling and kept proportions the factor is the larger of the two ratios, so the
    // picture covers the button and overhangs on one axis. For a 300 x 100 picture on a 100 x 200
    // button the ratios are 1/3 and 2; using 2 gives 600 x 200, and centring gives x = (100 - 600)
    // / 2 = -250.
    const Case cases[] = {
        { 200, 100, 100, 100, true, true, { 0, -50, 200, 200 } },
        { 200, 100, 400, 100, true, true, { -100, 0, 400, 100 } },
        { 100, 100, 100, 100, true, true, { 0, 0, 100, 100 } },
        { 100, 200, 300, 100, true, true, { -250, 0, 600, 200 } },
        { 100, 100, 60, 30, true, true, { -50, 0, 200, 100 } },
        { 200, 100, 100, 100, true, false, { 0, 0, 200, 100 } }, // stretched
        { 200, 100, 40, 20, false, true, { 80, 40, 40, 20 } },   // not rescaled: own size, centred
    };
    for (const auto& k : cases)
    {
        // Declared before the button, so it outlives the button that points to it.
        RecordingLook look;
        SxScaleToFillImageButton button ("thumb", nullptr, false);
        button.setLookAndFeel (&look);
        button.setSize (k.buttonW, k.buttonH);
        const auto picture = solid (k.imageW, k.imageH, red);
        // The first argument is false, so the button keeps the size set above instead of taking
        // the picture's. The same picture serves all three states, since only its placement
        // matters here.
        button.setImages (false, k.rescale, k.preserve, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
        paintButtonState (button, false, false);
        EXPECT_EQ (look.drawn, k.expected) << k.buttonW << "x" << k.buttonH << " with " << k.imageW << "x" << k.imageH;
        EXPECT_EQ (button.getImageBounds(), k.expected);
        // Juce requires that no component still uses a LookAndFeel when it is destroyed, so the
        // button lets go of it first.
        button.setLookAndFeel (nullptr);
    }
}

TEST (SxScaleToFillImageButton, StateChoosesPictureOverlayAndOpacityAndDisabledCountsAsAtRest)
{
    RecordingLook look;
    SxScaleToFillImageButton button ("thumb", nullptr, false);
    button.setLookAndFeel (&look);
    button.setSize (50, 50);
    // Widths 10, 20 and 30 belong to normal, hover and pressed, each with its own opacity, so a
    // mix-up between states shows in either value.
    button.setImages (false, true, true, solid (10, 10, red), 0.5f, juce::Colours::red, solid (20, 20, green), 0.7f,
                      juce::Colours::green, solid (30, 30, blue), 0.9f, juce::Colours::blue);
    struct Case
    {
        bool enabled, toggled, over, down;
        int imageWidth;
        float opacity;
    };
    // A toggled button uses the pressed picture even with the mouse away. The last row passes over
    // and down as true to a disabled button and still expects the normal picture.
    const Case cases[] = {
        { true, false, false, false, 10, 0.5f }, { true, false, true, false, 20, 0.7f },
        { true, false, true, true, 30, 0.9f },   { true, true, false, false, 30, 0.9f },
        { false, false, true, true, 10, 0.5f },
    };
    for (const auto& k : cases)
    {
        button.setEnabled (k.enabled);
        button.setToggleState (k.toggled, juce::dontSendNotification);
        paintButtonState (button, k.over, k.down);
        EXPECT_EQ (look.imageWidth, k.imageWidth)
            << "enabled " << k.enabled << " over " << k.over << " down " << k.down;
        EXPECT_FLOAT_EQ (look.lastOpacity, k.opacity);
    }
    // No picture: nothing drawn.
    const int before = look.calls;
    // Compared by call count, since the recorded width and opacity would simply keep their old
    // values if nothing was drawn.
    button.setImages (false, true, true, {}, 1.0f, {}, {}, 1.0f, {}, {}, 1.0f, {});
    paintButtonState (button, false, false);
    EXPECT_EQ (look.calls, before);
    button.setLookAndFeel (nullptr);
}

namespace
{
// Keeps each reported path in order, empty ones included, so the number of reports can be checked
// too.
struct DropRecorder : SxFileDropReceiver
{
    void fileDropped (const juce::String& path) override { paths.add (path); }
    juce::StringArray paths;
};
} // namespace

TEST (SxScaleToFillImageButton, AcceptsImageFileNamesByTheirEndOnlyWhenDropsAreOn)
{
    DropRecorder receiver;
    // The receiver and the last argument differ between the two buttons. Each list of files is
    // offered to both, and the refusing one must turn down even those with images.
    SxScaleToFillImageButton accepting ("a", &receiver, true);
    SxScaleToFillImageButton refusing ("r", nullptr, false);
    struct Case
    {
        juce::StringArray files;
        bool accepted;
    };
    // The match ignores case, as TIF and Png show, and an empty list is refused.
    const Case cases[] = {
        { { "/photos/photo.jpeg" }, true },
        { { "/scans/SCAN.TIF" }, true },
        { { "/a/b.Png" }, true },
        { { "/a/b.tiff" }, true },
        { { "/a/notes.txt" }, false },
        { { "/a/notes.txt", "/a/x.jpg" }, true }, // one image file is enough
        { { "/a/noextensionjpg" }, true },        // the end of the name counts, not a dotted extension
        { {}, false },
    };
    for (const auto& k : cases)
    {
        EXPECT_EQ (accepting.isInterestedInFileDrag (k.files), k.accepted) << k.files.joinIntoString (",");
        EXPECT_FALSE (refusing.isInterestedInFileDrag (k.files));
    }

    accepting.filesDropped ({ "/photos/first.jpg", "/photos/second.jpg" }, 3, 4);
    accepting.filesDropped ({}, 0, 0);
    // Two drops make two reports. Of several files only the first is passed on, and an empty list
    // is still reported, with an empty path.
    ASSERT_EQ (receiver.paths.size(), 2);
    EXPECT_EQ (receiver.paths[0], "/photos/first.jpg");
    EXPECT_EQ (receiver.paths[1], "");
    refusing.filesDropped ({ "/photos/first.jpg" }, 0, 0); // no receiver: nothing happens
}

TEST (SxImageWidgets, NamedAndPaintedWithTheirResamplingQuality)
{
    SxImageComponent image ("logo");
    EXPECT_EQ (image.getName(), "logo");
    EXPECT_EQ (image.getResamplingQuality(), juce::Graphics::mediumResamplingQuality);
    image.setResamplingQuality (juce::Graphics::highResamplingQuality);
    EXPECT_EQ (image.getResamplingQuality(), juce::Graphics::highResamplingQuality);

    // A 2 x 1 picture drawn 4 times larger: low quality keeps hard pixels, the others blend.
    juce::Image picture (juce::Image::ARGB, 2, 1, false);
    picture.setPixelAt (0, 0, red);
    picture.setPixelAt (1, 0, blue);
    image.setImage (picture, juce::RectanglePlacement::stretchToFit);
    image.setSize (8, 4);
    // Paints into a new transparent image each time, so one quality setting cannot leave pixels
    // behind for the next. Column 3 is the last one belonging to the red source pixel, right
    // beside the blue half, so blending shows there while nearest-pixel drawing leaves it pure
    // red.
    auto render = [&]
    {
        juce::Image out (juce::Image::ARGB, 8, 4, true);
        juce::Graphics g (out);
        image.paint (g);
        return out.getPixelAt (3, 2);
    };
    image.setResamplingQuality (juce::Graphics::lowResamplingQuality);
    EXPECT_EQ (render().getARGB(), red.getARGB());
    image.setResamplingQuality (juce::Graphics::mediumResamplingQuality);
    EXPECT_GT (render().getBlue(), 0);

    SxImageButton button ("menu");
    EXPECT_EQ (button.getName(), "menu");
}

TEST (SxUiImages, ImagesAreFoundByNameDecodedOnceAndIncludeTheApplicationIcon)
{
    const auto thumb = sxUiImage ("ui_slider_thumb_phone");
    ASSERT_TRUE (thumb.isValid());
    EXPECT_EQ (thumb.getBounds(), juce::Rectangle<int> (0, 0, 38, 38));
    // Equal images share their pixel data, so this shows that the lookup ignores case and decodes
    // only once.
    EXPECT_EQ (sxUiImage ("UI_SLIDER_THUMB_PHONE"), thumb) << "one decoded image for every spelling";
    const auto icon = sxUiImage ("icon_png");
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getWidth(), 1024);
    // An unknown or empty name gives an invalid image, so callers can test the result with
    // isValid.
    EXPECT_FALSE (sxUiImage ("no such image").isValid());
    EXPECT_FALSE (sxUiImage ({}).isValid());
}
