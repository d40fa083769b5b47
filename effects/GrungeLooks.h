#pragma once
#include <memory>
#include "effects/Grunge.h"
#include "effects/KeptPicture.h"
#include "imagecore/pixels/MedianFilter.h"
#include "effects/PaletteQuantizer.h"
#include <functional>
#include <vector>

// The six looks built on Grunge. Each keeps Grunge's settings, texture handling and edge, and
// differs in its own settings and render steps.

//==============================================================================
// "Pop": a poster of 3 to 12 colours learnt from the whole source photograph, smoothed by a
// median filter, shadows crushed to black and mapped onto a dark and a light tone colour.
class PopArtGrunge : public Grunge
{
public:
    PopArtGrunge();
    ~PopArtGrunge() override = default;

    juce::String getClassName() const override { return "PopArtGrunge"; }
    Layer* createInstance() override;
    juce::String getTypeName() override { return "Pop Grunge"; }
    juce::String getStyleName() override { return "Pop"; }
    const LookSettingTable& settingTable() const override;
    // Its textures (the grains and the edge) are decoded ahead beside the palette and the remap,
    // and taken before the median, whose work is shared out over the cores in fixed parts.
    void render (RenderContext* context) override;

    float posterizeColors = 0.0f;
    float colourDetail = 0.0f; // saved as "textureStrength" = 1 - colourDetail
    juce::uint32 toneLightColor = 0;

    // The steps "Pop" and "Worn Pop" share: the input remapped into the output with
    // trunc(posterize * 9 + 3) colours of the palette of the owner's source photograph (or of the
    // input itself), then the median of radius trunc((1 - colour detail) * 7 * scale).
    // rowsDone runs on each row of the output once it holds its median (see medianFilterRgba).
    void posterize (PaletteLearning& palette, const SxImageRgbaBytes& input, SxImageRgbaBytes& output, float scale,
                    const MedianRowsDone& rowsDone = {});
    // The remap of posterize, kept where the median of that radius reads it best: as palette
    // indices and their colours (an opaque picture, beyond the direct radii), in output, or in a
    // picture of its own (the median would otherwise copy output first); or the input itself,
    // where the remap failed.
    struct PosterRemap
    {
        std::unique_ptr<SxImageAlphaByte> indices;
        // The indices are in the output's own pixels (see PaletteLearning::remapIndicesIntoTail),
        // in a plane of planeRowStep bytes a row.
        bool indicesInOutput = false;
        int planeRowStep = 0;
        std::vector<uint32_t> colours;
        std::unique_ptr<SxImageRgbaBytes> apart;
        const SxImageRgbaBytes* picture = nullptr;
    };
    // Indices kept in the output's pixels take planeRowStep bytes a row (0: the width), the rest
    // of each filled by alsoTake from the input's row (see PaletteLearning::remapIndicesIntoTail).
    PosterRemap remapForMedian (PaletteLearning& palette, const SxImageRgbaBytes& input, SxImageRgbaBytes& output,
                                int radius, int planeRowStep = 0, const PaletteLearning::PlaneRowTaken& alsoTake = {});
    // posterize's median of the remap into output, with rowsDone on each finished row (and its
    // plane row where the indices are kept in the output, else null).
    static void filterPoster (const PosterRemap& remap, SxImageRgbaBytes& output, int radius,
                              const MedianPlaneRowsDone& rowsDone);
    // The palette for posterize, learnt from the owner's source image (or the render's input) on a
    // thread of its own from now on.
    std::unique_ptr<PaletteLearning> startPalette (const SxImageRgbaBytes& input, const SxImageRgbaBytes& output);
    int getPaletteColourCount() const { return (int) (posterizeColors * 9.0f + 3.0f); }
    // Pop's shadow ink through the shadow mask and its two-colour tone, as whole-image steps.
    void inkShadowsAndTone (SxImageRgbaBytes& output, const SxImageAlphaByte& shadows) const;
    int getMedianRadius (float scale) const { return (int) ((1.0f - colourDetail) * 7.0f * scale); }
    // Off, the renders of Pop and Worn Pop run their steps after the median as whole-image steps
    // (what the row-by-row steps are compared with).
    static inline bool stepsFollowMedianRows = true;

    // Runs rowSteps over every row of output, each first copied from the kept picture, when that
    // was made from input with this palette and radius; false, doing nothing, otherwise.
    bool followKeptPoster (PaletteLearning& palette, const SxImageRgbaBytes& input, SxImageRgbaBytes& output,
                           int radius, const MedianPlaneRowsDone& rowSteps);
    // rowSteps, with each finished row of output first copied into a picture that is kept as the
    // poster of input with this palette and radius once every row is in; rowSteps alone where the
    // render keeps none (over its input, or beyond a preview's size).
    MedianPlaneRowsDone keepingPosterRows (PaletteLearning& palette, const SxImageRgbaBytes& input,
                                           SxImageRgbaBytes& output, int radius, const MedianPlaneRowsDone& rowSteps);

    // The settings of "Pop" that "Worn Pop" shares, with the position of the light tone colour in
    // the old positional list.
    static LookSettingTable popSettings (int legacyLightTone);

private:
    // The median's picture of the last preview, made from its input with its palette and radius:
    // a move of any slider but the colour count and the colour detail takes its rows from it
    // instead of remapping and filtering again.
    std::shared_ptr<KeptPicture> keptPoster;
};

