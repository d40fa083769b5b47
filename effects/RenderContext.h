#pragma once
#include "imagecore/pixels/FloatBox.h"

class SxImageRgbaBytes;
class SxImageAlphaByte;

// What one render of a layer stack hands to each layer. The stack builds it per render and
// copies it into every layer just before that layer renders; it owns none of its images.
struct RenderContext
{
    // Preview scale relative to the source image (1.0 at full resolution). Effects multiply
    // their pixel sizes by it.
    float scale = 1.0f;
    // The image the layer renders from: the output of the last rendered layer below it.
    SxImageRgbaBytes* input = nullptr;
    // The base layer's output (the source image at this render's resolution).
    SxImageRgbaBytes* baseImage = nullptr;
    // Set by the base layer; the stack only carries it.
    SxImageAlphaByte* areaMask = nullptr;
    // Copy of the stack's economy flag.
    bool economy = false;
    // True when nothing reads the input after this layer's render (the photo of an unattended run,
    // under the one layer above it): the layer may render over the input's pixels.
    bool inputDisposable = false;
    // The flag given to the render call, passed through to the layers.
    bool renderFlag = false;
    // Region to render, inclusive edges; the empty box until the stack fills it in.
    FloatBox area = FloatBox::empty();
};
