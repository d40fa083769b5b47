#pragma once
// Helpers shared by the benchmark programs: the sample photograph at any size, the grain that
// makes a synthetic photograph compress like a camera file, and an OpenCV peer's timings, read
// from its output and replayed as the manual time of a benchmark.
#include "bench/BenchMain.h"
#include "imagecore/codecs/ImageFormats.h"
#include "imagecore/pixels/SxImage.h"
#include "TwSamplePhoto.h"

#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace benchsupport
{
// Peer case name -> milliseconds of each repetition.
using PeerTimes = std::map<juce::String, std::vector<double>>;

// The benchmarks' default photograph: the build's sample (1500 x 1000), enlarged to the sizes
// measured, as a small camera picture would be.
inline const char* const samplePhotoPath = TW_SAMPLE_PHOTO_PNG;

// The photograph at path. A benchmark of some other picture would report figures that compare
// with nothing, so a photograph that cannot be read ends the program.
inline juce::Image loadPhotograph (const juce::String& path)
{
    auto image = tw::loadImageFrom (juce::File (path));
    if (! image.isValid())
    {
        std::fprintf (stderr, "cannot read the photograph %s\n", path.toRawUTF8());
        std::exit (1);
    }
    return image;
}

// Draws the sample photograph over the whole of photo, enlarged smoothly.
inline void drawSamplePhotograph (juce::Image& photo)
{
    const auto sample = loadPhotograph (samplePhotoPath);
    juce::Graphics g (photo);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (sample, photo.getBounds().toFloat());
}

// FNV-1a over a picture's bytes (32 bits): equal renders give equal sums, whatever the threads.
inline juce::uint32 pixelChecksum (const SxImageRgbaBytes& picture)
{
    juce::uint32 hash = 2166136261u;
    for (int y = 0; y < picture.height; ++y)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (picture.getLinePointer (y));
        for (int i = 0; i < picture.width * 4; ++i)
            hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

// The photograph at path stretched to width x height.
inline std::unique_ptr<SxImageRgbaBytes> stretchedPhotograph (const juce::String& path, int width, int height)
{
    const juce::Image image = loadPhotograph (path);
    std::unique_ptr<SxImageRgbaBytes> source (SxImageRgbaBytes::createFromJuceImage (image));
    auto out = std::make_unique<SxImageRgbaBytes> (width, height);
    out->resampleFrom (*source, source->getBounds(), out->getBounds(), 1);
    return out;
}

// Smooth gradients plus deterministic noise (each channel's noise below noiseMask + 1), so blurs
// and sharpening see varied bytes.
inline std::unique_ptr<SxImageRgbaBytes> gradientPicture (int width, int height, juce::uint32 noiseMask)
{
    auto im = std::make_unique<SxImageRgbaBytes> (width, height);
    const auto w = (juce::uint32) width, h = (juce::uint32) height;
    for (juce::uint32 y = 0; y < h; ++y)
        for (juce::uint32 x = 0; x < w; ++x)
        {
            const juce::uint32 noise = (x * 7919u + y * 104729u) * 2654435761u;
            const juce::uint32 r = (x * 255u / (w - 1) + ((noise >> 8) & noiseMask)) & 255u;
            const juce::uint32 g = (y * 255u / (h - 1) + ((noise >> 16) & noiseMask)) & 255u;
            const juce::uint32 b = ((x + y) * 255u / (w + h - 2) + ((noise >> 24) & noiseMask)) & 255u;
            im->pixels[y * w + x] = 255u | (r << 8) | (g << 16) | (b << 24);
        }
    return im;
}

// The 4000 x 3000 gradient picture that the OpenCV peer scripts build byte for byte, made once.
inline const SxImageRgbaBytes& peerPicture()
{
    static const std::unique_ptr<SxImageRgbaBytes> image = gradientPicture (4000, 3000, 31u);
    return *image;
}

// The picture's pixels as red, green, blue, alpha bytes, the order the peer programs read.
inline juce::MemoryBlock rgbaBytes (const SxImageRgbaBytes& picture)
{
    const size_t count = (size_t) picture.width * (size_t) picture.height;
    juce::MemoryBlock bytes (count * 4);
    auto* out = static_cast<juce::uint8*> (bytes.getData());
    for (size_t i = 0; i < count; ++i)
    {
        const juce::uint32 p = picture.pixels[i];
        out[i * 4] = (juce::uint8) (p >> 8);
        out[i * 4 + 1] = (juce::uint8) (p >> 16);
        out[i * 4 + 2] = (juce::uint8) (p >> 24);
        out[i * 4 + 3] = (juce::uint8) p;
    }
    return bytes;
}

// A small deterministic noise on every channel of an RGB image.
inline void addGrain (juce::Image& photo)
{
    juce::Image::BitmapData data (photo, juce::Image::BitmapData::readWrite);
    juce::uint32 state = 12345;
    for (int y = 0; y < data.height; ++y)
    {
        auto* p = data.getLinePointer (y);
        for (int x = 0; x < data.width * data.pixelStride; ++x)
        {
            state = state * 1664525u + 1013904223u;
            const int noise = (int) ((state >> 24) % 13) - 6;
            p[x] = (juce::uint8) juce::jlimit (0, 255, p[x] + noise);
        }
    }
}

// The CPU time of the whole process so far in milliseconds: helper threads' time counts too.
inline double processCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

// Runs a peer program that prints "name milliseconds" lines and gathers them; empty when the
// program cannot start.
inline PeerTimes runPeer (const juce::StringArray& args)
{
    PeerTimes result;
    juce::ChildProcess peer;
    if (peer.start (args, juce::ChildProcess::wantStdOut))
    {
        juce::StringArray lines;
        lines.addLines (peer.readAllProcessOutput());
        peer.waitForProcessToFinish (-1);
        for (const auto& line : lines)
            if (line.containsChar (' '))
                result[line.upToFirstOccurrenceOf (" ", false, false)].push_back (
                    line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue());
    }
    return result;
}

// Replays the peer's times for one case as the iteration times; false (and the benchmark marked
// skipped) when the peer gave none. Each iteration takes the peer's next run, and the next
// repetition goes on where the last one stopped, so that repetitions of one iteration each show
// the peer's runs one by one and their median is the peer's median (with as many runs as
// repetitions), never one run repeated.
inline bool replayPeer (benchmark::State& state, const PeerTimes& times, const juce::String& name)
{
    const auto it = times.find (name);
    if (it == times.end() || it->second.empty())
    {
        state.SkipWithError ("OpenCV peer unavailable (python3-opencv missing?)");
        return false;
    }
    static std::map<const std::vector<double>*, size_t> nextRun;
    size_t& i = nextRun[&it->second];
    for (auto _ : state)
        state.SetIterationTime (it->second[i++ % it->second.size()] / 1000.0);
    return true;
}

// The median of a case's times (the mean of the middle two for an even count); 0 when empty.
inline double medianOf (std::vector<double> times)
{
    if (times.empty())
        return 0.0;
    std::sort (times.begin(), times.end());
    const size_t n = times.size();
    return n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
}

// The peer's median time for one case in milliseconds; 0 when it gave none.
inline double medianPeerTime (const PeerTimes& times, const juce::String& name)
{
    const auto it = times.find (name);
    return it == times.end() ? 0.0 : medianOf (it->second);
}

// The peer's best time for one case in milliseconds; 0 when it gave none.
inline double bestPeerTime (const PeerTimes& times, const juce::String& name)
{
    const auto it = times.find (name);
    if (it == times.end() || it->second.empty())
        return 0.0;
    return *std::min_element (it->second.begin(), it->second.end());
}
// The best time of each case a peer program printed ("name milliseconds" lines); empty when the
// program cannot start.
inline std::map<juce::String, double> runPeerBest (const juce::StringArray& args)
{
    std::map<juce::String, double> best;
    for (const auto& [name, times] : runPeer (args))
        if (! times.empty())
            best[name] = *std::min_element (times.begin(), times.end());
    return best;
}

// A scratch folder of the benchmark's own under the temporary folder, made when missing.
inline juce::File scratchFolder (const char* name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    folder.createDirectory();
    return folder;
}

// Runs a peer script (its full path) on the picture, handed over as a raw RGBA file in the
// benchmark's scratch folder (the script's arguments: file, width, height, runs); the file is
// removed afterwards.
inline PeerTimes runPeerOnPicture (const char* scratchName, const juce::String& script, const SxImageRgbaBytes& picture,
                                   int runs)
{
    const auto file = scratchFolder (scratchName).getChildFile ("photo.rgba");
    const auto bytes = rgbaBytes (picture);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    auto times = runPeer ({ script, file.getFullPathName(), juce::String (picture.width), juce::String (picture.height),
                            juce::String (runs) });
    file.deleteFile();
    return times;
}

// "Exif\0\0", a little-endian TIFF header and one directory holding the orientation.
inline juce::MemoryBlock exifOrientationBlock (int orientation)
{
    juce::MemoryOutputStream out;
    out.write ("Exif\0\0", 6);
    out.write ("II*\0", 4);
    out.writeInt (8);
    out.writeShort (1);
    out.writeShort (0x112);
    out.writeShort (3);
    out.writeInt (1);
    out.writeShort ((short) orientation);
    out.writeShort (0);
    out.writeInt (0);
    return out.getMemoryBlock();
}

// An RGB photograph of the given size (the sample photograph stretched) with a little grain, as
// camera files have.
inline juce::Image grainyPhotograph (int width, int height)
{
    juce::Image photo (juce::Image::RGB, width, height, true);
    drawSamplePhotograph (photo);
    addGrain (photo);
    return photo;
}
} // namespace benchsupport
