#include "imagecore/datafiles/SettingsFile.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/pixels/PlistText.h"
#include "imagecore/base/Utf8Text.h"
#include "platform/FileClaims.h"
#include "platform/OwnFiles.h"

#include <cstring>
#include <map>
#include <mutex>

namespace
{
std::mutex damagedMutex;
juce::Array<juce::File>& damagedBackups()
{
    static juce::Array<juce::File> list;
    return list;
}

const juce::Identifier fileTag ("PROPERTIES"), valueTag ("VALUE"), nameAttribute ("name"), valueAttribute ("val");

// A value that holds a well-formed XML document is kept as a child element, as the framework's
// properties file does, so files stay readable by either.
std::unique_ptr<juce::XmlElement> valueAsXml (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return {};
    return parsePlistText (value);
}
} // namespace

SettingsFile::SettingsFile (const juce::File& f, bool saveAtOnce)
    : juce::PropertySet (false)
    , file (f)
    , saveImmediately (saveAtOnce)
{
    reload();
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

juce::File SettingsFile::nextDamagedBackupName (const juce::File& f)
{
    for (int n = 1;; ++n)
    {
        const auto candidate = f.getSiblingFile (f.getFileNameWithoutExtension() + " (damaged " + juce::String (n) +
                                                 ")" + f.getFileExtension());
        if (! candidate.exists())
            return candidate;
    }
}

juce::Result SettingsFile::reload()
{
    const juce::ScopedLock sl (getLock());
    const juce::ScopedValueSetter<bool> quiet (loading, true);
    damagedBackup = juce::File();
    clear();
    needsWriting = false;

    if (! file.exists() || loadFromFile())
        return juce::Result::ok();
    // A pipe, socket or device in the file's place was never a settings file of the user's: it is
    // not read (a pipe would wait for a writer for ever), not kept as a damaged copy, and the
    // next save puts a file in its place.
    if (! file.isDirectory() && ! tw::platform::isRegularFile (file))
        return juce::Result::ok();

    clear();
    // Keep what the user had: the damaged file goes aside under a new name, so that the defaults
    // written from now on never overwrite it. The name is claimed by a rename that never replaces
    // a file, so two starts at once never overwrite each other's backup.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto backup = nextDamagedBackupName (file);
        const auto claim = tw::platform::renameIfAbsent (file, backup);
        if (claim == tw::platform::ClaimResult::claimed)
        {
            damagedBackup = backup;
            const std::lock_guard<std::mutex> g (damagedMutex);
            damagedBackups().add (backup);
            break;
        }
        if (claim == tw::platform::ClaimResult::failed || ! file.exists())
            break; // cannot be moved, or another start moved it first
    }
    return juce::Result::fail ("the settings file " + file.getFullPathName() + " could not be read");
}

juce::Array<juce::File> SettingsFile::takeDamagedBackups()
{
    const std::lock_guard<std::mutex> g (damagedMutex);
    auto list = damagedBackups();
    damagedBackups().clear();
    return list;
}

bool SettingsFile::loadFromFile()
{
    const auto read = tw::platform::readRegularFile (file, maxFileBytes);
    if (! read || read->isEmpty())
        return false;
    const auto& bytes = *read;

    // Checked as bytes: the conversion to text would quietly replace a malformed sequence.
    const auto* data = (const char*) bytes.getData();
    if (! isValidUtf8 (data, bytes.getSize()) || std::memchr (data, 0, bytes.getSize()) != nullptr)
        return false;

    const auto xml = parsePlistText (juce::String::fromUTF8 (data, (int) bytes.getSize()));
    if (xml == nullptr || ! xml->hasTagName (fileTag))
        return false;

    // Collected in a map first: adding one key at a time looks every key up in a list.
    std::map<juce::String, juce::String> values;
    for (auto* e : xml->getChildWithTagNameIterator (valueTag.toString()))
    {
        const auto name = e->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;
        // The framework's one-line writer dereferences a null line break when an element mixes
        // text and child elements; ours writes any tree.
        if (auto* child = e->getFirstChildElement())
            values[name] = createPlistOneLineText (*child).fromFirstOccurrenceOf ("?> ", false, false);
        else
            values[name] = e->getStringAttribute (valueAttribute);
    }
    getAllProperties().addMap (values);
    return true;
}

juce::Result SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());

    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return juce::Result::fail ("no folder for the settings file " + file.getFullPathName());

    // Built back to front: prepending is constant time, appending walks the whole child list.
    juce::XmlElement doc (fileTag);
    const auto& props = getAllProperties();
    const auto& keys = props.getAllKeys();
    const auto& values = props.getAllValues();
    for (int i = props.size(); --i >= 0;)
    {
        auto* e = new juce::XmlElement (valueTag);
        e->setAttribute (nameAttribute, keys[i]);
        if (auto child = valueAsXml (values[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, values[i]);
        doc.prependChildElement (e);
    }

    // Written beside the target and renamed over it, so the file is always whole. The framework's
    // own file writer forces the file to disk and waits for it; that wait came with every change
    // (the file is saved after each one, a slider move included). Without it a crash or a kill of
    // the program still loses nothing: the written bytes belong to the system once the call
    // returns.
    juce::MemoryOutputStream text;
    doc.writeTo (text, {});
    PartialFile temp (file);
    {
        // A buffer of exactly the text's size makes the write go straight to the file.
        juce::FileOutputStream out (temp.getFile(), text.getDataSize());
        if (! out.openedOk() || ! out.write (text.getData(), text.getDataSize()))
            return juce::Result::fail ("could not write the settings file " + file.getFullPathName());
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("could not write the settings file " + file.getFullPathName());

    needsWriting = false;
    return juce::Result::ok();
}

juce::Result SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return needsWriting ? save() : juce::Result::ok();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

void SettingsFile::setNeedsToBeSaved (bool shouldBeSaved)
{
    const juce::ScopedLock sl (getLock());
    needsWriting = shouldBeSaved;
}

void SettingsFile::propertyChanged()
{
    if (loading)
        return;
    needsWriting = true;
    if (saveImmediately)
        saveIfNeeded();
}
