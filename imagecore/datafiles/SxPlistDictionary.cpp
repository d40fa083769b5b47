/*
 * Keeps one "dict" element in root and reads or extends it in place. Loading parses the text,
 * finds the dictionary and copies it into root. The add methods append a key element and then a
 * value element, and the getters by index count on that alternation, while the getters by key scan
 * the child elements in order and take the one after the match. Both kinds fetch the value as text
 * and convert it, without looking at the value's tag.
 */
#include "imagecore/datafiles/SxPlistDictionary.h"

#include "imagecore/pixels/PlistText.h"
#include "platform/OwnFiles.h"

namespace
{
// 1 or 0 for the boolean texts, -1 for anything else.
int parseBoolText (const juce::String& text)
{
    if (text == "1" || text.equalsIgnoreCase ("true"))
        return 1;

    if (text == "0" || text.equalsIgnoreCase ("false"))
        return 0;

    return -1;
}
} // namespace

const char* const SxPlistDictionary::docTypeLine =
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";

SxPlistDictionary::SxPlistDictionary()
    : root (std::make_unique<juce::XmlElement> ("dict"))
{
}

SxPlistDictionary::~SxPlistDictionary() = default;

juce::Result SxPlistDictionary::loadFromText (const juce::String& text)
{
    const auto document = parsePlistText (text);

    if (document == nullptr)
        return juce::Result::fail ("the text is not a property list");

    const juce::XmlElement* dict = document.get();

    if (! dict->getTagName().equalsIgnoreCase ("dict"))
    {
        // The search covers direct children of the document element, as in the usual "plist"
        // wrapper; a "dict" nested deeper is not found.
        dict = nullptr;

        for (auto* child : document->getChildIterator())
        {
            if (child->getTagName().equalsIgnoreCase ("dict"))
            {
                dict = child;
                break;
            }
        }
    }

    if (dict == nullptr)
        return juce::Result::fail ("the property list holds no dictionary");

    // A copy is needed because the parsed document is destroyed on return. Root is replaced only
    // after the last check, which is what keeps the old dictionary on failure; pointers taken from
    // getRoot before a successful load are invalid afterwards.
    root = std::make_unique<juce::XmlElement> (*dict);
    return juce::Result::ok();
}

juce::Result SxPlistDictionary::loadFromFile (const juce::File& fileToLoad)
{
    // Set before the checks, so after a failed load getFile names the new file while root still
    // holds the earlier dictionary.
    file = fileToLoad;

    if (! file.existsAsFile())
        return juce::Result::fail ("no such file: " + file.getFullPathName());
    const auto text = tw::platform::readRegularTextFile (file, 64 * 1024 * 1024);
    if (! text)
        return juce::Result::fail ("not a readable file of at most 64 MB: " + file.getFullPathName());
    return loadFromText (*text);
}

juce::Result SxPlistDictionary::saveToFile (const juce::File& target) const
{
    if (root == nullptr)
        return juce::Result::fail ("there is no dictionary to write");
    return writePlistDocumentFile (*root, target, docTypeLine);
}

void SxPlistDictionary::add (const juce::String& key, const char* valueTag, const juce::String& value)
{
    if (root == nullptr)
        return;

    // The key must come first and the value right after it, or valueAt picks the wrong elements.
    // An existing pair of the same key is not replaced: the new one goes behind it, and a scan by
    // key meets the older pair first.
    root->createNewChildElement ("key")->addTextElement (key);
    root->createNewChildElement (valueTag)->addTextElement (value);
}

void SxPlistDictionary::addString (const juce::String& key, const juce::String& value)
{
    add (key, "string", value);
}
void SxPlistDictionary::addInteger (const juce::String& key, int value)
{
    add (key, "integer", juce::String (value));
}
void SxPlistDictionary::addFloat (const juce::String& key, float value)
{
    add (key, "float", formatPlistNumber ((double) value));
}
void SxPlistDictionary::addBool (const juce::String& key, bool value)
{
    // Written as the texts that parseBoolText reads back as 1 and 0.
    add (key, "bool", value ? "1" : "0");
}

const juce::XmlElement* SxPlistDictionary::valueAt (int index) const
{
    // The division drops a last element without a partner: five child elements make two pairs, so
    // index 1 reads child 3 and index 2 is refused.
    if (root == nullptr || index < 0 || index >= root->getNumChildElements() / 2)
        return nullptr;

    return root->getChildElement (2 * index + 1);
}

juce::String SxPlistDictionary::getStringAt (int index) const
{
    const auto* value = valueAt (index);
    return value != nullptr ? value->getAllSubText() : juce::String();
}

int SxPlistDictionary::getIntAt (int index) const
{
    // Text that does not start with a number converts to 0, so a result of 0 does not tell a
    // stored zero from a missing pair.
    return getStringAt (index).getIntValue();
}
float SxPlistDictionary::getFloatAt (int index) const
{
    return getStringAt (index).getFloatValue();
}
bool SxPlistDictionary::getBoolAt (int index) const
{
    return parseBoolText (getStringAt (index)) == 1;
}

const juce::XmlElement* SxPlistDictionary::valueAfterKey (const juce::String& key) const
{
    // With the elements key "a", string "b", key "b", string "c", a search for "b" stops at the
    // first string and returns the key element after it, so getString gives "b" and not "c".
    if (root != nullptr)
        for (auto* child : root->getChildIterator())
            if (child->getAllSubText() == key)
                return child->getNextElement(); // null when the match is the last element

    return nullptr;
}

juce::String SxPlistDictionary::getString (const juce::String& key) const
{
    const auto* value = valueAfterKey (key);
    return value != nullptr ? value->getAllSubText() : juce::String();
}

int SxPlistDictionary::getInt (const juce::String& key) const
{
    return getString (key).getIntValue();
}
float SxPlistDictionary::getFloat (const juce::String& key) const
{
    return getString (key).getFloatValue();
}

bool SxPlistDictionary::getBool (const juce::String& key) const
{
    if (root == nullptr)
        return false;

    // A match whose value is no boolean text is passed over and the scan goes on.
    for (auto* child : root->getChildIterator())
    {
        if (child->getAllSubText() != key)
            continue;

        const auto* value = child->getNextElement();

        // The match was the last element, so there is nothing left to scan.
        if (value == nullptr)
            return false;

        const auto result = parseBoolText (value->getAllSubText());

        // With key "x", string "on", key "x", bool "1", the first match gives -1 and the second
        // makes the result true, where getString would return "on".
        if (result >= 0)
            return result == 1;
    }

    return false;
}
