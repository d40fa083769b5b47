/*
 * Shows a busy box made of a background picture, a title and a turning spinner. The spokes are
 * drawn once per indicator into two images; after that a timer only changes the component's
 * transform, so turning needs no new artwork. The container adds its children from back to front
 * and forwards its calls to the title label or the indicator. Nothing turns until startActivity is
 * called. The background is fetched by name at each paint through the framework's image cache, and
 * a missing picture leaves that area undrawn.
 */
#include "toolkit/SxActivityContainer.h"
#include "imagecore/resources/EmbeddedResources.h"
#include "imagecore/codecs/ImageFormats.h"

namespace
{
constexpr int artSize = 130;
constexpr float stepAngle = 0.3926991f; // pi / 8

// 16 rounded spokes around the centre; brightness(i) for the spoke at i * 22.5 degrees clockwise
// from 12 o'clock.
template <typename Brightness>
juce::Image drawSpokes (Brightness brightness)
{
    juce::Image image (juce::Image::ARGB, artSize, artSize, true);
    juce::Graphics g (image);
    const float c = artSize * 0.5f;
    for (int i = 0; i < 16; ++i)
    {
        juce::Path spoke;
        // With c = 65 the unrotated spoke spans x 60 to 70 and y 8 to 42, straight above the
        // centre. Rotating it about (65, 65) places the others, for example i = 4 at 3 o'clock.
        spoke.addRoundedRectangle (c - 5.0f, 8.0f, 10.0f, 34.0f, 5.0f);
        spoke.applyTransform (juce::AffineTransform::rotation ((float) i * stepAngle, c, c));
        g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, brightness (i))));
        g.fillPath (spoke);
    }
    return image;
}

// The background image; the toolkit draws nothing of its own there when it is missing.
class BackgroundImage : public juce::Component
{
public:
    BackgroundImage() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override
    {
        const auto image = SxActivityContainer::getBackgroundImage();
        if (image.isValid())
            g.drawImageWithin (image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::stretchToFit, false);
    }
};
} // namespace

//==============================================================================
juce::Image ActivityIndicator::drawSpinnerImage()
{
    // Brightest at 12 o'clock, darker with every spoke counter-clockwise from it, so that the image
    // turned clockwise shows a bright head with a fading tail.
    return drawSpokes ([] (int i) { return 1.0f - (float) ((16 - i) % 16) * (0.85f / 15.0f); });
}

juce::Image ActivityIndicator::drawStillImage()
{
    static const float levels[16] = { 0.9f, 0.45f, 0.7f,  0.3f,  0.8f,  0.5f, 0.35f, 0.75f,
                                      0.4f, 0.6f,  0.25f, 0.85f, 0.55f, 0.3f, 0.65f, 0.5f };
    return drawSpokes ([] (int i) { return levels[i]; });
}

ActivityIndicator::ActivityIndicator()
    : spinnerImage (drawSpinnerImage())
    , stillImage (drawStillImage())
{
    setInterceptsMouseClicks (false, false);
}

ActivityIndicator::~ActivityIndicator()
{
    stopTimer();
}

void ActivityIndicator::start()
{
    step = 0;
    startTimer (50);
}

void ActivityIndicator::stop()
{
    stopTimer();
}

void ActivityIndicator::timerCallback()
{
    // The step is left alone here, so clearing the flag while the timer runs resumes the turn
    // where it paused.
    if (still)
        return;
    // getX and getWidth give the bounds before the transform, so the pivot does not drift as the
    // component turns. It is in the parent's coordinates: bounds of 65, 15, 100, 100 give (115,
    // 65).
    const float cx = (float) getX() + (float) getWidth() * 0.5f;
    const float cy = (float) getY() + (float) getHeight() * 0.5f;
    const float angle = (float) step * stepAngle;
    setTransform (juce::AffineTransform::translation (-cx, -cy).rotated (angle).translated (cx, cy));
    // The angle above used the step before this increment: the first tick after start gives 0
    // degrees, the fifth gives 90, and 16 ticks (800 ms) make a full turn.
    if (++step == 16)
        step = 0;
}

void ActivityIndicator::paint (juce::Graphics& g)
{
    g.drawImageWithin (still ? stillImage : spinnerImage, 0, 0, getWidth(), getHeight(),
                       juce::RectanglePlacement::stretchToFit, false);
}

//==============================================================================
juce::Image SxActivityContainer::getBackgroundImage()
{
    static const juce::String name ("activity-window2");
    const auto hash = (juce::int64) name.hashCode64();
    auto image = juce::ImageCache::getFromHashCode (hash);
    if (image.isNull())
    {
        const char* data = nullptr;
        int size = 0;
        if (getResourceRegistry().find (name, data, size))
        {
            image = tw::loadImageFrom (data, (size_t) size);
            // Only a valid image is cached, so a missing or undecodable one is looked up again at
            // each call, which includes each repaint.
            if (image.isValid())
                juce::ImageCache::addImageToCache (image, hash);
        }
    }
    return image;
}

SxActivityContainer::SxActivityContainer()
    : SxComponent (juce::String())
{
    auto* background = new BackgroundImage();
    addAndMakeVisible (background);
    sxSetBoundsExpression (*background, "0, 0, left + parent.width, top + parent.height");

    titleLabel = new juce::Label ("SxActivityContainerTitleLabel", juce::String());
    titleLabel->setColour (juce::Label::textColourId, juce::Colour (0xfffafafa));
    titleLabel->setJustificationType (juce::Justification::centred);
    titleLabel->setSize (300, 23);
    addAndMakeVisible (titleLabel);

    indicator = new ActivityIndicator();
    addAndMakeVisible (indicator);
    indicator->setBounds (65, 15, 100, 100);

    // Half the background's pixel size (472 x 338).
    setSize (472 / 2, 338 / 2);
    // Needs the container's final size, so it follows setSize: at 236 x 169 the title's centre
    // lands near (118, 135), below the spinner, which ends at y = 115.
    titleLabel->setCentreRelative (0.5f, 0.8f);
}

SxActivityContainer::~SxActivityContainer()
{
    // The children are owned through the child list alone, so both pointers dangle once it is
    // emptied and are cleared next.
    deleteAllChildren();
    titleLabel = nullptr;
    indicator = nullptr;
}

void SxActivityContainer::setTitle (const juce::String& text)
{
    titleLabel->setText (text, juce::sendNotification);
}
void SxActivityContainer::startActivity()
{
    indicator->start();
}
void SxActivityContainer::stopActivity()
{
    indicator->stop();
}
void SxActivityContainer::setIndicatorStill (bool still)
{
    indicator->setStill (still);
}
void SxActivityContainer::hideIndicator()
{
    indicator->setVisible (false);
}
void SxActivityContainer::showIndicator()
{
    indicator->setVisible (true);
}
