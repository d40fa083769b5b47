#pragma once
#include "effects/Layer.h"
#include "effects/LookSettings.h"
#include "imagecore/pixels/SxRowOps.h"
#include <functional>
#include <memory>
#include <vector>

class SxImageAlphaByte;
class SxImageRgbaBytes;
class SxPropertySet;

// The "Classic" look and the base of the whole grunge family: local contrast, crushed shadows,
// a one-colour tone, two coloured grain textures and an edge texture, all textures taken from
// the resource pack and stretched over the picture.
//
// Threads: settings change on the message thread; a render runs on whichever thread renders the
// stack and works on its own copy of the texture names. When the pack lacks a named texture the
// render falls back to the entry's first item and hands the new name to the message thread,
// which stores it unless the setting changed meanwhile (a render never writes a setting the
// message thread reads). Decoded textures come from the process-wide texture cache
// (imagecore/SxTextureCache.h), so a render after the first decodes none.
class Grunge : public Layer
{
public:
    Grunge();
    ~Grunge() override;

    juce::String getClassName() const override { return "Grunge"; }
    Layer* createInstance() override;
    void imageChosen (juce::Component* list, int index) override;
    void releaseUserInterface() override;
    void prepareFirstRender() override;
    void resetToDefaults() override;
    void randomize() override;
    juce::String getTypeName() override { return "Grunge"; }
    juce::String getStyleName() override { return "Classic"; }
    juce::Component* buildAddonControls() override { return nullptr; }
    bool hasScrollingTabs() override { return true; }
    int getTabCount() override { return 1; }
    // The "Adjust" page: its layout, name and tab, the rows of the setting table in their order,
    // then a layout pass and a refresh (LookPages.cpp).
    void buildControls() override;
    void refreshControls() override;
    void registerBuiltInPresets() override;
    void saveState (SxPropertySet& set, const LayerSaveOptions& options) override;
    void loadState (SxPropertySet& set, const LayerSaveOptions& options) override;
    void loadLegacyValues (juce::StringArray& lines) override;
    void releaseCachedImages() override;
    void rescaleToImage (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
    void renderAddonMasks (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
    void render (RenderContext* context) override;
    // Every row reports here once its setting changed (a chosen texture is stored first): the page
    // is refreshed, an undo step pushed and a render asked for.
    void controlChanged (juce::Component* sender) override;

    // The look's settings (LookSettings.h): what reset, randomize, save, load and the old
    // positional list do with each one. Every look has its own table.
    virtual const LookSettingTable& settingTable() const;
    // The first steps every look's "Adjust" page shares: the base pages, then the first page laid
    // out with gap 5 and margin 3, named "Adjust", given the adjust tab. Returns that page.
    SxMainTabComponent* buildAdjustPage();

    // Hooks of the family.
    virtual void randomEdge();
    virtual void extraRenderStep() {}
    virtual void unusedHook() {}
    virtual void compositeTextures (RenderContext* context);

    //==========================================================================
    // Brush-tool answers: no brush tool is attached to the looks.
    void brushStrokeStarted() {}
    void brushStrokeEnded() {}
    SxImageAlphaByte* getBrushMask() { return nullptr; }
    float getDabSpacing (float diameter) const { return diameter * 0.125f; }

    //==========================================================================
    // Settings. Colours are pixel words: alpha in the lowest byte, then red, green, blue.
    juce::uint32 toneColor = 0;
    float toneColorStrength = 0.0f;
    float imageFadeOut = 0.0f; // black threshold
    float enhance = 0.0f;      // contrast
    juce::String grungeFileName;
    juce::uint32 agedColor = 0;
    float strength = 0.0f;
    juce::String grunge2FileName;
    juce::uint32 grunge2Color = 0;
    float grunge2Strength = 0.0f;
    juce::String borderFileName;
    juce::uint32 paperColor = 0;
    float borderStrength = 0.0f;

    // The rows of the "Adjust" page while it exists, each with the setting its slider shows and the
    // texture setting of its list (null where it has none).
    struct PageRow
    {
        juce::Component* row = nullptr;
        const LookSetting* setting = nullptr;
        const LookSetting* texture = nullptr;
    };
    std::vector<PageRow> pageRows;

    //==========================================================================
    // Texture slots, also used as indices of the per-render names.
    enum TextureSlot
    {
        grunge1Slot = 0,
        grunge2Slot,
        edgeSlot,
        paperSlot,
        numTextureSlots
    };

    static constexpr const char* overlaysEntry = "Tarnishworks_Overlays";
    static constexpr const char* bordersEntry = "Tarnishworks_Borders";
    static constexpr const char* backgroundsEntry = "Tarnishworks_Backgrounds";

    // The one-based positions of the pack listings that randomize draws from.
    static const int grungePositions[49];
    static const int edgePositions[14];

    //==========================================================================
    // Shared helpers of the family.
    // A stored texture name without folder and extension ("a/b/Overlay_06.png" -> "Overlay_06").
    static juce::String reduceTextureName (const juce::String& stored);
    // The item names of a pack entry without extension.
    static juce::StringArray textureNames (const juce::String& entry);
    // A number of a property set (default when missing), and a colour byte of one: the low eight
    // bits of the number truncated to an integer.
    static double readNumber (const SxPropertySet& set, const juce::String& key, double defaultValue);
    static juce::uint8 toColourByte (double number);
    static juce::uint32 withByte (juce::uint32 colour, int index, juce::uint8 value);
    // The colour with red, green and blue each set to trunc(random * span + base), drawn in that
    // order; alpha kept.
    static juce::uint32 withRandomRgb (juce::uint32 colour, float span, float base);
    static int colourByte (juce::uint32 colour, int index) { return (int) ((colour >> (8 * index)) & 0xffu); }
    // Writes a float setting. The factory preset writer asks for nine significant digits on its
    // thread; everything else writes the property set's usual text.
    static void writeFloat (SxPropertySet& set, const juce::String& key, float value);
    static void writeColour (SxPropertySet& set, const juce::String& prefix, juce::uint32 colour);
    static juce::uint32 readColour (const SxPropertySet& set, const juce::String& prefix);
    struct ScopedPresetPrecision
    {
        ScopedPresetPrecision();
        ~ScopedPresetPrecision();
    };

    // Legacy positional lists: a position past the end reads as empty text.
    static juce::String legacyText (const juce::StringArray& lines, int position);
    static double legacyNumber (const juce::StringArray& lines, int position);
    static juce::uint32 legacyColour (const juce::StringArray& lines, int firstPosition);

    // The texture name of a slot as the render uses it (per-render copy).
    juce::String& renderName (int slot) { return renderNames[(size_t) slot]; }
    // The current setting of a slot's name (the texture setting of the look's table), or null when
    // the look has none for the slot.
    juce::String* settingName (int slot);

    // Per-render texture acquisition: an empty name becomes the entry's first item; a name the
    // pack cannot load falls back once to the first item. Null when nothing loads. The images are
    // shared with the decoded-texture cache and never changed.
    std::shared_ptr<const SxImageAlphaByte> acquireMask (int slot, const juce::String& entry);
    std::shared_ptr<const SxImageRgbaBytes> acquireImage (int slot, const juce::String& entry);

    // The slot's texture from the entry stretched over the whole mask into; false (into untouched)
    // when none loads.
    bool stretchTexture (int slot, const juce::String& entry, SxImageAlphaByte& into);
    // A texture colour with the alpha byte the slot's strength gives it.
    static juce::uint32 withStrengthAlpha (juce::uint32 colour, float slotStrength);
    // When the list belongs to the row (the row or one of its controls): stores the entry's item
    // at index into name (if there is one) and returns true.
    static bool chooseTexture (juce::Component* list, juce::Component* row, const char* entry, int index,
                               juce::String& name);

    // The texture steps of a render, each stretched over the whole output. A null texture skips its
    // step (none loaded). In this order: the grains, one after the other, through one mask (the
    // second grain's stretch overwrites the first's); either as soft light of the grain colour or
    // as the grain colour painted through the mask; then the paper, tinted, its alpha faded and
    // laid on by the overlay blend; then the edge: where the stretched edge mask is black the edge
    // colour shows, where it is white the picture.
    struct TextureSteps
    {
        // First, when set: each pixel toned by tintByLuminance (toneColour, toneAmount).
        bool toneFirst = false;
        juce::uint32 toneColour = 0;
        float toneAmount = 0.0f;
        bool softLightGrains = false;
        const SxImageAlphaByte* grains[2] = { nullptr, nullptr };
        juce::uint32 grainColours[2] = { 0, 0 }; // alpha = the grain's strength
        const SxImageRgbaBytes* paper = nullptr;
        juce::uint32 paperTint = 0;
        float paperTintAmount = 0.0f, paperFade = 0.0f;
        const SxImageAlphaByte* edge = nullptr;
        juce::uint32 edgeColour = 0;
        float edgeStrength = 0.0f;
        // Last, when set: each pixel's alpha times this image's alpha / 255 over the common area
        // (multiplyAlphaByImageAlpha).
        const SxImageRgbaBytes* alphaSource = nullptr;
    };
    // Runs the steps a row at a time (stretched rows in small buffers, every step on the row while
    // it is in the cache): the bytes of the whole-image operations one after the other.
    static void applyTextureSteps (SxImageRgbaBytes& output, const TextureSteps& steps);
    // The texture steps as runTextureSteps would run them, textures acquired and held, ready to run
    // on any rows of output: a step before them that works row by row runs them on each row it has
    // finished, while the row is still in the cache. Rows apart may run on threads side by side.
    struct TextureRows;
    struct TextureRowsDeleter
    {
        void operator() (TextureRows* rows) const noexcept;
    };
    using TextureRowsPtr = std::unique_ptr<TextureRows, TextureRowsDeleter>;
    TextureRowsPtr prepareTextureSteps (SxImageRgbaBytes& output, TextureSteps steps, bool withGrains, bool withPaper);
    static void runTextureRows (const TextureRows& rows, int firstRow, int endRow);

    // The edge step shared by every look. This, compositeTextures and softLightPaperAndEdge are
    // every look's last step: on the render's output they also give it the input's alpha (which
    // the render frame does otherwise), in the same row pass.
    void applyEdge (SxImageRgbaBytes& output);
    // Soft light of both grain textures, the paper tinted by tintAmount and faded, by overlay, and
    // the edge (Distressed and Gritty); with toneFirst, the look's tone (tintByLuminance by
    // toneColor and toneAmount()) before them in the same row pass (Gritty, Distressed).
    void softLightPaperAndEdge (SxImageRgbaBytes& output, juce::uint32 tint, float tintAmount, float paperStrength,
                                bool toneFirst = false);
    // The same steps ready to run on any rows (see prepareTextureSteps).
    TextureRowsPtr prepareSoftLightPaperAndEdge (SxImageRgbaBytes& output, juce::uint32 tint, float tintAmount,
                                                 float paperStrength, bool toneFirst);
    // The worn holes: both grain textures cut the holed image's alpha (Worn and Worn Pop).
    void cutWornHoles (SxImageRgbaBytes& holed);
    // A paper item stretched over an image of the given size; null when none loads.
    std::unique_ptr<SxImageRgbaBytes> stretchedPaper (int width, int height);
    // Worn's layers in one row pass, with no full-size temporaries: output becomes the input with
    // the paper (stretched, tinted by paperTint) laid over it, and over that the input with the
    // worn holes cut (cutWornHoles) and toned by the look's tone; the bytes of those whole-image
    // steps one after the other. output and input have the same size. rowsAfter, when given, is
    // run over output's rows once they are laid (the bytes of running it over the whole image after).
    void layPaperAndWornPicture (const SxImageRgbaBytes& input, SxImageRgbaBytes& output, juce::uint32 paperTint,
                                 float paperTintAmount, const TextureRows* rowsAfter = nullptr);
    // Worn Pop's layers in one row pass: the picture becomes the paper (stretched over it, tinted
    // by paperTint) with the picture itself, its worn holes cut (cutWornHoles), laid over it; the
    // bytes of those whole-image steps one after the other.
    void layPaperUnderWornPicture (SxImageRgbaBytes& picture, juce::uint32 paperTint, float paperTintAmount);
    // The same a row at a time: the textures are acquired now, and the step returned lays rows
    // firstRow .. endRow - 1 of picture (on any thread, rows apart side by side).
    std::function<void (int firstRow, int endRow)> wornPaperRows (SxImageRgbaBytes& picture, juce::uint32 paperTint,
                                                                  float paperTintAmount);

    // Installs the 40 entries of the look's preset bundle into its style folder.
    void installPresetBundle (const juce::String& typeName);

    // The tone amount every look gives its one-colour tone.
    float toneAmount() const { return toneColorStrength * 0.875f + 0.125f; }

    // The texture slots the look's render takes, in any order. They are decoded on a thread of
    // their own from the start of the render, beside the steps that come before the textures.
    // Renders of at least this many pixels decode their textures ahead; a preview finds them in the
    // cache. Tests lower it to take the decode ahead on small pictures.
    static inline juce::int64 texturePrefetchPixels = (juce::int64) 1 << 22;
    virtual std::vector<int> renderTextureSlots() const { return { grunge1Slot, grunge2Slot, edgeSlot }; }

protected:
    // Whether the look's steps give the same bytes when input and output are one image (every step
    // reads a pixel's own input before it writes it, or keeps what it reads later aside).
    enum class StepsOverInput
    {
        no,
        yes
    };
    // The frame of every look's render: nothing happens without input and output; the steps get
    // the input, the output and the render scale; afterwards the output takes the input's alpha
    // and the texture names that fell back are handed over. Steps that may run over their input do
    // so when the context says nothing reads the input afterwards and the input is opaque (its
    // alpha then changes nothing): its pixels move into the output first, and the steps get the
    // output as their input too.
    void renderLook (RenderContext* context,
                     const std::function<void (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float scale)>& steps,
                     StepsOverInput overInput = StepsOverInput::no);
    // While steps run over their input: the image the input's pixels were moved out of (it holds
    // others now), so that nothing takes them from there. Null otherwise.
    const SxImageRgbaBytes* inputMovedFrom = nullptr;
    // The ink of the crushed shadows: opaque black (alpha in the word's low byte).
    static constexpr juce::uint32 shadowInk = 0xffu;
    // Shadows below the black threshold painted opaque black, then the look's tone
    // (tintByLuminance): the bytes of the two whole-image steps one after the other.
    void crushShadowsAndTone (SxImageRgbaBytes& output);
    // Where the black threshold was crossed, as a mask (taken before later steps change the picture).
    std::unique_ptr<SxImageAlphaByte> shadowMask (const SxImageRgbaBytes& output) const;
    // shadowMask a row at a time, for a picture of the size given: row y of the mask is the row's
    // greys thresholded with their run of the generator's draws (the mask's bytes in row order),
    // which are all taken when this is made. Rows may be asked for in any order, on any thread.
    class ShadowRows
    {
    public:
        ShadowRows (const Grunge& look, int pictureWidth, int pictureHeight);
        void row (const juce::uint32* pictureRow, int y, juce::uint8* mask) const noexcept;

    private:
        const sxrows::BlackThreshold threshold;
        const juce::int64 firstDraw;
        const int width;
    };
    // crushShadowsAndTone's steps for any rows of the picture, on any thread: each row's shadows
    // taken from the row as it stands, filled and toned.
    class CrushRows
    {
    public:
        CrushRows (const Grunge& look, const ShadowRows& shadows);
        void rows (SxImageRgbaBytes& output, int firstRow, int endRow) const;

    private:
        const ShadowRows& shadows;
        const sxrows::ColourThroughMask fill;
        const sxrows::LuminanceTint tone;
    };
    // Starts a render: copies the texture names the render may rewrite.
    void beginTextureRender();
    // Ends a render: hands the names that fell back to the message thread.
    void endTextureRender();
    // Message thread: a render found that the slot's texture failedName could not be loaded.
    void applyTextureFallback (int slot, const juce::String& failedName, const juce::String& replacement);

private:
    template <typename Image, typename Loader>
    std::shared_ptr<const Image> acquireTexture (int slot, const juce::String& entry, Loader load);
    // The decode ahead of a render's texture slots (renderTextureSlots): it takes each slot's
    // texture as the steps will (the same names and fallbacks) and holds it, so the steps find
    // every texture in the texture cache.
    struct TexturePrefetch;
    // The pack entry a render texture slot takes its textures from.
    static const char* entryOfSlot (int slot) noexcept;
    // The worn looks' paper and grains for a row pass.
    struct WornTextures;
    // The paper of the last preview's texture steps, stretched, tinted and faded (what a row's
    // overlay lays on it), with what it was made from: the next preview with the same paper,
    // size, tint and fade lays the rows on as they are.
    struct KeptPaper;
    std::shared_ptr<KeptPaper> keptPaper;
    void startTexturePrefetch();
    // The textures of the current settings decoded into the texture cache on a thread of its own
    // (prepareFirstRender); a render waits for it before it takes any texture.
    struct TextureWarmUp;
    std::unique_ptr<TextureWarmUp> warmUp;
    void finishTextureWarmUp();
    // Waits for the decode ahead (the steps take no texture and no name before it has ended). Safe
    // from several threads at once; returns at once when there is none.
    void finishTexturePrefetch();
    std::unique_ptr<TexturePrefetch> prefetch;
    // Every texture of this render's slots was in the cache when it started (no decode ahead).
    bool texturesHeld = false;
    // Calls acquire (0 .. textures - 1), the textures that are not decoded yet decoded side by side.
    void acquireSideBySide (int textures, const std::function<void (int)>& acquire);
    // Acquires the grains (withGrains), the paper (withPaper) and the edge into steps and runs them;
    // on the render's output the input's alpha goes last in the same pass.
    void runTextureSteps (SxImageRgbaBytes& output, TextureSteps steps, bool withGrains, bool withPaper);

    // The render's input while the look's steps run, until a texture step takes its alpha.
    const SxImageRgbaBytes* pendingAlphaSource = nullptr;

    juce::String renderNames[numTextureSlots];
    juce::String renderStartNames[numTextureSlots];
    // Cleared by the destructor; lets a posted fallback find out that its layer is gone.
    std::shared_ptr<Grunge*> aliveToken;
};
