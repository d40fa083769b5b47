#pragma once
#include "geometry/shading/SxLight.h"
#include "imagecore/pixels/FloatBox.h"
#include "imagecore/pixels/FloatPlane.h"
#include "imagecore/pixels/SxImage.h"
#include <JuceHeader.h>
#include <memory>
#include <vector>

class RowChunks;
class SxPropertySet;

// The surface a relief is lit as: specular strength and roughness, optional colour texture,
// reflection image and bump texture with their weights, and a refraction amount. The material
// owns none of the images or the height field it points to: whoever sets the pointers keeps them
// alive while the material is used. prepare before use; the renderers read a prepared material
// from several threads at once.
class SxMaterial
{
public:
    SxMaterial() = default;
    virtual ~SxMaterial() = default;

    // Stores both; derives specularExponent ((1 - (0.65 roughness + 0.2) + 0.1) * 10, squared),
    // specularGain ((1 - 0.75 roughness) * 2 + 1) and imageScale (max(width, height) / 1024 of the
    // height field, 1 without one).
    void prepare (FloatPlane* heightField, bool bumpUnscaled) noexcept;

    // The height the bump texture takes away from the relief at image point (x, y) of an image of
    // width x height: 0 without a bump texture.
    float bumpAt (float x, float y, float width, float height) const noexcept;

    // True when the renderers must take bumpAt away from the heights.
    bool hasBump() const noexcept { return bumpTexture != nullptr && bumpStrength != 0.0f; }

    bool bumpUnscaled = false; // false multiplies bump heights by 1.35
    float specularStrength = 0.15f;
    float roughness = 1.0f;
    float textureMix = 0.2f;
    float refraction = 0.0f;
    float bumpStrength = 0.3f;
    float bumpScale = 0.5f; // image pixels per bump-texture pixel when tiled
    float bumpOffsetX = 0.0f;
    float bumpOffsetY = 0.0f;
    bool bumpTiled = false; // false stretches the bump texture over the image
    float reflectionMix = 0.0f;
    float bumpWarp = 0.0f;
    FloatPlane* heightField = nullptr;
    SxImageRgbaBytes* texture = nullptr;
    SxImageRgbaBytes* reflection = nullptr;
    const SxImageAlphaByte* bumpTexture = nullptr;
    float imageScale = 1.0f;
    float specularGain = 0.0f;
    float specularExponent = 0.0f;
};

// Moves (x, y) away from or towards the plane's centre by the height under it times 2.75 times
// amount, then keeps it inside the plane.
void warpByHeight (float& x, float& y, const FloatPlane& plane, float amount) noexcept;

// The most lights a loaded shading holds (every light is a pass over the relief) and the largest
// caustic it keeps (its glint saturates long before).
inline constexpr int maxShadingLights = 64;
inline constexpr float maxShadingCaustic = 10.0f;

// How a relief over an image is lit: ambient light, caustic glint and an owned list of lights.
// Stored as a nested property set. prepare turns the stored settings into working values for one
// image; the renderers then read the shading from up to four threads, and nothing may change it
// while they run.
class SxShading
{
public:
    // One selected default light (SxLight()).
    SxShading();
    // Every stored and working setting, and deep copies of the lights (not selected). The working
    // ambient terms and the gain are left for prepare.
    SxShading (const SxShading& other);
    SxShading& operator= (const SxShading& other);
    virtual ~SxShading();

    // A nested set under key: the ambient light's bytes, caustic, highlight width, the two flags,
    // "lightCount" and each light under "light%d".
    virtual void saveToPropertySet (SxPropertySet& parent, const juce::String& key) const;
    // Nothing under key leaves the shading as it was. Missing keys read as 0, so a set without
    // "lightCount" leaves no lights. Lights are read while their "light%d" keys are there, so a
    // damaged count cannot make more lights than the set describes, and at most maxShadingLights.
    // The caustic is held to 0..maxShadingCaustic and the highlight width to 0..1 (no number: 0).
    virtual void loadFromPropertySet (const SxPropertySet& parent, const juce::String& key);

