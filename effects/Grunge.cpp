#include "effects/Grunge.h"
#include "effects/KeptPicture.h"
#include "effects/LayerCallback.h"
#include "effects/BuiltInPresets.h"
#include "imagecore/pixels/SeededRandom.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxParallelRows.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "imagecore/resources/SxResourcePack.h"
#include "imagecore/resources/SxTextureCache.h"
#include "imagecore/pixels/SxRowOps.h"
#include "imagecore/pixels/UnsharpMask.h"
#include "toolkit/SxServices.h"
#include "toolkit/SxTabs.h"
#include "toolkit/SxUiImages.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

using namespace sxpixel;

const int Grunge::grungePositions[49] = { 8,  10, 11, 16, 17, 18, 20, 27, 28, 29, 30, 31, 33, 34, 35, 36, 45,
                                          46, 47, 48, 50, 51, 52, 53, 54, 55, 56, 60, 61, 62, 64, 67, 68, 69,
                                          70, 71, 72, 74, 75, 77, 80, 83, 84, 85, 87, 89, 90, 94, 95 };
const int Grunge::edgePositions[14] = { 1, 3, 4, 5, 7, 8, 9, 10, 25, 26, 27, 28, 29, 30 };

namespace
{
thread_local bool presetPrecision = false;

// trunc(v) of a float that may lie far outside the int range, reduced to its low eight bits.
juce::uint8 lowByteOfTrunc (double v)
{
    if (! (v == v))
        return 0;
    const double clamped = juce::jlimit (-9.0e18, 9.0e18, v);
    return (juce::uint8) ((juce::uint64) (juce::int64) clamped & 0xffu);
}

// The list is one of the row's own controls (the row or anything inside it).
bool belongsTo (juce::Component* list, juce::Component* row)
{
    return row != nullptr && list != nullptr && (list == row || row->isParentOf (list));
}
} // namespace

//==============================================================================
Grunge::Grunge()
    : keptPaper (std::make_shared<KeptPaper>())
    , aliveToken (std::make_shared<Grunge*> (this))
{
    resetToDefaults();
}

Grunge::~Grunge()
{
    *aliveToken = nullptr;
}

Layer* Grunge::createInstance()
{
    return new Grunge();
}

void Grunge::releaseUserInterface()
{
    Layer::releaseUserInterface();
    pageRows.clear();
}

SxMainTabComponent* Grunge::buildAdjustPage()
{
    Layer::buildControls();
    auto* page = dynamic_cast<SxMainTabComponent*> (tabs.front());
    if (page == nullptr)
        return nullptr;

    page->createLayout (5, 3);
    page->setName ("Adjust");
    page->ownerApplication =
        SxServices::current().popups != nullptr ? SxServices::current().popups->getPopupParent() : nullptr;

    const auto adjust = sxUiImage ("icon_Mtab_adjust");
    const auto adjustActive = sxUiImage ("icon_Mtab_adjust_active");
    const juce::Colour clear (0x00000000);
    auto* tab = new SxTabSegmentButton();
    tab->setSize (adjust.getWidth() / 2, adjust.getHeight() / 2);
    tab->setImages (false, true, true, adjust, 1.0f, clear, adjust, 1.0f, clear, adjustActive, 1.0f, clear, 0.0f);
    tab->normalImage = adjust;
    tab->downImage = adjustActive;
    tab->selectedImage = adjustActive;
    page->setTabButton (tab);
    return page;
}

const LookSettingTable& Grunge::settingTable() const
{
    static const LookSettingTable table = withRows (
        grungeSettings ({ 2, 5, 26, 20, 21 }),
        { { toneRow ("Choose a color to tone the image. Move slider right to increase tone strength.", ""),
            blackThresholdRow ("Darken the shadows in the image."),
            LookRow::slider ("enhance", "contrastSlider", "Enhance Contrast",
                             "Increase the ambient light and brightness in the image. Move slider right to increase "
                             "strength.") },
          grainAndEdgeRows (true) });
    return table;
}

void Grunge::resetToDefaults()
{
    const auto& table = settingTable();
    for (const auto& setting : table)
        if (setting.reset == LookSetting::Reset::beforeRandomize)
            setting.applyReset (*this);
    randomize();
    for (const auto& setting : table)
        if (setting.reset == LookSetting::Reset::afterRandomize)
            setting.applyReset (*this);
}

namespace
{
// The drawn settings of a table in draw order (ties in table order).
std::vector<const LookSetting*> inDrawOrder (const LookSettingTable& table, bool edgeOnly)
{
    std::vector<const LookSetting*> drawn;
    for (const auto& setting : table)
        if (setting.draw != LookSetting::Draw::none && (! edgeOnly || setting.drawnByRandomEdge))
            drawn.push_back (&setting);
    std::stable_sort (drawn.begin(), drawn.end(),
                      [] (const LookSetting* a, const LookSetting* b) { return a->drawRank < b->drawRank; });
    return drawn;
}
} // namespace

void Grunge::randomize()
{
    bool edgeDrawn = false;
    for (const auto* setting : inDrawOrder (settingTable(), false))
    {
        if (! setting->drawnByRandomEdge)
            setting->applyDraw (*this);
        else if (! edgeDrawn)
        {
            randomEdge();
            edgeDrawn = true;
        }
    }
    if (! tabs.empty())
        refreshControls();
}

void Grunge::randomEdge()
{
    for (const auto* setting : inDrawOrder (settingTable(), true))
        setting->applyDraw (*this);
}

void Grunge::releaseCachedImages()
{
    Layer::releaseCachedImages();
}

