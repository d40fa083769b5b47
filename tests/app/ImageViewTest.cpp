#include "app/GenericAppDocument.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/EmbeddedResources.h"
#include "toolkit/SxViewTool.h"
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace
{
// Pixel words hold A, R, G, B from the lowest byte: 0x0000ffff is opaque red.
std::unique_ptr<SxImageRgbaBytes> solid (int w, int h, juce::uint32 word = 0x0000ffffu)
{
    std::unique_ptr<SxImageRgbaBytes> image (SxImageRgbaBytes::create (w, h));
    image->fill (word);
    return image;
}

struct View
{
    View (int viewW, int viewH, int imageW, int imageH, juce::uint32 word = 0x0000ffffu)
        : image (solid (imageW, imageH, word))
    {
        view.setSize (viewW, viewH);
        view.setDocumentImage (image.get());
    }
    std::unique_ptr<SxImageRgbaBytes> image;
    GenericAppDocument view;
};
} // namespace

TEST (ImageView, ZoomStepTables)
{
    struct Case
    {
        float z, up, down;
    };
    const Case cases[] = {
        { 0.05f, 0.125f, 0.125f }, { 0.125f, 0.25f, 0.125f }, { 0.2f, 0.25f, 0.125f }, { 0.25f, 0.5f, 0.125f },
        { 0.3f, 0.5f, 0.25f },     { 0.5f, 0.75f, 0.25f },    { 0.6f, 0.75f, 0.5f },   { 0.75f, 1.0f, 0.5f },
        { 0.9f, 1.0f, 0.75f },     { 1.0f, 2.0f, 0.75f },     { 1.5f, 2.0f, 1.0f },    { 2.0f, 4.0f, 1.0f },
        { 3.0f, 4.0f, 2.0f },      { 4.0f, 8.0f, 2.0f },      { 8.0f, 8.0f, 4.0f },    { 10.0f, 8.0f, 8.0f },
        { 16.0f, 8.0f, 8.0f },     { 20.0f, 8.0f, 16.0f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (GenericAppDocument::zoomStepUp (c.z), c.up) << c.z;
        EXPECT_EQ (GenericAppDocument::zoomStepDown (c.z), c.down) << c.z;
    }
    // A zoom that is not a number matches no row and stays.
    EXPECT_TRUE (std::isnan (GenericAppDocument::zoomStepUp (std::nanf (""))));
    EXPECT_TRUE (std::isnan (GenericAppDocument::zoomStepDown (std::nanf (""))));
}

TEST (ImageView, ZoomAboutTheCentre)
{
    GenericAppDocument view; // zoomIn and zoomOut work without an image
    view.setSize (1000, 800);
    view.offsetX = 100.0f;
    view.offsetY = 50.0f;
    view.zoomIn();
    EXPECT_EQ (view.zoom, 2.0f);
    EXPECT_FLOAT_EQ (view.offsetX, -300.0f);
    EXPECT_FLOAT_EQ (view.offsetY, -300.0f);
    view.zoomOut();
    EXPECT_EQ (view.zoom, 1.0f);
    EXPECT_FLOAT_EQ (view.offsetX, 100.0f);
    EXPECT_FLOAT_EQ (view.offsetY, 50.0f);

    // The view's zoom buttons are found by name.
    juce::TextButton in ("zoomInButton"), out ("zoomOutButton"), other ("other");
    view.buttonClicked (&in);
    EXPECT_EQ (view.zoom, 2.0f);
    view.buttonClicked (&other);
    EXPECT_EQ (view.zoom, 2.0f);
    view.buttonClicked (&out);
    view.buttonClicked (&out);
    EXPECT_EQ (view.zoom, 0.75f);
}

TEST (ImageView, SetZoomTakesTheStepAboveAndKeeps45PixelsInView)
{
    View v (1000, 800, 200, 100);
    v.view.setZoom (1.0f, false);
    EXPECT_EQ (v.view.zoom, 2.0f); // the step above 1, not 1
    v.view.setZoom (3.0f, false);
    EXPECT_EQ (v.view.zoom, 4.0f);

    // Pushed far right and down: clamped to view size - 45.
    v.view.zoom = 1.0f;
    v.view.offsetX = 5000.0f;
    v.view.offsetY = 5000.0f;
    v.view.setZoom (0.5f, false); // step 0.75
    EXPECT_EQ (v.view.zoom, 0.75f);
    EXPECT_FLOAT_EQ (v.view.offsetX, 955.0f);
    EXPECT_FLOAT_EQ (v.view.offsetY, 755.0f);

    // Pushed far left and up: 45 pixels of the image stay in.
    v.view.zoom = 1.0f;
    v.view.offsetX = -5000.0f;
    v.view.offsetY = -5000.0f;
    v.view.setZoom (0.9f, false); // step 1
    EXPECT_FLOAT_EQ (v.view.offsetX, 45.0f - 200.0f);
    EXPECT_FLOAT_EQ (v.view.offsetY, 45.0f - 100.0f);
}

TEST (ImageView, ClampPanLimits)
{
    struct Case
    {
        float ox, oy, dx, dy;
        float outDx, outDy, newOx, newOy;
    };
    // View 400 x 300, image 100 x 80 at zoom 2 (200 x 160 on screen).
    const Case cases[] = {
        { 10, 10, 5, -3, 5, -3, 15, 7 },          // inside: moves freely
        { 300, 10, 65, 0, 0, 0, 355, 10 },        // left edge would reach 365 >= 355
        { 300, 10, 54, 0, 54, 0, 354, 10 },       // 354 < 355: allowed
        { -100, 10, -60, 0, 0, 0, 45 - 200, 10 }, // right edge would reach 40 <= 45
        { 10, 200, 0, 60, 0, 0, 10, 255 },        // top edge would reach 260 >= 255
        { 10, -100, 0, -30, 0, 0, 10, 45 - 160 }, // bottom edge would reach 30 <= 45
    };
    for (const auto& c : cases)
    {
        View v (400, 300, 100, 80);
        v.view.zoom = 2.0f;
        v.view.offsetX = c.ox;
        v.view.offsetY = c.oy;
        SxPoint delta (c.dx, c.dy);
        v.view.clampPan (delta);
        EXPECT_EQ (delta.x, c.outDx) << c.ox << "," << c.dx;
        EXPECT_EQ (delta.y, c.outDy) << c.oy << "," << c.dy;
        EXPECT_FLOAT_EQ (v.view.offsetX, c.newOx) << c.ox << "," << c.dx;
        EXPECT_FLOAT_EQ (v.view.offsetY, c.newOy) << c.oy << "," << c.dy;
    }
}

TEST (ImageView, ViewAndImageMappings)
{
    View v (640, 480, 300, 200);
    struct Case
    {
        float zoom, ox, oy, ix, iy, vx, vy;
    };
    const Case cases[] = {
        { 1.0f, 0, 0, 10, 20, 10, 20 },
        { 2.0f, 15, -7, 10, 20, 35, 33 },
        { 0.5f, 100, 50, 300, 200, 250, 150 },
        { 0.25f, -12.5f, 4, 0, 0, -12.5f, 4 },
    };
    for (const auto& c : cases)
    {
        v.view.zoom = c.zoom;
        v.view.offsetX = c.ox;
        v.view.offsetY = c.oy;
        SxPoint p (c.ix, c.iy);
        p.weight = 0.5f;
        p.extra2 = 7.0f;
        const auto vp = v.view.imagePointToView (p);
        EXPECT_FLOAT_EQ (vp.x, c.vx);
        EXPECT_FLOAT_EQ (vp.y, c.vy);
        EXPECT_EQ (vp.weight, 0.5f); // the other values travel with the point
        EXPECT_EQ (vp.extra2, 7.0f);
        const auto back = v.view.viewPointToImage (vp);
        EXPECT_NEAR (back.x, c.ix, 1e-4);
        EXPECT_NEAR (back.y, c.iy, 1e-4);

        const auto r = v.view.imageRectToView (FloatBox (c.ix, c.iy, c.ix + 9, c.iy + 4));
        EXPECT_FLOAT_EQ (r.left, c.vx);
        EXPECT_FLOAT_EQ (r.top, c.vy);
        EXPECT_FLOAT_EQ (r.right, c.vx + 9 * c.zoom);
        EXPECT_FLOAT_EQ (r.bottom, c.vy + 4 * c.zoom);
        const auto ir = v.view.viewRectToImage (r);
        EXPECT_NEAR (ir.left, c.ix, 1e-3);
        EXPECT_NEAR (ir.bottom, c.iy + 4, 1e-3);
    }
}

TEST (ImageView, ColourUnderAViewPoint)
{
    View v (400, 300, 4, 3);
    v.image->setPixel (0x11223344u, 0, 0);
    v.image->setPixel (0x55667788u, 3, 2);
    v.view.zoom = 10.0f;
    v.view.offsetX = 100.0f;
    v.view.offsetY = 50.0f;
    EXPECT_EQ (v.view.getColourAtViewPoint (SxPoint (100.0f, 50.0f)), 0x11223344u);
    EXPECT_EQ (v.view.getColourAtViewPoint (SxPoint (139.9f, 79.9f)), 0x55667788u);
    EXPECT_EQ (v.view.getColourAtViewPoint (SxPoint (99.9f, 60.0f)), 0u);  // just left of the image
    EXPECT_EQ (v.view.getColourAtViewPoint (SxPoint (110.0f, 49.9f)), 0u); // just above
    EXPECT_EQ (v.view.getColourAtViewPoint (SxPoint (140.0f, 60.0f)), 0u); // x = width
    GenericAppDocument empty;
    EXPECT_EQ (empty.getColourAtViewPoint (SxPoint (0.0f, 0.0f)), 0u);
}

TEST (ImageView, FitActualSizeQueriesAndResize)
{
    View v (1000, 800, 2000, 1000);
    v.view.fitInWindow (false);
    EXPECT_FLOAT_EQ (v.view.zoom, 0.475f); // min(950 / 2000, 760 / 1000)
    EXPECT_FLOAT_EQ (v.view.offsetX, 25.0f);
    EXPECT_FLOAT_EQ (v.view.offsetY, 162.5f);
    v.view.actualSize();
    EXPECT_EQ (v.view.zoom, 1.0f);
    EXPECT_FLOAT_EQ (v.view.offsetX, -500.0f);
    EXPECT_FLOAT_EQ (v.view.offsetY, -100.0f);

    EXPECT_EQ (v.view.getImageBounds(), FloatBox (0, 0, 1999, 999));
    EXPECT_FLOAT_EQ (v.view.getPreviewScale(), 2000.0f / 1024.0f);
    EXPECT_EQ (v.view.getImageSize().x, 2000.0f);
    const auto visible = v.view.getVisibleImageArea();
    EXPECT_FLOAT_EQ (visible.left, -500.0f);
    EXPECT_FLOAT_EQ (visible.right, 1999.0f - 500.0f);

    // The first resize was the construction's; a growth by 200 x 100 moves the picture by half.
    v.view.setSize (1200, 900);
    EXPECT_FLOAT_EQ (v.view.offsetX, -400.0f);
    EXPECT_FLOAT_EQ (v.view.offsetY, -50.0f);

    GenericAppDocument empty;
    EXPECT_EQ (empty.getImageBounds(), FloatBox (0, 0, 0, 0));
    EXPECT_EQ (empty.getVisibleImageArea(), FloatBox (0, 0, 0, 0));
    EXPECT_EQ (empty.getImageSize().x, 0.0f);
    empty.setSize (300, 300); // first resize: nothing moves
    EXPECT_EQ (empty.offsetX, 0.0f);
    empty.fitInWindow (false); // nothing without an image
    EXPECT_EQ (empty.zoom, 1.0f);
}

TEST (ImageView, AFittedPictureStaysFittedWhenTheViewIsResized)
{
    View v (1000, 800, 2000, 1000);
    v.view.fitInWindow (false);
    // Grown, shrunk, and taller than wide: fitted each time as fitInWindow fits it.
    for (const auto& size : { juce::Point<int> (1570, 800), juce::Point<int> (700, 500), juce::Point<int> (600, 900) })
    {
        v.view.setSize (size.x, size.y);
        const float f = juce::jmin ((float) size.x * 0.95f / 2000.0f, (float) size.y * 0.95f / 1000.0f);
        EXPECT_FLOAT_EQ (v.view.zoom, f) << size.x;
        EXPECT_FLOAT_EQ (v.view.offsetX, ((float) size.x - 2000.0f * f) * 0.5f);
        EXPECT_FLOAT_EQ (v.view.offsetY, ((float) size.y - 1000.0f * f) * 0.5f);
        EXPECT_TRUE (v.view.isFittedTo ((float) size.x, (float) size.y));
    }
    // Zoomed by the user: the zoom is kept and the picture moves by half the growth.
    v.view.setZoom (1.0f, false);
    const float z = v.view.zoom, x = v.view.offsetX, y = v.view.offsetY;
    ASSERT_FALSE (v.view.isFittedTo (600.0f, 900.0f));
    v.view.setSize (800, 1000);
    EXPECT_EQ (v.view.zoom, z);
    EXPECT_FLOAT_EQ (v.view.offsetX, x + 100.0f);
    EXPECT_FLOAT_EQ (v.view.offsetY, y + 50.0f);
}

TEST (ImageView, ZoomAnimationSpeedsUpAndLandsOnTheTarget)
{
    View v (1000, 800, 400, 200);
    juce::uint32 now = 5000;
    v.view.clock = [&now] { return now; };
    v.view.zoom = 1.0f;
    v.view.offsetX = 300.0f;
    v.view.offsetY = 300.0f;
    v.view.setZoom (1.0f, true); // animated to 2, image centred
    ASSERT_TRUE (v.view.isTimerRunning (GenericAppDocument::zoomTimerId));
    std::vector<int> elapsed;
    for (int tick = 0; tick < 10 && v.view.isTimerRunning (GenericAppDocument::zoomTimerId); ++tick)
    {
        v.view.timerCallback (GenericAppDocument::zoomTimerId);
        elapsed.push_back (v.view.zoomAnimation.elapsed);
        now += 30;
    }
    EXPECT_EQ (elapsed, (std::vector<int> { 0, 30, 90, 180, 300, 400 }));
    EXPECT_FALSE (v.view.isTimerRunning (GenericAppDocument::zoomTimerId));
    EXPECT_FLOAT_EQ (v.view.zoom, 2.0f);
    EXPECT_FLOAT_EQ (v.view.offsetX, 100.0f); // (1000 - 800) / 2
    EXPECT_FLOAT_EQ (v.view.offsetY, 200.0f); // (800 - 400) / 2
}

TEST (ImageView, ImageCopiesAreReusedForTheSameSize)
{
    auto a = solid (8, 6, 0xff0000ffu); // opaque blue
    auto b = solid (8, 6, 0x00ff00ffu); // opaque green
    auto c = solid (5, 5);
    GenericAppDocument view;
    ASSERT_NE (view.emptyViewImage, nullptr);
    view.setDocumentImage (a.get());
    EXPECT_EQ (view.emptyViewImage, nullptr); // gone for good
    EXPECT_EQ (view.getNumChildComponents(), 0);
    auto* pixelsBefore = view.imageCopy.getPixelData();
    view.setDocumentImage (b.get());
    EXPECT_EQ (view.imageCopy.getPixelData(), pixelsBefore);
    // b's pixels in the reused copy (the image core premultiplies with (c * a + 127) >> 8).
    const auto green = view.imageCopy.getPixelAt (0, 0);
    EXPECT_EQ (green.getRed(), 0);
    EXPECT_GE (green.getGreen(), 254);
    EXPECT_EQ (green.getBlue(), 0);
    view.setDocumentImage (c.get());
    EXPECT_NE (view.imageCopy.getPixelData(), pixelsBefore);
    EXPECT_EQ (view.imageCopy.getWidth(), 5);
    view.setDocumentImage (nullptr);
    EXPECT_FALSE (view.imageCopy.isValid());
    EXPECT_EQ (view.emptyViewImage, nullptr); // not brought back
}

TEST (ImageView, DisplayAndOverlayImagesAreCounted)
{
    auto doc = solid (4, 4);
    auto* shown = SxImageRgbaBytes::create (4, 4);
    auto* overlay = SxImageRgbaBytes::create (4, 4);
    {
        GenericAppDocument view;
        view.setDocumentImage (doc.get());
        view.setDisplayImage (shown);
        view.setOverlayImage (overlay, nullptr);
        EXPECT_EQ (shown->getReferenceCount(), 2);
        EXPECT_EQ (overlay->getReferenceCount(), 2);
        EXPECT_TRUE (view.displayCopy.isValid());
        view.repaintImageArea (FloatBox (0, 0, 1, 1)); // drops the display image
        EXPECT_EQ (view.displayImage, nullptr);
        EXPECT_EQ (shown->getReferenceCount(), 1);
        view.setDisplayImage (shown);
        EXPECT_EQ (shown->getReferenceCount(), 2);
        view.setDocumentImage (doc.get()); // also drops it
        EXPECT_EQ (shown->getReferenceCount(), 1);
    }
    EXPECT_EQ (overlay->getReferenceCount(), 1); // the view let go when it was destroyed
    shown->decReferenceCount();
    overlay->decReferenceCount();
}

TEST (ImageView, MaskTintFollowsTheMask)
{
    std::unique_ptr<SxImageAlphaByte> mask (SxImageAlphaByte::create (4, 2));
    mask->pixels[1] = 255;
    GenericAppDocument view;
    view.setMaskOverlay (mask.get(), nullptr);
    ASSERT_NE (view.maskColourImage, nullptr);
    EXPECT_EQ (view.maskColourImage->getPixel (0, 0), 0u);
    EXPECT_EQ (view.maskColourImage->getPixel (1, 0) & 0xffu, 89u);         // tint alpha
    EXPECT_EQ ((view.maskColourImage->getPixel (1, 0) >> 8) & 0xffu, 255u); // red
    // The same mask again, changed inside an area: only that area is redrawn.
    mask->pixels[5] = 255;
    const FloatBox area (0, 1, 3, 1);
    view.setMaskOverlay (mask.get(), &area);
    EXPECT_EQ (view.maskColourImage->getPixel (1, 1) & 0xffu, 89u);
    view.setMaskOverlay (nullptr, nullptr);
    EXPECT_EQ (view.maskColourImage, nullptr);
    EXPECT_FALSE (view.maskCopy.isValid());
}

namespace
{
struct Intercept : GenericAppDocumentMouseInterceptCallback
{
    juce::StringArray calls;
    void interceptMouseDown (const juce::MouseEvent&) override { calls.add ("down"); }
    void interceptMouseUp (const juce::MouseEvent&) override { calls.add ("up"); }
    void interceptMouseDrag (const juce::MouseEvent&) override { calls.add ("drag"); }
};

struct Tool : SxViewTool
{
    juce::StringArray calls;
    SxToolDocument* document = nullptr;
    bool active = true;
    bool isActive() override { return active; }
    void setDocument (SxToolDocument* v) override { document = v; }
    void toolMouseDown (const juce::MouseEvent&) override { calls.add ("down"); }
    void toolMouseUp (const juce::MouseEvent&) override { calls.add ("up"); }
    void toolMouseDrag (const juce::MouseEvent&) override { calls.add ("drag"); }
    void updateCursor() override { calls.add ("cursor"); }
};

juce::MouseEvent eventAt (GenericAppDocument& view, float x, float y)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, { x, y }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now, { x, y }, now, 1,
                             false);
}
} // namespace

