#pragma once
#include <JuceHeader.h>
#include <memory>

// The text form of property lists. Stored presets, state records and nested layer settings are
// compared and diffed as text, so the bytes must never depend on the framework's own XML writer
// or number formatting: everything that turns a property-list tree into text goes through here.

// A number in general notation with six significant digits ("%g"): 0.75, 0.333333, 83, 1e-05,
// 1.25e+06. Independent of the C locale.
juce::String formatPlistNumber (double value);

// Document layout: declaration, an empty line, two spaces of indentation per level, CR LF after
// every line including the last.
juce::String createPlistDocumentText (const juce::XmlElement& root);

// Like the document layout, with a document type line after the empty line.
juce::String createPlistDocumentText (const juce::XmlElement& root, const juce::String& docTypeLine);

// One-line layout: declaration, one space, the elements without any line break or indentation.
juce::String createPlistOneLineText (const juce::XmlElement& root);

// Writes the document layout (optionally with a document type line) to a temporary file beside
// the target and moves it over the target. A failure names the target, which is left untouched.
juce::Result writePlistDocumentFile (const juce::XmlElement& root, const juce::File& target,
                                     const juce::String& docTypeLine = {});

// Parses property-list text with the framework's parser, after refusing text that parser cannot
// take safely or would quietly accept half-read: element nesting deeper than any property list
// needs (its parser recurses), entity references other than the predefined and numeric ones (it
// would expand entities declared in an internal document type), and unbalanced or unterminated
// tags, comments and sections, processing instructions and declarations after the document element
// has begun, malformed UTF-8, and text longer than kMaxPlistTextBytes. Null
// for anything that is not a well-formed document. Text that is only white space is dropped,
// inside elements too.
std::unique_ptr<juce::XmlElement> parsePlistText (const juce::String& text);

// The nesting limit used by parsePlistText.
constexpr int kMaxPlistNestingDepth = 64;

// The longest text parsePlistText takes (in UTF-8 bytes). Projects carry their pictures as text,
// so this is generous; it only keeps a hostile file from making the parser's tree many times
// larger than memory allows.
constexpr size_t kMaxPlistTextBytes = (size_t) 512 * 1024 * 1024;
