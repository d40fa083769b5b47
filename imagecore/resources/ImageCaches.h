#pragma once
#include <JuceHeader.h>
#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
// A process-wide cache of framework images by name that also writes each image to a file of its
// own ("JRA" bytes under name + ".jpg") in the cache folder, so a name evicted from memory can be
// loaded again within the same run. The folder is "ImageCache" in the application data folder;
// it is emptied of the cache's own files when the cache starts and when it ends (files the cache
// did not write, recognised by their content, are left alone, and so is the folder then).
// Names become file names only after sanitising (separators and ".." removed).
class ImageCacheFile
{
public:
    static juce::Image getFromName (const juce::String& name);
    static void addImageToCache (const juce::Image& image, const juce::String& name);
    static void setCacheTimeout (int milliseconds);
    static void releaseUnusedImages();
    // Creates the folder when missing; the file of that name in it.
    static juce::File getCacheFile (const juce::String& name);
    // The folder itself (not created).
    static juce::File getCacheFolder();
    // Deletes the cache's own files in the folder, then the folder when nothing else is in it.
    static void deleteCacheFolder();

    class Pimpl;
};

//==============================================================================
// Name-to-image lists that own their images; filled by the cached loaders of the resource pack.
// find, add and clear are for one thread at a time; the pack's cached loaders serialise them.
template <typename ImageType>
class SxImageListCache : public juce::MultiTimer
{
public:
    SxImageListCache() = default;
    // Deletes the images it holds.
    ~SxImageListCache() override;

    // The first entry of that name, or null.
    ImageType* find (const juce::String& name);
    // Appends the image under name unless the name is known (then the cache keeps its image and
    // the caller keeps ownership of the one passed). Returns true when the cache took it.
    bool add (ImageType* image, const juce::String& name);
    // Deletes every image.
    void clear();
    void timerCallback (int timerId) override;

    bool autoClear = false;
    int clearIntervalMs = 10000;

private:
    std::vector<juce::String> names;
    std::vector<ImageType*> images;
};

class SxColorImageCache : public SxImageListCache<SxImageRgbaBytes>
{
};
class SxGrayImageCache : public SxImageListCache<SxImageAlphaByte>
{
};