//==============================================================================
// Settings.
void Grunge::saveState (SxPropertySet& set, const LayerSaveOptions& options)
{
    for (const auto& setting : settingTable())
    {
        if (setting.layerKeysBefore)
            Layer::saveState (set, options);
        setting.save (*this, set);
    }
}

void Grunge::loadState (SxPropertySet& set, const LayerSaveOptions& options)
{
    for (const auto& setting : settingTable())
        setting.load (*this, set);
    refreshControls();
    Layer::loadState (set, options);
}

void Grunge::loadLegacyValues (juce::StringArray& lines)
{
    for (const auto& setting : settingTable())
        setting.loadLegacy (*this, lines);
}

//==============================================================================
// Presets.
void Grunge::registerBuiltInPresets()
{
    installPresetBundle (getTypeName());
}

void Grunge::installPresetBundle (const juce::String& typeName)
{
    const auto* bundle = BuiltInPresets::bundle (typeName);
    if (bundle == nullptr)
        return;
    for (int i = 0; i < bundle->count; ++i)
        installPresetFile (bundle->names[i], bundle->data[i], bundle->sizes[i], {});
}

//==============================================================================
// Rendering.
void Grunge::render (RenderContext* context)
{
    renderLook (
        context,
        [&] (SxImageRgbaBytes& input, SxImageRgbaBytes& output, float s)
        {
            // The shadows, the tone and the textures follow the sharpening row by row, in its pass:
            // the bytes of the whole-image steps one after the other. The shadows' draws are
            // taken here as crushShadowsAndTone takes them (the sharpening takes none).
            const ShadowRows shadows (*this, output.width, output.height);
            extraRenderStep();
            const auto textures = prepareTextureSteps (output, {}, true, false);
            const CrushRows crush (*this, shadows);
            // Over its input, the sharpening keeps the rows it still reads aside itself.
            UnsharpMask::applyFast (output, input, (double) (s * 80.0f), (double) (enhance * 0.95f),
                                    [&] (int firstRow, int endRow)
                                    {
                                        crush.rows (output, firstRow, endRow);
                                        runTextureRows (*textures, firstRow, endRow);
                                    });
        },
        StepsOverInput::yes);
}

// A thread of texture decoding that any of the look's threads may wait for, joined once.
struct Grunge::TextureWarmUp
{
    std::thread thread;
    std::once_flag joined;

    void join()
    {
        std::call_once (joined,
                        [this]
                        {
                            if (thread.joinable())
                                thread.join();
                        });
    }
    ~TextureWarmUp() { join(); }
};

struct Grunge::TexturePrefetch : Grunge::TextureWarmUp
{
    std::shared_ptr<const SxImageAlphaByte> masks[numTextureSlots];
    std::shared_ptr<const SxImageRgbaBytes> images[numTextureSlots];

    // Joined before the pictures its thread writes are destroyed.
    ~TexturePrefetch() { join(); }
};

const char* Grunge::entryOfSlot (int slot) noexcept
{
    return slot == paperSlot ? backgroundsEntry : slot == edgeSlot ? bordersEntry : overlaysEntry;
}

void Grunge::prepareFirstRender()
{
    finishTextureWarmUp();
    // The names are read here, on the thread that owns the settings; the thread only fills the
    // texture cache, taking each name as a render would (the entry's first item for an empty name
    // or one that does not load). The render itself still sets any fallback.
    struct Wanted
    {
        bool colour;
        juce::String entry, name;
    };
    std::vector<Wanted> wanted;
    for (const int slot : renderTextureSlots())
    {
        const auto* setting = settingName (slot);
        wanted.push_back ({ slot == paperSlot, entryOfSlot (slot), setting != nullptr ? *setting : juce::String() });
    }
    if (wanted.empty())
        return;
    auto warm = std::make_unique<TextureWarmUp>();
    try
    {
        warm->thread = std::thread (
            [wanted]
            {
                for (const auto& w : wanted)
                {
                    try
                    {
                        auto loads = [&w] (const juce::String& item)
                        {
                            return w.colour ? SxTextureCache::rgbaImage (w.entry, item) != nullptr
                                            : SxTextureCache::alphaImage (w.entry, item) != nullptr;
                        };
                        const auto names = textureNames (w.entry);
                        const juce::String first = names.isEmpty() ? juce::String() : names[0];
                        const juce::String chosen = w.name.isNotEmpty() ? w.name : first;
                        if (chosen.isNotEmpty() && ! loads (chosen) && first.isNotEmpty() && first != chosen)
                            loads (first);
                    }
                    catch (const std::bad_alloc&)
                    {
                        // Nothing kept: the render decodes the texture itself.
                    }
                }
            });
    }
    catch (const std::system_error&)
    {
        return; // no thread to spare: the render decodes its textures as before
    }
    warmUp = std::move (warm);
}

void Grunge::finishTextureWarmUp()
{
    if (warmUp != nullptr)
        warmUp->join();
}

