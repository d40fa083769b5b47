/*
 * Checks the property-list text form of SxPropertySet together with its typed setters, change
 * notifications, colour keys, image lists and child sets. Text is made from createPlistXml in an
 * indented document layout and a one-line layout, and reloadFrom parses such text into a fresh set
 * for comparison. Text that cannot be parsed gives a null pointer, not a partial tree. Image tests
 * also follow reference counts: a new image starts at one, and each set that lists it adds one, so
 * a test that created an image must give up its own reference or delete the image itself.
 */
#include <gtest/gtest.h>

#include "imagecore/pixels/PlistText.h"
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPropertySet.h"
#include "support/PropertySetPairs.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
// The XML object returned by createPlistXml lives until the end of the full expression, which is
// long enough for the text to be built from it.
std::string documentOf (const SxPropertySet& set)
{
    return createPlistDocumentText (*set.createPlistXml()).toStdString();
}

std::string oneLineOf (const SxPropertySet& set)
{
    return createPlistOneLineText (*set.createPlistXml()).toStdString();
}

// Uses EXPECT because ASSERT can only return from a void function. After a failed parse the caller
// gets an empty set, so its own checks fail as well instead of reading through a null pointer.
SxPropertySet reloadFrom (const std::string& text)
{
    SxPropertySet set;
    auto xml = parsePlistText (juce::String::fromUTF8 (text.data(), (int) text.size()));
    EXPECT_NE (xml, nullptr) << text;

    if (xml != nullptr)
        set.loadFromPlist (*xml);

    return set;
}

// Counts change notifications.
struct CountingSet : SxPropertySet
{
    int changes = 0;
    // The set calls this hook when its properties change, so the counter shows which calls really
    // altered something.
    void propertyChanged() override { ++changes; }
};
} // namespace

TEST (PropertySet, TypedSettersStoreTheirText)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The text has six significant digits with trailing zeros dropped. An exponent appears from a
    // million upwards and below 0.0001: 123456 stays plain while 1234567 becomes 1.23457e+06, and
    // 0.0001 stays plain while 0.00001 becomes 1e-05.
    const Case floats[] = {
        { 0.75f, "0.75" },
        { 1.0f / 3.0f, "0.333333" },
        { 83.0f, "83" },
        { 0.1f, "0.1" },
        { 1250000.0f, "1.25e+06" },
        { -0.5f, "-0.5" },
        { 0.00001f, "1e-05" },
        { 0.0001f, "0.0001" },
        { 123456.0f, "123456" },
        { 1234567.0f, "1.23457e+06" },
        { 0.0f, "0" },
        { 255.0f, "255" },
    };

    SxPropertySet set;

    for (const auto& c : floats)
    {
        set.setFloat ("f", c.value);
        EXPECT_EQ (set.getValue ("f"), c.text) << c.value;
    }

    set.setInt ("i", -42);
    set.setBool ("t", true);
    set.setBool ("n", false);
    set.setString ("s", "text");
    EXPECT_EQ (set.getValue ("i"), "-42");
    // Booleans are stored as the digits 1 and 0, which is what the integer-based reading further
    // down relies on.
    EXPECT_EQ (set.getValue ("t"), "1");
    EXPECT_EQ (set.getValue ("n"), "0");
    EXPECT_EQ (set.getValue ("s"), "text");

    // The framework reads the integer at the start of the text, so "true" reads as false.
    set.setString ("word", "true");
    // In both checks the default is the opposite of the expected answer, so falling back to it
    // would be noticed.
    EXPECT_FALSE (set.getBoolValue ("word", true));
    EXPECT_TRUE (set.getBoolValue ("t", false));
}

