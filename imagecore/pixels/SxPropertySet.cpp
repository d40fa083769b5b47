/*
 * Holds text properties along with two lists of counted images and named child sets, and turns the
 * properties and images into property-list XML and back. Each image list is a pair of parallel
 * vectors, handled by shared templates that take one reference per entry and drop it on removal.
 * Saving packs the images into ordinary properties of a temporary copy. Loading fills the
 * properties first, then turns the image entries among them into listed images and deletes those
 * entries' keys. Copying a set shares its images by reference but duplicates its child sets.
 */
#include "imagecore/pixels/SxPropertySet.h"

#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/PropertyAppender.h"
#include "imagecore/pixels/SxImage.h"

#include <algorithm>

namespace
{
// Linear search for an exact match. The result also indexes the parallel image vector, and -1
// means the path is not filed.
int indexOfPath (const std::vector<juce::String>& paths, const juce::String& path)
{
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == path)
            return (int) i;

    return -1;
}

// A tree may carry text nodes between the elements (stray text, CDATA); only elements count.
const juce::XmlElement* firstChildElementOf (const juce::XmlElement& parent)
{
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement())
            return child;

    return nullptr;
}

// The two image lists (colour and mask) keep their images and paths in parallel vectors.
template <typename Image>
void addListed (std::vector<Image*>& images, std::vector<juce::String>& paths, Image* image, const juce::String& path)
{
    // The path is checked before the count is touched, so a refused image gains no reference. One
    // image may be filed under two paths; each entry then holds its own reference.
    if (image == nullptr || indexOfPath (paths, path) >= 0)
        return;

    image->incReferenceCount();
    images.push_back (image);
    paths.push_back (path);
}

// Matches by pointer, not by path, and removes the first match only: an image filed under two
// paths keeps its second entry and that entry's reference. An unlisted image is left alone.
template <typename Image>
void removeListed (std::vector<Image*>& images, std::vector<juce::String>& paths, Image* image)
{
    auto it = std::find (images.begin(), images.end(), image);

    if (it == images.end())
        return;

    // The position is taken before erase invalidates the iterator. The path at the same position
    // must go too, or every later path would name the wrong image.
    const auto index = it - images.begin();
    images.erase (it);
    paths.erase (paths.begin() + index);
    image->decReferenceCount();
}

template <typename Image>
Image* findListed (const std::vector<Image*>& images, const std::vector<juce::String>& paths, const juce::String& path)
{
    const auto index = indexOfPath (paths, path);
    return index >= 0 ? images[(size_t) index] : nullptr;
}

// Packs the listed images into properties of set, in the form loadImageEntries reads back.
template <typename Image>
void saveImageEntries (SxPropertySet& set, const std::vector<Image*>& images, const std::vector<juce::String>& paths,
                       const juce::String& countKey, const juce::String& imageKey, const juce::String& pathKey)
{
    // An empty list writes no count, which loadImageEntries reads as 0.
    if (images.empty())
        return;

    set.setInt (countKey, (int) images.size());

    // Entries are numbered from 0: two colour images give propertyImageCount = 2, with image keys
    // starting propertyImage0 and propertyImage1 and paths under propertyPath0 and propertyPath1.
    for (size_t i = 0; i < images.size(); ++i)
    {
        images[i]->saveToPropertySet (set, imageKey + juce::String ((int) i), false);
        set.setString (pathKey + juce::String ((int) i), paths[i]);
    }
}

// The reverse of saveImageEntries. The add argument is a member pointer, so the same loop can file
// into either image list.
template <typename Image>
void loadImageEntries (SxPropertySet& set, const juce::String& countKey, const juce::String& imageKey,
                       const juce::String& pathKey, void (SxPropertySet::*add) (Image*, const juce::String&))
{
    auto& properties = set.getAllProperties();
    // Every image needs a property of its own, so a count beyond the number of properties can
    // only come from a damaged file; clamping it keeps such a file from spinning here.
    const int count = std::min (set.getIntValue (countKey, 0), properties.size());

    // The limit is fixed before the loop because each turn removes properties, which would shrink
    // a limit read live. A negative count runs no turns.
    for (int i = 0; i < count; ++i)
    {
        const auto key = imageKey + juce::String (i);
        const auto pathName = pathKey + juce::String (i);

        // An entry that yields no image is skipped, but its keys are still removed below.
        if (auto image = Image::loadFromPropertySet (set, key, false))
        {
            const auto path = set.getValue (pathName);
            (set.*add) (image.get(), path);       // the set takes its own reference...
            // When the path is already filed, add takes no reference, and ours still has to be
            // given up here.
            image.release()->decReferenceCount(); // ...and ours goes, so the set's is the only one
        }

        // The packed data lives under key + "_data"; the bare key is cleared as well.
        set.removeValue (key);
        set.removeValue (key + "_data");
        set.removeValue (pathName);
    }
}
} // namespace