void Grunge::startTexturePrefetch()
{
    finishTextureWarmUp();
    const auto slots = renderTextureSlots();
    if (slots.empty())
        return;
    // Textures the cache holds already (a render after a preview of the look) need no thread
    // started for them; a name yet to be chosen or to fall back is left to the decode ahead.
    const bool allHeld =
        std::all_of (slots.begin(), slots.end(),
                     [this] (int slot)
                     {
                         const auto& item = renderName (slot);
                         return item.isNotEmpty() &&
                                (slot == paperSlot ? SxTextureCache::holdsRgbaImage (entryOfSlot (slot), item)
                                                   : SxTextureCache::holdsAlphaImage (entryOfSlot (slot), item));
                     });
    if (allHeld)
    {
        texturesHeld = true;
        return;
    }
    prefetch = std::make_unique<TexturePrefetch>();
    auto* ahead = prefetch.get();
    auto decode = [this, slots, ahead]
    {
        // A texture that fails here (out of memory) is simply taken again by its step.
        sxparallel::forRowBands ((int) slots.size(), (juce::int64) 1 << 20,
                                 [&] (int first, int end)
                                 {
                                     for (int i = first; i < end; ++i)
                                     {
                                         const int slot = slots[(size_t) i];
                                         try
                                         {
                                             if (slot == paperSlot)
                                                 ahead->images[slot] = acquireTexture<SxImageRgbaBytes> (
                                                     slot, entryOfSlot (slot), SxTextureCache::rgbaImage);
                                             else
                                                 ahead->masks[slot] = acquireTexture<SxImageAlphaByte> (
                                                     slot, entryOfSlot (slot), SxTextureCache::alphaImage);
                                         }
                                         catch (const std::bad_alloc&)
                                         {
                                         }
                                     }
                                 },
                                 1);
    };
    try
    {
        ahead->thread = std::thread (decode);
    }
    catch (const std::system_error&)
    {
        prefetch.reset(); // no thread to spare: the steps decode their textures themselves
    }
}

void Grunge::finishTexturePrefetch()
{
    finishTextureWarmUp();
    if (prefetch != nullptr)
        prefetch->join();
}

void Grunge::renderLook (RenderContext* context,
                         const std::function<void (SxImageRgbaBytes&, SxImageRgbaBytes&, float)>& steps,
                         StepsOverInput overInput)
{
    Layer::render (context);
    if (context == nullptr || context->input == nullptr || outputImage == nullptr)
        return;
    beginTextureRender();
    if ((juce::int64) context->input->width * context->input->height >= texturePrefetchPixels)
        startTexturePrefetch();
    // The decode ahead ends, and lets its textures go, however the steps end.
    struct PrefetchEnd
    {
        Grunge& look;
        ~PrefetchEnd()
        {
            look.prefetch.reset();
            look.texturesHeld = false;
        }
    } prefetchEnd { *this };
    // Over its input, a full-size render holds one picture instead of two.
    SxImageRgbaBytes* input = context->input;
    if (overInput == StepsOverInput::yes && context->inputDisposable && input != outputImage && input->isOpaque() &&
        outputImage->swapPixels (*input))
    {
        inputMovedFrom = input;
        input = outputImage;
    }
    struct MovedEnd
    {
        const SxImageRgbaBytes*& from;
        ~MovedEnd() { from = nullptr; }
    } movedEnd { inputMovedFrom };
    // An opaque input's alpha leaves the output's as it is.
    pendingAlphaSource = input != outputImage ? input : nullptr;
    steps (*input, *outputImage, context->scale);
    if (pendingAlphaSource != nullptr)
        outputImage->multiplyAlphaByImageAlpha (*input, nullptr);
    pendingAlphaSource = nullptr;
    finishTexturePrefetch();
    endTextureRender();
}

std::unique_ptr<SxImageAlphaByte> Grunge::shadowMask (const SxImageRgbaBytes& output) const
{
    auto mask = std::make_unique<SxImageAlphaByte> (output);
    mask->applyBlackThreshold (0, (int) (imageFadeOut * 100.0f), 255);
    return mask;
}

Grunge::ShadowRows::ShadowRows (const Grunge& look, int pictureWidth, int pictureHeight)
    : threshold (0, (int) (look.imageFadeOut * 100.0f))
    , firstDraw (takeGlobalRandomDraws ((juce::int64) pictureWidth * pictureHeight))
    , width (pictureWidth)
{
}

void Grunge::ShadowRows::row (const juce::uint32* pictureRow, int y, juce::uint8* mask) const noexcept
{
    SxRandomFloats draws (randomStateAfter (firstDraw, (juce::int64) y * width));
    sxrows::greysOf (pictureRow, mask, width);
    threshold.apply (mask, width, draws);
}

Grunge::CrushRows::CrushRows (const Grunge& look, const ShadowRows& shadowRows)
    : shadows (shadowRows)
    , fill (look.shadowInk)
    , tone (look.toneColor, look.toneAmount())
{
}

void Grunge::CrushRows::rows (SxImageRgbaBytes& output, int firstRow, int endRow) const
{
    const int width = output.width;
    std::vector<juce::uint8> mask ((size_t) width);
    std::vector<juce::uint32> colours ((size_t) width);
    for (int y = firstRow; y < endRow; ++y)
    {
        juce::uint32* row = output.getLinePointer (y);
        shadows.row (row, y, mask.data());
        fill.apply (mask.data(), row, colours.data(), width);
        tone.apply (row, width);
    }
}

void Grunge::crushShadowsAndTone (SxImageRgbaBytes& output)
{
    // shadowMask, the fill through it and the tone, a row at a time: no full-size mask is made,
    // and the picture is read from memory once for all three.
    const int width = output.width, height = output.height;
    if (width <= 0 || height <= 0)
        return;
    const ShadowRows shadows (*this, width, height);
    const CrushRows crush (*this, shadows);
    sxparallel::forTaperedRowBands (height, width,
                                    [&] (int firstRow, int endRow) { crush.rows (output, firstRow, endRow); });
}

bool Grunge::stretchTexture (int slot, const juce::String& entry, SxImageAlphaByte& into)
{
    auto mask = acquireMask (slot, entry);
    if (mask == nullptr)
        return false;
    FloatBox from (0.0f, 0.0f, (float) mask->width, (float) mask->height);
    FloatBox to (0.0f, 0.0f, (float) into.width, (float) into.height);
    into.resampleFrom (*mask, from, to, 1);
    return true;
}

