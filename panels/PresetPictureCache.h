#pragma once
#include <JuceHeader.h>
#include <cstddef>
#include <vector>

// The pictures preset thumbnails show, read and decoded once for the whole process: every listing
// of a style's presets shows the same pictures, and reading and decoding them is most of what a
// listing costs. A picture is kept under the file it comes from (the sibling picture, or the
// preset holding it) together with that file's identity, size and change times; each listing
// looks at the file again (one stat, nothing read), so a preset or picture written, replaced,
// added or removed since shows as it now is at the very next listing. A file changed less than
// kSettleMs before it was read could change again without its times showing it (they move in
// clock ticks, or whole seconds on some file systems): its picture is read again at the next
// listing, until it has been read once with its change that far behind.
//
// Safe on any thread. A picture asked for while another thread decodes it is waited for, never
// decoded twice; pictures may therefore be read ahead on a worker (preload) and the listing finds
// them ready.
namespace PresetPictureCache
{
// What PresetImageList::loadPresetPicture gives for preset with the pictures listed beside it.
juce::Image picture (const juce::File& preset, const juce::Array<juce::File>& pictures);

// The pictures of the presets, in their order: those not held are read and decoded spread over a
// few threads.
std::vector<juce::Image> fetch (const juce::Array<juce::File>& presets, const juce::Array<juce::File>& pictures);

// Starts reading the pictures of the presets on a worker thread and returns at once (a preload
// still running when another starts is left to finish first).
void preload (const juce::Array<juce::File>& presets, const juce::Array<juce::File>& pictures);

// Waits for the preloads started so far.
void waitForPreloads();

// 64 MB of decoded pixels: the pictures of several styles (a 400 x 400 preset picture is about
// half a megabyte). The least recently shown go first when more would not fit.
constexpr size_t kBudgetBytes = (size_t) 64 << 20;

// See above: 2 s, the coarsest time a common file system keeps.
constexpr int kSettleMs = 2000;

struct Stats
{
    size_t items = 0, bytes = 0;
    size_t decodes = 0; // pictures read and decoded since the start (or clear)
};
Stats stats();

// Forgets every picture (those shown live on with their buttons).
void clear();

// For tests: while one exists, a file counts as settled once its change lies more than ms behind
// the moment it was read, instead of kSettleMs.
class ScopedSettleTimeForTesting
{
public:
    explicit ScopedSettleTimeForTesting (int ms);
    ~ScopedSettleTimeForTesting();
    ScopedSettleTimeForTesting (const ScopedSettleTimeForTesting&) = delete;
    ScopedSettleTimeForTesting& operator= (const ScopedSettleTimeForTesting&) = delete;

private:
    int previous;
};
} // namespace PresetPictureCache
