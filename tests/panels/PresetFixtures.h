#pragma once
// Stand-ins for the application around the preset bar: a popup host with a parent component, a
// bar host with a settings set, looks that only have names, and preset folders made on demand
// under the application folder (removed again by the fixture).
#include "effects/Layer.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/codecs/ImageFormats.h"
#include "panels/PresetBarHost.h"
#include "panels/PresetImageList.h"
#include "toolkit/SxClock.h"
#include "toolkit/SxServices.h"
#include <gtest/gtest.h>
#include <memory>

namespace tw::test
{
class NamedLook : public Layer
{
public:
    NamedLook (juce::String typeIn, juce::String styleIn)
        : type (typeIn)
        , style (styleIn)
    {
    }
    juce::String getTypeName() override { return type; }
    juce::String getStyleName() override { return style; }
    Layer* createInstance() override { return new NamedLook (type, style); }
    juce::String type, style;
};

class FakePopupHost : public SxPopupService
{
public:
    void showModalPopup (juce::Component* popup, int) override { modal.add (popup); }
    void hideModalPopup (juce::Component* popup) override { modal.removeAllInstancesOf (popup); }
    juce::Component* getPopupParent() override { return &parent; }
    juce::Array<juce::Component*> modal;
    juce::Component parent;
    SxScopedServices services { SxServices { this } };
};

class FakeBarHost : public PresetBarHost
{
public:
    FakeBarHost()
    {
        const char* names[][2] = { { "Grunge", "Classic" },        { "Pop Grunge", "Pop" }, { "Bleached", "Bleached" },
                                   { "Distressed", "Distressed" }, { "Gritty", "Gritty" },  { "Worn", "Worn" },
                                   { "Worn Pop", "Worn Pop" } };
        for (auto& n : names)
            looks.push_back (std::make_unique<NamedLook> (n[0], n[1]));
        registerInstance (this);
    }
    ~FakeBarHost() override { unregisterInstance (this); }
    bool hasPreviewImage() override { return photo; }
    juce::PropertySet* getPresetSettings() override { return &settings; }
    void savePresetSettings() override { ++saves; }
    void showSavePresetDialog() override { ++saveDialogs; }
    std::vector<Layer*> getStylePrototypes() override
    {
        std::vector<Layer*> result;
        for (auto& look : looks)
            result.push_back (look.get());
        return result;
    }
    Layer* getCurrentEffect() override { return looks[(size_t) current].get(); }
    juce::Component* getArrowParent() override { return arrowParent; }

    bool photo = true;
    int current = 0;
    int saves = 0, saveDialogs = 0;
    juce::PropertySet settings;
    juce::Component* arrowParent = nullptr;
    std::vector<std::unique_ptr<NamedLook>> looks;
};

// A preset folder of one style under the application folder, removed at the end.
struct StyleFolder
{
    explicit StyleFolder (const juce::String& style = "Classic")
        : folder (GenericAppServices::getInstance()
                      .getApplicationDataFolder()
                      .getChildFile ("EffectPresets")
                      .getChildFile (style))
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }
    ~StyleFolder()
    {
        GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("EffectPresets").deleteRecursively();
    }

    juce::File add (const juce::String& name, const juce::MemoryBlock& bytes = juce::MemoryBlock ("x", 1)) const
    {
        auto f = folder.getChildFile (name);
        if (bytes.isEmpty())
            f.create(); // the framework's replaceWithData would delete the file instead
        else
            f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }
    juce::File folder;
};

// A JPEG of one colour.
inline juce::MemoryBlock jpegOf (juce::Colour colour, int size = 16)
{
    juce::Image image (juce::Image::RGB, size, size, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    tw::JPEGImageFormat jpeg;
    jpeg.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A preset in the project form: "VER3", offset, length, a small set, then the picture. The
// offset and length are the ones given (negative: the true ones).
inline juce::MemoryBlock ver3Preset (const juce::MemoryBlock& picture, int offset = -1, int length = -1)
{
    juce::MemoryOutputStream out;
    const char set[] = "\x01\x00\x00\x00"
                       "amount\0"
                       "0.5\0";
    const int setSize = (int) sizeof (set) - 1;
    out.write ("VER3", 4);
    out.writeInt (offset >= 0 ? offset : 12 + setSize);
    out.writeInt (length >= 0 ? length : (int) picture.getSize());
    out.write (set, (size_t) setSize);
    out.write (picture.getData(), picture.getSize());
    return out.getMemoryBlock();
}

// The centre pixel of a picture, as the thumbnail shows it.
inline juce::Colour centreOf (const juce::Image& image)
{
    return image.isValid() ? image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2)
                           : juce::Colours::transparentBlack;
}

inline bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Whether the component takes clicks for itself.
inline bool clickable (juce::Component* c)
{
    bool self = false, children = false;
    c->getInterceptsMouseClicks (self, children);
    return self;
}

// A mouse event on a component as the framework would hand it to the component and its listeners.
inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<int> p, juce::Point<int> press)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p.toFloat(),
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, juce::Time::getCurrentTime(), press.toFloat(),
                             juce::Time::getCurrentTime(), 1, p != press);
}
} // namespace tw::test