juce::uint32 Grunge::withStrengthAlpha (juce::uint32 colour, float slotStrength)
{
    return (colour & ~0xffu) | lowByteOfTrunc ((double) (slotStrength * 255.0f));
}

void Grunge::compositeTextures (RenderContext*)
{
    if (outputImage != nullptr)
        runTextureSteps (*outputImage, {}, true, false);
}

void Grunge::applyEdge (SxImageRgbaBytes& output)
{
    runTextureSteps (output, {}, false, false);
}

Grunge::TextureRowsPtr Grunge::prepareSoftLightPaperAndEdge (SxImageRgbaBytes& output, juce::uint32 tint,
                                                             float tintAmount, float paperStrength, bool toneFirst)
{
    TextureSteps steps;
    steps.toneFirst = toneFirst;
    steps.toneColour = toneColor;
    steps.toneAmount = toneAmount();
    steps.softLightGrains = true;
    steps.paperTint = tint;
    steps.paperTintAmount = tintAmount;
    steps.paperFade = (1.0f - paperStrength) * 0.5f + 0.5f;
    return prepareTextureSteps (output, steps, true, true);
}

struct Grunge::KeptPaper
{
    std::mutex lock;
    // What the rows were made from (the texture held, so that no other takes its place).
    std::shared_ptr<const SxImageRgbaBytes> paper;
    int width = 0, height = 0;
    juce::uint32 tint = 0;
    float tintAmount = 0.0f, fade = 0.0f;
    std::shared_ptr<const SxImageRgbaBytes> rows;

    bool madeFrom (const std::shared_ptr<const SxImageRgbaBytes>& texture, const TextureSteps& steps, int w,
                   int h) const noexcept
    {
        return rows != nullptr && paper == texture && width == w && height == h && tint == steps.paperTint &&
               tintAmount == steps.paperTintAmount && fade == steps.paperFade;
    }
};

namespace
{
// The stretches' source rows a thread keeps across (see GreyStretch::Across) for the rows of one
// set of texture steps. Steps that follow the median are handed a row at a time, and a thread's
// next row mostly reads the same source rows; a thread that goes on to other steps starts afresh.
struct StretchesAcross
{
    std::uint64_t steps = 0;
    sxrows::RgbaStretch::Across paper;
    sxrows::GreyStretch::Across grains[2], edge;
};

std::uint64_t newStepsNumber() noexcept
{
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

// One kept set for each kind of steps (Kind), so that a thread taking turns between two kinds
// row by row keeps both.
template <typename Kind>
StretchesAcross& stretchesAcrossOf (std::uint64_t steps)
{
    thread_local StretchesAcross kept;
    if (kept.steps != steps)
    {
        kept = StretchesAcross();
        kept.steps = steps;
    }
    return kept;
}
} // namespace

// The texture steps' stretches and blends, fixed for the render: every row is done on its own, so
// any rows may be done on any thread, each call with buffers of its own (and each thread with its
// own source rows kept across).
struct Grunge::TextureRows
{
    // The textures the steps point into, held while the rows run.
    std::shared_ptr<const SxImageAlphaByte> grain1, grain2, edgeMask;
    std::shared_ptr<const SxImageRgbaBytes> paperImage;

    SxImageRgbaBytes& output;
    const TextureSteps steps;
    const int width, height;
    const std::uint64_t stepsNumber = newStepsNumber();
    std::optional<sxrows::GreyStretch> grainRows[2];
    std::optional<sxrows::SoftLightThroughMask> softLights[2];
    std::optional<sxrows::ColourThroughMask> fills[2];
    bool anyGrain = false, clearMask = false;
    std::optional<sxrows::RgbaStretch> paperRows;
    std::optional<sxrows::LuminanceTint> paperTint;
    float paperKeep = 0.0f;
    // The paper's rows as the overlay takes them: kept by an earlier preview, or else (in a
    // preview) made into a picture that is kept once every row is in.
    std::shared_ptr<const SxImageRgbaBytes> paperReady;
    std::shared_ptr<SxImageRgbaBytes> paperMade;
    std::shared_ptr<KeptPaper> paperKept;
    mutable std::atomic<int> paperRowsMade { 0 };
    std::optional<sxrows::GreyStretch> edgeRows;
    // The alpha of the picture over the edge colour, per mask value.
    juce::uint8 edgeAlpha[256] {};
    std::optional<sxrows::LuminanceTint> tone;
    int alphaRows = 0, alphaColumns = 0;

    TextureRows (SxImageRgbaBytes& image, const TextureSteps& s)
        : output (image)
        , steps (s)
        , width (image.width)
        , height (image.height)
    {
        for (int k = 0; k < 2; ++k)
        {
            if (steps.grains[k] == nullptr)
                continue;
            grainRows[k].emplace (*steps.grains[k], width, height);
            if (steps.softLightGrains)
                softLights[k].emplace (steps.grainColours[k]);
            else
                fills[k].emplace (steps.grainColours[k]);
        }
        anyGrain = steps.grains[0] != nullptr || steps.grains[1] != nullptr;
        const auto& firstGrain = grainRows[0] ? grainRows[0] : grainRows[1];
        clearMask = anyGrain && ! firstGrain->writesRows();

        if (steps.paper != nullptr)
        {
            paperRows.emplace (*steps.paper, width, height);
            paperTint.emplace (steps.paperTint, steps.paperTintAmount);
        }
        paperKeep = 1.0f - steps.paperFade;

        if (steps.edge != nullptr)
        {
            edgeRows.emplace (*steps.edge, width, height);
            const float b = steps.edgeStrength;
            for (int m = 0; m < 256; ++m)
                edgeAlpha[m] = lowByteOfTrunc ((double) ((float) m * b + (1.0f - b) * 255.0f));
        }

        if (steps.toneFirst)
            tone.emplace (steps.toneColour, steps.toneAmount);

        alphaRows = steps.alphaSource != nullptr ? std::min (height, steps.alphaSource->height) : 0;
        alphaColumns = steps.alphaSource != nullptr ? std::min (width, steps.alphaSource->width) : 0;
    }

