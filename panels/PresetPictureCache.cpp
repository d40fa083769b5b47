#include "panels/PresetPictureCache.h"
#include "panels/PresetImageList.h"
#include "imagecore/pixels/SxParallelRows.h"

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
// What tells one state of a file from another without reading it: the file itself (device and
// inode: a file replaced by a rename is another file), its size and its change times to the
// nanosecond (the status change time moves with every write, whatever the modification time is
// set back to).
struct Stamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {}, changed {};

    bool operator== (const Stamp& o) const noexcept
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The stamp of the file a path names (through links, as reading it would go); false when there is
// nothing there.
bool stampOf (const juce::String& path, Stamp& stamp)
{
    struct stat info = {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return false;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    stamp.changed = info.st_ctim;
    return true;
}

// The clock file systems stamp their changes with (the kernel's coarse real-time clock).
timespec fileClockNow()
{
    timespec now {};
    clock_gettime (CLOCK_REALTIME_COARSE, &now);
    return now;
}

std::atomic<int> settleMs { PresetPictureCache::kSettleMs };

// Whether a file changed at `changed` can be trusted to show any later change in its stamp, when
// it was looked at from readStart on: a file changed too close to the look may be changed again
// with the same times (a clock tick, or a file system that keeps whole seconds).
bool settledBefore (const timespec& changed, const timespec& readStart)
{
    const auto ns = [] (const timespec& t) { return (std::int64_t) t.tv_sec * 1000000000 + t.tv_nsec; };
    return ns (changed) + (std::int64_t) settleMs.load() * 1000000 < ns (readStart);
}

// The file a preset's picture is read from: its sibling picture when one is listed, else the
// preset itself (as PresetImageList::loadPresetPicture chooses).
juce::File sourceOf (const juce::File& preset, const juce::Array<juce::File>& pictures)
{
    const auto name = preset.getFileNameWithoutExtension();
    for (const auto& picture : pictures)
        if (picture.getFileNameWithoutExtension() == name)
            return picture;
    return preset;
}

size_t bytesOf (const juce::Image& image)
{
    return image.isValid() ? (size_t) image.getWidth() * (size_t) image.getHeight() * 4 : 0;
}

struct Entry
{
    Stamp stamp;
    std::shared_future<juce::Image> picture;
    size_t bytes = 0;
    std::uint64_t lastUse = 0;
    bool decoded = false; // false while its decoding runs
    bool settled = false; // its stamp shows any later change (settledBefore)
};

struct Cache
{
    std::mutex lock;
    std::map<juce::String, Entry> entries; // by the source's full path
    size_t bytes = 0, decodes = 0;
    std::uint64_t uses = 0;

    // Drops the least recently used decoded pictures until the rest fit the budget.
    void trim()
    {
        while (bytes > PresetPictureCache::kBudgetBytes)
        {
            auto oldest = entries.end();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->second.decoded && (oldest == entries.end() || it->second.lastUse < oldest->second.lastUse))
                    oldest = it;
            if (oldest == entries.end())
                return;
            bytes -= oldest->second.bytes;
            entries.erase (oldest);
        }
    }
};

Cache& cache()
{
    static Cache c;
    return c;
}

// The one worker reading pictures ahead, started with the first preload and ended with the
// framework (so that it never decodes while the framework is taken down), or, when the process
// ends without taking the framework down (exit() from a library, or from the display's loss),
// before the cache and the process's other static objects are destroyed under it.
class Preloader : private juce::DeletedAtShutdown
{
public:
    static Preloader& get()
    {
        cache(); // made first, so that it outlives the worker
        const std::lock_guard<std::mutex> l (instanceLock());
        if (instance() == nullptr)
        {
            // Registered after the cache was made, so run before it is destroyed.
            static const bool stopAtExit = std::atexit (stopAtProcessEnd) == 0;
            juce::ignoreUnused (stopAtExit);
            instance() = new Preloader();
        }
        return *instance();
    }

    ~Preloader() override
    {
        stop();
        const std::lock_guard<std::mutex> l (instanceLock());
        instance() = nullptr;
    }

    void add (juce::Array<juce::File> presets, juce::Array<juce::File> pictures)
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            jobs.emplace_back (std::move (presets), std::move (pictures));
            if (! worker.joinable())
                worker = std::thread ([this] { run(); });
        }
        wake.notify_all();
    }

    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> l (lock);
        idle.wait (l, [this] { return jobs.empty() && ! busy; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> l (lock);
        for (;;)
        {
            wake.wait (l, [this] { return ending || ! jobs.empty(); });
            if (ending)
                return;
            auto job = std::move (jobs.front());
            jobs.pop_front();
            busy = true;
            l.unlock();
            for (const auto& preset : job.first)
            {
                PresetPictureCache::picture (preset, job.second);
                if (isEnding())
                    break;
            }
            l.lock();
            busy = false;
            if (jobs.empty())
                idle.notify_all();
        }
    }

    bool isEnding()
    {
        const std::lock_guard<std::mutex> l (lock);
        return ending;
    }

    // Ends the worker after the picture it is reading; the jobs not begun are dropped.
    void stop()
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            ending = true;
        }
        wake.notify_all();
        if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
            worker.join();
    }

    static void stopAtProcessEnd()
    {
        const std::lock_guard<std::mutex> l (instanceLock());
        if (auto* p = instance())
            p->stop();
    }

    Preloader() = default;

    static Preloader*& instance()
    {
        static Preloader* p = nullptr;
        return p;
    }

    static std::mutex& instanceLock()
    {
        static std::mutex m;
        return m;
    }

    std::mutex lock;
    std::condition_variable wake, idle;
    std::deque<std::pair<juce::Array<juce::File>, juce::Array<juce::File>>> jobs;
    std::thread worker;
    bool busy = false, ending = false;
};

