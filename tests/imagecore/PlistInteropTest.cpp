// Our property-list text against a reader and a writer no one here wrote: Python's plistlib.
#include <gtest/gtest.h>

#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "support/TestSupport.h"

namespace
{
// An absolute path keeps the tests independent of the search path and lets havePlistlib() test for
// the file before starting anything.
const juce::File python ("/usr/bin/python3");

// Runs python with a script; returns its standard output, or sets ok to false.
juce::String runPython (const juce::String& script, bool& ok)
{
    juce::ChildProcess process;
    // The script travels as one argument of its own, so it needs no shell quoting. Only standard
    // output is captured, which keeps Python's error messages out of the JSON that a test parses.
    ok = process.start (juce::StringArray { python.getFullPathName(), "-c", script }, juce::ChildProcess::wantStdOut);

    if (! ok)
        return {};

    // Read to the end before asking for the exit code: the read lasts until the script closes its
    // output, whereas the code means little while the script still runs.
    const auto output = process.readAllProcessOutput();
    ok = process.getExitCode() == 0;
    return output;
}

bool havePlistlib()
{
    if (! python.existsAsFile())
        return false;

    // A trial import shows whether the modules can be loaded; json is included because the reading
    // test prints its result with it.
    bool ok = false;
    runPython ("import plistlib, json", ok);
    return ok;
}

// This has to be a macro: GTEST_SKIP() returns from the function it stands in, so inside a helper
// it would leave the helper and the test would carry on.
#define SKIP_WITHOUT_PLISTLIB()                                                                                        \
    if (! havePlistlib())                                                                                              \
    GTEST_SKIP() << "/usr/bin/python3 with plistlib is not available"

// Builds a Python string literal from a path: an apostrophe in it, as in /tmp/it's, becomes \' so
// that it does not end the literal early.
juce::String quoted (const juce::File& f)
{
    return "'" + f.getFullPathName().replace ("'", "\\'") + "'";
}
} // namespace

TEST (PlistInterop, PlistlibReadsOurText)
{
    SKIP_WITHOUT_PLISTLIB();

    SxPropertySet inner;
    inner.setFloat ("Amount", 0.5f);

    SxPropertySet set;
    // The strings cover what can get lost between writer and reader: markup characters, both kinds
    // of quote, tabs, line breaks, empty text, and characters of two, three and four UTF-8 bytes.
    set.setString ("plain", "Grunge 01");
    set.setString ("markup", "a\"b&c<d>e'f");
    set.setString ("accents", juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8"));
    set.setString ("controls", "tab\there^`x");
    set.setString ("lines", "one\ntwo");
    set.setString ("", "never stored");
    set.setString ("empty", "");
    set.setInt ("int", -7);
    set.setFloat ("float", 1250000.0f);
    set.setBool ("bool", true);
    set.setColour ("tint", 0x11223344u);
    set.setChildPlist ("EffectDictionary0", inner);

    auto* image = new SxImageRgbaBytes (2, 2);
    image->fill (0x80402010u);
    set.addImage (image, "source");
    // The test gives up its own reference only after handing the image over, and does not use the
    // pointer again.
    image->decReferenceCount();

    tw::test::TempFolder folder;
    // One element tree feeds both layouts and also supplies the expected values, so a mismatch
    // points at the text and not at how the set was turned into elements.
    const auto xml = set.createPlistXml();

    for (bool document : { true, false })
    {
        const auto file = folder.file (document ? "doc.plist" : "line.plist");
        // The two false flags ask for UTF-8 without a byte order mark, and nullptr leaves the line
        // ends as they are, so Python reads exactly the text that was produced.
        ASSERT_TRUE (file.replaceWithText (document ? createPlistDocumentText (*xml) : createPlistOneLineText (*xml),
                                           false, false, nullptr));

        bool ok = false;
        // The script prints a list of [key, value] pairs instead of a JSON object, so the order
        // can be checked as well. It writes UTF-8 bytes straight to the output buffer, which keeps
        // accents independent of the locale.
        const auto output =
            runPython ("import plistlib, json, sys\n"
                       "d = plistlib.load(open(" +
                           quoted (file) +
                           ", 'rb'))\n"
                           "sys.stdout.buffer.write(json.dumps(list(d.items()), ensure_ascii=False).encode('utf-8'))\n",
                       ok);
        ASSERT_TRUE (ok) << output;

        const auto parsed = juce::JSON::parse (output);
        ASSERT_TRUE (parsed.isArray()) << output;

        // Same keys, in the same order, with the same values as the element tree holds.
        const auto* dict = xml->getFirstChildElement();
        // Keys and values alternate among the children, so pair i is read from children 2 * i and
        // 2 * i + 1.
        const int pairs = dict->getNumChildElements() / 2;
        ASSERT_EQ (parsed.size(), pairs);

        for (int i = 0; i < pairs; ++i)
        {
            const auto key = dict->getChildElement (2 * i)->getAllSubText();
            const auto value = dict->getChildElement (2 * i + 1)->getAllSubText();
            EXPECT_EQ (parsed[i][0].toString(), key);
            EXPECT_EQ (parsed[i][1].toString(), value) << key;
        }

        // "accents" was the third key set, hence index 2. This compares with the set itself, where
        // the loop compared with the element tree.
        EXPECT_EQ (set.getValue ("accents"), parsed[2][1].toString());
    }
}

TEST (PlistInterop, PlistWrittenByPlistlibLoads)
{
    SKIP_WITHOUT_PLISTLIB();

    tw::test::TempFolder folder;
    const auto file = folder.file ("python.plist");
    bool ok = false;
    // Backslashes are doubled so that Python, not C++, interprets the escapes. Without
    // sort_keys=False plistlib would sort the keys and "Accents" would come first, not "Name".
    const auto output =
        runPython ("import plistlib\n"
                   "d = {'Name': 'Worn Pop', 'Markup': 'a<b>&\"c\"', 'Accents': 'caf\\u00e9 \\u20ac',\n"
                   "     'Lines': 'one\\ntwo', 'Tab': 'x\\ty', 'Count': 12, 'Ratio': 0.25, 'Empty': ''}\n"
                   "with open(" +
                       quoted (file) +
                       ", 'wb') as f:\n"
                       "    plistlib.dump(d, f, sort_keys=False)\n",
                   ok);
    ASSERT_TRUE (ok) << output;

    const auto xml = parsePlistText (file.loadFileAsString());
    ASSERT_NE (xml, nullptr);
    SxPropertySet set;
    set.loadFromPlist (*xml);

    // All eight pairs must arrive, the one with the empty value included.
    EXPECT_EQ (set.getAllProperties().size(), 8);
    EXPECT_EQ (set.getAllProperties().getAllKeys()[0], "Name");
    EXPECT_EQ (set.getValue ("Name"), "Worn Pop");
    EXPECT_EQ (set.getValue ("Markup"), "a<b>&\"c\"");
    EXPECT_EQ (set.getValue ("Accents"), juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac"));
    EXPECT_EQ (set.getValue ("Lines"), "one\ntwo");
    EXPECT_EQ (set.getValue ("Tab"), "x\ty");
    // plistlib writes these two as integer and real elements, not strings, so they test the
    // reading of typed values. 0.25 is exact in binary and survives the text form unchanged.
    EXPECT_EQ (set.getIntValue ("Count"), 12);
    EXPECT_DOUBLE_EQ (set.getDoubleValue ("Ratio"), 0.25);
    // Presence is tested here because an empty text would not show that the pair was loaded.
    EXPECT_TRUE (set.containsKey ("Empty"));
}