    void rows (int firstRow, int endRow) const
    {
        if (width <= 0)
            return;
        // Each buffer starts a row as the fresh (zeroed) whole-size image did where a stretch might
        // not overwrite it (an empty texture writes nothing), so it holds what the image would have.
        std::vector<juce::uint8> mask ((size_t) width);
        std::vector<juce::uint32> paper ((size_t) width), scratch ((size_t) width);
        auto& across = stretchesAcrossOf<TextureRows> (stepsNumber);
        for (int y = firstRow; y < endRow; ++y)
        {
            juce::uint32* row = output.getLinePointer (y);
            if (tone)
                tone->apply (row, width);
            if (anyGrain)
            {
                if (clearMask)
                    std::fill (mask.begin(), mask.end(), (juce::uint8) 0);
                for (int k = 0; k < 2; ++k)
                {
                    if (! grainRows[k])
                        continue;
                    grainRows[k]->row (y, mask.data(), across.grains[k]);
                    if (softLights[k])
                        softLights[k]->apply (row, mask.data(), row, width);
                    else
                        fills[k]->apply (mask.data(), row, scratch.data(), width);
                }
            }
            if (paperRows)
            {
                const juce::uint32* laid = paperReady != nullptr ? paperReady->getLinePointer (y) : nullptr;
                if (laid == nullptr)
                {
                    juce::uint32* made = paperMade != nullptr ? paperMade->getLinePointer (y) : paper.data();
                    if (! paperRows->writesRows())
                        std::fill (made, made + width, 0u);
                    paperRows->row (y, made, across.paper);
                    paperTint->apply (made, width);
                    sxrows::fadeAlpha (made, width, paperKeep);
                    laid = made;
                }
                sxrows::overlayOver (laid, row, row, width);
            }
            if (edgeRows)
            {
                if (! edgeRows->writesRows())
                    std::fill (mask.begin(), mask.end(), (juce::uint8) 0);
                edgeRows->row (y, mask.data(), across.edge);
                sxrows::pixelsOverColour (row, mask.data(), edgeAlpha, steps.edgeColour, width);
            }
            if (y < alphaRows)
                sxrows::multiplyAlphaByAlpha (row, steps.alphaSource->getLinePointer (y), alphaColumns);
        }
        if (paperMade != nullptr && paperRowsMade.fetch_add (endRow - firstRow) + (endRow - firstRow) == height)
            keepPaper();
    }

    // In a preview, the paper's rows are taken from the kept ones when those were made alike, or
    // else made into a picture to keep.
    void keepPaperIn (std::shared_ptr<KeptPaper> kept)
    {
        if (! paperRows || paperImage == nullptr || ! KeptPicture::previewSized (width, height))
            return;
        {
            const std::lock_guard<std::mutex> guard (kept->lock);
            if (kept->madeFrom (paperImage, steps, width, height))
            {
                paperReady = kept->rows;
                return;
            }
        }
        paperMade.reset (SxImageRgbaBytes::createUninitialised (width, height));
        if (paperMade != nullptr)
            paperKept = std::move (kept);
    }

    void keepPaper() const noexcept
    {
        const std::lock_guard<std::mutex> guard (paperKept->lock);
        paperKept->paper = paperImage;
        paperKept->width = width;
        paperKept->height = height;
        paperKept->tint = steps.paperTint;
        paperKept->tintAmount = steps.paperTintAmount;
        paperKept->fade = steps.paperFade;
        paperKept->rows = paperMade;
    }

