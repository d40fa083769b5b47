#pragma once
#include <cstdint>
#include <cstring>

// The one-byte key that scrambles the items of the resource pack and the values of the image
// store. It only keeps casual eyes off the bytes; it is not protection of any kind. Shared by
// the reader, the store and the build's own packer, so it lives in this header alone.
inline constexpr std::uint8_t sxScrambleKey = 0xA7;

// XORs the first length bytes of buffer with key, in place; nothing for length <= 0.
// Textures pass through here on every render, so whole 8-byte words are done at a time.
inline void xorBytes (std::uint8_t key, char* buffer, int length)
{
    if (buffer == nullptr || length <= 0)
        return;
    const std::uint64_t wordKey = key * (std::uint64_t) 0x0101010101010101u;
    int i = 0;
    for (; i + 8 <= length; i += 8)
    {
        std::uint64_t word;
        std::memcpy (&word, buffer + i, 8);
        word ^= wordKey;
        std::memcpy (buffer + i, &word, 8);
    }
    for (; i < length; ++i)
        buffer[i] = (char) ((std::uint8_t) buffer[i] ^ key);
}
