#pragma once
#include <JuceHeader.h>
#include <memory>

// A small stand-alone view of a property-list "dict" element: alternating key and value elements,
// added to and read by key or by pair index.
class SxPlistDictionary
{
public:
    SxPlistDictionary();
    ~SxPlistDictionary();

    // Takes the document element when it is "dict" (any case), else its first "dict" child.
    // Fails, keeping the current root, when the text does not parse or holds no "dict".
    juce::Result loadFromText (const juce::String& text);
    // Remembers the file; fails, keeping the current root, when it is missing or unusable.
    juce::Result loadFromFile (const juce::File& file);
    // Declaration, an empty line, the property-list document type line, then the "dict" element
    // in the document layout; written through a temporary file. Fails when there is nothing to
    // write or writing failed.
    juce::Result saveToFile (const juce::File& file) const;
    bool isValid() const noexcept { return root != nullptr; }

    void addString (const juce::String& key, const juce::String& value);
    void addInteger (const juce::String& key, int value);
    void addFloat (const juce::String& key, float value);
    void addBool (const juce::String& key, bool value);

    // The value of pair i (0-based); empty, 0, 0.0 or false when there is no such pair.
    juce::String getStringAt (int index) const;
    int getIntAt (int index) const;
    float getFloatAt (int index) const;
    bool getBoolAt (int index) const;

    // The element following the first one whose text is key (keys and values alike are matched);
    // empty, 0, 0.0 or false when there is none.
    juce::String getString (const juce::String& key) const;
    int getInt (const juce::String& key) const;
    float getFloat (const juce::String& key) const;
    // Skips matches whose value is not a boolean text and goes on scanning.
    bool getBool (const juce::String& key) const;

    const juce::XmlElement* getRoot() const noexcept { return root.get(); }
    const juce::File& getFile() const noexcept { return file; }

    // The document type line written by saveToFile.
    static const char* const docTypeLine;

private:
    void add (const juce::String& key, const char* valueTag, const juce::String& value);
    const juce::XmlElement* valueAt (int index) const;
    const juce::XmlElement* valueAfterKey (const juce::String& key) const;

    std::unique_ptr<juce::XmlElement> root;
    juce::File file;
};
