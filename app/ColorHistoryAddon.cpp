/*
 * Keeps a list of packed colours in memory and mirrors it to a properties file and to a project's
 * palette keys. addColor, removeColor and reset change the list, save it and tell the listener
 * with changedByUser true; readPaletteSet tells it with false, while setColors and load tell
 * nobody. Each colour is written as four integer keys numbered by its place, and clamped and
 * packed again when read, so the readers and writers must agree on the byte order.
 */
#include "app/ColorHistoryAddon.h"
#include "platform/ThreadChecks.h"
#include "app/AppSettings.h"
#include "imagecore/datafiles/SettingsFile.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/pixels/SxPropertySet.h"

namespace
{
// Undoes ColorHistoryAddon::pack: index 0 is alpha, 1 red, 2 green and 3 blue. For 0x302010ff,
// index 0 gives 0xff and index 3 gives 0x30.
int channel (juce::uint32 colour, int index) noexcept
{
    return (int) ((colour >> (8 * index)) & 0xff);
}
// Clamps before narrowing: a stored 300 becomes 255, where a plain cast would wrap it to 44.
juce::uint8 asByte (int value) noexcept
{
    return (juce::uint8) juce::jlimit (0, 255, value);
}
} // namespace

// Defined here because the header only forward-declares SettingsFile, and the unique_ptr needs the
// complete type to delete it.
ColorHistoryAddon::~ColorHistoryAddon() = default;

void ColorHistoryAddon::init()
{
    colours.clear();
    changeCallback = nullptr;
    capacity = 27;
}

juce::File ColorHistoryAddon::getHistoryFile()
{
    return GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("Color History.plist");
}

SettingsFile& ColorHistoryAddon::file()
{
    const auto target = getHistoryFile();
    // A changed folder replaces the reader, so a reference from an earlier call must not be kept.
    if (historyFile == nullptr || historyFile->getFile() != target)
    {
        // The same layout and guarded reading as the settings file; written once per change by
        // save(), not once per key.
        historyFile = std::make_unique<SettingsFile> (target, false);
    }
    return *historyFile;
}

bool ColorHistoryAddon::contains (juce::uint32 colour) const
{
    return std::find (colours.begin(), colours.end(), colour) != colours.end();
}

void ColorHistoryAddon::addColor (const juce::uint32* colour)
{
    TW_ASSERT_MESSAGE_THREAD();
    if (colour == nullptr || contains (*colour))
        return;
    colours.insert (colours.begin(), *colour);
    // The empty test ends the loop even when capacity is negative.
    while ((int) colours.size() > capacity && ! colours.empty())
        colours.pop_back();
    save();
    notify (true);
}

void ColorHistoryAddon::removeColor (const juce::uint32* colour)
{
    TW_ASSERT_MESSAGE_THREAD();
    if (colour == nullptr || ! contains (*colour))
        return;
    // Copied first, since the pointer may lead into colours itself, whose elements shift on erase.
    const auto c = *colour;
    for (size_t i = 0; i < colours.size(); ++i)
    {
        if (colours[i] == c)
        {
            colours.erase (colours.begin() + (std::ptrdiff_t) i);
            colours.push_back (0);
        }
    }
    save();
    notify (true);
}

void ColorHistoryAddon::setColors (std::vector<juce::uint32> newColours)
{
    TW_ASSERT_MESSAGE_THREAD();
    colours = std::move (newColours);
    save();
}

void ColorHistoryAddon::reset()
{
    TW_ASSERT_MESSAGE_THREAD();
    // A negative capacity would turn into a huge size_t, hence the lower bound of 0.
    colours.assign ((size_t) juce::jmax (0, capacity), 0u);
    notify (true);
    save();
}

void ColorHistoryAddon::load()
{
    TW_ASSERT_MESSAGE_THREAD();
    auto& props = file();
    props.reload();
    colours.clear();
    for (int i = 0; i < capacity; ++i)
    {
        const auto n = juce::String (i);
        colours.push_back (pack (asByte (props.getIntValue ("alpha" + n)), asByte (props.getIntValue ("red" + n)),
                                 asByte (props.getIntValue ("green" + n)), asByte (props.getIntValue ("blue" + n))));
    }
}

void ColorHistoryAddon::save()
{
    TW_ASSERT_MESSAGE_THREAD();
    auto& props = file();
    for (size_t i = 0; i < colours.size(); ++i)
    {
        const auto n = juce::String ((int) i);
        props.setValue ("red" + n, channel (colours[i], 1));
        props.setValue ("green" + n, channel (colours[i], 2));
        props.setValue ("blue" + n, channel (colours[i], 3));
        props.setValue ("alpha" + n, channel (colours[i], 0));
    }
    props.saveIfNeeded();
}

void ColorHistoryAddon::readPaletteSet (SxPropertySet& set)
{
    // Bounded: a damaged project cannot make the list allocate without end.
    const int total = juce::jlimit (0, 4096, set.getIntValue ("totalColors", capacity));
    // The list may end up longer than capacity until the next new colour: with 40 read, addColor
    // makes 41 and then cuts to 27.
    colours.clear();
    for (int i = 0; i < total; ++i)
    {
        const auto n = juce::String (i);
        colours.push_back (pack (asByte (set.getIntValue ("ColorAlpha" + n)), asByte (set.getIntValue ("ColorRed" + n)),
                                 asByte (set.getIntValue ("ColorGreen" + n)),
                                 asByte (set.getIntValue ("ColorBlue" + n))));
    }
    notify (false);
    save();
}

// Empty places are written and counted too, so positions survive a round trip of up to 4096
// entries.
void ColorHistoryAddon::writePaletteSet (SxPropertySet& set)
{
    set.setInt ("totalColors", (int) colours.size());
    for (size_t i = 0; i < colours.size(); ++i)
    {
        const auto n = juce::String ((int) i);
        set.setInt ("ColorRed" + n, channel (colours[i], 1));
        set.setInt ("ColorGreen" + n, channel (colours[i], 2));
        set.setInt ("ColorBlue" + n, channel (colours[i], 3));
        set.setInt ("ColorAlpha" + n, channel (colours[i], 0));
    }
}

void ColorHistoryAddon::notify (bool changedByUser)
{
    if (changeCallback != nullptr)
        changeCallback->colorHistoryChanged (colours, changedByUser);
}