    // Destroys every light.
    void removeAllLights();
    SxLight& addLight (const SxLight& light);
    int getNumLights() const noexcept { return (int) lights.size(); }

    // Working values for lighting image: each light's direction and working colour, the ambient
    // terms, the gain (scaled so that a mid grey facing the viewer keeps its level when
    // normaliseGain is set) and normalZ from the image size.
    void prepare (const SxImageRgbaBytes& image, bool normaliseGain);

    // Ambient plus the diffuse term of the directional lights; alpha is lit too and keeps its own
    // value added, so an opaque pixel stays opaque.
    void shadePixel (juce::uint32& pixel, const float normal[3]) const noexcept;

    // The image-plane step of light lightIndex's shadow for a relief of height length (long for
    // low lights, the factor capped at 10): offset becomes step - offset.
    void shadowStep (float offset[2], float length, int lightIndex) const noexcept;
    // offset becomes offset - step; returns the step's y.
    float shadowStepBack (float offset[2], float length, int lightIndex) const noexcept;

    //==========================================================================
    // Lighting of a relief (Illuminate3D.cpp). Prepare the shading and the material first.
    // Lights destination from the height field. area null shares the rows out in small chunks
    // over up to four threads, the caller one of them; an area is clipped in place to the image and lit
    // on the calling thread. heights and mask cover at least the destination; source (null is
    // allowed: no refraction, no texture) and destination have one size, and may be one image only
    // while the material's refraction is 0. Inputs that break these sizes light nothing.
    void illuminate (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, const SxImageAlphaByte* mask,
                     const FloatPlane& heights, const SxMaterial& material, float amount, FloatBox* area) const;
    // One band, inclusive bounds (truncated; kept inside the destination).
    void illuminateRows (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, const SxImageAlphaByte* mask,
                         const FloatPlane& heights, const SxMaterial& material, float amount,
                         const FloatBox& area) const;
    // Lights chunks of whole rows taken from chunks until none are left (one taker of illuminate).
    void illuminateChunks (const SxImageRgbaBytes* source, SxImageRgbaBytes* destination, const SxImageAlphaByte* mask,
                           const FloatPlane& heights, const SxMaterial& material, float amount,
                           RowChunks& chunks) const;
    // The per-pixel model: texture, reflection and refraction of the colour, then ambient,
    // diffuse, specular, caustic and spot-light terms; pixel moves towards the lit colour by
    // amount.
    void lightPixel (const SxImageRgbaBytes* source, juce::uint32& pixel, const float normal[3],
                     const SxMaterial& material, float amount, float height, float x, float y) const noexcept;
    // How much of spot light light reaches (x, y) of the prepared image: 1 within half its radius
    // (max(width, height) * featherDistance), 0 beyond the radius, a smooth step between.
    float spotLightWeight (const SxLight& light, float x, float y) const noexcept;

    //==========================================================================
    // Light maps and the shading mask (LightMaps.cpp). Each clips its area in place; planes
    // smaller than the image they serve leave everything as it was.
    // The diffuse factor n . direction (negative values kept) and the specular highlight (0 where
    // the diffuse factor is not positive) of light lightIndex, inside the area of heights.
    void computeLightMaps (FloatPlane& diffuse, FloatPlane& specular, const FloatPlane& heights,
                           const SxMaterial& material, int lightIndex, FloatBox& area) const;
    // Lights image inside the area from the two planes; alpha is lit like a colour channel.
    void applyLightMaps (SxImageRgbaBytes& image, const FloatPlane& diffuse, const FloatPlane& specular, int lightIndex,
                         float amount, FloatBox& area) const;
    // Grey shading of the relief (flat without heights) under one default light, into mask.
    void renderShadingMask (SxImageAlphaByte& mask, const FloatPlane* heights, const SxMaterial& material,
                            FloatBox& area) const;

