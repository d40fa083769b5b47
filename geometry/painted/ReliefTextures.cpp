/*
 * Gives pictures a raised paint or paper surface by embossing them with texture layers from a
 * named pack, and fills masks with a tiled fibre texture. For the reliefs, a seed picks two
 * numbered variants of a texture and a mix amount; both are brought to the picture's size,
 * inverted and mixed into one layer. That layer drives the emboss alone, or is first mixed with
 * the picture's own inverted grey for the gouache look. When a texture cannot be loaded, the
 * target image or mask is left as it was.
 */
#include "geometry/painted/ReliefTextures.h"
#include "fxlib/paint/FxPackTextures.h"
#include "geometry/PixelCompositing.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/SeededRandom.h"
#include <algorithm>
#include <memory>

namespace
{
int drawVariantNumber() noexcept
{
    // Truncation makes draws from 0 up to but not including 1 into 1 to 4; 0.6 gives 3.4 and so
    // variant 3.
    return (int) (nextGlobalRandomFloat() * 4.0f + 1.0f);
}

// The top-left share of the item stretched over a width x height layer and inverted; null when the
// item is missing.
std::unique_ptr<SxImageAlphaByte> croppedTextureLayer (const juce::String& pack, const juce::String& item, float share,
                                                       int width, int height)
{
    const auto texture = loadPackTexture (pack, item);
    if (texture == nullptr || texture->pixels == nullptr)
        return nullptr;
    auto layer = std::make_unique<SxImageAlphaByte> (width, height);
    // The edges name the last pixel, hence the - 1: a share of 0.5 of a 1024-pixel texture ends at
    // 511. Width and height stretch separately, so the texture's proportions are not kept.
    FloatBox from (0.0f, 0.0f, (float) texture->width * share - 1.0f, (float) texture->height * share - 1.0f);
    FloatBox to (0.0f, 0.0f, (float) (width - 1), (float) (height - 1));
    layer->resampleFrom (*texture, from, to, 4);
    layer->invert (nullptr);
    return layer;
}

// The whole item scaled bilinearly to width x height and inverted; null when it is missing.
std::unique_ptr<SxImageAlphaByte> scaledTextureLayer (const juce::String& pack, const juce::String& item, int width,
                                                      int height)
{
    auto texture = loadPackTexture (pack, item);
    if (texture == nullptr || texture->pixels == nullptr)
        return nullptr;
    // The loaded texture belongs to this function, so it is changed in place and handed on without
    // another copy.
    texture->resize (width, height, 1);
    texture->invert (nullptr);
    return texture;
}

void embossRelief (SxImageRgbaBytes& image, SxImageAlphaByte& relief, float depth, float shine)
{
    // The light is the same for each relief here; only depth and shine vary.
    image.embossWithLight (relief, nullptr, 1.0f, -45.0f, 55.0f, depth, 0.0f, shine, nullptr);
}

bool hasPixels (const SxImageRgbaBytes& image) noexcept
{
    return image.pixels != nullptr && image.width > 0 && image.height > 0;
}
} // namespace

TextureVariantPick pickTextureVariants (int seed)
{
    // This restarts the global generator, so other code drawing from it sees its sequence change
    // too. The order of the draws below decides which textures a seed gives; altering it changes
    // existing looks.
    seedGlobalRandom (seed);
    TextureVariantPick pick;
    pick.first = drawVariantNumber();
    pick.second = drawVariantNumber();
    // One more try, not a loop, so the variants can still be equal. Draws of 0.3 and 0.4 both give
    // 2; a third of 0.9 then gives 4, and the mix comes from the fourth draw instead of the third.
    if (pick.second == pick.first)
        pick.second = drawVariantNumber();
    pick.mix = nextGlobalRandomFloat();
    return pick;
}

