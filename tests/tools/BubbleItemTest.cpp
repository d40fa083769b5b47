/*
 * Checks how a speech bubble's words are laid out, drawn, edited, saved and copied. The layout
 * tests call the free functions directly with a font and a box; the item tests build a bubble over
 * a white 400 x 200 picture, so that a pixel that isn't white counts as text. Editor and button
 * handlers are called by hand instead of through window events. The expected heights are specific
 * to one typeface, which is why the helpers look it up by name. Drawing happens only when a test
 * asks for it, so a new bubble has no rendered picture yet.
 */
#include "PlacementToolFixtures.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "toolkit/SxButtons.h"
#include "tools/placement/SxBubbleItem.h"
#include "tools/placement/SxBubbleText.h"
#include <gtest/gtest.h>

namespace
{
// The one font package every build machine has, so widths are the same everywhere.
const char* const fixedFontName = "DejaVu Sans";

juce::Font fixedFont()
{
    juce::Array<juce::Font> fonts;
    juce::Font::findFonts (fonts);
    for (auto& f : fonts)
        if (f.getTypefaceName() == fixedFontName)
            return f;
    return juce::Font (fixedFontName, 10.0f, juce::Font::plain);
}

// The next lower height to try, cut to a whole number at each step: 225, 213, 202, 191, 181, 171
// and so on. The cut feeds into the following step, so a height can't be worked out as a plain
// power of 0.95.
int nextInSeries (int h)
{
    return (int) (0.95f * (float) h);
}

SxImageRgbaBytes* whitePicture (int w, int h)
{
    auto* p = new SxImageRgbaBytes (w, h);
    for (int i = 0; i < w * h; ++i)
        p->pixels[i] = 0xffffffffu;
    return p;
}

// Bubble on a white 400 x 200 picture whose text area is the whole picture, in the fixed font.
std::unique_ptr<SxBubbleItem> makeBubble (const juce::String& words)
{
    auto bubble = std::make_unique<SxBubbleItem>();
    bubble->setImage (whitePicture (400, 200), true);
    // The right and bottom edges name the last column and row, hence 399 and 199 for a 400 x 200
    // picture.
    bubble->textArea = FloatBox { 0.0f, 0.0f, 399.0f, 199.0f };
    bubble->currentSelectedFont = bubble->findFontIndex (fixedFontName);
    bubble->text = words;
    return bubble;
}

// Leftmost and rightmost columns holding a pixel that is not white; (-1, -1) when none.
std::pair<int, int> inkColumns (const SxImageRgbaBytes& image)
{
    // The low byte of a pixel is alpha and is masked off, so only a change in colour counts as
    // ink.
    int left = -1, right = -1;
    for (int x = 0; x < image.width; ++x)
        for (int y = 0; y < image.height; ++y)
            if ((image.pixels[y * image.width + x] & 0xffffff00u) != 0xffffff00u)
            {
                if (left < 0)
                    left = x;
                // Columns are visited from left to right, so the last one written here is the
                // rightmost. One inked pixel settles a column, hence the break.
                right = x;
                break;
            }
    return { left, right };
}
} // namespace

