#pragma once
#include <JuceHeader.h>

// Small free functions every subsystem shares.

// Minimum and maximum with fixed tie rules.
int maxInt (int a, int b) noexcept;         // a when a > b, else b
int minInt (int a, int b) noexcept;         // b when a > b, else a
float minFloat (float a, float b) noexcept; // a when a < b, else b (ties and NaN: b)
float maxFloat (float a, float b) noexcept; // a when a > b, else b (ties and NaN: b)
double minDouble (double a, double b) noexcept;
double maxDouble (double a, double b) noexcept;
float absFloat (float x) noexcept; // x with its sign bit cleared

// Total physical memory in megabytes (the byte count / 1048576, plus 1).
int getTotalRamMegabytes();
// The count of processors this process may run on (its CPU affinity), asked once and then
// remembered; at least 1.
int getNumberOfCpus();
// The processors the calling thread may run on now, asked afresh; at least 1.
int countUsableCpus();
// For tests: getNumberOfCpus reports count (1 or more) until it is called again with 0, so that the
// row bands of a threaded operation can be checked for each processor count on any machine.
void setNumberOfCpusForTesting (int count) noexcept;
// Forces the processor count for its lifetime.
class ScopedNumberOfCpusForTesting
{
public:
    explicit ScopedNumberOfCpusForTesting (int count) noexcept { setNumberOfCpusForTesting (count); }
    ~ScopedNumberOfCpusForTesting() { setNumberOfCpusForTesting (0); }
    ScopedNumberOfCpusForTesting (const ScopedNumberOfCpusForTesting&) = delete;
    ScopedNumberOfCpusForTesting& operator= (const ScopedNumberOfCpusForTesting&) = delete;
};
// Whether the application allows every display orientation: false.
bool allowsAllDisplayOrientations() noexcept;

// True when name can only name a file inside a folder: not empty, not "." or "..", and without
// separators (/ or \) or zero characters. Names from settings and files pass this before they
// are joined to a folder.
bool isPlainFileName (const juce::String& name);

// Why a name the user typed cannot name a file of its own in a folder (a preset, a project), as
// words that follow "could not be saved: ", or an empty string when it can. Every character a
// file name can hold is allowed, letters of any script included; refused are empty or blank
// names, separators (/ or \), control characters, a leading "." (hidden files, and the prefix of
// our temporary files) and names longer than a file name can be (255 bytes of UTF-8, the
// extension, such as ".pre", included).
juce::String fileNameProblem (const juce::String& name, const juce::String& extension);

// The text with every "Class " removed, ignoring case: turns a type name into the stored class name.
juce::String stripClassPrefix (const juce::String& typeName);

//==============================================================================
// Process-wide objects that other subsystems share.

// The background tile the main component paints with; null until the component loads it.
juce::Image& getBackgroundTile();
// The project file remembered between a save's replace confirmation and the save itself.
juce::File& getPendingProjectFile();

// Custom information handed to the crash reporter: ("prod", "CrashTestApp") and ("ver", "1.0").
struct CrashReportEntry
{
    const char* name;
    const char* value;
};
const CrashReportEntry* getCrashReportEntries (int& count) noexcept;