TEST (ImageView, PointerEventsGoToTheInterceptOrTheTool)
{
    View v (200, 200, 10, 10);
    Tool tool;
    Intercept intercept;
    v.view.currentTool = &tool;

    v.view.mouseDown (eventAt (v.view, 5, 5));
    v.view.mouseDrag (eventAt (v.view, 6, 6));
    EXPECT_EQ (v.view.getTouchPoints().size(), 1u);
    EXPECT_EQ (v.view.getTouchPoints().front().position.x, 6.0f);
    v.view.mouseUp (eventAt (v.view, 6, 6));
    EXPECT_TRUE (v.view.getTouchPoints().empty());
    EXPECT_EQ (tool.calls.joinIntoString (","), "down,drag,up");
    EXPECT_EQ (tool.document, &v.view);

    tool.calls.clear();
    v.view.mouseIntercept = &intercept;
    v.view.mouseDown (eventAt (v.view, 5, 5));
    v.view.mouseUp (eventAt (v.view, 5, 5));
    EXPECT_EQ (intercept.calls.joinIntoString (","), "down,up");
    EXPECT_TRUE (tool.calls.isEmpty());
    EXPECT_TRUE (v.view.getTouchPoints().empty());

    // An inactive tool gets nothing, but presses are still recorded.
    v.view.mouseIntercept = nullptr;
    tool.active = false;
    v.view.mouseDown (eventAt (v.view, 1, 1));
    EXPECT_TRUE (tool.calls.isEmpty());
    EXPECT_EQ (v.view.getTouchPoints().size(), 1u);

    // Zooming refreshes the tool's cursor.
    v.view.zoomIn();
    EXPECT_EQ (tool.calls.joinIntoString (","), "cursor");
}

