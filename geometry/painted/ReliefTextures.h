#pragma once
// Painted surfaces from the pack's grey textures: two of four numbered variants of a texture,
// picked by seed so that a look repeats, blended and embossed into the picture with the lit emboss
// (light from azimuth -45 degrees, elevation 55, tile scale 1, the whole picture). Items are read
// through loadPackTexture (fxlib/paint/FxPackTextures.h); when one is missing the picture is left
// as it was.
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>

// The variants and the mix of a seed: after seedGlobalRandom (seed), first = trunc(r * 4 + 1) and
// second likewise, drawn once more when it equals first (and then kept even if equal), then mix = r.
struct TextureVariantPick
{
    int first = 1, second = 1;
    float mix = 0.0f;
};
TextureVariantPick pickTextureVariants (int seed);

// The variants prefix + first and prefix + second of the pack, each the top-left min(1,
// textureScale) share of the item stretched over the picture and inverted, mixed by mix and
// embossed at depth * 45 + 10 (no shine).
void embossTexturePair (SxImageRgbaBytes& image, int seed, float depth, juce::String pack,
                        const juce::String& itemPrefix, float textureScale);

// The picture's own inverted, sharpened grey, moved toward the mix of two "Gouche" variants (cropped
// as above) by 0.35 (softTexture) or 0.65, embossed at (depth * 45 + 15) * depthScale with shine 0.35.
void renderGouacheRelief (SxImageRgbaBytes& image, int seed, float depth, float depthScale, juce::String pack,
                          bool softTexture, float textureScale);

// Two whole "Realism-" variants scaled bilinearly to the picture and inverted, mixed, embossed at
// depth * 50 * depthScale with shine 0.35.
void renderRealismRelief (SxImageRgbaBytes& image, int seed, float depth, float depthScale, juce::String pack);

// The mask filled with "GrainF_t" of "General_Quillmere_Content" tiled at
// 4500 / item width * 0.15 * scale, so the grain keeps one physical size whatever the item's
// resolution (an item 4500 pixels wide shows at 0.15 * scale), shifted by offset item widths and
// heights. Without the item the mask is left as it was.
void fillFibreGrain (SxImageAlphaByte& mask, int offset, float scale);
