#pragma once
#include <cstddef>

// Asks the kernel to back the untouched pages of a large block (a full-size picture) with large
// pages. A fresh 48 MB picture otherwise takes some 12,000 page faults as it is first written,
// which on a virtual machine can cost more than all the work done on its pixels; with large pages
// it takes about 24. Only a hint: blocks under 4 MB, and systems without the advice, are left as
// they are. The pixel allocators give it to every pixel array; decoders that fill a framework
// image of their own give it to that image's rows before writing them.
void sxAdviseLargePages (void* start, size_t bytes) noexcept;