// The pixels a preset picture is counted as when deciding whether decoding is worth a thread.
constexpr juce::int64 kPictureCost = 400 * 400;
} // namespace

juce::Image PresetPictureCache::picture (const juce::File& preset, const juce::Array<juce::File>& pictures)
{
    const auto path = sourceOf (preset, pictures).getFullPathName();
    const auto readStart = fileClockNow();
    Stamp stamp;
    if (! stampOf (path, stamp))
        return PresetImageList::loadPresetPicture (preset, pictures); // nothing there to keep

    auto& c = cache();
    std::promise<juce::Image> promise;
    std::shared_future<juce::Image> future;
    {
        const std::lock_guard<std::mutex> l (c.lock);
        auto it = c.entries.find (path);
        if (it != c.entries.end() && it->second.stamp == stamp && (it->second.settled || ! it->second.decoded))
        {
            it->second.lastUse = ++c.uses;
            future = it->second.picture;
        }
        else
        {
            if (it != c.entries.end())
            {
                c.bytes -= it->second.bytes;
                c.entries.erase (it);
            }
            future = promise.get_future().share();
            Entry entry;
            entry.stamp = stamp;
            entry.picture = future;
            entry.lastUse = ++c.uses;
            c.entries.emplace (path, std::move (entry));
            // Decoded below, outside the lock; whoever asks meanwhile waits for this picture.
            future = {};
        }
    }
    if (future.valid())
        return future.get();

    // The stamp was taken before the read: a file changed while it is read shows a new stamp at
    // the next listing and is read again.
    juce::Image image;
    bool read = true;
    try
    {
        image = PresetImageList::loadPresetPicture (preset, pictures);
    }
    catch (...)
    {
        // Out of memory, or whatever else stopped the read: shown without a picture and not
        // kept, so that the next listing tries again (and nobody waits for it in vain).
        read = false;
    }
    promise.set_value (image);
    const std::lock_guard<std::mutex> l (c.lock);
    auto it = c.entries.find (path);
    if (it == c.entries.end() || it->second.decoded || ! (it->second.stamp == stamp))
        return image; // forgotten or replaced meanwhile
    if (! read)
    {
        c.entries.erase (it);
        return image;
    }
    it->second.decoded = true;
    it->second.settled = settledBefore (stamp.changed, readStart);
    it->second.bytes = bytesOf (image);
    c.bytes += it->second.bytes;
    ++c.decodes;
    c.trim();
    return image;
}

std::vector<juce::Image> PresetPictureCache::fetch (const juce::Array<juce::File>& presets,
                                                    const juce::Array<juce::File>& pictures)
{
    // Threads only when there is more than one picture to read. The count goes by what the cache
    // holds; picture() checks each file itself, so a file changed on disk is still read again.
    int missing = 0;
    {
        auto& c = cache();
        const std::lock_guard<std::mutex> l (c.lock);
        for (const auto& preset : presets)
        {
            const auto it = c.entries.find (sourceOf (preset, pictures).getFullPathName());
            if (it == c.entries.end() || (it->second.decoded && ! it->second.settled))
                ++missing;
        }
    }
    std::vector<juce::Image> result ((size_t) presets.size());
    const auto take = [&] (int first, int end)
    {
        for (int i = first; i < end; ++i)
            result[(size_t) i] = picture (presets.getReference (i), pictures);
    };
    if (missing > 1)
        sxparallel::forRowBands (presets.size(), kPictureCost * missing / presets.size(), take);
    else
        take (0, presets.size());
    return result;
}

void PresetPictureCache::preload (const juce::Array<juce::File>& presets, const juce::Array<juce::File>& pictures)
{
    if (! presets.isEmpty())
        Preloader::get().add (presets, pictures);
}

void PresetPictureCache::waitForPreloads()
{
    Preloader::get().waitUntilIdle();
}

PresetPictureCache::Stats PresetPictureCache::stats()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> l (c.lock);
    Stats s;
    s.items = c.entries.size();
    s.bytes = c.bytes;
    s.decodes = c.decodes;
    return s;
}

void PresetPictureCache::clear()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> l (c.lock);
    // Pictures still being decoded stay, so that their readers find their entries.
    for (auto it = c.entries.begin(); it != c.entries.end();)
        if (it->second.decoded)
            it = c.entries.erase (it);
        else
            ++it;
    c.bytes = 0;
    c.decodes = 0;
}

PresetPictureCache::ScopedSettleTimeForTesting::ScopedSettleTimeForTesting (int ms)
    : previous (settleMs.exchange (ms))
{
}

PresetPictureCache::ScopedSettleTimeForTesting::~ScopedSettleTimeForTesting()
{
    settleMs = previous;
}