TEST (BubbleText, ChoosesTheLargestFittingHeightOfTheSeries)
{
    const auto font = fixedFont();
    ASSERT_EQ (font.getTypefaceName(), fixedFontName);
    // The same 5 % inset a bubble applies to a 400 x 200 area: 20 at the sides, 10 above and
    // below.
    const juce::Rectangle<float> box (20.0f, 10.0f, 360.0f, 180.0f);
    struct Case
    {
        const char* name;
        const char* text;
        // "Hi" takes one line, so the box height of 180 decides: 181 is too tall and 171 is the
        // next in the series. At 40, no more than four lines go into 180. The last text still gets
        // a height, 8, along with fits = false.
        int expectedHeight; // the fixed font's answer
        bool fits;
    };
    const Case cases[] = {
        { "one word", "Hi", 171, true },
        { "long sentence", "The quick brown fox jumps over the lazy dog while twelve words are said", 40, true },
        { "cannot fit",
          "Pneumonoultramicroscopicsilicovolcanoconiosis-Pneumonoultramicroscopicsilicovolcanoconiosis-"
          "Pneumonoultramicroscopicsilicovolcanoconiosis",
          8, false },
    };
    for (const auto& c : cases)
    {
        SxBubbleTextLayout layout;
        const float h = fitBubbleFontHeight (c.text, font, box, &layout);
        EXPECT_EQ ((int) h, c.expectedHeight) << c.name;
        EXPECT_EQ (layout.fits, c.fits) << c.name;
        EXPECT_EQ (layout.font.getHeight(), h) << c.name;
        // The height is on the series, and the one before it does not fit.
        int onSeries = 225;
        while (onSeries > (int) h)
            onSeries = nextInSeries (onSeries);
        EXPECT_EQ (onSeries, (int) h) << c.name;
        // At 225 there is no larger height to try, and a text that fits nowhere has no largest
        // fitting height to prove.
        if (c.fits && (int) h < 225)
        {
            int previous = 225;
            // Stops at the member directly above h: for 171 that is 181, since 181 x 0.95 = 171.95
            // is cut to 171.
            while (nextInSeries (previous) > (int) h)
                previous = nextInSeries (previous);
            EXPECT_FALSE (layoutBubbleText (c.text, font.withHeight ((float) previous), box).fits) << c.name;
        }
        if (c.fits)
        {
            EXPECT_LE (layout.lines.size(), 8) << c.name;
            EXPECT_LE ((float) layout.lines.size() * h, box.getHeight()) << c.name;
            for (const auto& line : layout.lines)
                EXPECT_LE (layout.font.getStringWidthFloat (line), box.getWidth()) << c.name << ": " << line;
            // Joining with single spaces restores the text, so wrapping breaks at spaces and loses
            // no word.
            EXPECT_EQ (layout.lines.joinIntoString (" "), juce::String (c.text)) << c.name;
        }
        // The same answer every time.
        EXPECT_EQ (fitBubbleFontHeight (c.text, font, box), h) << c.name;
    }
}

TEST (BubbleText, MoreThanEightLinesOrAnOverwideWordDoNotFit)
{
    // At height 10 even nine lines need only 90 of the 1000 available, so height can't be the
    // reason for a misfit here.
    const auto font = fixedFont().withHeight (10.0f);
    // One "o" a line.
    const juce::Rectangle<float> tall (0.0f, 0.0f, font.getStringWidthFloat ("o") + 1.0f, 1000.0f);
    EXPECT_TRUE (layoutBubbleText ("o o o o o o o o", font, tall).fits);
    const auto nine = layoutBubbleText ("o o o o o o o o o", font, tall);
    // The ninth line is kept in the layout; going over the limit only clears fits.
    EXPECT_EQ (nine.lines.size(), 9);
    EXPECT_FALSE (nine.fits);
    EXPECT_FALSE (layoutBubbleText ("oo", font, tall).fits);
    EXPECT_FALSE (layoutBubbleText ("a", font, juce::Rectangle<float> (0.0f, 0.0f, -5.0f, 20.0f)).fits);
}

TEST (BubbleItem, EachAlignmentPlacesTheTextOnItsSide)
{
    // No bubble is handed this host, yet the bubbles' render requests are read from it at the end,
    // so it's created before the first one renders.
    RecordingRenderHost host;
    // Lower than any real column, so the first mode passes; after that each mode must start
    // further right than the one before.
    int previousLeft = -1;
    for (int mode : { 0, 1, 2 })
    {
        auto bubble = makeBubble ("Hey");
        bubble->alignmentMode = mode;
        bubble->renderBubble();
        ASSERT_NE (bubble->renderedImage, nullptr);
        EXPECT_EQ (bubble->getDisplayImage(), bubble->renderedImage);
        const auto ink = inkColumns (*bubble->renderedImage);
        ASSERT_GE (ink.first, 0) << mode;
        // The layout box starts 5 % in from the text area's edges.
        EXPECT_GE (ink.first, 18) << mode;
        // The inset is 5 % of 399, about 20, so the box spans roughly 20 to 379. Both limits leave
        // some two pixels for glyph edges that reach outside it.
        EXPECT_LE (ink.second, 381) << mode;
        EXPECT_GT (ink.first, previousLeft) << mode;
        previousLeft = ink.first;
        if (mode == 1)
        {
            EXPECT_NEAR ((ink.first + ink.second) * 0.5, 200.0, 6.0);
        }
        // The picture itself is untouched.
        EXPECT_EQ (bubble->image->pixels[200 * 100 + 200], 0xffffffffu);
    }
    EXPECT_FALSE (host.renders.empty());
    EXPECT_FALSE (host.renders.back().second);
}

TEST (BubbleItem, WithoutATextAreaNothingIsDrawn)
{
    auto bubble = makeBubble ("Hey");
    // An inverted box, with the right and bottom edges the negatives of the left and top, stands
    // for no area. Rendering must still produce a picture, just without ink.
    bubble->textArea =
        FloatBox { FloatBox::emptyEdge, FloatBox::emptyEdge, -FloatBox::emptyEdge, -FloatBox::emptyEdge };
    bubble->renderBubble();
    ASSERT_NE (bubble->renderedImage, nullptr);
    EXPECT_EQ (inkColumns (*bubble->renderedImage).first, -1);
}

