#pragma once
#include <cstdint>

// The one-byte key that scrambles the items of the resource pack and the values of the image
// store. It only keeps casual eyes off the bytes; it is not protection of any kind. Shared by
// the reader, the store and the build's own packer, so it lives in this header alone.
inline constexpr std::uint8_t sxScrambleKey = 0xA7;

// XORs the first length bytes of buffer with key, in place; nothing for length <= 0.
inline void xorBytes (std::uint8_t key, char* buffer, int length)
{
    if (buffer == nullptr)
        return;
    for (int i = 0; i < length; ++i)
        buffer[i] = (char) ((std::uint8_t) buffer[i] ^ key);
}
