/*
 * Converts a block of bytes to text and back. The text is the byte count in decimal, a dot, then
 * characters of six bits each, lowest bits first. Both directions pass the bits through a small
 * accumulator, and the reader checks the declared count against the characters present before it
 * allocates.
 */
#include "imagecore/MemoryBlockText.h"

namespace
{
const char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

// Six-bit value of a character from '+' to 'z'. Characters in that range outside the alphabet count
// as 0, as the established reader has always taken them; characters outside the range are skipped.
int sixBitValue (juce::juce_wchar c) noexcept
{
    if (c == '+') return 63;
    if (c == '.') return 0;
    if (c >= '0' && c <= '9') return 53 + (int) (c - '0');
    if (c >= 'A' && c <= 'Z') return 1 + (int) (c - 'A');
    if (c >= 'a' && c <= 'z') return 27 + (int) (c - 'a');
    // Has to stay after the alphabet tests, since its range covers the alphabet's characters too.
    if (c >= '+' && c <= 'z') return 0;
    return -1;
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

        // At most 4 bits are left over from earlier bytes, so a new byte yields one or two
        // characters.
        while (numBits >= 6)
        {
            out += kAlphabet[bits & 63];
            bits >>= 6;
            numBits -= 6;
        }
    }

    // The last character is padded with zero bits. The single byte 0xFF gives 63 and then the
    // remaining 3, so the text is "1.+C".
    if (numBits > 0)
        out += kAlphabet[bits & 63];

    return juce::String (out.data(), out.size());
}

bool decodeMemoryBlockText (const juce::String& text, juce::MemoryBlock& out)
{
    // Emptied first, so a rejected text leaves an empty block. Text without a dot also gives an
    // empty block but counts as success.
    out.reset();
    const auto dot = text.indexOfChar ('.');

    if (dot < 0)
        return true;

    const auto countText = text.substring (0, dot);

    // Ten digits at most keep the value far inside 64 bits.
    if (countText.isEmpty() || countText.length() > 10 || ! countText.containsOnly ("0123456789"))
        return false;

    const auto declared = countText.getLargeIntValue();

    // Count the characters that carry bits before trusting the declared size.
    juce::int64 numValues = 0;

    for (auto p = text.getCharPointer() + dot + 1; ! p.isEmpty();)
        if (sixBitValue (p.getAndAdvance()) >= 0)
            ++numValues;

    // Two characters carry 12 bits and so one whole byte. Passing this test guarantees that the
    // loop below can fill the whole block.
    if (declared > numValues * 6 / 8 || declared > (juce::int64) std::numeric_limits<int>::max())
        return false;

    out.setSize ((size_t) declared, true);
    auto* dest = static_cast<juce::uint8*> (out.getData());
    size_t written = 0;
    juce::uint32 bits = 0;
    int numBits = 0;

    for (auto p = text.getCharPointer() + dot + 1; written < (size_t) declared && ! p.isEmpty();)
    {
        const auto value = sixBitValue (p.getAndAdvance());

        if (value < 0)
            continue;

        bits |= (juce::uint32) value << numBits;
        numBits += 6;

        // One test is enough: fewer than 8 bits were waiting and 6 were added, so at most one byte
        // is complete.
        if (numBits >= 8)
        {
            dest[written++] = (juce::uint8) (bits & 0xff);
            bits >>= 8;
            numBits -= 8;
        }
    }

    return true;
}