TEST (ImageView, PaintsThePictureInsideItsRectangle)
{
    View v (120, 100, 40, 20);
    v.view.zoom = 1.0f;
    v.view.offsetX = 30.0f;
    v.view.offsetY = 40.0f;
    juce::Image canvas (juce::Image::ARGB, 120, 100, true);
    {
        juce::Graphics g (canvas);
        v.view.paint (g);
    }
    const auto inside = canvas.getPixelAt (50, 50);
    EXPECT_GE (inside.getRed(), 254);
    EXPECT_EQ (inside.getGreen(), 0);
    EXPECT_EQ (canvas.getPixelAt (5, 5).getAlpha(), 0); // far from the picture and its shadow
}

// The shadow's pieces are scaled once for where the picture lies and drawn from there: the pixels
// of drawing each piece scaled in place, and they follow the picture when it moves or grows.
TEST (ImageView, ShadowIsThePiecesScaledInPlaceWhereverThePictureLies)
{
    const auto piece = [] (const char* name)
    {
        const char* data = nullptr;
        int size = 0;
        return getResourceRegistry().find (name, data, size) ? tw::loadImageFrom (data, (size_t) size) : juce::Image();
    };
    const juce::Image pieces[8] = { piece ("doc_shadow-up-L"),   piece ("doc_shadow-up-R"),
                                    piece ("doc_shadow-low-L"),  piece ("doc_shadow-low-R"),
                                    piece ("doc_shadow-cntr-T"), piece ("doc_shadow-cntr-B"),
                                    piece ("doc_shadow-cntr-L"), piece ("doc_shadow-cntr-R") };
    for (const auto& p : pieces)
        ASSERT_TRUE (p.isValid());

    View v (320, 260, 120, 90);
    const std::unique_ptr<SxImageRgbaBytes> larger (solid (210, 170, 0x0000ffffu));
    struct Place
    {
        float x, y;
        int w, h;
    };
    // Painted twice in one place, moved, then given a larger picture in the same place.
    for (const auto& place : { Place { 40, 50, 120, 90 }, Place { 40, 50, 120, 90 }, Place { 71, 33, 120, 90 },
                               Place { 71, 33, 210, 170 } })
    {
        SCOPED_TRACE (juce::String (place.x) + ", " + juce::String (place.y) + " " + juce::String (place.w));
        if (place.w != v.image->width)
            v.view.setDocumentImage (larger.get());
        v.view.zoom = 1.0f;
        v.view.offsetX = place.x;
        v.view.offsetY = place.y;
        juce::Image canvas (juce::Image::ARGB, 320, 260, true);
        {
            juce::Graphics g (canvas);
            v.view.paint (g);
        }
        // The picture's rectangle and the shadow drawn piece by piece, scaled where it lands.
        const int L = (int) place.x, T = (int) place.y;
        const int R = L + place.w - 1, B = T + place.h - 1;
        const int x1 = L + 5, y1 = T + 5, x2 = R - 3, y2 = B - 3;
        juce::Image expected (juce::Image::ARGB, 320, 260, true);
        {
            juce::Graphics g (expected);
            g.setOpacity (0.7f);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            const auto draw = [&] (int i, int x, int y, int w, int h)
            { g.drawImage (pieces[i], x, y, w, h, 0, 0, pieces[i].getWidth(), pieces[i].getHeight()); };
            const auto hx = [&] (int i) { return pieces[i].getWidth() / 2; };
            const auto hy = [&] (int i) { return pieces[i].getHeight() / 2; };
            draw (0, x1 - hx (0), y1 - hy (0), hx (0), hy (0));
            draw (1, x2, y1 - hy (1), hx (1), hy (1));
            draw (2, x1 - hx (2), y2, hx (2), hy (2));
            draw (3, x2, y2, hx (3), hy (3));
            draw (4, x1, y1 - hy (4), x2 - x1, hy (4));
            draw (5, x1, y2, x2 - x1, hy (5));
            draw (6, x1 - hx (6), y1, hx (6), y2 - y1);
            draw (7, x2, y1, hx (7), y2 - y1);
        }
        int largest = 0, shaded = 0;
        for (int y = 0; y < 260; ++y)
            for (int x = 0; x < 320; ++x)
            {
                if (x >= L && x <= R && y >= T && y <= B)
                    continue; // the picture covers the shadow there
                const auto a = canvas.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                const int d =
                    std::max ({ std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                                std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
                largest = std::max (largest, d);
                shaded += b.getAlpha() != 0;
            }
        EXPECT_GT (shaded, 500);
        // A piece's far column is covered in full when drawn from its scaled copy, where drawing
        // it scaled in place gives that column a level less: nothing else may differ.
        EXPECT_LE (largest, 1);
    }
}

namespace
{
// The backdrop as the framework draws it: opaque grey, then the translucent checkerboard.
juce::Image referenceBackdrop (int w, int h)
{
    juce::Image ref (juce::Image::ARGB, w, h, true);
    juce::Graphics g (ref);
    g.setColour (juce::Colour (120, 120, 120));
    g.fillAll();
    g.fillCheckerBoard ({ 0.0f, 0.0f, (float) w, (float) h }, 8.0f, 8.0f,
                        juce::Colour::greyLevel (0.9f).withAlpha (0.4f),
                        juce::Colour::greyLevel (0.5f).withAlpha (0.4f));
    return ref;
}
} // namespace

TEST (ImageView, BackdropIsTheCheckerboardAnchoredAtThePicture)
{
    // A fully transparent picture lets the backdrop show; its cells start at the picture's corner.
    View v (120, 100, 41, 27, 0u);
    v.view.zoom = 1.0f;
    v.view.offsetX = 13.0f;
    v.view.offsetY = 21.0f;
    juce::Image canvas (juce::Image::ARGB, 120, 100, true);
    {
        juce::Graphics g (canvas);
        v.view.paint (g);
    }
    const auto ref = referenceBackdrop (41, 27);
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 41; ++x)
            ASSERT_EQ (canvas.getPixelAt (13 + x, 21 + y).getARGB(), ref.getPixelAt (x, y).getARGB()) << x << "," << y;
}

// A picture reduced into the view is kept between paints; any change of the picture (a new
// document image, a changed area, a temporary image) shows at the next paint, with the colours of
// the picture, never those of the previous one.
TEST (ImageView, ReducedPictureFollowsEveryChange)
{
    View v (100, 80, 200, 100, 0x0000ffffu); // red, shown at half size
    v.view.fitInWindow (false);
    ASSERT_LT (v.view.zoom, 1.0f);
    auto centre = [&v]
    {
        juce::Image canvas (juce::Image::ARGB, 100, 80, true);
        juce::Graphics g (canvas);
        v.view.paint (g);
        return canvas.getPixelAt (50, 40);
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        juce::uint8 red, green, blue;
    };
    auto blue = solid (200, 100, 0xff0000ffu);
    auto green = solid (200, 100, 0x00ff00ffu);
    auto* temporary = solid (200, 100, 0x0000ffffu).release(); // counted: the view takes a count
    const Step steps[] = {
        { "first paint", [] {}, 255, 0, 0 },
        { "paint again", [] {}, 255, 0, 0 },
        { "new document image", [&] { v.view.setDocumentImage (blue.get()); }, 0, 0, 255 },
        { "area changed in place",
          [&]
          {
              blue->fill (0x00ff00ffu);
              v.view.repaintImageArea (FloatBox (0.0f, 0.0f, 199.0f, 99.0f));
          },
          0, 255, 0 },
        { "temporary image", [&] { v.view.setDisplayImage (temporary); }, 255, 0, 0 },
        { "temporary image gone", [&] { v.view.setDisplayImage (nullptr); }, 0, 255, 0 },
        { "same size, other buffer", [&] { v.view.setDocumentImage (green.get()); }, 0, 255, 0 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        const auto c = centre();
        EXPECT_NEAR (c.getRed(), step.red, 1);
        EXPECT_NEAR (c.getGreen(), step.green, 1);
        EXPECT_NEAR (c.getBlue(), step.blue, 1);
    }
    v.view.setDocumentImage (nullptr);
    temporary->decReferenceCount();
}

// A reduced picture hides the backdrop only where it is opaque: a translucent one is blended over
// the checkerboard, cell by cell, exactly as the backdrop and the picture drawn one over the other.
TEST (ImageView, ReducedPictureShowsTheBackdropThroughItsTranslucentPixels)
{
    // One picture pixel, with the view copy's own bytes, drawn over one backdrop pixel.
    auto blendOver = [] (juce::Colour under, const juce::Image& picture)
    {
        juce::Image one (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (one);
        g.setColour (under);
        g.fillAll();
        g.drawImageAt (picture.getClippedImage ({ 0, 0, 1, 1 }), 0, 0);
        return one.getPixelAt (0, 0).getARGB();
    };
    const auto cells = referenceBackdrop (16, 16);
    for (juce::uint32 word : { 0x0000ffffu, 0x0000ff80u }) // red, opaque and half clear
    {
        SCOPED_TRACE ((int) (word & 0xffu));
        View v (100, 80, 200, 100, word);
        v.view.fitInWindow (false);
        ASSERT_LT (v.view.zoom, 1.0f);
        juce::Image canvas (juce::Image::ARGB, 100, 80, true);
        {
            juce::Graphics g (canvas);
            v.view.paint (g);
        }
        const juce::uint32 light = blendOver (cells.getPixelAt (0, 0), v.view.imageCopy);
        const juce::uint32 dark = blendOver (cells.getPixelAt (8, 0), v.view.imageCopy);
        std::set<juce::uint32> seen;
        for (int x = 30; x < 70; ++x)
        {
            const auto p = canvas.getPixelAt (x, 40).getARGB();
            ASSERT_TRUE (p == light || p == dark) << x;
            seen.insert (p);
        }
        EXPECT_EQ (seen.size(), (word & 0xffu) == 0xffu ? 1u : 2u);
    }
}

// A reduction averages the picture: one-pixel stripes of black and white become even grey.
TEST (ImageView, ReducedPictureAveragesEveryPixel)
{
    auto stripes = solid (200, 100, 0x000000ffu);
    for (int y = 0; y < 100; ++y)
        for (int x = 1; x < 200; x += 2)
            stripes->setPixel (0xffffffffu, x, y);
    GenericAppDocument view;
    view.setSize (100, 80);
    view.setDocumentImage (stripes.get());
    view.zoom = 0.5f; // two picture pixels to each view pixel
    view.offsetX = 0.0f;
    view.offsetY = 10.0f;
    juce::Image canvas (juce::Image::ARGB, 100, 80, true);
    {
        juce::Graphics g (canvas);
        view.paint (g);
    }
    for (int x = 30; x < 70; x += 7)
        EXPECT_NEAR (canvas.getPixelAt (x, 40).getRed(), 127, 3) << x;
    view.setDocumentImage (nullptr);
}

TEST (ImageView, PaintsViewsAndPicturesAsLargeAsBigScreens)
{
    // Views restored from a saved window state as large as the screen, and a picture zoomed so far
    // in that its rectangle is far larger than the view.
    struct Case
    {
        int viewW, viewH, imageW, imageH;
        float zoom;
    };
    const Case cases[] = { { 7680, 4320, 7680, 4320, 1.0f }, { 1600, 1200, 2000, 2000, 8.0f } };
    for (const auto& c : cases)
    {
        View v (c.viewW, c.viewH, c.imageW, c.imageH, 0u);
        v.view.zoom = c.zoom;
        juce::Image canvas (juce::Image::ARGB, c.viewW, c.viewH, true);
        {
            juce::Graphics g (canvas);
            v.view.paint (g);
        }
        const auto ref = referenceBackdrop (16, 16);
        EXPECT_EQ (canvas.getPixelAt (c.viewW - 1, c.viewH - 1).getARGB(),
                   ref.getPixelAt ((c.viewW - 1) % 16, (c.viewH - 1) % 16).getARGB())
            << c.viewW << "x" << c.viewH;
    }
}
