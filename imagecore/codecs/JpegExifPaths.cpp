// Path helpers of the metadata tools: companion files, parent folders, joined paths.
#include "imagecore/codecs/JpegExifReader.h"
#include "imagecore/codecs/JpegExifInternal.h"

#include <cstdio>
#include <cstring>

using namespace jpegexif;

namespace
{
bool isSeparator (char c)
{
    return c == '/' || c == '\\';
}
} // namespace

// Renames the files in path's folder that share its name without extension, path's own file
// included, and keeps each extension. With path "a/P1.jpg" and newBase "b/x", a/P1.jpg and
// a/P1.wav become a/b/x.jpg and a/b/x.wav: a relative newBase counts from the original's folder,
// not from the working directory.
void renameCompanionFiles (const char* path, const char* newBase)
{
    if (path == nullptr || newBase == nullptr)
        return;
    const juce::File original (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path)));
    const juce::File folder = original.getParentDirectory();
    const juce::String base = original.getFileNameWithoutExtension();
    const juce::String newName = juce::String::fromUTF8 (newBase);
    // A new base that names another folder is honoured; a bare name stays beside the original.
    const bool newHasFolder = newName.containsAnyOf ("/\\");
    const juce::File newFolder =
        newHasFolder ? folder.getChildFile (newName.replaceCharacter ('\\', '/')).getParentDirectory() : folder;
    const juce::String newStem =
        newHasFolder ? newName.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false)
                     : newName;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto name = file.getFileName();
        if (name == "." || name == ".." || file.getFileNameWithoutExtension() != base)
            continue;
        const auto target = newFolder.getChildFile (newStem + file.getFileExtension());
        if (target == file)
            continue;
        // JUCE deletes an existing target before it moves the file. A failed move is passed over
        // without a message, and the loop goes on with the next file.
        if (file.moveFileTo (target))
            std::fprintf (out(), "%s --> %s\n", file.getFullPathName().toRawUTF8(),
                          target.getFullPathName().toRawUTF8());
    }
}

// Returns 1 when the whole path exists as folders at the end, else 0. The last element of path is
// made a folder too, so a caller with a file name must cut it off first.
int createParentFolders (const char* path)
{
    if (path == nullptr || *path == 0)
        return 0;
    std::string text (path);
    for (auto& c : text)
        if (c == '\\')
            c = '/';

    // Walk back to the nearest existing folder, then create forwards one element at a time.
    std::vector<std::string> missing;
    juce::File current (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (text.c_str())));
    while (! current.exists())
    {
        missing.push_back (current.getFullPathName().toStdString());
        const auto parent = current.getParentDirectory();
        // The root is its own parent, which ends the walk even when the root itself does not
        // exist.
        if (parent == current)
            break;
        current = parent;
    }
    if (current.existsAsFile())
    {
        reportMessage ("Can't create path '%s' due to file conflict\n", current.getFullPathName().toRawUTF8());
        return 0;
    }
    // The list runs from the deepest folder outwards, so it is read backwards. For a/b/c with only
    // a present it holds c, b, and b is created first.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    {
        const juce::File folder (juce::String::fromUTF8 (it->c_str()));
        if (folder.existsAsFile())
        {
            reportMessage ("Can't create path '%s' due to file conflict\n", it->c_str());
            return 0;
        }
        if (! folder.createDirectory())
        {
            reportMessage ("Could not create directory '%s'\n", it->c_str());
            return 0;
        }
    }
    return 1;
}

void appendPathComponent (char* path, size_t capacity, const char* component)
{
    if (path == nullptr || capacity == 0 || component == nullptr)
        return;
    // An absolute path, a drive letter or a leading dot replaces path instead of extending it:
    // "photos" with "x.jpg" gives "photos/x.jpg", but with "/x.jpg" gives "/x.jpg". The test for 0
    // keeps component[1] from being read in an empty text.
    const bool replaces =
        isSeparator (component[0]) || component[0] == '.' || (component[0] != 0 && component[1] == ':') || path[0] == 0;
    if (replaces)
    {
        std::snprintf (path, capacity, "%s", component);
        return;
    }
    // A result that is too long is cut to the capacity. When not even one more character fits,
    // path stays as it was.
    const size_t used = std::strlen (path);
    if (used + 1 < capacity)
        std::snprintf (path + used, capacity - used, "/%s", component);
}
