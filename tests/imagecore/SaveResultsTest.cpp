/*
 * Runs a table of loads and saves inside one temporary folder and compares each returned
 * juce::Result with the outcome the table expects. A case holds its call as a function that is
 * given the folder; the loop counts the files, runs the call, then checks the count, the success
 * flag and the message. The cases run in table order and share the folder, so files written by
 * successful ones are still there for later ones. For that reason the count is taken afresh before
 * each case, and the cases use different paths.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>
#include "imagecore/pixels/PlistText.h"
#include "imagecore/datafiles/SettingsFile.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/datafiles/SxPlistDictionary.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "support/TestSupport.h"

#include <functional>

// The image core's loads and saves report failure through juce::Result: a failed one must say so
// and name what it could not do, and a successful one must carry no message.
namespace
{
struct SaveCase
{
    const char* what;
    // Gets the shared temporary folder; cases that touch no file in it ignore the argument.
    std::function<juce::Result (const juce::File& folder)> run;
    // Also decides which checks apply: the file count and the message part are looked at for
    // expected failures, the empty message for expected successes.
    bool ok;
    const char* messagePart; // expected inside the message of a failure
};

// Hands back the Result of saveToFile unchanged, so the table sees exactly what the save reported.
// One entry is enough to give the file some content.
juce::Result saveSmallSet (const juce::File& target, bool compressed)
{
    SxPropertySet set;
    set.setString ("a", "b");
    return set.saveToFile (target, compressed);
}

// Takes the route through the XML document instead of saveToFile, which puts the Result of
// writePlistDocumentFile itself under test.
juce::Result writeSmallPlist (const juce::File& target)
{
    SxPropertySet set;
    set.setString ("a", "b");
    return writePlistDocumentFile (*set.createPlistXml(), target);
}

TEST (SaveResults, FailuresCarryAMessageAndSuccessesNone)
{
    const SaveCase cases[] = {
        { "property set into a missing folder",
          [] (const juce::File& folder) { return saveSmallSet (folder.getChildFile ("missing/set.prop"), false); },
          false, "set.prop" },
        { "property set",
          [] (const juce::File& folder) { return saveSmallSet (folder.getChildFile ("set.prop"), true); }, true, "" },
        { "dictionary text without a dict",
          [] (const juce::File&) { return SxPlistDictionary().loadFromText ("<plist><array/></plist>"); }, false,
          "no dictionary" },
        { "dictionary text that does not parse",
          [] (const juce::File&) { return SxPlistDictionary().loadFromText ("<plist><dict>"); }, false,
          "not a property list" },
        { "dictionary from a missing file",
          [] (const juce::File& folder)
          { return SxPlistDictionary().loadFromFile (folder.getChildFile ("absent.plist")); },
          false, "absent.plist" },
        { "settings over a folder",
          [] (const juce::File& folder)
          {
              // Made after the settings were read: a folder found then would be moved aside.
              const auto target = folder.getChildFile ("settings-folder.xml");
              SettingsFile settings (target, false);
              // The folder now occupies the path the settings want to write to, so the save cannot
              // put a file there. Folders are not counted by the loop, so creating one does not
              // disturb its check.
              target.createDirectory();
              return settings.save();
          },
          false, "settings-folder.xml" },
        { "settings",
          [] (const juce::File& folder)
          {
              SettingsFile settings (folder.getChildFile ("settings.xml"), false);
              // The value gives the file something to hold; the explicit save below supplies the
              // Result that is checked.
              settings.setValue ("k", 1);
              return settings.save();
          },
          true, "" },
        { "swap file with a folder in its name",
          [] (const juce::File&)
          {
              SxImageRgbaBytes image (2, 2);
              return image.writeSwapFile ("a/b.tmp");
          },
          false, "a/b.tmp" },
        { "swap file never written",
          [] (const juce::File&)
          {
              SxImageRgbaBytes image (2, 2);
              return image.readSwapFile ("never-written-here.tmp", false);
          },
          false, "never-written-here.tmp" },
        { "image chunk of a picture too wide for its sizes",
          [] (const juce::File&)
          {
              // 70000 fits no 16-bit size, signed or unsigned, while 70000 x 1 is few enough
              // pixels for the image itself to be created. The failure therefore comes from
              // writing it.
              SxImageRgbaBytes wide (70000, 1);
              juce::MemoryOutputStream out;
              return SxImageRgbaBytes::writeToStream (wide, out);
          },
          false, "too large" },
        { "property-list document into a missing folder",
          [] (const juce::File& folder)
          { return writeSmallPlist (folder.getChildFile ("absent").getChildFile ("list.plist")); },
          false, "list.plist" },
        { "property-list document over a folder",
          [] (const juce::File& folder)
          {
              // Made inside the case, right before the write, so that the target name is already
              // taken by a folder.
              folder.getChildFile ("taken.plist").createDirectory();
              return writeSmallPlist (folder.getChildFile ("taken.plist"));
          },
          false, "taken.plist" },
        { "property-list document",
          [] (const juce::File& folder) { return writeSmallPlist (folder.getChildFile ("list.plist")); }, true, "" },
    };
    tw::test::TempFolder folder;
    // Counts files in subfolders too, so a stray temporary file is noticed wherever a failed save
    // leaves it below the folder.
    const auto filesIn = [&folder]
    { return folder.get().findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no).size(); };
    for (const auto& c : cases)
    {
        const int filesBefore = filesIn();
        const auto result = c.run (folder.get());
        // A successful save may add a file, so the count has to stay the same for failures only.
        if (! c.ok)
        {
            EXPECT_EQ (filesIn(), filesBefore) << c.what << ": a failed save leaves nothing behind";
        }
        // An EXPECT lets the loop go on after a mismatch, so one run reports every case that is
        // wrong.
        EXPECT_EQ (result.wasOk(), c.ok) << c.what << ": " << result.getErrorMessage();
        if (c.ok)
            EXPECT_TRUE (result.getErrorMessage().isEmpty()) << c.what;
        else
            EXPECT_TRUE (result.getErrorMessage().contains (c.messagePart))
                << c.what << ": " << result.getErrorMessage();
    }
}
} // namespace
