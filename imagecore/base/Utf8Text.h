#pragma once
#include <JuceHeader.h>

// Text read from files arrives as bytes. The framework's string classes assume well-formed UTF-8
// (some of their pointer steps skip continuation bytes without looking), so bytes from outside
// are checked or decoded here before they become strings.

// True for well-formed UTF-8: no stray continuation bytes, no truncated, overlong or surrogate
// sequences, nothing above U+10FFFF. Zero bytes are allowed (they end a string).
bool isValidUtf8 (const char* bytes, size_t numBytes) noexcept;

// Decodes UTF-8, replacing each byte that does not start a well-formed sequence by U+FFFD.
// Well-formed input comes back unchanged.
juce::String decodeUtf8Leniently (const char* bytes, size_t numBytes);