    void allRows() const
    {
        if (width > 0 && height > 0)
            sxparallel::forTaperedRowBands (height, width,
                                            [this] (int firstRow, int endRow) { rows (firstRow, endRow); });
    }
};

void Grunge::TextureRowsDeleter::operator() (TextureRows* rows) const noexcept
{
    delete rows;
}

void Grunge::acquireSideBySide (int textures, const std::function<void (int)>& acquire)
{
    // Found held when the render started (a large picture's render after a preview), the textures
    // are taken quicker than threads are woken for them; one let go meanwhile is decoded here.
    if (texturesHeld)
    {
        for (int texture = 0; texture < textures; ++texture)
            acquire (texture);
        return;
    }
    // One band a texture; a decode is worth a thread whatever the picture's size.
    constexpr juce::int64 decodeCost = (juce::int64) 1 << 20;
    sxparallel::forRowBands (
        textures, decodeCost,
        [&] (int first, int end)
        {
            for (int texture = first; texture < end; ++texture)
                acquire (texture);
        },
        1);
}

Grunge::TextureRowsPtr Grunge::prepareTextureSteps (SxImageRgbaBytes& output, TextureSteps steps, bool withGrains,
                                                    bool withPaper)
{
    // The textures are acquired at the same time: those not in the cache yet are decoded side by
    // side. Each slot notes its own fallback, so the order they finish in changes nothing.
    std::shared_ptr<const SxImageAlphaByte> grain1, grain2, edge;
    std::shared_ptr<const SxImageRgbaBytes> paper;
    auto acquire = [&] (int texture)
    {
        if (texture == 0 && withGrains)
            grain1 = acquireMask (grunge1Slot, overlaysEntry);
        else if (texture == 1 && withGrains)
            grain2 = acquireMask (grunge2Slot, overlaysEntry);
        else if (texture == 2 && withPaper)
            paper = acquireImage (paperSlot, backgroundsEntry);
        else if (texture == 3)
            edge = acquireMask (edgeSlot, bordersEntry);
    };
    constexpr int textures = 4;
    acquireSideBySide (textures, acquire);
    if (withGrains)
    {
        steps.grains[0] = grain1.get();
        steps.grains[1] = grain2.get();
        steps.grainColours[0] = withStrengthAlpha (agedColor, strength);
        steps.grainColours[1] = withStrengthAlpha (grunge2Color, grunge2Strength);
    }
    steps.paper = paper.get();
    steps.edge = edge.get();
    steps.edgeColour = paperColor;
    steps.edgeStrength = borderStrength;
    // Every look's last step: the input's alpha goes with the same row pass.
    if (&output == outputImage)
    {
        steps.alphaSource = pendingAlphaSource;
        pendingAlphaSource = nullptr;
    }
    TextureRowsPtr rows (new TextureRows (output, steps));
    rows->grain1 = std::move (grain1);
    rows->grain2 = std::move (grain2);
    rows->edgeMask = std::move (edge);
    rows->paperImage = std::move (paper);
    rows->keepPaperIn (keptPaper);
    return rows;
}

void Grunge::runTextureRows (const TextureRows& rows, int firstRow, int endRow)
{
    rows.rows (firstRow, endRow);
}

void Grunge::runTextureSteps (SxImageRgbaBytes& output, TextureSteps steps, bool withGrains, bool withPaper)
{
    prepareTextureSteps (output, steps, withGrains, withPaper)->allRows();
}

void Grunge::softLightPaperAndEdge (SxImageRgbaBytes& output, juce::uint32 tint, float tintAmount, float paperStrength,
                                    bool toneFirst)
{
    prepareSoftLightPaperAndEdge (output, tint, tintAmount, paperStrength, toneFirst)->allRows();
}

void Grunge::applyTextureSteps (SxImageRgbaBytes& output, const TextureSteps& steps)
{
    TextureRows (output, steps).allRows();
}

std::unique_ptr<SxImageRgbaBytes> Grunge::stretchedPaper (int width, int height)
{
    auto paper = acquireImage (paperSlot, backgroundsEntry);
    if (paper == nullptr)
        return nullptr;
    auto stretched = std::make_unique<SxImageRgbaBytes> (width, height);
    stretched->resampleFrom (*paper, paper->getBounds(), stretched->getBounds(), 1);
    return stretched;
}

// The textures of the worn looks (the paper and both grains), acquired side by side, and the
// worn holes a row at a time: the bytes of cutWornHoles.
struct Grunge::WornTextures
{
    std::shared_ptr<const SxImageRgbaBytes> paper;
    std::shared_ptr<const SxImageAlphaByte> grains[2];
    std::optional<sxrows::RgbaStretch> paperRows;
    std::optional<sxrows::GreyStretch> grainRows[2];
    float keeps[2] = { 0.0f, 0.0f };
    const std::uint64_t stepsNumber = newStepsNumber();

    // This thread's source rows of the stretches.
    StretchesAcross& across() const { return stretchesAcrossOf<WornTextures> (stepsNumber); }

    WornTextures (Grunge& look, int width, int height)
    {
        look.acquireSideBySide (3,
                                [&] (int texture)
                                {
                                    if (texture == 0)
                                        paper = look.acquireImage (paperSlot, backgroundsEntry);
                                    else
                                        grains[texture - 1] =
                                            look.acquireMask (texture == 1 ? grunge1Slot : grunge2Slot, overlaysEntry);
                                });
        if (paper != nullptr)
            paperRows.emplace (*paper, width, height);
        const float strengths[2] = { look.strength, look.grunge2Strength };
        for (int k = 0; k < 2; ++k)
        {
            if (grains[k] == nullptr)
                continue;
            grainRows[k].emplace (*grains[k], width, height);
            keeps[k] = 1.0f - (1.0f - strengths[k]); // the fade by 1 - strength
        }
    }

