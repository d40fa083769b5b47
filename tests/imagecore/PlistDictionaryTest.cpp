/*
 * Checks how a property-list dictionary stores typed pairs, searches them, and moves them through
 * text and files. The tests share one picture of the storage: a dict element whose children
 * alternate between key and value. Lookups by key walk those children, while lookups by index
 * address a pair. Loading swaps the whole tree on success and leaves it alone on failure, and
 * saving writes a form that the loader accepts back.
 */
#include <gtest/gtest.h>

#include "imagecore/datafiles/SxPlistDictionary.h"
#include "support/TestSupport.h"

TEST (PlistDictionary, AddsTypedPairsAndReadsThemByKeyAndIndex)
{
    SxPlistDictionary dict;
    EXPECT_TRUE (dict.isValid());
    dict.addString ("name", "Bleach");
    dict.addInteger ("count", -3);
    dict.addFloat ("amount", 1.0f / 3.0f);
    dict.addBool ("on", true);

    // Four pairs make eight children, so the value of pair i sits at child 2 * i + 1: children 3,
    // 5 and 7 hold the values of pairs 1, 2 and 3.
    ASSERT_EQ (dict.getRoot()->getNumChildElements(), 8);
    EXPECT_EQ (dict.getRoot()->getChildElement (3)->getTagName(), "integer");
    EXPECT_EQ (dict.getRoot()->getChildElement (5)->getTagName(), "float");
    // The value is kept as text with six decimals, so 1/3 loses digits on the way in; the reads
    // below compare with 0.333333f because 1.0f / 3.0f would be too far off.
    EXPECT_EQ (dict.getRoot()->getChildElement (5)->getAllSubText(), "0.333333");
    EXPECT_EQ (dict.getRoot()->getChildElement (7)->getAllSubText(), "1");

    EXPECT_EQ (dict.getString ("name"), "Bleach");
    EXPECT_EQ (dict.getInt ("count"), -3);
    EXPECT_FLOAT_EQ (dict.getFloat ("amount"), 0.333333f);
    EXPECT_TRUE (dict.getBool ("on"));
    // A missing key answers with an empty string or 0, which a caller cannot tell from a stored
    // empty or zero value.
    EXPECT_EQ (dict.getString ("missing"), "");
    EXPECT_EQ (dict.getInt ("missing"), 0);

    // Every pair answers by index (the bound is the number of pairs).
    EXPECT_EQ (dict.getStringAt (0), "Bleach");
    EXPECT_EQ (dict.getIntAt (1), -3);
    EXPECT_FLOAT_EQ (dict.getFloatAt (2), 0.333333f);
    EXPECT_TRUE (dict.getBoolAt (3));
    // With four pairs the valid indexes are 0 to 3; 4 and -1 probe just outside both ends and get
    // the default.
    EXPECT_EQ (dict.getStringAt (4), "");
    EXPECT_EQ (dict.getStringAt (-1), "");
    EXPECT_FALSE (dict.getBoolAt (4));
}

TEST (PlistDictionary, BooleanTextsAndKeyScanning)
{
    SxPlistDictionary dict;
    // The upper-case DICT tag must be accepted too. Keys c and d occur twice and the last key has
    // no value, which sets up the scanning cases below.
    ASSERT_TRUE (dict.loadFromText ("<plist><DICT>"
                                    "<key>a</key><string>TRUE</string>"
                                    "<key>b</key><string>True</string>"
                                    "<key>c</key><string>no</string>"
                                    "<key>c</key><string>false</string>"
                                    "<key>d</key><string>maybe</string>"
                                    "<key>d</key><string>1</string>"
                                    "<key>e</key><string>maybe</string>"
                                    "<key>last</key>"
                                    "</DICT></plist>"));

    EXPECT_TRUE (dict.getBool ("a"));
    EXPECT_TRUE (dict.getBool ("b"));
    EXPECT_FALSE (dict.getBool ("c")); // "no" is skipped, then "false"
    EXPECT_TRUE (dict.getBool ("d"));  // "maybe" is skipped, then "1"
    // The only value after "e" is not a recognised boolean text, so the search runs out and false
    // is the default.
    EXPECT_FALSE (dict.getBool ("e"));
    EXPECT_FALSE (dict.getBoolAt (2));        // "no"
    EXPECT_EQ (dict.getString ("last"), "");  // matched the last element: nothing follows
    // The walk meets the text TRUE in the value of "a" and returns the next element, which is the
    // key "b".
    EXPECT_EQ (dict.getString ("TRUE"), "b"); // value elements are matched as well
}

TEST (PlistDictionary, LoadingKeepsTheRootOnBadText)
{
    SxPlistDictionary dict;
    // This pair is the witness: it must survive each failed load and vanish after the first
    // successful one.
    dict.addString ("kept", "yes");

    // Three kinds of failure: markup that is never closed, well-formed markup with no dict in it,
    // and no text at all.
    EXPECT_FALSE (dict.loadFromText ("<plist><dict><key>x</key>"));
    EXPECT_FALSE (dict.loadFromText ("<plist><array/></plist>"));
    EXPECT_FALSE (dict.loadFromText (""));
    EXPECT_EQ (dict.getString ("kept"), "yes");

    // A bare dict without the plist wrapper loads as well. The new tree replaces the old one and
    // is not merged with it, so "kept" is gone.
    ASSERT_TRUE (dict.loadFromText ("<dict><key>k</key><string>v</string></dict>"));
    EXPECT_EQ (dict.getString ("k"), "v");
    EXPECT_EQ (dict.getString ("kept"), "");

    tw::test::TempFolder folder;
    EXPECT_FALSE (dict.loadFromFile (folder.file ("missing.plist")));
    // The file is remembered even though loading it failed, while the pairs stay those of the
    // previous load.
    EXPECT_EQ (dict.getFile(), folder.file ("missing.plist"));
    EXPECT_EQ (dict.getString ("k"), "v");
}

TEST (PlistDictionary, SavesTheDictAsTheDocumentElement)
{
    SxPlistDictionary dict;
    dict.addString ("name", "a&b");
    dict.addInteger ("n", 5);

    tw::test::TempFolder folder;
    const auto file = folder.file ("d.plist");
    ASSERT_TRUE (dict.saveToFile (file));

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Comparing the whole file pins the CRLF line ends, the two-space indent, the escaped
    // ampersand and the absence of a plist element around the dict.
    EXPECT_EQ (
        bytes.toString(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\r\n"
        "<dict>\r\n"
        "  <key>name</key>\r\n"
        "  <string>a&amp;b</string>\r\n"
        "  <key>n</key>\r\n"
        "  <integer>5</integer>\r\n"
        "</dict>\r\n");

    // A second, empty dictionary does the reading, so the values can only have come from the file.
    SxPlistDictionary back;
    ASSERT_TRUE (back.loadFromFile (file));
    EXPECT_EQ (back.getString ("name"), "a&b");
    EXPECT_EQ (back.getIntAt (1), 5);
}
