/*
 * Puts sound, damaged and very large settings files in a temporary folder and checks what
 * SettingsFile reads, what it moves aside and what it writes back. Damaged input has to end in an
 * empty set of values and a numbered backup, after which a new save and a second read must work
 * under the same file name. The written layout is also read with juce::PropertiesFile, so both
 * readers have to agree on it. Objects made with true as second argument are not saved explicitly
 * here, yet their values are found in the file afterwards; with false the layout test calls
 * saveIfNeeded.
 */
#include "imagecore/pixels/PlistText.h"
#include "imagecore/datafiles/SettingsFile.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>

namespace
{
// Builds a well-formed document whose value holds the given number of nested elements: depth 2
// gives <x><x></x></x>. Since the text is otherwise correct, depth is the one thing that can get
// it refused.
std::string nested (int depth)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"a\">";
    for (int i = 0; i < depth; ++i)
        s += "<x>";
    for (int i = 0; i < depth; ++i)
        s += "</x>";
    return s + "</VALUE></PROPERTIES>\n";
}

// Key number i holds i * 7, so a test can work out any expected value from the key's number.
std::string manyKeys (int count)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    for (int i = 0; i < count; ++i)
        s += "  <VALUE name=\"key" + std::to_string (i) + "\" val=\"" + std::to_string (i * 7) + "\"/>\n";
    return s + "</PROPERTIES>\n";
}

// ASSERT_TRUE returns from the function it stands in, which must return void. A failed write
// therefore ends this helper, and the calling test carries on.
void writeBytes (const juce::File& f, const std::string& bytes)
{
    // replaceWithData removes the file when there are no bytes.
    ASSERT_TRUE (bytes.empty() ? (f.deleteFile() && f.create().wasOk())
                               : f.replaceWithData (bytes.data(), bytes.size()));
}

// A file that cannot be read leaves the block empty and so gives an empty string.
juce::String contentsOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block.toString();
}
} // namespace