    // Cuts row y of the holed picture. One mask for both grains, as fresh (zeroed) at the start:
    // a grain that stretches nothing cuts with what the mask holds.
    void cutHoles (int y, juce::uint32* holed, juce::uint8* mask, int width, StretchesAcross& across) const
    {
        std::fill (mask, mask + width, (juce::uint8) 0);
        for (int k = 0; k < 2; ++k)
        {
            if (! grainRows[k])
                continue;
            grainRows[k]->row (y, mask, across.grains[k]);
            sxrows::cutAlphaByFadedMask (mask, holed, width, keeps[k]);
        }
    }
};

void Grunge::layPaperAndWornPicture (const SxImageRgbaBytes& input, SxImageRgbaBytes& output, juce::uint32 paperTint,
                                     float paperTintAmount, const TextureRows* rowsAfter)
{
    const int width = output.width, height = output.height;
    if (width <= 0 || height <= 0 || input.width != width || input.height != height)
        return;

    const WornTextures textures (*this, width, height);
    const sxrows::LuminanceTint paperTone (paperTint, paperTintAmount);
    const sxrows::LuminanceTint tone (toneColor, toneAmount());

    sxparallel::forTaperedRowBands (height, width,
                                    [&] (int firstRow, int endRow)
                                    {
                                        std::vector<juce::uint32> paperRow ((size_t) width), holed ((size_t) width);
                                        std::vector<juce::uint8> mask ((size_t) width);
                                        auto& across = textures.across();
                                        // The steps after go a few rows behind, while those rows are
                                        // still in the cache.
                                        constexpr int blockRows = 16;
                                        int doneRow = firstRow;
                                        for (int y = firstRow; y < endRow; ++y)
                                        {
                                            if (rowsAfter != nullptr && y - doneRow == blockRows)
                                            {
                                                rowsAfter->rows (doneRow, y);
                                                doneRow = y;
                                            }
                                            const juce::uint32* in = input.getLinePointer (y);
                                            juce::uint32* out = output.getLinePointer (y);
                                            // The holed picture is the row as it came (output may be the input).
                                            std::memcpy (holed.data(), in, (size_t) width * sizeof (juce::uint32));
                                            if (out != in)
                                                std::memcpy (out, in, (size_t) width * sizeof (juce::uint32));
                                            if (textures.paperRows)
                                            {
                                                // As the fresh (zeroed) stretched paper where the stretch writes nothing.
                                                if (! textures.paperRows->writesRows())
                                                    std::fill (paperRow.begin(), paperRow.end(), 0u);
                                                textures.paperRows->row (y, paperRow.data(), across.paper);
                                                paperTone.apply (paperRow.data(), width);
                                                sxrows::blendColoursOver (out, paperRow.data(), width);
                                            }
                                            textures.cutHoles (y, holed.data(), mask.data(), width, across);
                                            tone.apply (holed.data(), width);
                                            sxrows::blendColoursOver (out, holed.data(), width);
                                        }
                                        if (rowsAfter != nullptr)
                                            rowsAfter->rows (doneRow, endRow);
                                    });
}

void Grunge::layPaperUnderWornPicture (SxImageRgbaBytes& picture, juce::uint32 paperTint, float paperTintAmount)
{
    const int width = picture.width, height = picture.height;
    if (width <= 0 || height <= 0)
        return;
    sxparallel::forTaperedRowBands (height, width, wornPaperRows (picture, paperTint, paperTintAmount));
}

std::function<void (int, int)> Grunge::wornPaperRows (SxImageRgbaBytes& picture, juce::uint32 paperTint,
                                                      float paperTintAmount)
{
    const int width = picture.width;
    if (width <= 0 || picture.height <= 0)
        return [] (int, int) {};
    struct Steps
    {
        Steps (Grunge& look, int w, int h, juce::uint32 tint, float tintAmount)
            : textures (look, w, h)
            , paperTone (tint, tintAmount)
        {
        }
        const WornTextures textures;
        const sxrows::LuminanceTint paperTone;
    };
    const auto steps = std::make_shared<const Steps> (*this, width, picture.height, paperTint, paperTintAmount);
    return [steps, &picture, width] (int firstRow, int endRow)
    {
        const auto& textures = steps->textures;
        std::vector<juce::uint32> holed ((size_t) width);
        std::vector<juce::uint8> mask ((size_t) width);
        auto& across = textures.across();
        for (int y = firstRow; y < endRow; ++y)
        {
            juce::uint32* row = picture.getLinePointer (y);
            std::memcpy (holed.data(), row, (size_t) width * sizeof (juce::uint32));
            // The paper replaces the picture where it stretches to (everywhere but for an empty
            // paper), and is tinted wherever one loaded.
            if (textures.paper != nullptr)
            {
                textures.paperRows->row (y, row, across.paper);
                steps->paperTone.apply (row, width);
            }
            textures.cutHoles (y, holed.data(), mask.data(), width, across);
            sxrows::blendColoursOver (row, holed.data(), width);
        }
    };
}

void Grunge::cutWornHoles (SxImageRgbaBytes& holed)
{
    SxImageAlphaByte m (holed.width, holed.height);
    auto cut = [&] (int slot, float slotStrength)
    {
        if (! stretchTexture (slot, overlaysEntry, m))
            return;
        m.fade (1.0f - slotStrength, nullptr);
        m.invert (nullptr);
        multiplyAlphaByMask (holed, m);
    };
    cut (grunge1Slot, strength);
    cut (grunge2Slot, grunge2Strength);
}

//==============================================================================
// Textures.
juce::String* Grunge::settingName (int slot)
{
    // The slots' names are texture settings of the look's table.
    static const char* const keys[numTextureSlots] = { "grungeFileName", "grunge2FileName", "borderFileName",
                                                       "papersFileName" };
    if (! juce::isPositiveAndBelow (slot, (int) numTextureSlots))
        return nullptr;
    for (const auto& setting : settingTable())
        if (setting.kind == LookSetting::Kind::texture && std::strcmp (setting.key, keys[slot]) == 0)
            return &setting.text (*this);
    return nullptr;
}

void Grunge::beginTextureRender()
{
    for (int slot = 0; slot < numTextureSlots; ++slot)
    {
        auto* setting = settingName (slot);
        renderNames[slot] = setting != nullptr ? *setting : juce::String();
        renderStartNames[slot] = renderNames[slot];
    }
}

void Grunge::endTextureRender()
{
    for (int slot = 0; slot < numTextureSlots; ++slot)
    {
        if (renderNames[slot] == renderStartNames[slot])
            continue;
        const juce::String failed = renderStartNames[slot];
        const juce::String replacement = renderNames[slot];

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            applyTextureFallback (slot, failed, replacement);
            continue;
        }
        // Handed over: the message thread owns the settings.
        std::shared_ptr<Grunge*> token = aliveToken;
        juce::MessageManager::callAsync (
            [token, slot, failed, replacement]
            {
                if (auto* layer = *token)
                    layer->applyTextureFallback (slot, failed, replacement);
            });
    }
}