TEST (PropertySet, SettersKeepOrderAndNotifyOnlyOnChange)
{
    CountingSet set;
    set.setInt ("a", 1);
    set.setInt ("b", 2);
    set.setInt ("key", 3);
    set.setInt ("Key", 4); // keys are case-sensitive
    EXPECT_EQ (set.changes, 4);

    set.setInt ("a", 1); // same text: nothing happens
    EXPECT_EQ (set.changes, 4);

    set.setInt ("a", 5); // new text: replaced in place
    EXPECT_EQ (set.changes, 5);

    // An empty key is refused without a notification, and the list below shows that nothing was
    // stored for it.
    set.setString ("", "ignored");
    EXPECT_EQ (set.changes, 5);

    // The order is that of first insertion: "a" was changed last but stays in front.
    const std::vector<std::pair<std::string, std::string>> expected {
        { "a", "5" }, { "b", "2" }, { "key", "3" }, { "Key", "4" }
    };
    EXPECT_EQ (pairsOf (set), expected);
}

TEST (PropertySet, ColourUsesFourComponentKeys)
{
    SxPropertySet set;
    const juce::uint32 pixel = 0x40302010u; // alpha 0x10, red 0x20, green 0x30, blue 0x40
    set.setColour ("tint", pixel);

    // Each component is stored as decimal text, so 0x20 reads "32". Alpha sits in the lowest byte
    // of the pixel and blue in the highest.
    EXPECT_EQ (set.getValue ("tint.r"), "32");
    EXPECT_EQ (set.getValue ("tint.g"), "48");
    EXPECT_EQ (set.getValue ("tint.b"), "64");
    EXPECT_EQ (set.getValue ("tint.a"), "16");
    EXPECT_EQ (set.getAllProperties().getAllKeys()[0], "tint.r");
    EXPECT_EQ (set.getColour ("tint", 0), pixel);

    // Missing components come from the default; only the low 8 bits of a stored number count.
    SxPropertySet partial;
    partial.setInt ("c.g", 0x1ff);
    // Only green is stored: 0x1ff keeps its low 8 bits, 0xff, and replaces the 0xcc of the
    // default. Blue 0xdd, red 0xbb and alpha 0xaa come through from the default.
    EXPECT_EQ (partial.getColour ("c", 0xddccbbaau), 0xddffbbaau);
}

TEST (PropertySet, DocumentAndOneLineLayoutsAreExact)
{
    SxPropertySet set;
    set.setString ("Name", "Grunge");
    set.setFloat ("Amount", 0.75f);
    set.setString ("Empty", "");

    // Comparing the whole text fixes the spacing too: CR LF line ends, a blank line after the
    // declaration and two spaces per level. An empty value is written as a start and end tag, not
    // as <string/>.
    EXPECT_EQ (documentOf (set), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "\r\n"
                                 "<plist>\r\n"
                                 "  <dict>\r\n"
                                 "    <key>Name</key>\r\n"
                                 "    <string>Grunge</string>\r\n"
                                 "    <key>Amount</key>\r\n"
                                 "    <string>0.75</string>\r\n"
                                 "    <key>Empty</key>\r\n"
                                 "    <string></string>\r\n"
                                 "  </dict>\r\n"
                                 "</plist>\r\n");

    // The one-line layout has no line breaks or indents of its own; a single space separates the
    // declaration from the root.
    EXPECT_EQ (oneLineOf (set),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict><key>Name</key><string>Grunge</string>"
               "<key>Amount</key><string>0.75</string><key>Empty</key><string></string></dict></plist>");

    // The tag name passed in never changes the root.
    EXPECT_EQ (set.createPlistXml ("whatever")->getTagName(), "plist");
}

