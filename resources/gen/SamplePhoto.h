#pragma once
// The sample photograph: a late-afternoon landscape (sky with clouds and a low sun, hazy
// mountains, a hill of fields with a stucco farmhouse and cypresses, a meadow of poppies with a
// sandy path, a tree in the foreground throwing its shadow). Every look and pixel operation has
// something to work on in it: deep shadows with detail, near-white highlights, broad midtones,
// skin-like and saturated colours, smooth gradients beside fine texture and hard edges.
//
// The scene is described in units of the picture's height, so every size shows the same picture;
// it is drawn pixel by pixel from seeded hash noise and comes out byte for byte the same on every
// run.
#include <cstdint>
#include <vector>

namespace twgen
{
// width * height * 3 RGB bytes, rows from the top, drawn on that many threads (0: one a core);
// the bytes do not depend on the number.
std::vector<uint8_t> renderSamplePhoto (int width, int height, int threads = 0);
} // namespace twgen