TEST (BubbleItem, PastedLineBreaksVanishFromTheFieldAndTheSavedText)
{
    auto bubble = makeBubble ("x");
    bubble->buildEditor();
    ASSERT_NE (bubble->textEditor, nullptr);
    // With false the editor sends no change message, so the handler is called directly below. The
    // breaks are removed without putting a space in their place.
    bubble->textEditor->setText ("Two\r\nlines\nhere", false);
    bubble->textEditorTextChanged (*bubble->textEditor);
    EXPECT_EQ (bubble->text, "Twolineshere");
    EXPECT_EQ (bubble->textEditor->getText(), "Twolineshere");
    SxPropertySet set;
    bubble->saveToSettings (set, SxPoint (400, 200));
    EXPECT_EQ (set.getValue ("text"), "Twolineshere");
}

TEST (BubbleItem, AnEqualColourDoesNotRenderAgain)
{
    RecordingRenderHost host;
    auto bubble = makeBubble ("Hey");
    bubble->textColor = 0x302010ffu;
    bubble->colorChanged (nullptr, 0x302010ffu);
    EXPECT_TRUE (host.renders.empty());
    // Still null because the equal colour returns before any picture is made.
    EXPECT_EQ (bubble->renderedImage, nullptr);
    // A difference in any byte, the alpha byte included, renders.
    bubble->colorChanged (nullptr, 0x302010feu);
    EXPECT_EQ (host.renders.size(), 1u);
    EXPECT_EQ (bubble->textColor, 0x302010feu);
}

TEST (BubbleItem, DateButtonInsertsMonthDayYearWithoutLeadingZeros)
{
    struct Case
    {
        // Months count from 0, as in juce::Time: 1 is February and prints as 2.
        int year, month0, day;
        const char* expected;
    };
    for (const auto& c :
         { Case { 2020, 1, 13, "2-13-2020" }, Case { 2021, 10, 5, "11-5-2021" }, Case { 2024, 0, 1, "1-1-2024" } })
    {
        auto bubble = makeBubble ("x");
        bubble->buildEditor();
        ASSERT_NE (bubble->textEditor, nullptr);
        ASSERT_NE (bubble->dateButton, nullptr);
        // A fixed clock makes the inserted date independent of the day the test runs.
        bubble->clock = [c] { return juce::Time (c.year, c.month0, c.day, 12, 0); };
        bubble->textEditor->setText ("On ", false);
        // Behind the three characters of "On ", where the date has to go in.
        bubble->textEditor->setCaretPosition (3);
        bubble->editorButtonClicked (bubble->dateButton);
        EXPECT_EQ (bubble->textEditor->getText(), juce::String ("On ") + c.expected);
    }
}

TEST (BubbleItem, FontIndexIsCheckedAndASavedTypefaceNameWins)
{
    auto bubble = makeBubble ("x");
    ASSERT_GE (bubble->currentSelectedFont, 0);
    // Indices 0 and 1 are both used below and must be valid.
    ASSERT_GE (bubble->fontList.size(), 2);

    SxPropertySet beyond;
    beyond.setInt ("currentSelectedFont", bubble->fontList.size() + 50);
    bubble->loadFromSettings (beyond, SxPoint (400, 200));
    EXPECT_EQ (bubble->bubbleFont().getTypefaceName(), juce::Font().getTypefaceName());
    SxPropertySet negative;
    negative.setInt ("currentSelectedFont", -3);
    bubble->loadFromSettings (negative, SxPoint (400, 200));
    EXPECT_EQ (bubble->bubbleFont().getTypefaceName(), juce::Font().getTypefaceName());
    bubble->renderBubble(); // draws in the default font rather than reading past the list

    const int fixedIndex = bubble->findFontIndex (fixedFontName);
    SxPropertySet named;
    // Deliberately an index of some other font, so that only the saved name can lead to
    // fixedIndex.
    named.setInt ("currentSelectedFont", fixedIndex == 0 ? 1 : 0);
    named.setString ("fontTypefaceName", fixedFontName);
    bubble->loadFromSettings (named, SxPoint (400, 200));
    EXPECT_EQ (bubble->currentSelectedFont, fixedIndex);
    EXPECT_EQ (bubble->bubbleFont().getTypefaceName(), fixedFontName);

    // A name not installed here leaves the index in charge.
    SxPropertySet unknown;
    unknown.setInt ("currentSelectedFont", 1);
    unknown.setString ("fontTypefaceName", "No Such Typeface 12345");
    bubble->loadFromSettings (unknown, SxPoint (400, 200));
    EXPECT_EQ (bubble->currentSelectedFont, 1);
}

