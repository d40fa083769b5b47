#pragma once
#include <cstdint>
#include <functional>

// The running-sum box filter behind SxImageRgbaBytes::boxBlur, on raw pixel rows so that it can
// be used on any packed RGBA buffer.
//
// Every destination byte of the w x h processed area becomes
//     trunc (windowSum / windowCount)
// over the (2r + 1) x (2r + 1) window clipped to the area, for each of the four bytes of a pixel
// alike. The sums are defined as single-precision running sums: a column sum is updated with the
// entering and the leaving row, and the window sum of a row gets the column entering on the
// right added and then the column leaving on the left subtracted, from column -r onwards. Up to
// r = 127 every one of those sums is a whole number below 2^24, so they are exact; above that the
// window sums can round, and the result reproduces that rounding bit for bit.
//
// A large area is done in bands of rows on several threads (sxparallel), each band starting from
// column sums of its own; they are whole numbers, so the bytes are those of one pass.
//
// source and destination must not overlap. Strides are in pixels. r >= 1.
void boxBlurRgbaRows (const std::uint32_t* source, int sourceStride, std::uint32_t* destination, int destinationStride,
                      int w, int h, int r);

// What a blur over its own rows hands on for row y: the row as it came, its blurred bytes, and
// the row itself to write (w pixels each). Called once per row, on any thread, rows in any order.
using BlurredRowDone =
    std::function<void (int y, const std::uint32_t* original, const std::uint32_t* blurred, std::uint32_t* row)>;

// Rows firstRow .. endRow - 1 of a picture that are finished.
using RowsFinished = std::function<void (int firstRow, int endRow)>;

// The blur of boxBlurRgbaRows (the same bytes) of the w x h area of pixels, handed to done row by
// row, for a step that overwrites the picture as it goes: each row is read as it came whatever
// done wrote before. Working memory is about r + 65 rows and the column sums of 64, not a second
// picture. finished, where given, is told of each run of rows once done has had them all, on the
// thread that did them (a step that goes on with those rows while they are in the cache; it may
// change them as done may). False, doing nothing, for r outside 1 .. 32000 (where one pass from
// the top gives the column sums' rounding) or an empty area.
bool boxBlurRgbaOverRows (std::uint32_t* pixels, int stride, int w, int h, int r, const BlurredRowDone& done,
                          const RowsFinished& finished = {});

// What a blur that writes no picture hands on: rows firstRow .. firstRow + count - 1 blurred,
// blurred[k] the bytes of row firstRow + k (w pixels, valid during the call only). Called once for
// each run of rows, on any thread, runs in any order.
using BlurredRowsDone = std::function<void (int firstRow, int count, std::uint32_t* const* blurred)>;

// The blur of boxBlurRgbaRows (the same bytes) of the w x h area of source handed to done a few
// rows at a time, for a step that reads the blur once and keeps its own result: no blurred
// picture is written. False, doing nothing, as for boxBlurRgbaOverRows.
bool boxBlurRgbaRowsHandedOn (const std::uint32_t* source, int sourceStride, int w, int h, int r,
                              const BlurredRowsDone& done);