void Grunge::applyTextureFallback (int slot, const juce::String& failedName, const juce::String& replacement)
{
    // A name chosen or loaded since the render started wins over the fallback.
    if (auto* setting = settingName (slot); setting != nullptr && *setting == failedName)
        *setting = replacement;
}

template <typename Image, typename Loader>
std::shared_ptr<const Image> Grunge::acquireTexture (int slot, const juce::String& entry, Loader load)
{
    auto& itemName = renderName (slot);
    const auto names = textureNames (entry);
    const juce::String first = names.isEmpty() ? juce::String() : names[0];
    // An entry without items leaves the name as it is (nothing to fall back to).
    if (itemName.isEmpty())
        itemName = first;
    if (itemName.isEmpty())
        return nullptr;
    auto image = load (entry, itemName);
    if (image == nullptr && first.isNotEmpty())
    {
        itemName = first;
        image = load (entry, itemName);
    }
    return image;
}

std::shared_ptr<const SxImageAlphaByte> Grunge::acquireMask (int slot, const juce::String& entry)
{
    finishTexturePrefetch();
    return acquireTexture<SxImageAlphaByte> (slot, entry, SxTextureCache::alphaImage);
}

std::shared_ptr<const SxImageRgbaBytes> Grunge::acquireImage (int slot, const juce::String& entry)
{
    finishTexturePrefetch();
    return acquireTexture<SxImageRgbaBytes> (slot, entry, SxTextureCache::rgbaImage);
}

bool Grunge::chooseTexture (juce::Component* list, juce::Component* row, const char* entry, int index,
                            juce::String& name)
{
    if (! belongsTo (list, row))
        return false;
    const auto names = textureNames (entry);
    if (juce::isPositiveAndBelow (index, names.size()) && names[index].isNotEmpty())
        name = names[index];
    return true;
}

//==============================================================================
// Helpers.
juce::String Grunge::reduceTextureName (const juce::String& stored)
{
    const int slash = juce::jmax (stored.lastIndexOfChar ('/'), stored.lastIndexOfChar ('\\'));
    juce::String fileName = stored.substring (slash + 1);
    const int dot = fileName.lastIndexOfChar ('.');
    return dot > 0 ? fileName.substring (0, dot) : fileName;
}

juce::StringArray Grunge::textureNames (const juce::String& entry)
{
    juce::StringArray result;
    for (const auto& n : SxResourcePack::getItemNames (entry, false))
        result.add (n);
    return result;
}

double Grunge::readNumber (const SxPropertySet& set, const juce::String& key, double defaultValue)
{
    return set.containsKey (key) ? set.getValue (key, {}).getDoubleValue() : defaultValue;
}

juce::uint8 Grunge::toColourByte (double number)
{
    return lowByteOfTrunc (number);
}

juce::uint32 Grunge::withByte (juce::uint32 colour, int index, juce::uint8 value)
{
    const int shift = 8 * index;
    return (colour & ~(0xffu << shift)) | ((juce::uint32) value << shift);
}

juce::uint32 Grunge::withRandomRgb (juce::uint32 colour, float span, float base)
{
    for (int i = 1; i <= 3; ++i)
        colour = withByte (colour, i, (juce::uint8) (int) (randomFloat() * span + base));
    return colour;
}

void Grunge::writeFloat (SxPropertySet& set, const juce::String& key, float value)
{
    if (presetPrecision)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.9g", (double) value);
        set.setValue (key, juce::String (text));
    }
    else
    {
        set.setFloat (key, value);
    }
}

void Grunge::writeColour (SxPropertySet& set, const juce::String& prefix, juce::uint32 colour)
{
    writeFloat (set, prefix + "Red", (float) colourByte (colour, 1));
    writeFloat (set, prefix + "Green", (float) colourByte (colour, 2));
    writeFloat (set, prefix + "Blue", (float) colourByte (colour, 3));
    writeFloat (set, prefix + "Alpha", (float) colourByte (colour, 0));
}

juce::uint32 Grunge::readColour (const SxPropertySet& set, const juce::String& prefix)
{
    return makeWord (
        toColourByte (readNumber (set, prefix + "Alpha", 0.0)), toColourByte (readNumber (set, prefix + "Red", 0.0)),
        toColourByte (readNumber (set, prefix + "Green", 0.0)), toColourByte (readNumber (set, prefix + "Blue", 0.0)));
}

Grunge::ScopedPresetPrecision::ScopedPresetPrecision()
{
    presetPrecision = true;
}
Grunge::ScopedPresetPrecision::~ScopedPresetPrecision()
{
    presetPrecision = false;
}

juce::String Grunge::legacyText (const juce::StringArray& lines, int position)
{
    return juce::isPositiveAndBelow (position, lines.size()) ? lines[position] : juce::String();
}

double Grunge::legacyNumber (const juce::StringArray& lines, int position)
{
    return legacyText (lines, position).getDoubleValue();
}

juce::uint32 Grunge::legacyColour (const juce::StringArray& lines, int firstPosition)
{
    auto byteAt = [&] (int p) { return (int) (juce::uint8) legacyText (lines, p).getIntValue(); };
    return makeWord (byteAt (firstPosition + 3), byteAt (firstPosition), byteAt (firstPosition + 1),
                     byteAt (firstPosition + 2));
}
