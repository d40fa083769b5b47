#pragma once
#include "TwProduct.h"

// The product's name and version, taken from the project() line of the build (one place).
namespace tw::platform
{
// Names the application, its data folder and its resource pack.
inline constexpr const char* productName = TW_PRODUCT_NAME;
// "major.minor.patch", and the same as major << 16 | minor << 8 | patch.
inline constexpr const char* versionText = TW_VERSION_TEXT;
inline constexpr int versionNumber = (TW_VERSION_MAJOR << 16) | (TW_VERSION_MINOR << 8) | TW_VERSION_PATCH;
} // namespace tw::platform
