/*
 * Keeps decoded images so that they need not be loaded again, in two separate ways. ImageCacheFile
 * passes its work to one Pimpl, which holds shared juce::Image objects in memory, backs them with
 * files on disk and drops unused ones on a timer. SxImageListCache owns plain image pointers and
 * frees them all at once. The SxResourcePack loaders at the end put one such list per image type
 * behind a common mutex and fill it on demand.
 */
#include "imagecore/resources/ImageCaches.h"
#include "imagecore/base/GenericAppServices.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/resources/SxResourcePack.h"
#include "platform/OwnFiles.h"
#include <mutex>

//==============================================================================
class ImageCacheFile::Pimpl : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    // Starts without the cache's old files, which would otherwise be found by name and returned as
    // current images.
    Pimpl() { ImageCacheFile::deleteCacheFolder(); }

    // JUCE deletes this object at shutdown through DeletedAtShutdown. Resetting instance() keeps a
    // later get() from returning a dangling pointer.
    ~Pimpl() override
    {
        stopTimer();
        ImageCacheFile::deleteCacheFolder();
        std::lock_guard<std::mutex> guard (instanceLock());
        if (instance() == this)
            instance() = nullptr;
    }

    static std::mutex& instanceLock()
    {
        static std::mutex m;
        return m;
    }
    static Pimpl*& instance()
    {
        static Pimpl* p = nullptr;
        return p;
    }

    // The constructor runs with instanceLock held, and std::mutex is not recursive, so neither it
    // nor deleteCacheFolder may call get().
    static Pimpl& get()
    {
        std::lock_guard<std::mutex> guard (instanceLock());
        if (instance() == nullptr)
            instance() = new Pimpl();
        return *instance();
    }

    struct Item
    {
        juce::Image image;
        juce::uint32 lastUseTime = 0;
        juce::String name;
    };

    juce::Image getFromName (const juce::String& name)
    {
        const juce::ScopedLock sl (lock);
        // Searches from the newest item back. add() does not remove an older item of the same
        // name, so this order makes the latest image win.
        for (int i = items.size(); --i >= 0;)
            if (items.getUnchecked (i)->name == name)
                return items.getUnchecked (i)->image;

        const juce::File file = ImageCacheFile::getCacheFile (name);
        if (file.existsAsFile())
        {
            // Loading happens under the lock, so two threads asking for the same name do not both
            // decode the file. A file that fails to decode is not remembered and is tried again on
            // the next request.
            const juce::Image image = tw::loadImageFrom (file);
            if (image.isValid())
            {
                startTimerIfNeeded();
                items.add (new Item { image, juce::Time::getApproximateMillisecondCounter(), name });
                return image;
            }
        }
        return {};
    }

    void add (const juce::Image& image, const juce::String& name)
    {
        {
            const juce::File file = ImageCacheFile::getCacheFile (name);
            // A FileOutputStream on an existing file appends to it, so the old file has to go
            // first. If the new one cannot be opened, the image is still kept in memory.
            file.deleteFile();
            juce::FileOutputStream out (file, 16384);
            if (out.openedOk())
            {
                tw::RAWJuceImageFormat jra;
                jra.writeImageToStream (image, out);
            }
        }
        startTimerIfNeeded();
        const juce::ScopedLock sl (lock);
        items.add (new Item { image, juce::Time::getApproximateMillisecondCounter(), name });
    }

    // A reference count of 1 means that only the cache still holds the pixels. The files stay on
    // disk, so a dropped image can be loaded again by name. Walking backwards keeps removals from
    // shifting items not yet visited.
    void releaseUnused()
    {
        const juce::ScopedLock sl (lock);
        for (int i = items.size(); --i >= 0;)
        {
            const auto& image = items.getUnchecked (i)->image;
            if (! image.isValid() || image.getReferenceCount() <= 1)
                items.remove (i);
        }
    }

    void timerCallback() override
    {
        const juce::uint32 now = juce::Time::getApproximateMillisecondCounter();
        const juce::ScopedLock sl (lock);
        for (int i = items.size(); --i >= 0;)
        {
            // An image in use elsewhere has its time renewed at each tick, so the timeout runs
            // from the last tick that saw it in use. With a timeout of 2000, one last seen at
            // 10000 survives a tick at 12000 and goes at 12001 or later.
            auto* item = items.getUnchecked (i);
            if (item->image.getReferenceCount() > 1)
                item->lastUseTime = now;
            else if (now > item->lastUseTime + (juce::uint32) cacheTimeout || now < item->lastUseTime - 1000)
                items.remove (i);
        }
        if (items.isEmpty())
            stopTimer();
    }

    void startTimerIfNeeded()
    {
        // Restarting a running timer would reset its countdown, and frequent additions could then
        // keep putting off the clean-up.
        if (! isTimerRunning())
            startTimer (2000);
    }

    int cacheTimeout = 2000;
    juce::OwnedArray<Item> items;
    juce::CriticalSection lock;
};

namespace
{
// A cache file holds "JRA" data; only such files are the cache's own.
bool isOwnCacheFile (const juce::File& file)
{
    // The extension alone is not enough: a real JPEG starts with the bytes FF D8, fails the tag
    // test and is left alone. A file shorter than three bytes fails too.
    if (! file.hasFileExtension ("jpg") || ! tw::platform::isRegularFile (file))
        return false;
    juce::FileInputStream in (file);
    char tag[3] = {};
    return in.openedOk() && in.read (tag, 3) == 3 && tag[0] == 'J' && tag[1] == 'R' && tag[2] == 'A';
}

juce::String cacheFileName (const juce::String& name)
{
    // Separators and double dots are replaced so that a name cannot lead out of the cache folder:
    // "../x" first becomes ".._x", then "___x". The "_" fallback covers names with no legal
    // characters left.
    juce::String safe = name.replaceCharacters ("/\\", "__").replace ("..", "__");
    safe = juce::File::createLegalFileName (safe);
    return safe.isEmpty() ? juce::String ("_") : safe;
}
} // namespace