//==============================================================================
SxPropertySet::SxPropertySet()
    : juce::PropertySet (false)
{
}

// The base copies the properties; the lists are still empty here, as copyListsFrom needs.
SxPropertySet::SxPropertySet (const SxPropertySet& other)
    : juce::PropertySet (other)
{
    copyListsFrom (other);
}

SxPropertySet::~SxPropertySet()
{
    releaseAllImages();
}

SxPropertySet& SxPropertySet::operator= (const SxPropertySet& other)
{
    // Without this test, self-assignment would clear the very lists it is about to copy from.
    if (&other == this)
        return *this;

    // Take the new references before dropping the old ones, so that an image both sets share
    // never passes through a count of zero.
    auto oldImages = std::move (images);
    auto oldAlphaImages = std::move (alphaImages);
    images.clear();
    alphaImages.clear();
    imagePaths.clear();
    alphaPaths.clear();
    children.clear();
    childNames.clear();

    copyListsFrom (other);

    for (auto* image : oldImages)
        image->decReferenceCount();

    for (auto* image : oldAlphaImages)
        image->decReferenceCount();

    // Done last, so an override of propertyChanged already sees the new images and children.
    juce::PropertySet::operator= (other); // properties, fallback, key case; calls propertyChanged
    return *this;
}

// Overwrites the lists without releasing what they held, so the image vectors must be empty on
// entry. Both callers see to that.
void SxPropertySet::copyListsFrom (const SxPropertySet& other)
{
    for (auto* image : other.images)
        image->incReferenceCount();

    images = other.images;
    imagePaths = other.imagePaths;

    for (auto* image : other.alphaImages)
        image->incReferenceCount();

    alphaImages = other.alphaImages;
    alphaPaths = other.alphaPaths;
    children = other.children;
    childNames = other.childNames;
}

// Drops one reference per entry, so an image filed twice is released twice. Child sets are
// untouched; each releases its own images when destroyed.
void SxPropertySet::releaseAllImages()
{
    for (auto* image : images)
        image->decReferenceCount();

    for (auto* image : alphaImages)
        image->decReferenceCount();

    images.clear();
    imagePaths.clear();
    alphaImages.clear();
    alphaPaths.clear();
}

//==============================================================================
void SxPropertySet::setString (const juce::String& key, const juce::String& text)
{
    juce::PropertySet::setValue (key, text);
}

void SxPropertySet::setInt (const juce::String& key, int value)
{
    juce::PropertySet::setValue (key, juce::String (value));
}

void SxPropertySet::setFloat (const juce::String& key, float value)
{
    juce::PropertySet::setValue (key, formatPlistNumber ((double) value));
}

void SxPropertySet::setBool (const juce::String& key, bool value)
{
    // Stored as a digit because the framework's getBoolValue parses the text as an integer; the
    // word "true" would read back as false.
    juce::PropertySet::setValue (key, juce::String (value ? "1" : "0"));
}

// For example, 0x336699ff stores .r = 153, .g = 102, .b = 51 and .a = 255.
void SxPropertySet::setColour (const juce::String& key, juce::uint32 pixel)
{
    setInt (key + ".r", (int) ((pixel >> 8) & 0xff));
    setInt (key + ".g", (int) ((pixel >> 16) & 0xff));
    setInt (key + ".b", (int) ((pixel >> 24) & 0xff));
    setInt (key + ".a", (int) (pixel & 0xff));
}

juce::uint32 SxPropertySet::getColour (const juce::String& key, juce::uint32 defaultPixel) const
{
    // Each channel falls back separately to its own byte of defaultPixel, so a partly stored
    // colour is completed from the default.
    const auto component = [&] (const char* suffix, int shift)
    {
        const auto fallback = (int) ((defaultPixel >> shift) & 0xff);
        // The mask keeps an out-of-range number inside its own byte: a stored 300 becomes 44
        // instead of spilling into the next channel.
        return ((juce::uint32) getIntValue (key + suffix, fallback) & 0xff) << shift;
    };

    return component (".a", 0) | component (".r", 8) | component (".g", 16) | component (".b", 24);
}

void SxPropertySet::setValue (juce::StringRef key, const juce::XmlElement* xml)
{
    juce::PropertySet::setValue (key, xml == nullptr ? juce::String() : createPlistOneLineText (*xml));
}

std::unique_ptr<juce::XmlElement> SxPropertySet::getXmlValue (juce::StringRef key) const
{
    return parsePlistText (getValue (key));
}

//==============================================================================
void SxPropertySet::addImage (SxImageRgbaBytes* image, const juce::String& path)
{
    addListed (images, imagePaths, image, path);
}

void SxPropertySet::addAlphaImage (SxImageAlphaByte* image, const juce::String& path)
{
    addListed (alphaImages, alphaPaths, image, path);
}

