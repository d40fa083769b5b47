#pragma once
#include <JuceHeader.h>

// The text form in which byte blocks (images, binary values) are kept inside property sets: the
// byte count in decimal, a dot, then one character per six bits from the alphabet
// ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+", taking bits from the least
// significant end of each byte first. Not RFC 4648 base 64. The bytes a, b, c give "3.gI1X".

juce::String encodeMemoryBlockText (const void* data, size_t numBytes);

// Decodes into out. Text without a dot gives an empty block and true (nothing was stored). A count
// that is not a plain decimal number, or that is larger than its characters can fill, is refused:
// out is left empty and the result is false. Characters past the count are ignored.
bool decodeMemoryBlockText (const juce::String& text, juce::MemoryBlock& out);
