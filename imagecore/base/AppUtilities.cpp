/*
 * Small helpers for arithmetic, processor counts and file names, plus a few process-wide objects.
 * Processor counts go through two atomics: a forced value wins, otherwise a remembered count is
 * used, filled by the first call that needs it. The shared image and file are function-local
 * statics handed out by reference, so what one caller assigns the next one sees.
 */
#include "imagecore/base/AppUtilities.h"
#include <atomic>
#if defined(__linux__)
#include <sched.h>
#endif
#include <cmath>
#include <cstring>

int maxInt (int a, int b) noexcept
{
    return a > b ? a : b;
}
int minInt (int a, int b) noexcept
{
    return a > b ? b : a;
}
float minFloat (float a, float b) noexcept
{
    return a < b ? a : b;
}
float maxFloat (float a, float b) noexcept
{
    return a > b ? a : b;
}
double minDouble (double a, double b) noexcept
{
    // A NaN makes the comparison false and so yields b: (NaN, 1) gives 1, but (1, NaN) gives NaN.
    return a < b ? a : b;
}
double maxDouble (double a, double b) noexcept
{
    return a > b ? a : b;
}

float absFloat (float x) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &x, sizeof (bits));
    // Clearing only the top bit turns -0.0 into 0.0 and leaves a NaN a NaN.
    bits &= 0x7fffffffu;
    std::memcpy (&x, &bits, sizeof (bits));
    return x;
}

int getTotalRamMegabytes()
{
    // The framework answers in whole megabytes already (bytes / 1048576, remainder dropped).
    return juce::SystemStats::getMemorySizeInMegabytes() + 1;
}

namespace
{
std::atomic<int> processorCount { -1 };
std::atomic<int> forcedProcessorCount { 0 };
} // namespace

// The processors this process may run on: under taskset, a container's CPU set or a batch
// scheduler that is fewer than the machine has, and threads beyond it only wait for one another.
int countUsableCpus()
{
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    // Process id 0 means the calling thread. If the call fails, for instance because the kernel's
    // mask is larger than cpu_set_t, the machine's count below serves instead.
    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
        if (const int n = CPU_COUNT (&allowed); n > 0)
            return n;
#endif
    return juce::jmax (1, juce::SystemStats::getNumCpus());
}

int getNumberOfCpus()
{
    const int forced = forcedProcessorCount.load();
    if (forced > 0)
        return forced;
    int n = processorCount.load();
    if (n == -1)
    {
        // Threads that arrive together may each see -1 and count for themselves; the last store
        // stays.
        n = countUsableCpus();
        processorCount.store (n);
    }
    return n;
}

void setNumberOfCpusForTesting (int count) noexcept
{
    // Negative counts become 0, which ends the forcing; the remembered count is untouched and
    // applies again.
    forcedProcessorCount.store (juce::jmax (0, count));
}

bool allowsAllDisplayOrientations() noexcept
{
    return false;
}

bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\") && ! name.containsChar (0);
}

juce::String fileNameProblem (const juce::String& name, const juce::String& extension)
{
    constexpr int maxFileNameBytes = 255;
    if (name.trim().isEmpty())
        return "a name needs more than spaces.";
    if (name.containsAnyOf ("/\\"))
        return "a name cannot contain \"/\" or \"\\\".";
    for (const auto c : name)
        if (c < 32 || c == 127)
            return "a name cannot contain control characters such as tabs or line breaks.";
    if (name.startsWithChar ('.'))
        return "a name cannot begin with \".\" (such files are hidden).";
    // Bytes count, not characters: with ".pre", 251 ASCII letters just fit (255), 252 do not.
    const auto bytes = (int) (name + extension).getNumBytesAsUTF8();
    if (bytes > maxFileNameBytes)
        return "the name is too long for a file: it takes " + juce::String (bytes) + " bytes with its extension, " +
               "and a file name holds at most " + juce::String (maxFileNameBytes) +
               " (letters outside the Latin alphabet take two to four bytes each).";
    return {};
}

juce::String stripClassPrefix (const juce::String& typeName)
{
    static const juce::String prefix ("Class ");
    juce::String result (typeName);
    int from = 0;
    for (;;)
    {
        const int at = result.indexOfIgnoreCase (from, prefix);
        if (at < 0)
            break;
        result = result.replaceSection (at, prefix.length(), {});
        // The following text has moved up to this position, so searching from here also catches a
        // repeat: "Class Class Foo" becomes "Foo".
        from = at;
    }
    return result;
}

juce::Image& getBackgroundTile()
{
    static juce::Image tile;
    return tile;
}

juce::File& getPendingProjectFile()
{
    static juce::File file;
    return file;
}

const CrashReportEntry* getCrashReportEntries (int& count) noexcept
{
    // Static storage keeps the returned pointer valid after the call; count must match the number
    // of entries.
    static const CrashReportEntry entries[] = { { "prod", "CrashTestApp" }, { "ver", "1.0" } };
    count = 2;
    return entries;
}
