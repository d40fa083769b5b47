#include "imagecore/base/MemoryBlockText.h"

#include <cstring>
#include <limits>
#include <string>

namespace
{
const char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Six-bit value of a character from '+' to 'z'. Characters in that range outside the alphabet count
// as 0, as the established reader has always taken them; characters outside the range are skipped.
struct DecodingTable
{
    signed char values[256];

    DecodingTable()
    {
        for (int c = 0; c < 256; ++c)
            values[c] = (signed char) ((c >= '+' && c <= 'z') ? 0 : -1);

        for (int i = 0; i < 64; ++i)
            values[(unsigned char) kAlphabet[i]] = (signed char) i;
    }
};

int sixBitValue (juce::juce_wchar c) noexcept
{
    static const DecodingTable table;
    return c < 256 ? table.values[c] : -1;
}
} // namespace

juce::String encodeMemoryBlockText (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto numChars = (numBytes * 8 + 5) / 6;

    std::string out = std::to_string (numBytes);
    out += '.';
    out.reserve (out.size() + numChars);

    juce::uint32 bits = 0;
    int numBits = 0;

    for (size_t i = 0; i < numBytes; ++i)
    {
        bits |= (juce::uint32) bytes[i] << numBits;
        numBits += 8;

        while (numBits >= 6)
        {
            out += kAlphabet[bits & 63];
            bits >>= 6;
            numBits -= 6;
        }
    }

    if (numBits > 0)
        out += kAlphabet[bits & 63];

    return juce::String (out.data(), out.size());
}

bool decodeMemoryBlockText (const juce::String& text, juce::MemoryBlock& out)
{
    out.reset();

    // Work on the UTF-8 bytes: every byte of a multi-byte character is 0x80 or above and is
    // skipped, exactly as the whole character would be.
    const auto* begin = text.toRawUTF8();
    const auto* end = begin + text.getNumBytesAsUTF8();
    const auto* dot = static_cast<const char*> (std::memchr (begin, '.', (size_t) (end - begin)));

    if (dot == nullptr)
        return true;

    const auto numDigits = dot - begin;

    if (numDigits == 0 || numDigits > 10)
        return false;

    juce::int64 declared = 0;

    for (const auto* p = begin; p < dot; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;

        declared = declared * 10 + (*p - '0');
    }

    // Count the characters that carry bits before trusting the declared size.
    juce::int64 numValues = 0;

    for (const auto* p = dot + 1; p < end; ++p)
        if (sixBitValue ((juce::juce_wchar) (unsigned char) *p) >= 0)
            ++numValues;

    if (declared > numValues * 6 / 8 || declared > (juce::int64) std::numeric_limits<int>::max())
        return false;

    out.setSize ((size_t) declared, true);
    auto* dest = static_cast<juce::uint8*> (out.getData());
    const auto* destEnd = dest + declared;
    juce::uint32 bits = 0;
    int numBits = 0;

    for (const auto* p = dot + 1; dest < destEnd && p < end; ++p)
    {
        const auto value = sixBitValue ((juce::juce_wchar) (unsigned char) *p);

        if (value < 0)
            continue;

        bits |= (juce::uint32) value << numBits;
        numBits += 6;

        if (numBits >= 8)
        {
            *dest++ = (juce::uint8) (bits & 0xff);
            bits >>= 8;
            numBits -= 8;
        }
    }

    return true;
}