TEST (PropertySet, EmptySetWritesAnEmptyDict)
{
    SxPropertySet set;
    // Unlike an empty string value, a dict without entries is written in the short form.
    EXPECT_EQ (oneLineOf (set), "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict/></plist>");
    EXPECT_EQ (documentOf (set),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<plist>\r\n  <dict/>\r\n</plist>\r\n");
    EXPECT_EQ (reloadFrom (oneLineOf (set)).getAllProperties().size(), 0);
}

TEST (PropertySet, TextIsEscapedAndReadsBack)
{
    struct Case
    {
        const char* value;
        const char* written;
    };
    // Besides the usual XML characters, the writer turns ^, the backquote, tab, 0x7f and
    // everything outside ASCII into decimal references: the euro sign, U+20AC, becomes &#8364;. A
    // line feed and the other punctuation shown here stay as they are.
    const Case cases[] = {
        { "a\"b&c<d>e", "a&quot;b&amp;c&lt;d&gt;e" },
        { "x^y`z", "x&#94;y&#96;z" },
        { "tab\there", "tab&#9;here" },
        { "caf\xc3\xa9 \xe2\x82\xac", "caf&#233; &#8364;" },
        { "line\nnext", "line\nnext" },
        { "it's [ok] {1} ~/@#$%*|\\", "it's [ok] {1} ~/@#$%*|\\" },
        { "\x7f", "&#127;" },
    };

    for (const auto& c : cases)
    {
        SxPropertySet set;
        const auto value = juce::String::fromUTF8 (c.value);
        // The key contains ^ so that keys are shown to go through the same escaping as values.
        set.setString ("k^", value);
        const auto text = oneLineOf (set);
        EXPECT_NE (text.find (std::string ("<string>") + c.written + "</string>"), std::string::npos) << text;
        EXPECT_NE (text.find ("<key>k&#94;</key>"), std::string::npos);

        // References have to be undone the same way in both layouts, whatever white space the
        // layout adds around the elements.
        for (const auto& layout : { text, documentOf (set) })
        {
            auto back = reloadFrom (layout);
            EXPECT_EQ (back.getValue ("k^"), value) << c.written;
        }
    }
}

TEST (PropertySet, WhiteSpaceOnlyValuesReadBackEmpty)
{
    // Text that is only white space is dropped by the reader (a limit of the text form); white
    // space around other text is kept.
    SxPropertySet set;
    set.setString ("space", " ");
    set.setString ("padded", "  x \n ");

    for (const auto& text : { oneLineOf (set), documentOf (set) })
    {
        auto back = reloadFrom (text);
        // The key has to survive even though its value is lost. The "missing" default in the next
        // check would show up if the key had gone too.
        EXPECT_TRUE (back.containsKey ("space"));
        EXPECT_EQ (back.getValue ("space", "missing"), "");
        EXPECT_EQ (back.getValue ("padded"), "  x \n ");
    }
}

TEST (PropertySet, CarriageReturnReadsBackAsLineFeed)
{
    // CR is written unchanged, and XML readers fold line ends: a known limit of the text form.
    SxPropertySet set;
    set.setString ("k", "a\r\nb\rc");
    // The writer still has both carriage returns here, so the change happens on reading: the CR LF
    // pair and the lone CR each become one line feed.
    EXPECT_NE (oneLineOf (set).find ("a\r\nb\rc"), std::string::npos);
    EXPECT_EQ (reloadFrom (oneLineOf (set)).getValue ("k"), "a\nb\nc");
}

TEST (PropertySet, LoadingAcceptsOtherElementNamesAndOddLists)
{
    // The value is the text of whatever element follows the key, so integer and real work like
    // string. The white space between the elements must not be taken for content.
    auto set = reloadFrom ("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>count</key>\n\t<integer>12</integer>\n"
                           "\t<key>ratio</key>\n\t<real>0.5</real>\n"
                           "\t<key>dup</key>\n\t<string>first</string>\n"
                           "\t<key>other</key>\n\t<string>o</string>\n"
                           "\t<key>dup</key>\n\t<string>last</string>\n"
                           "\t<key>lonely</key>\n"
                           "</dict>\n</plist>\n");

    // A repeated key keeps the place of its first appearance but takes the last value, and a key
    // with nothing after it gets an empty value.
    const std::vector<std::pair<std::string, std::string>> expected {
        { "count", "12" }, { "ratio", "0.5" }, { "dup", "last" }, { "other", "o" }, { "lonely", "" }
    };
    EXPECT_EQ (pairsOf (set), expected);
    EXPECT_EQ (set.getIntValue ("count"), 12);
    EXPECT_DOUBLE_EQ (set.getDoubleValue ("ratio"), 0.5);
}

TEST (PropertySet, LoadingReplacesPropertiesButKeepsImagesAndChildren)
{
    SxPropertySet set;
    set.setString ("old", "1");
    auto* image = new SxImageRgbaBytes (1, 1);
    set.addImage (image, "kept");
    // The set is now the only owner of the image. The raw pointer stays valid as long as the set
    // lists it, which the comparison after loading depends on.
    image->decReferenceCount();
    SxPropertySet child;
    child.setInt ("c", 1);
    set.addChildSet (child, "child");

    // A second set loads the same XML only to count the notifications.
    CountingSet probe;
    auto xml = parsePlistText ("<plist><dict><key>new</key><string>2</string></dict></plist>");
    ASSERT_NE (xml, nullptr);
    set.loadFromPlist (*xml);
    probe.loadFromPlist (*xml);

    EXPECT_FALSE (set.containsKey ("old"));
    EXPECT_EQ (set.getValue ("new"), "2");
    // Comparing pointers shows that the very same image object is still listed, not an equal one.
    EXPECT_EQ (set.getImage ("kept"), image);
    EXPECT_EQ (set.getChildSet ("child").getIntValue ("c"), 1);
    // Replacing the properties counts as one change for the whole load.
    EXPECT_EQ (probe.changes, 1);

    // A root without any child element leaves no properties and does not notify.
    CountingSet empty;
    empty.setInt ("x", 1);
    // Setting x has already notified once, so the counter is put back to measure the load alone.
    empty.changes = 0;
    empty.loadFromPlist (juce::XmlElement ("plist"));
    EXPECT_EQ (empty.getAllProperties().size(), 0);
    EXPECT_EQ (empty.changes, 0);
}

TEST (PropertySet, ImageListsCountReferences)
{
    // The test keeps its own reference to all three images until the end, so the counts below are
    // one more than the number of sets listing them.
    auto* a = new SxImageRgbaBytes (2, 2);
    auto* b = new SxImageRgbaBytes (2, 2);
    auto* m = new SxImageAlphaByte (2, 2);

    {
        SxPropertySet set;
        set.addImage (a, "p");
        set.addImage (b, "p");      // same path: the first one stays
        set.addAlphaImage (m, "p"); // the alpha list has its own paths
        EXPECT_EQ (a->getReferenceCount(), 2);
        EXPECT_EQ (b->getReferenceCount(), 1);
        EXPECT_EQ (m->getReferenceCount(), 2);
        EXPECT_EQ (set.getImage ("p"), a);
        // Image paths are case-sensitive, like property keys.
        EXPECT_EQ (set.getImage ("P"), nullptr);
        EXPECT_EQ (set.getAlphaImage ("p"), m);

        {
            // Copying a set shares its images instead of duplicating the pixels, so each listed
            // image gains one reference.
            SxPropertySet copy (set);
            EXPECT_EQ (a->getReferenceCount(), 3);
            EXPECT_EQ (m->getReferenceCount(), 3);

            SxPropertySet assigned;
            assigned.addImage (b, "q");
            // Assignment gives up the old list and takes over the new one. b falls back to the
            // test's reference alone, while a is held by the test, set, copy and assigned, which
            // makes 4.
            assigned = copy;
            EXPECT_EQ (a->getReferenceCount(), 4);
            EXPECT_EQ (b->getReferenceCount(), 1);
            EXPECT_EQ (assigned.getImage ("q"), nullptr);

            // If the old images were released before the others were taken, assigning a set to
            // itself could drop a reference it still needs.
            assigned = assigned; // self-assignment changes nothing
            EXPECT_EQ (a->getReferenceCount(), 4);
        }

        // copy and assigned have left their scope, and each returned its reference.
        EXPECT_EQ (a->getReferenceCount(), 2);
        // Removing an image that is not listed must not touch its count; b still has the test's
        // reference and is deleted at the end.
        set.removeImage (b); // not listed
        set.removeImage (a);
        EXPECT_EQ (a->getReferenceCount(), 1);
        EXPECT_EQ (set.getNumImages(), 0);
    }

    // m was still listed when the set was destroyed, so this shows that the destructor releases
    // what it holds.
    EXPECT_EQ (m->getReferenceCount(), 1);
    // With a single reference left for each image, no set can reach them any more and the test may
    // delete them directly.
    delete a;
    delete b;
    delete m;
}

TEST (PropertySet, ChildSetsAreCopiesAndStayOutOfPersistentForms)
{
    SxPropertySet set;
    SxPropertySet first, second;
    first.setInt ("v", 1);
    second.setInt ("v", 2);
    set.addChildSet (first, "c");
    set.addChildSet (second, "c");
    first.setInt ("v", 3);

    EXPECT_EQ (set.getNumChildSets(), 1);
    // 1 is the only right answer: 2 would mean that a second child under the same path replaced
    // the first, and 3 that the set shared the caller's object instead of taking a copy.
    EXPECT_EQ (set.getChildSet ("c").getIntValue ("v"), 1);
    // An unknown path gives an empty set, so callers need no null check.
    EXPECT_EQ (set.getChildSet ("missing").getAllProperties().size(), 0);

    auto copy = set.getChildSet ("c");
    copy.setInt ("v", 9);
    // Changing the set that was taken out does not reach the stored child.
    EXPECT_EQ (set.getChildSet ("c").getIntValue ("v"), 1);

    EXPECT_EQ (oneLineOf (set), "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict/></plist>");
    size_t size = 0;
    set.createBinaryBlock (size);
    // Four bytes are the pair count alone, so the child adds nothing to the binary form either.
    EXPECT_EQ (size, 4u);
}

TEST (PropertySet, NestedSetsAreStoredAsOneLineText)
{
    SxPropertySet inner;
    inner.setFloat ("Amount", 0.5f);
    SxPropertySet outer;
    // Unlike addChildSet, this stores the inner set as an ordinary string property, which is why
    // it does reach the text and binary forms.
    outer.setChildPlist ("EffectDictionary0", inner);

    EXPECT_EQ (
        outer.getValue ("EffectDictionary0"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict><key>Amount</key><string>0.5</string></dict></plist>");

    // The framework-style XML setter gives the same text, with the declaration.
    SxPropertySet viaSetter;
    // The temporary XML lives until the call returns, so the stored text must be produced during
    // the call.
    viaSetter.setValue ("EffectDictionary0", inner.createPlistXml().get());
    EXPECT_EQ (viaSetter.getValue ("EffectDictionary0"), outer.getValue ("EffectDictionary0"));

    // Nested text is escaped inside the outer document and comes back whole.
    const auto document = documentOf (outer);
    // Escaping keeps the inner markup from being parsed as part of the outer tree.
    EXPECT_NE (document.find ("<string>&lt;?xml version=&quot;1.0&quot;"), std::string::npos);
    auto reloaded = reloadFrom (document);
    // This takes two parses: loading the outer document restores the inner text, and getChildPlist
    // then parses that text into a set.
    EXPECT_EQ (reloaded.getChildPlist ("EffectDictionary0").getValue ("Amount"), "0.5");
    ASSERT_NE (reloaded.getXmlValue ("EffectDictionary0"), nullptr);

    // Missing or unparsable nested text gives an empty set.
    outer.setString ("broken", "<plist><dict>");
    EXPECT_EQ (outer.getChildPlist ("broken").getAllProperties().size(), 0);
    EXPECT_EQ (outer.getChildPlist ("missing").getAllProperties().size(), 0);
    // The two getters report absence differently: getXmlValue gives a null pointer, getChildPlist
    // an empty set.
    EXPECT_EQ (outer.getXmlValue ("missing"), nullptr);

    // A null element stores an empty value instead of leaving the key out, so the default "x" is
    // not used below.
    outer.setValue ("none", (const juce::XmlElement*) nullptr);
    EXPECT_TRUE (outer.containsKey ("none"));
    EXPECT_EQ (outer.getValue ("none", "x"), "");
}

TEST (PropertySet, MalformedTextIsRefused)
{
    // This gives 100000 start tags without an end tag. A reader that recursed once per element
    // could exhaust the stack here, so the refusal has to come as an ordinary null result.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    // The groups are text that is no XML, missing ends, unknown or self-declared entities, a
    // surplus end tag and bytes that are not UTF-8. Declaring an entity is enough for refusal,
    // even one that expands to a plain "x". Among the bytes, 0xff never occurs in UTF-8, 0xe9
    // needs two continuation bytes, and 0xed 0xa0 0x80 would encode the surrogate U+D800.
    const std::string cases[] = {
        "",
        "not xml at all",
        "<plist><dict><key>a</key><string>b</string></dict>",
        "<plist><dict><key>a</key><string>b</str",
        "<plist><dict><key>a&bogus;</key><string>b</string></dict></plist>",
        "<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><dict><key>&e;</key><string/></dict></plist>",
        "<!DOCTYPE plist [<!ENTITY a \"&a;&a;\">]><plist><dict><key>&a;</key></dict></plist>",
        "<plist><!-- unterminated <dict/></plist>",
        "<plist><![CDATA[ unterminated </plist>",
        "<plist><dict><key>a</key></dict>",
        "<plist><dict></dict></plist></plist>",
        "<plist><dict><key>a</key><string>b</string></dict></plist",
        deep,
        "<?xml version=\"1.0\"",
        "<plist><dict><key>a\xff</key><string>b</string></dict></plist>",
        "<plist><dict><key>a</key><string>\xe9\xe9</string></dict></plist>",
        "<plist><dict><key>a</key><string>\xed\xa0\x80</string></dict></plist>",
        // Loose start tags that stop the framework reader mid-tag; the text after one used to
        // send it round for ever.
        "<P><V name=l\"x/S<?=?>\ne\" val=\"1\"/></P>",
        "<P><V name=\"a\"val=\"1\"/></P>",
        "<P><V name/></P>",
        "<P><V name=\"a\" %/></P>",
        "<P>< V/></P>",
    };

    // The message is cut to 80 characters, or a failure of the deep case would print 300000.
    for (const auto& text : cases)
        EXPECT_EQ (parsePlistText (juce::String::fromUTF8 (text.data(), (int) text.size())), nullptr)
            << text.substr (0, 80);

    // Nesting within the limit and the predefined and numeric entities are fine.
    std::string nested = "<plist>";
    // With the root this makes 41 open elements, and here each one is closed again.
    for (int i = 0; i < 40; ++i)
        nested += "<a>";
    for (int i = 0; i < 40; ++i)
        nested += "</a>";
    nested += "</plist>";
    EXPECT_NE (parsePlistText (nested), nullptr);
    EXPECT_NE (parsePlistText ("<p a=\"&amp;&#65;&#x42;\"><d>&lt;&gt;&quot;&apos;</d></p>"), nullptr);
    // Strictness about start tags must not go too far: spaces around the equals sign, single
    // quotes, angle brackets inside a quoted value and a line break before the end are all
    // accepted.
    EXPECT_NE (parsePlistText ("<p\ta = 'x<y>' b=\"\"\r\n/>"), nullptr);
}

TEST (PropertySet, ImagesTravelThroughTheText)
{
    auto* first = new SxImageRgbaBytes (2, 1);
    first->setPixel (0x11223344u, 0, 0);
    first->setPixel (0xff000080u, 1, 0);
    // An image without any pixels is a valid entry and must come back as an image of width 0, not
    // as a missing one.
    auto* second = new SxImageRgbaBytes (0, 0);
    auto* mask = new SxImageAlphaByte (3, 2);
    // One byte that differs from the rest of the 3 by 2 mask is enough to show that the data
    // arrives in its place.
    mask->pixels[4] = 200;

    SxPropertySet set;
    set.setString ("before", "b");
    set.addImage (first, "layers/first");
    set.addImage (second, "empty");
    set.addAlphaImage (mask, "mask");
    // From here on the set alone keeps the images alive. The raw pointers are used again below and
    // depend on it still being in scope.
    first->decReferenceCount();
    second->decReferenceCount();
    mask->decReferenceCount();

    const auto text = documentOf (set);
    // The set's own properties never receive image keys.
    EXPECT_EQ (set.getAllProperties().size(), 1);

    auto back = reloadFrom (text);
    EXPECT_EQ (back.getNumImages(), 2);
    EXPECT_EQ (back.getNumAlphaImages(), 1);
    // The counts remain in the loaded set as ordinary properties, whereas the keys that carried
    // the individual images are taken out again, as the loop below checks.
    EXPECT_EQ (back.getValue ("propertyImageCount"), "2");
    EXPECT_EQ (back.getValue ("propertyAlphaImageCount"), "1");

    for (const char* key :
         { "propertyImage0", "propertyImage1", "propertyPath0", "propertyPath1", "propertyImage0_data",
           "propertyImage1_data", "propertyAlphaImage0_data", "propertyAlphaPath0" })
        EXPECT_FALSE (back.containsKey (key)) << key;

    auto* loaded = back.getImage ("layers/first");
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->hasSamePixels (*first));
    // The reading code must hand over its own reference; a count of 2 would mean that the image is
    // never freed.
    EXPECT_EQ (loaded->getReferenceCount(), 1);
    ASSERT_NE (back.getImage ("empty"), nullptr);
    EXPECT_EQ (back.getImage ("empty")->width, 0);
    ASSERT_NE (back.getAlphaImage ("mask"), nullptr);
    EXPECT_EQ (back.getAlphaImage ("mask")->pixels[4], 200);

    // Writing the loaded set again gives the same counts; the count keys keep the places they
    // had, so the image keys now follow both of them.
    const auto again = documentOf (back);
    EXPECT_NE (again, text);
    auto third = reloadFrom (again);
    EXPECT_EQ (third.getValue ("propertyImageCount"), "2");
    EXPECT_EQ (third.getNumImages(), 2);
    EXPECT_EQ (third.getNumAlphaImages(), 1);
    ASSERT_NE (third.getImage ("layers/first"), nullptr);
    EXPECT_TRUE (third.getImage ("layers/first")->hasSamePixels (*first));
    // The order has settled after one reload: the count keys now have fixed places, so a further
    // trip reproduces the text exactly.
    EXPECT_EQ (documentOf (third), again);

    // Loading into a set that already files an image under one of the paths keeps that image.
    SxPropertySet holder;
    auto* existing = new SxImageRgbaBytes (5, 5);
    holder.addImage (existing, "layers/first");
    existing->decReferenceCount();
    auto xml = parsePlistText (text);
    ASSERT_NE (xml, nullptr);
    holder.loadFromPlist (*xml);
    // The two images are the one already filed and the loaded "empty". The loaded image for the
    // occupied path is not added, in line with addImage keeping the first one under a path.
    EXPECT_EQ (holder.getNumImages(), 2);
    EXPECT_EQ (holder.getImage ("layers/first"), existing);
}

TEST (PropertySet, EveryValueTypeRoundTripsThroughBothLayouts)
{
    SxPropertySet inner;
    // This text is escaped twice, once in the nested list and again when that list becomes a value
    // of the outer one: < turns into &lt; and then into &amp;lt;.
    inner.setString ("deep", "<&>");

    SxPropertySet set;
    set.setString ("string", juce::String::fromUTF8 ("Caf\xc3\xa9 & \"friends\"\t^`"));
    set.setString ("empty", "");
    set.setInt ("int", -2147483647);
    // Six digits hold this value completely, so the stored text reads back as the same float. 1.0f
    // / 3.0f would lose its further digits.
    set.setFloat ("float", 0.333333f);
    set.setFloat ("large", 1.25e6f);
    set.setFloat ("tiny", 1e-5f);
    set.setBool ("true", true);
    set.setBool ("false", false);
    set.setColour ("colour", 0xc0ff8001u);
    set.setChildPlist ("nested", inner);

    for (const auto& text : { oneLineOf (set), documentOf (set) })
    {
        auto back = reloadFrom (text);
        // Comparing pairs checks the order as well as the stored text; the typed getters below
        // then check that the text can still be interpreted.
        EXPECT_EQ (pairsOf (back), pairsOf (set));
        EXPECT_EQ (back.getIntValue ("int"), -2147483647);
        EXPECT_FLOAT_EQ ((float) back.getDoubleValue ("float"), 0.333333f);
        EXPECT_FLOAT_EQ ((float) back.getDoubleValue ("large"), 1.25e6f);
        EXPECT_FLOAT_EQ ((float) back.getDoubleValue ("tiny"), 1e-5f);
        EXPECT_TRUE (back.getBoolValue ("true", false));
        EXPECT_FALSE (back.getBoolValue ("false", true));
        EXPECT_EQ (back.getColour ("colour", 0), 0xc0ff8001u);
        EXPECT_EQ (back.getChildPlist ("nested").getValue ("deep"), "<&>");
        // Writing the reloaded set must give the same document, whichever layout it was read from.
        EXPECT_EQ (documentOf (back), documentOf (set));
    }
}

TEST (PropertySet, ImagesReachTheStreamFormAsNestedText)
{
    // The stream form carries properties only, so images travel as a nested property list.
    auto* photo = new SxImageRgbaBytes (3, 2);
    photo->fill (0x11223344u);
    auto* empty = new SxImageRgbaBytes (0, 0);
    auto* mask = new SxImageAlphaByte (0, 0);

    SxPropertySet withImages;
    withImages.addImage (photo, "photo");
    withImages.addImage (empty, "empty");
    withImages.addAlphaImage (mask, "mask");
    // withImages now owns all three images, and it has to outlive the comparison with photo at the
    // end.
    photo->decReferenceCount();
    empty->decReferenceCount();
    mask->decReferenceCount();

    SxPropertySet outer;
    // This turns the images into the text of a single string property, which the stream form can
    // carry.
    outer.setChildPlist ("images", withImages);

    juce::MemoryOutputStream out;
    outer.writeToStream (out);
    // The input stream reads directly from the buffer of out, so out must not be written to or
    // destroyed before reading is done.
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    SxPropertySet read;
    read.readFromStream (in);

    // Only this call parses the nested text and rebuilds the images; the set read from the stream
    // holds just the string.
    auto back = read.getChildPlist ("images");
    ASSERT_NE (back.getImage ("photo"), nullptr);
    EXPECT_TRUE (back.getImage ("photo")->hasSamePixels (*photo));
    ASSERT_NE (back.getImage ("empty"), nullptr);
    // Images of size zero must survive this longer route too, in the alpha list as well as in the
    // colour list.
    EXPECT_EQ (back.getImage ("empty")->width, 0);
    ASSERT_NE (back.getAlphaImage ("mask"), nullptr);
    EXPECT_EQ (back.getAlphaImage ("mask")->width, 0);
}