//==============================================================================
// "Bleached": colour washed out by a desaturating overlay before the shadow, tone and textures.
class Bleach : public Grunge
{
public:
    Bleach();
    ~Bleach() override = default;

    juce::String getClassName() const override { return "Bleach"; }
    Layer* createInstance() override;
    juce::String getTypeName() override { return "Bleached"; }
    juce::String getStyleName() override { return "Bleached"; }
    const LookSettingTable& settingTable() const override;
    void render (RenderContext* context) override;

    float bleach = 0.0f;
};

//==============================================================================
// Settings of the looks that lay a paper texture ("Distressed", "Gritty", "Worn", "Worn Pop").
struct GrungePaperSettings
{
    juce::uint32 agedPaperColor = 0;
    float agedPaperStrength = 0.0f;
    float agedTintPaperStrength = 0.0f;
    juce::String papersFileName;

    static constexpr const char* defaultPaper = "Aged-Paper00";
    // The tint amount the looks give the paper.
    float paperTintAmount() const { return agedTintPaperStrength * 0.75f + 0.25f; }
};

//==============================================================================
// "Distressed": faded colour, tone, soft-light grain, a tinted paper laid on by overlay, edge.
class GrungeDistressed : public Grunge, public GrungePaperSettings
{
public:
    GrungeDistressed();
    ~GrungeDistressed() override = default;

    juce::String getClassName() const override { return "GrungeDistressed"; }
    Layer* createInstance() override;
    juce::String getTypeName() override { return "Distressed"; }
    juce::String getStyleName() override { return "Distressed"; }
    const LookSettingTable& settingTable() const override;
    int getTabCount() override { return 0; }
    std::vector<int> renderTextureSlots() const override { return { grunge1Slot, grunge2Slot, paperSlot, edgeSlot }; }
    void render (RenderContext* context) override;
    void compositeTextures (RenderContext* context) override;

    float fade = 0.0f; // saved under "imageFadeOut"
};

//==============================================================================
// "Gritty": strong local contrast, fine sharpening, tone, soft-light grain, paper, edge.
class GrungeGritty : public Grunge, public GrungePaperSettings
{
public:
    GrungeGritty();
    ~GrungeGritty() override = default;

    juce::String getClassName() const override { return "GrungeGritty"; }
    Layer* createInstance() override;
    juce::String getTypeName() override { return "Gritty"; }
    juce::String getStyleName() override { return "Gritty"; }
    const LookSettingTable& settingTable() const override;
    // None decoded ahead: the sharpenings share their work out over the cores in one part each,
    // and a decode beside them delays them by more than it saves.
    std::vector<int> renderTextureSlots() const override { return {}; }
    void render (RenderContext* context) override;
    void compositeTextures (RenderContext* context) override;

    float aceStrength = 0.0f;
    float softenSharpen = 0.0f;

private:
    // The render's working image beside its input, of the input's size (the layer's aux image).
    SxImageRgbaBytes& keptWorkImage (RenderContext* context);
    // The contrast sharpening and the grit (a fine sharpening, or a soften) of input into output.
    void sharpenAndSoften (const SxImageRgbaBytes& input, SxImageRgbaBytes& output, float s, RenderContext* context);
    // The sharpened picture of the last preview, made from its input with its contrast, grit and
    // scale: a move of any other slider takes it up instead of sharpening again.
    std::shared_ptr<KeptPicture> keptSharpened = std::make_shared<KeptPicture>();
};

//==============================================================================
// "Worn": the photograph, toned, over a tinted paper that shows through holes cut by the grain.
class GrungeWorn : public Grunge, public GrungePaperSettings
{
public:
    GrungeWorn();
    ~GrungeWorn() override = default;

    juce::String getClassName() const override { return "GrungeWorn"; }
    Layer* createInstance() override;
    juce::String getTypeName() override { return "Worn"; }
    juce::String getStyleName() override { return "Worn"; }
    const LookSettingTable& settingTable() const override;
    std::vector<int> renderTextureSlots() const override { return { grunge1Slot, grunge2Slot, paperSlot, edgeSlot }; }
    void render (RenderContext* context) override;
    void compositeTextures (RenderContext*) override {}
};

//==============================================================================
// "Worn Pop": the poster of "Pop" over a tinted paper that shows through holes cut by the grain.
class GrungeWornPop : public PopArtGrunge, public GrungePaperSettings
{
public:
    GrungeWornPop();
    ~GrungeWornPop() override = default;

    juce::String getClassName() const override { return "GrungeWornPop"; }
    Layer* createInstance() override;
    juce::String getTypeName() override { return "Worn Pop"; }
    juce::String getStyleName() override { return "Worn Pop"; }
    const LookSettingTable& settingTable() const override;
    void render (RenderContext* context) override;
    void compositeTextures (RenderContext*) override {}
};

//==============================================================================
// New prototypes of the seven looks in the order the application registers them: PopArtGrunge,
// Bleach, Grunge, GrungeDistressed, GrungeGritty, GrungeWorn, GrungeWornPop. Owned by the caller.
std::vector<Layer*> createGrungeLookPrototypes();
// A new look named by its class name ("GrungeGritty") or its type name ("Gritty"), owned by the
// caller; null when no look has that name. For tools and tests that work without the registry.
std::unique_ptr<Layer> createGrungeLook (const juce::String& name);
// Creates the seven prototypes, puts each into the effect registry and hands it to addToGroup
// (may be empty). The prototypes live for the rest of the program.
void registerGrungeLooks (const std::function<void (Layer*)>& addToGroup);
