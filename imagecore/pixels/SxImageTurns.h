#pragma once
#include <cstddef>
#include <cstdint>

// Quarter turns and their mirrors as one transposing pass: the source pixel (x, y) of a
// width x height picture lands on row (reverseRows ? width - 1 - x : x) and column
// (reverseColumns ? height - 1 - y : y) of the height-wide, width-high destination. A turn
// clockwise reverses the columns, counter-clockwise the rows; both or neither give the two
// diagonal mirrors. The picture is walked in tiles that fit the first-level cache, so neither the
// rows read nor the rows written leave it before they are used up. Strides count pixels, not bytes.
// Source and destination must not overlap.
namespace sxturns
{
void transpose (const uint32_t* source, size_t sourceStride, uint32_t* destination, size_t destinationStride, int width,
                int height, bool reverseRows, bool reverseColumns) noexcept;
void transpose (const uint8_t* source, size_t sourceStride, uint8_t* destination, size_t destinationStride, int width,
                int height, bool reverseRows, bool reverseColumns) noexcept;

// A row written back to front: destination[i] = source[count - 1 - i] (no overlap).
void reverseRow (const uint32_t* source, uint32_t* destination, size_t count) noexcept;
} // namespace sxturns