void SxPropertySet::removeImage (SxImageRgbaBytes* image)
{
    removeListed (images, imagePaths, image);
}

void SxPropertySet::removeAlphaImage (SxImageAlphaByte* image)
{
    removeListed (alphaImages, alphaPaths, image);
}

SxImageRgbaBytes* SxPropertySet::getImage (const juce::String& path) const
{
    return findListed (images, imagePaths, path);
}

SxImageAlphaByte* SxPropertySet::getAlphaImage (const juce::String& path) const
{
    return findListed (alphaImages, alphaPaths, path);
}

void SxPropertySet::addChildSet (const SxPropertySet& set, const juce::String& name)
{
    if (std::find (childNames.begin(), childNames.end(), name) != childNames.end())
        return;

    // The stored copy takes its own references to the images in set and copies its children as
    // well.
    children.push_back (set);
    childNames.push_back (name);
}

SxPropertySet SxPropertySet::getChildSet (const juce::String& name) const
{
    auto it = std::find (childNames.begin(), childNames.end(), name);

    if (it == childNames.end())
        return {};

    return children[(size_t) (it - childNames.begin())];
}

//==============================================================================
std::unique_ptr<juce::XmlElement> SxPropertySet::createPlistXml (const juce::String&) const
{
    // Images are written into a copy, so this set's own properties never hold image keys.
    SxPropertySet copy (*this);
    // The key names here must match those in loadFromPlist. The two lists use different ones, so
    // their numbered entries cannot overwrite each other.
    saveImageEntries (copy, images, imagePaths, "propertyImageCount", "propertyImage", "propertyPath");
    saveImageEntries (copy, alphaImages, alphaPaths, "propertyAlphaImageCount", "propertyAlphaImage",
                      "propertyAlphaPath");

    const juce::ScopedLock guard (getLock());
    auto plist = std::make_unique<juce::XmlElement> ("plist");
    auto* dict = plist->createNewChildElement ("dict");
    const auto& entries = copy.getAllProperties();
    const auto& keys = entries.getAllKeys();
    const auto& values = entries.getAllValues();

    // Built from the last pair back by prepending: appending a child walks every child before it,
    // which makes a set of many keys (a long curve's) quadratic to write.
    for (int i = keys.size(); --i >= 0;)
    {
        // The value is prepended before its key, so the key ends up in front. Pairs a=1, b=2 build
        // up as b 2, then a 1 b 2.
        auto* value = new juce::XmlElement ("string");
        value->addTextElement (values[i]);
        dict->prependChildElement (value);
        auto* key = new juce::XmlElement ("key");
        key->addTextElement (keys[i]);
        dict->prependChildElement (key);
    }

    return plist;
}

void SxPropertySet::loadFromPlist (const juce::XmlElement& root)
{
    const juce::ScopedLock guard (getLock());
    auto& entries = getAllProperties();
    // Cleared even when root has no child element, which leaves the set without properties.
    entries.clear();

    if (auto* dict = firstChildElementOf (root))
    {
        PropertyAppender appender (entries);
        const juce::XmlElement* pendingKey = nullptr;

        for (auto* child : dict->getChildIterator())
        {
            if (child->isTextElement())
                continue;

            // Elements pair up by position and their tag names are not checked: the first is a
            // key, the next its value.
            if (pendingKey == nullptr)
            {
                pendingKey = child;
                continue;
            }

            appender.set (pendingKey->getAllSubText(), child->getAllSubText());
            pendingKey = nullptr;
        }

        // With an odd number of elements, the last is a key without a value and is passed on with
        // empty text.
        if (pendingKey != nullptr)
            appender.set (pendingKey->getAllSubText(), {});
    }

    // Runs after the pairs are in place, since it finds the images through them. A path already
    // filed in this set keeps its present image.
    loadImageEntries<SxImageRgbaBytes> (*this, "propertyImageCount", "propertyImage", "propertyPath",
                                        &SxPropertySet::addImage);
    loadImageEntries<SxImageAlphaByte> (*this, "propertyAlphaImageCount", "propertyAlphaImage", "propertyAlphaPath",
                                        &SxPropertySet::addAlphaImage);

    // The pairs went straight into the array, bypassing setValue and its notification, so the
    // change is reported here.
    if (entries.size() > 0)
        propertyChanged();
}

// Images in the given set travel inside the text as packed properties; its child sets do not.
void SxPropertySet::setChildPlist (const juce::String& key, const SxPropertySet& set, const juce::String& tagName)
{
    const auto xml = set.createPlistXml (tagName);
    setValue (key, xml.get());
}

SxPropertySet SxPropertySet::getChildPlist (const juce::String& key) const
{
    SxPropertySet result;

    if (const auto xml = getXmlValue (key))
        result.loadFromPlist (*xml);

    return result;
}