TEST (SettingsFile, DamagedAndHostileFilesGiveDefaultsAndAreKeptAside)
{
    tw::test::TempFolder tmp;
    // Bait for the cases that refer to an outside file: if a parser followed the reference, this
    // text would turn up in a value or in the file saved afterwards.
    const auto secret = tmp.file ("secret.txt");
    writeBytes (secret, "TOP-SECRET-TEXT");
    const auto secretUrl = "file://" + secret.getFullPathName().toStdString();

    struct Case
    {
        const char* name;
        // A std::string with an explicit length can carry the zero byte that opens the binary
        // case; a plain C string would end there.
        std::string bytes;
    };
    // The cases cover excessive depth, broken or foreign content, document type declarations, and
    // markup inside the root that a settings file has no use for. In the malformed UTF-8 case,
    // 0xc3 announces a second byte that 0x28 cannot be.
    const Case cases[] = {
        { "nested 50,000 deep", nested (50000) },
        { "nested just past the limit", nested (70) },
        { "empty file", "" },
        { "binary", std::string ("\0\x01\x02\xff\xfe PROP", 10) },
        { "truncated", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"a\" val=\"1\"/>\n  <VAL" },
        { "other document element", "<plist><dict/></plist>" },
        { "internal entity",
          "<!DOCTYPE PROPERTIES [<!ENTITY x \"boom\">]><PROPERTIES><VALUE name=\"a\" val=\"&x;\"/></PROPERTIES>" },
        { "external entity", "<!DOCTYPE PROPERTIES [<!ENTITY x SYSTEM \"" + secretUrl +
                                 "\">]><PROPERTIES><VALUE name=\"a\" val=\"&x;\"/></PROPERTIES>" },
        { "external document type", "<!DOCTYPE PROPERTIES SYSTEM \"" + secret.getFullPathName().toStdString() +
                                        "\"><PROPERTIES><VALUE name=\"a\" val=\"&x;\"/></PROPERTIES>" },
        { "billion laughs", "<!DOCTYPE l [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                            "<PROPERTIES><VALUE name=\"a\" val=\"&b;\"/></PROPERTIES>" },
        { "processing instruction inside", // the framework's parser loops for ever on it
          "<PROPERTIES><VALUE name=\"a\"><plist>x<?p \"\"]?>\r@@</plist></VALUE></PROPERTIES>" },
        { "declaration inside", "<PROPERTIES><!DOCTYPE x><VALUE name=\"a\" val=\"1\"/></PROPERTIES>" },
        { "malformed UTF-8", "<PROPERTIES><VALUE name=\"a\" val=\"\xc3\x28\"/></PROPERTIES>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp.file ("Tarnishworks.plist");
        writeBytes (file, c.bytes);
        {
            // The inner scope ends this object's life before the same path is opened again, as it
            // would be at the next start.
            SettingsFile settings (file, true);
            EXPECT_EQ (settings.getAllProperties().size(), 0);
            EXPECT_FALSE (settings.getValue ("a").contains ("SECRET"));
            const auto backup = settings.damagedFileBackup();
            ASSERT_TRUE (backup.existsAsFile());
            EXPECT_EQ (backup.getFileName(), "Tarnishworks (damaged 1).plist");
            // The backup holds as many bytes as were written, down to 0 for the empty file, so
            // nothing was cut off or repaired on the way.
            EXPECT_EQ (backup.getSize(), (juce::int64) c.bytes.size());
            EXPECT_FALSE (file.exists()); // the defaults never overwrite what the user had

            // The defaults are saved as a sound file, which the next start reads quietly.
            settings.setValue ("lastVersionNumber", 148995);
        }
        // The second read must find a sound file: an empty juce::File as backup means nothing was
        // moved aside this time.
        SettingsFile again (file, true);
        EXPECT_EQ (again.damagedFileBackup(), juce::File());
        EXPECT_EQ (again.getIntValue ("lastVersionNumber"), 148995);
        EXPECT_FALSE (contentsOf (file).contains ("SECRET"));
        // With the backup gone, the next case gets number 1 again, which is the name checked
        // above.
        tmp.file ("Tarnishworks (damaged 1).plist").deleteFile();
    }

    // Backups are numbered, never overwritten.
    const auto file = tmp.file ("Tarnishworks.plist");
    // Here the earlier backups stay in place, so each round has to find the next free number: the
    // third finds 1 and 2 taken and uses 3.
    for (int n = 1; n <= 3; ++n)
    {
        writeBytes (file, "garbage " + std::to_string (n));
        SettingsFile settings (file, false);
        EXPECT_EQ (settings.damagedFileBackup().getFileName(), "Tarnishworks (damaged " + juce::String (n) + ").plist");
    }
    EXPECT_EQ (contentsOf (tmp.file ("Tarnishworks (damaged 1).plist")), "garbage 1");
}

TEST (SettingsFile, ReadsAndWritesTheFrameworkLayout)
{
    tw::test::TempFolder tmp;
    const auto file = tmp.file ("Tarnishworks.plist");
    // Written without an XML declaration on purpose. The value set below has one in front, and
    // both readers are expected to return it without, since it is stored as a child element.
    const juce::String plist = "<plist><dict><key>a</key><string>1</string></dict></plist>";
    {
        SettingsFile settings (file, false);
        settings.setValue ("plain", "x < y & \"z\"");
        settings.setValue ("startupLayerSettings", "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + plist);
        settings.setValue ("windowSavedState", "0 0 1300 800");
        EXPECT_TRUE (settings.needsToBeSaved());
        EXPECT_TRUE (settings.saveIfNeeded());
        EXPECT_FALSE (settings.needsToBeSaved());
    }
    // The framework's own reader sees the same values, the XML one as a child element.
    juce::PropertiesFile framework (file, {});
    EXPECT_EQ (framework.getValue ("plain"), "x < y & \"z\"");
    EXPECT_EQ (framework.getValue ("startupLayerSettings"), plist);
    EXPECT_EQ (framework.getValue ("windowSavedState"), "0 0 1300 800");

    SettingsFile back (file, false);
    EXPECT_EQ (back.getValue ("plain"), "x < y & \"z\"");
    EXPECT_EQ (back.getValue ("startupLayerSettings"), plist);
    // Exactly the three keys set above: the write adds no entries of its own.
    EXPECT_EQ (back.getAllProperties().size(), 3);

    // A value element mixing text and elements (the framework's one-line writer crashes on it).
    writeBytes (file,
                "<PROPERTIES><VALUE name=\"m\"><plist>\n  )   <dict><key>a</key></dict></plist></VALUE></PROPERTIES>");
    // The value is parsed and its elements are looked up, so the check does not depend on how the
    // stray text and white space are written back.
    SettingsFile mixed (file, false);
    const auto xml = parsePlistText (mixed.getValue ("m"));
    ASSERT_NE (xml, nullptr) << mixed.getValue ("m");
    EXPECT_TRUE (xml->hasTagName ("plist"));
    EXPECT_NE (xml->getChildByName ("dict"), nullptr);

    // A key written twice keeps the last value.
    writeBytes (
        file, "<PROPERTIES><VALUE name=\"k\" val=\"1\"/><VALUE name=\"k\" val=\"2\"/><VALUE val=\"3\"/></PROPERTIES>");
    // Of the three elements the first is overridden by the second and the third has no name, which
    // leaves one key. Neither the repeat nor the missing name counts as damage, so no backup is
    // made.
    SettingsFile twice (file, false);
    EXPECT_EQ (twice.getValue ("k"), "2");
    EXPECT_EQ (twice.getAllProperties().size(), 1);
    EXPECT_EQ (twice.damagedFileBackup(), juce::File());
}

TEST (SettingsFile, HundredThousandKeysLoadAndSave)
{
    // The framework's reader and writer look every key up in a list, which never finishes at
    // this size; ours goes through a map and builds the file back to front.
    tw::test::TempFolder tmp;
    const auto file = tmp.file ("Tarnishworks.plist");
    writeBytes (file, manyKeys (100000));
    {
        SettingsFile settings (file, true);
        // An exact count shows that no key was dropped or merged; the last key, 99999, must hold
        // 699993.
        EXPECT_EQ (settings.getAllProperties().size(), 100000);
        EXPECT_EQ (settings.getIntValue ("key99999"), 99999 * 7);
        settings.setValue ("lastVersionNumber", 148995); // saves all 100,001 at once
    }
    // Reads the saved file anew: the 100,000 original keys plus the one added above.
    SettingsFile back (file, false);
    EXPECT_EQ (back.getAllProperties().size(), 100001);
    EXPECT_EQ (back.getIntValue ("key12345"), 12345 * 7);
    EXPECT_EQ (back.getIntValue ("lastVersionNumber"), 148995);
}
