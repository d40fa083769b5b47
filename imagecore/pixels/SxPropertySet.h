#pragma once
#include <JuceHeader.h>
#include <memory>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

// The one dictionary of named text values: settings, presets, layer stacks, projects and undo
// snapshots all live in it. Besides the framework's text properties it carries two lists of
// images filed under path strings (full-colour images and one-byte masks, one counted reference
// each) and named child sets that live only in memory.
//
// Persistent forms: the property-list text (createPlistXml / loadFromPlist, written by the
// functions of PlistText.h) and the stream form (writeToStream / readFromStream, with its file and
// block forms). Images reach the text form packed into ordinary properties; child sets reach
// neither form, and the stream form carries the properties only.
class SxPropertySet : public juce::PropertySet
{
public:
    SxPropertySet();
    SxPropertySet (const SxPropertySet& other);
    ~SxPropertySet() override;
    SxPropertySet& operator= (const SxPropertySet& other);

    //==============================================================================
    // Typed setters. Values are always text; each goes through setValue, so an empty key is
    // ignored and storing the text a key already holds changes nothing.
    void setString (const juce::String& key, const juce::String& text);
    void setInt (const juce::String& key, int value);
    // General notation with six significant digits: 0.75, 0.333333, 83, 1.25e+06.
    void setFloat (const juce::String& key, float value);
    void setBool (const juce::String& key, bool value);
    // Four int properties key + ".r", ".g", ".b", ".a" from a pixel word (alpha in the lowest byte,
    // then red, green, blue).
    void setColour (const juce::String& key, juce::uint32 pixel);
    juce::uint32 getColour (const juce::String& key, juce::uint32 defaultPixel) const;

    using juce::PropertySet::setValue;
    // A nested document is kept as one-line property-list text with its declaration (the
    // framework's own version drops the declaration). A null element stores the empty text.
    void setValue (juce::StringRef key, const juce::XmlElement* xml);
    // The key's text parsed as an XML document (see parsePlistText), or null.
    std::unique_ptr<juce::XmlElement> getXmlValue (juce::StringRef key) const;

    //==============================================================================
    // Images. The set holds one counted reference to each listed image; the first image filed
    // under a path wins and later ones under the same path are not added.
    void addImage (SxImageRgbaBytes* image, const juce::String& path);
    void addAlphaImage (SxImageAlphaByte* image, const juce::String& path);
    void removeImage (SxImageRgbaBytes* image);
    void removeAlphaImage (SxImageAlphaByte* image);
    // The listed image (its count untouched), or null.
    SxImageRgbaBytes* getImage (const juce::String& path) const;
    SxImageAlphaByte* getAlphaImage (const juce::String& path) const;
    int getNumImages() const noexcept { return (int) images.size(); }
    int getNumAlphaImages() const noexcept { return (int) alphaImages.size(); }

    // Child sets are full copies, kept in memory only; the first one added under a name wins.
    void addChildSet (const SxPropertySet& set, const juce::String& name);
    // A copy of the child, or an empty set.
    SxPropertySet getChildSet (const juce::String& name) const;
    int getNumChildSets() const noexcept { return (int) children.size(); }

    //==============================================================================
    // Property-list forms. The root is always "plist", whatever tag name is passed.
    std::unique_ptr<juce::XmlElement> createPlistXml (const juce::String& tagName = "plist") const;
    // Replaces the properties by the pairs of the tree's first child element and files the
    // images it carries; images and child sets already held stay.
    void loadFromPlist (const juce::XmlElement& root);
    // Stores the one-line text of the given set's property list under key.
    void setChildPlist (const juce::String& key, const SxPropertySet& set, const juce::String& tagName = "plist");
    // A new set loaded from the text under key; empty when the key is missing or does not parse.
    SxPropertySet getChildPlist (const juce::String& key) const;

    //==============================================================================
    // Stream form: int32 count, then per pair the key and the value as zero-terminated UTF-8.
    void writeToStream (juce::OutputStream& out) const;
    // Adds the pairs read (never clears). Reads through its own buffer, so the stream may be left
    // up to one buffer beyond the form's last byte.
    void readFromStream (juce::InputStream& in);

    // File form: the tag "PROP" and the stream form, or "CPRP" and the stream form as a zlib
    // stream. Written to a temporary file that then replaces the target; a failure leaves the
    // target untouched.
    juce::Result saveToFile (const juce::File& file, bool compressed) const;
    // A new set with the pairs that could be read (possibly none).
    static SxPropertySet loadFromFile (const juce::File& file);

    // Block form: the stream form alone, in a new array of sizeOut bytes.
    std::unique_ptr<juce::uint8[]> createBinaryBlock (size_t& sizeOut) const;

private:
    void releaseAllImages();
    void copyListsFrom (const SxPropertySet& other);

    std::vector<SxImageRgbaBytes*> images;
    std::vector<juce::String> imagePaths;
    std::vector<SxImageAlphaByte*> alphaImages;
    std::vector<juce::String> alphaPaths;
    std::vector<SxPropertySet> children;
    std::vector<juce::String> childNames;
};