namespace
{
// The seed's two variants of itemPrefix, each made by layerOf (item name), mixed; null when either
// is missing.
template <typename LayerOf>
std::unique_ptr<SxImageAlphaByte> mixedVariants (int seed, const juce::String& itemPrefix, LayerOf&& layerOf)
{
    const TextureVariantPick pick = pickTextureVariants (seed);
    auto a = layerOf (itemPrefix + juce::String (pick.first));
    const auto b = layerOf (itemPrefix + juce::String (pick.second));
    // With only one variant there is nothing to mix, so a single missing item cancels the whole
    // relief.
    if (a == nullptr || b == nullptr)
        return nullptr;
    a->mixWith (*b, pick.mix);
    return a;
}

// The mixed variants, each the top-left min(1, textureScale) share of the item stretched over the
// image and inverted.
std::unique_ptr<SxImageAlphaByte> mixedCroppedVariants (const SxImageRgbaBytes& image, int seed,
                                                        const juce::String& pack, const juce::String& itemPrefix,
                                                        float textureScale)
{
    // Capped so that the crop stays inside the texture. A scale of 0.5 takes half of each side and
    // so shows the pattern twice as large as a scale of 1; 2 acts like 1.
    const float share = std::min (1.0f, textureScale);
    return mixedVariants (seed, itemPrefix,
                          [&] (const juce::String& item)
                          { return croppedTextureLayer (pack, item, share, image.width, image.height); });
}
} // namespace

void embossTexturePair (SxImageRgbaBytes& image, int seed, float depth, juce::String pack,
                        const juce::String& itemPrefix, float textureScale)
{
    if (! hasPixels (image))
        return;
    // Depth 0 still embosses with 10; depth 1 gives 55.
    if (const auto relief = mixedCroppedVariants (image, seed, pack, itemPrefix, textureScale))
        embossRelief (image, *relief, depth * 45.0f + 10.0f, 0.0f);
}

void renderGouacheRelief (SxImageRgbaBytes& image, int seed, float depth, float depthScale, juce::String pack,
                          bool softTexture, float textureScale)
{
    if (! hasPixels (image))
        return;
    const auto texture = mixedCroppedVariants (image, seed, pack, "Gouche", textureScale);
    if (texture == nullptr)
        return;
    SxImageAlphaByte grey (image);
    grey.invert (nullptr);
    // The last argument follows the longer side, so the effect keeps pace with resolution: 2048
    // pixels give 1.6.
    grey.sharpen (grey, 2.2f, (float) std::max (image.width, image.height) * (1.0f / 1024.0f) * 0.8f);
    grey.mixWith (*texture, softTexture ? 0.35f : 0.65f);
    // The scale also multiplies the fixed 15: depth 0.5 at scale 2 gives (22.5 + 15) * 2 = 75.
    embossRelief (image, grey, (depth * 45.0f + 15.0f) * depthScale, 0.35f);
}

void renderRealismRelief (SxImageRgbaBytes& image, int seed, float depth, float depthScale, juce::String pack)
{
    if (! hasPixels (image))
        return;
    // Uses whole items scaled to the picture rather than a crop, so there is no texture scale to
    // pass.
    const auto relief = mixedVariants (seed, "Realism-",
                                       [&] (const juce::String& item)
                                       { return scaledTextureLayer (pack, item, image.width, image.height); });
    if (relief != nullptr)
        embossRelief (image, *relief, depth * 50.0f * depthScale, 0.35f);
}

void fillFibreGrain (SxImageAlphaByte& mask, int offset, float scale)
{
    const auto texture = loadPackTexture ("General_Quillmere_Content", "GrainF_t");
    // The width is a divisor below, so an empty texture has to stop here.
    if (texture == nullptr || texture->pixels == nullptr || texture->width <= 0)
        return;
    // Dividing by the texture's width cancels its resolution: width * tileScale is 675 * scale for
    // a texture of any size. A width of 1500 gives 0.45 at scale 1.
    const float tileScale = 4500.0f / (float) texture->width * 0.15f * scale;
    const float origin[2] = { (float) (offset * texture->width), (float) (offset * texture->height) };
    fillTiledTexture (mask, *texture, tileScale, origin);
}