TEST (BubbleItem, SettingsRoundTrip)
{
    auto bubble = makeBubble ("Round trip words");
    bubble->alignmentMode = 2;
    bubble->textColor = 0x4030207fu;
    bubble->centre = SxPoint (150, 90);
    bubble->size = SxPoint (120, 60);
    SxPropertySet set;
    bubble->saveToSettings (set, SxPoint (400, 200));
    // The packed colour holds blue in its top byte, then green, red and alpha: 0x4030207f gives
    // red 0x20 and blue 0x40.
    EXPECT_EQ (set.getIntValue ("textColorRed"), 0x20);
    EXPECT_EQ (set.getIntValue ("textColorGreen"), 0x30);
    EXPECT_EQ (set.getIntValue ("textColorBlue"), 0x40);
    EXPECT_EQ (set.getIntValue ("textColorAlpha"), 0x7f);

    SxBubbleItem loaded;
    loaded.loadFromSettings (set, SxPoint (400, 200));
    EXPECT_EQ (loaded.text, "Round trip words");
    EXPECT_EQ (loaded.alignmentMode, 2);
    EXPECT_EQ (loaded.textColor, 0x4030207fu);
    EXPECT_EQ (loaded.currentSelectedFont, bubble->currentSelectedFont);
    EXPECT_EQ (loaded.centre.x, 150.0f);
    EXPECT_EQ (loaded.size.y, 60.0f);
    EXPECT_EQ (loaded.getTypeName(), "BubbleItem");

    // Without colour keys every byte is 0, and the text still draws dark.
    SxBubbleItem plain;
    plain.loadFromSettings (SxPropertySet(), SxPoint (400, 200));
    EXPECT_EQ (plain.textColor, 0u);
    EXPECT_EQ (plain.alignmentMode, 0);
    auto dark = makeBubble ("Hey");
    // Alpha is 0 as well, yet the text must come out opaque black.
    dark->textColor = 0;
    dark->renderBubble();
    bool black = false;
    for (int i = 0; i < 400 * 200; ++i)
        black = black || (dark->renderedImage->pixels[i] & 0xffffff00u) == 0;
    EXPECT_TRUE (black);
}

TEST (BubbleItem, ACopyShowsTheOthersPictureWithItsOwnPhrase)
{
    // Fixes the random series, so the phrase a new bubble starts with is the same on each run.
    seedGlobalRandom (7);
    auto original = makeBubble ("Words of the original");
    original->alignmentMode = 0;
    original->renderBubble();
    ASSERT_NE (original->renderedImage, nullptr);

    SxBubbleItem copy;
    // Read before copyFrom, to show that copying leaves it alone.
    const juce::String ownPhrase = copy.text;
    copy.copyFrom (*original);
    EXPECT_EQ (copy.text, ownPhrase);
    EXPECT_NE (copy.text, original->text);
    EXPECT_EQ (copy.alignmentMode, 0);
    EXPECT_EQ (copy.textArea.right, 399.0f);
    ASSERT_NE (copy.renderedImage, nullptr);
    // A separate picture with equal pixels, so the two bubbles don't share one image.
    EXPECT_NE (copy.renderedImage, original->renderedImage);
    EXPECT_EQ (copy.getDisplayImage(), copy.renderedImage);
    const int n = 400 * 200;
    // Counted first and checked once, so a mismatch gives one failure instead of up to 80000.
    int differences = 0;
    for (int i = 0; i < n; ++i)
        differences += copy.renderedImage->pixels[i] != original->renderedImage->pixels[i] ? 1 : 0;
    EXPECT_EQ (differences, 0);
    EXPECT_NE (copy.editorPanel, nullptr);
}

TEST (BubbleItem, DefaultSizeIsTwoHundredHighAndSquareWithoutAPicture)
{
    SxBubbleItem bubble;
    const auto square = bubble.getDefaultSize();
    EXPECT_EQ (square.x, 200.0f);
    EXPECT_EQ (square.y, 200.0f);
    auto withPicture = makeBubble ("x");
    // The height stays 200 and the width follows the picture's shape: 200 x 400 / 200 = 400.
    EXPECT_EQ (withPicture->getDefaultSize().x, 400.0f);
}
