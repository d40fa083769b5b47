/*
 * Checks bytes for well-formed UTF-8 and turns them into strings. sequenceLength judges one
 * sequence at a time, and both public functions advance by the length it returns. A result of 0
 * ends the check at once, whereas the lenient decoder puts in a replacement character and carries
 * on.
 */
#include "imagecore/base/Utf8Text.h"

#include <string>

namespace
{
// Length of the well-formed sequence at p (1 to 4), or 0 when it is malformed.
int sequenceLength (const unsigned char* p, size_t available) noexcept
{
    const auto c = p[0];

    if (c < 0x80)
        return 1;

    int length = 0;
    juce::uint32 minimum = 0, value = 0;

    // The top bits of the first byte give the length. minimum is the smallest code point that
    // needs that many bytes, kept for the overlong test at the end.
    if ((c & 0xe0) == 0xc0)
    {
        length = 2;
        minimum = 0x80;
        value = c & 0x1fu;
    }
    else if ((c & 0xf0) == 0xe0)
    {
        length = 3;
        minimum = 0x800;
        value = c & 0x0fu;
    }
    else if ((c & 0xf8) == 0xf0)
    {
        length = 4;
        minimum = 0x10000;
        value = c & 0x07u;
    }
    else
        return 0;

    if ((size_t) length > available)
        return 0;

    for (int i = 1; i < length; ++i)
    {
        if ((p[i] & 0xc0) != 0x80)
            return 0;

        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        value = (value << 6) | (p[i] & 0x3fu);
    }

    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;

    return length;
}
} // namespace

bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);

    for (size_t i = 0; i < numBytes;)
    {
        const auto length = sequenceLength (p + i, numBytes - i);

        if (length == 0)
            return false;

        i += (size_t) length;
    }

    return true;
}

juce::String decodeUtf8Leniently (const char* bytes, size_t numBytes)
{
    if (isValidUtf8 (bytes, numBytes))
        return juce::String::fromUTF8 (bytes, (int) numBytes);

    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    std::string repaired;
    repaired.reserve (numBytes + 16);

    for (size_t i = 0; i < numBytes;)
    {
        const auto length = sequenceLength (p + i, numBytes - i);

        if (length == 0)
        {
            repaired += "\xef\xbf\xbd";
            // Only one byte is passed over, so the bytes after it are judged afresh: E2 82 41
            // gives two replacement characters and then "A".
            ++i;
        }
        else
        {
            repaired.append (bytes + i, (size_t) length);
            i += (size_t) length;
        }
    }

    return juce::String::fromUTF8 (repaired.data(), (int) repaired.size());
}
