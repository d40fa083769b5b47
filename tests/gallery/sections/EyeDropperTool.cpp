#include "Gallery.h"
#include "app/GenericAppDocument.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "toolkit/SxUiImages.h"
#include "tools/brushes/SxEyeDropperTool.h"
#include "TwSamplePhoto.h"
#include <memory>
#include <vector>

namespace
{
constexpr int dropperViewW = 340, dropperViewH = 226;

// The loupe shows the photograph's own pixel under the pointer.
struct DropperGalleryOwner : SxEyeDropperToolCallback
{
    void eyeDropperColorPicked (SxTool*, SxPoint, bool) override {}
    juce::uint32 sampleColorAt (SxTool*, SxPoint p) override
    {
        return picture != nullptr ? picture->getPixel ((int) p.x, (int) p.y) : 0u;
    }
    SxImageRgbaBytes* picture = nullptr;
};

// The system pointer is not in a screenshot: this draws the tool's pointer picture at its shown
// size with its hot spot on the pointer position, so that the tip can be judged against the loupe.
class DropperPointerMark : public juce::Component
{
public:
    DropperPointerMark()
    {
        setInterceptsMouseClicks (false, false);
        picture = sxUiImage ("eyedropper_cursor");
    }
    void paint (juce::Graphics& g) override
    {
        if (! picture.isValid())
            return;
        const int w = picture.getWidth() / 2, h = picture.getHeight() / 2;
        const juce::Point<int> hotSpot (0, (int) ((float) picture.getHeight() * 0.5f - 1.0f) / 2);
        g.drawImage (picture, pointer.x - hotSpot.x, pointer.y - hotSpot.y, w, h, 0, 0, picture.getWidth(),
                     picture.getHeight());
    }
    juce::Point<int> pointer;
    juce::Image picture;
};

// Two image views of the sample photograph with the eye-dropper current and the pointer resting
// over the picture: in the middle, where the loupe sits up and right of the pointer, and in the
// top right corner, where it is held 4 pixels below the top and 36 inside the right edge.
class EyeDropperViews : public juce::Component
{
public:
    EyeDropperViews()
    {
        juce::Image photo (juce::Image::ARGB, dropperViewW, dropperViewH, true);
        {
            juce::Graphics g (photo);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (tw::loadImageFrom (juce::File (TW_SAMPLE_PHOTO_PNG)), photo.getBounds().toFloat());
        }
        const juce::Point<int> pointers[] = { { 150, 150 }, { 332, 12 } };
        const char* titles[] = { "Eye-dropper: the loupe beside the pointer", "Eye-dropper near the top right corner" };
        for (int i = 0; i < 2; ++i)
        {
            pictures.emplace_back (SxImageRgbaBytes::createFromJuceImage (photo));
            owners.push_back (std::make_unique<DropperGalleryOwner>());
            owners.back()->picture = pictures.back().get();
            tools.push_back (std::make_unique<SxEyeDropperTool> ("eyeDropperTool", juce::Image(), juce::Image(),
                                                                 juce::Image(), owners.back().get()));
            views.push_back (std::make_unique<GenericAppDocument>());
            auto& view = *views.back();
            view.setBounds (10 + i * (dropperViewW + 10), 24, dropperViewW, dropperViewH);
            addAndMakeVisible (view);
            view.setDocumentImage (pictures.back().get());
            view.zoom = 1.0f;
            view.offsetX = 0.0f;
            view.offsetY = 0.0f;
            auto& tool = *tools.back();
            tool.document = &view;
            view.currentTool = &tool;
            tool.setActive (true);
            view.mouseMove (pointerEvent (view, pointers[i].toFloat()));
            captions.emplace_back (caption (*this, titles[i], view.getX(), 6, dropperViewW));
            marks.push_back (std::make_unique<DropperPointerMark>());
            marks.back()->pointer = pointers[i];
            // Over the view and its overlay, as the system draws its pointer.
            marks.back()->setBounds (view.getBounds());
            addAndMakeVisible (*marks.back());
        }
        setSize (2 * dropperViewW + 30, dropperViewH + 34);
    }

    ~EyeDropperViews() override
    {
        for (auto& view : views)
            view->currentTool = nullptr;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (40, 40, 40)); }

private:
    static juce::MouseEvent pointerEvent (juce::Component& view, juce::Point<float> at)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Time now;
        return juce::MouseEvent (source, at, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view, now, at,
                                 now, 0, false);
    }

    std::vector<std::unique_ptr<juce::Label>> captions;
    std::vector<std::unique_ptr<SxImageRgbaBytes>> pictures;
    std::vector<std::unique_ptr<DropperGalleryOwner>> owners;
    std::vector<std::unique_ptr<GenericAppDocument>> views;
    std::vector<std::unique_ptr<DropperPointerMark>> marks;
    // Gone before the views they were current in.
    std::vector<std::unique_ptr<SxEyeDropperTool>> tools;
};
} // namespace

TW_GALLERY_SECTION ("Tools: the eye-dropper's loupe on the image view",
                    []
                    {
                        std::unique_ptr<juce::Component> c = std::make_unique<EyeDropperViews>();
                        return c;
                    });