juce::File ImageCacheFile::getCacheFolder()
{
    return GenericAppServices::getInstance().getApplicationDataFolder().getChildFile ("ImageCache");
}

juce::File ImageCacheFile::getCacheFile (const juce::String& name)
{
    const auto folder = getCacheFolder();
    // Created on every call, because deleteCacheFolder may have removed it and opening a file for
    // writing does not create its parent folder.
    folder.createDirectory();
    return folder.getChildFile (cacheFileName (name) + ".jpg");
}

void ImageCacheFile::deleteCacheFolder()
{
    const auto folder = getCacheFolder();
    if (! folder.isDirectory())
        return;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (isOwnCacheFile (entry.getFile()))
            entry.getFile().deleteFile();
    // A foreign file or a subfolder that is not hidden keeps the folder in place.
    if (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles) == 0)
        folder.deleteRecursively (false); // empty apart from hidden files of our own making: none
}

juce::Image ImageCacheFile::getFromName (const juce::String& name)
{
    if (name.isEmpty())
        return {};
    return Pimpl::get().getFromName (name);
}

void ImageCacheFile::addImageToCache (const juce::Image& image, const juce::String& name)
{
    if (! image.isValid())
        return;
    Pimpl::get().add (image, name);
}

// Takes effect at the next timer tick. Ticks are 2000 ms apart, so with a shorter timeout an
// unused image can still stay until the next one.
void ImageCacheFile::setCacheTimeout (int milliseconds)
{
    Pimpl::get().cacheTimeout = milliseconds;
}

void ImageCacheFile::releaseUnusedImages()
{
    Pimpl::get().releaseUnused();
}

//==============================================================================
template <typename ImageType>
SxImageListCache<ImageType>::~SxImageListCache()
{
    // The cache owns its images; a cache that goes away takes them with it.
    clear();
}

// The returned pointer stays owned by the cache and is valid until clear(). With autoClear, a hit
// restarts the countdown, so the list is emptied only after clearIntervalMs without a hit or an
// addition.
template <typename ImageType>
ImageType* SxImageListCache<ImageType>::find (const juce::String& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
        {
            if (autoClear)
            {
                stopTimer (0);
                startTimer (0, clearIntervalMs);
            }
            return images[i];
        }
    return nullptr;
}

// Takes ownership only when it returns true; after false, for a null image or a name already
// present, the caller still owns the pointer.
template <typename ImageType>
bool SxImageListCache<ImageType>::add (ImageType* image, const juce::String& name)
{
    if (image == nullptr || find (name) != nullptr)
        return false;
    names.push_back (name);
    images.push_back (image);
    if (autoClear)
    {
        stopTimer (0);
        startTimer (0, clearIntervalMs);
    }
    return true;
}

// Deletes every image, so pointers handed out by find() dangle afterwards. Both lists are emptied
// together because they share one index.
template <typename ImageType>
void SxImageListCache<ImageType>::clear()
{
    stopTimer (0);
    for (auto* image : images)
        delete image;
    images.clear();
    names.clear();
}

template <typename ImageType>
void SxImageListCache<ImageType>::timerCallback (int)
{
    stopTimer (0);
    clear();
}

// The template's members are defined in this file, so another image type needs its own line here
// or its users will not link.
template class SxImageListCache<SxImageRgbaBytes>;
template class SxImageListCache<SxImageAlphaByte>;

//==============================================================================
namespace SxResourcePack
{
namespace
{
// The caches live for the whole process. Their lists are not thread-safe, so the loaders take
// turns; a texture is decoded at most once.
std::mutex& cacheLock()
{
    static std::mutex m;
    return m;
}
SxColorImageCache& colourCache()
{
    // Allocated with new and not deleted, so no destructor frees the images while other static
    // objects are being torn down at exit.
    static auto* cache = new SxColorImageCache();
    return *cache;
}
SxGrayImageCache& greyCache()
{
    static auto* cache = new SxGrayImageCache();
    return *cache;
}

// The cached image of that item, decoded by load on the first request.
template <typename ImageType>
ImageType* loadCached (SxImageListCache<ImageType>& cache, const juce::String& entryName, const juce::String& itemName,
                       std::unique_ptr<ImageType> (*load) (const juce::String&, const juce::String&))
{
    getEntries();
    const std::lock_guard<std::mutex> guard (cacheLock());
    const juce::String key = entryName + itemName;
    if (auto* hit = cache.find (key))
        return hit;
    auto* image = load (entryName, itemName).release();
    // A failed load leaves no entry, so the next request tries again.
    if (image == nullptr)
        return nullptr;
    // This cannot refuse the image: it is not null, and the key was just found missing under the
    // same lock. Ownership therefore passes to the cache, and callers must not delete the result.
    cache.add (image, key);
    return image;
}
} // namespace

SxImageRgbaBytes* loadCachedRgbaImage (const juce::String& entryName, const juce::String& itemName)
{
    return loadCached (colourCache(), entryName, itemName, &loadRgbaImage);
}

SxImageAlphaByte* loadCachedAlphaImage (const juce::String& entryName, const juce::String& itemName)
{
    return loadCached (greyCache(), entryName, itemName, &loadAlphaImage);
}
} // namespace SxResourcePack