    //==========================================================================
    // Shadows cast across a relief (CastShadows.cpp). Every light takes part in list order, its
    // shadow colour (shadowColor, alpha trunc(shadowStrength * 255)) composited through its shadow
    // mask before the next light is traced. The height field may be smaller than the image (its
    // masks are resized to the image); mask, when given, has the image's size and scales each
    // pixel's shadow (0 keeps a pixel free). A flat field (all samples equal) casts no shadow.
    // Hard shadows: rays climb from every sample towards the light, 50 height steps from the
    // field's lowest to its highest sample; each light's mask is blurred by shadowRadius / 4 at
    // image scale.
    void castShadows (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& heights, float strength) const;
    // Contact shadows: half-pixel steps, a sample is shaded where its ray touches the surface
    // (within a tolerance) away from its own height and the floor; no blur.
    void castContactShadows (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& heights,
                             float strength) const;
    // The paper shadow: the ray tests against heights and paperHeights (of one size). area (plane
    // coordinates, null: the whole field, which then shades the whole image) limits the traced
    // samples; the image area follows it through image width / plane width.
    void renderShadowPaper (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& heights,
                            const FloatPlane& paperHeights, float strength, const FloatBox* area) const;
    // The paper shadow of the whole field on one thread, or on two (ShadowPaperThread) from two
    // processors on; byte for byte the one-thread result, mask included.
    void renderShadowPaperThreaded (SxImageRgbaBytes& image, SxImageAlphaByte* mask, const FloatPlane& heights,
                                    const FloatPlane& paperHeights, float strength) const;

    //==========================================================================
    // Drop shadows of a shape floating above the background (ProjectedShadows.cpp). Each shape
    // pixel (shapeMask, or the image's alpha when null) falls away from each light by
    // t * scale * shadowHeight plus its height (heights, the image's size) times
    // t * heightScale * 3.5 * scale, t the light's shadow tangent; the footprint is blurred by
    // (shadowRadius * 0.85 + 3) * scale and the image laid over the shadow colour, so the shadow
    // lies behind the shape. Fully covered shape pixels (255) never change. With small blurs the
    // footprint is drawn at 3 (or, above scale 2, 2) times the size when allowSupersampling is set.
    // area (image coordinates, null: the whole image) limits what is read and written. Returns the
    // box the shadows may have changed (the empty box when none).
    FloatBox renderProjectedShadows (SxImageRgbaBytes& image, SxImageAlphaByte* shapeMask, const FloatPlane& heights,
                                     const FloatBox* area, float scale, float heightScale,
                                     bool allowSupersampling) const;
    // The same with the image's alpha as the shape and supersampling allowed.
    FloatBox renderImageShadows (SxImageRgbaBytes& image, const FloatPlane& heights, const FloatBox* area, float scale,
                                 float heightScale) const;
    // The box (field coordinates) that the shadows of every field pixel of area reach, the
    // heights counted with heightScale * 10 * depth: it matches the renderer's exactly when depth
    // is 0.35 * scale and the area holds only shape pixels. area is clipped to the field in place.
    void projectedShadowBounds (FloatBox& out, FloatBox& area, const FloatPlane& heights, float scale,
                                float heightScale) const;

    juce::uint32 ambientLight = 0xffffff7fu; // alpha 127, white
    float caustic = 0.0f;
    float highlightWidth = 0.25f;
    bool edgeIlliminate = false;
    float depth = 1.0f;
    float imageScale = 1.0f;
    float imageWidth = 0.0f;
    float imageHeight = 0.0f;
    bool illuminateAsTranslucent = false;
    juce::uint32 surfaceColor = 0xffffffffu;
    bool useSurfaceColor = false;
    float normalZ = 0.02f;
    float ambientAlpha = 0.0f;
    float ambientRed = 0.0f;
    float ambientGreen = 0.0f;
    float ambientBlue = 0.0f;
    // Lit in list order. The light tool appends and erases here; the shading destroys what it
    // drops.
    std::vector<std::unique_ptr<SxLight>> lights;
    float gain = 1.0f;

private:
    void copySettingsFrom (const SxShading& other);
};
