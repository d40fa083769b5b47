#include "imagecore/pixels/PlistText.h"
#include "imagecore/base/PartialFile.h"
#include "imagecore/base/Utf8Text.h"

#include <charconv>
#include <cstring>
#include <string>

namespace
{
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const char* const kCrLf = "\r\n";
constexpr int kLineWrapLength = 60;

// Characters written as themselves; everything else is an entity or a numeric reference.
bool isPlainXmlChar (juce::juce_wchar c) noexcept
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

    static const char plainPunctuation[] = " .,;:-()_+=?!$#@[]/|*%~{}'\\";
    return c > 0 && c < 128 && std::strchr (plainPunctuation, (int) c) != nullptr;
}

void appendEscaped (std::string& out, const juce::String& text, bool changeNewLines)
{
    auto p = text.getCharPointer();

    for (;;)
    {
        const auto c = (juce::uint32) p.getAndAdvance();

        if (c == 0)
            break;

        if (isPlainXmlChar ((juce::juce_wchar) c))
        {
            out += (char) c;
            continue;
        }

        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '\n':
        case '\r':
            if (! changeNewLines)
            {
                out += (char) c;
                break;
            }
            [[fallthrough]];
        default:
            out += "&#";
            out += std::to_string ((int) c);
            out += ';';
            break;
        }
    }
}

void appendUtf8 (std::string& out, const juce::String& text)
{
    out.append (text.toRawUTF8());
}

// indent < 0 selects the one-line layout. The rules (text children inline, an element child on
// its own line unless it follows text, attributes wrapped past 60 columns) are those every
// stored property list was written with.
void writeElement (std::string& out, const juce::XmlElement& element, int indent)
{
    if (indent >= 0)
        out.append ((size_t) indent, ' ');

    if (element.isTextElement())
    {
        appendEscaped (out, element.getText(), false);
        return;
    }

    out += '<';
    appendUtf8 (out, element.getTagName());

    const auto attributeIndent = (size_t) (indent + element.getTagName().length() + 1);
    int lineLength = 0;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        if (lineLength > kLineWrapLength && indent >= 0)
        {
            out += kCrLf;
            out.append (attributeIndent, ' ');
            lineLength = 0;
        }

        const auto start = out.size();
        out += ' ';
        appendUtf8 (out, element.getAttributeName (i));
        out += "=\"";
        appendEscaped (out, element.getAttributeValue (i), true);
        out += '"';
        lineLength += (int) (out.size() - start);
    }

    if (element.getNumChildElements() == 0)
    {
        out += "/>";
        return;
    }

    out += '>';
    bool lastWasText = false;

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            appendEscaped (out, child->getText(), false);
            lastWasText = true;
        }
        else
        {
            if (indent >= 0 && ! lastWasText)
                out += kCrLf;

            writeElement (out, *child, lastWasText ? 0 : (indent >= 0 ? indent + 2 : indent));
            lastWasText = false;
        }
    }

    if (indent >= 0 && ! lastWasText)
    {
        out += kCrLf;
        out.append ((size_t) indent, ' ');
    }

    out += "</";
    appendUtf8 (out, element.getTagName());
    out += '>';
}

juce::String toJuceString (const std::string& s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

std::string documentBytes (const juce::XmlElement& root, const juce::String& docTypeLine)
{
    std::string out;
    out += kDeclaration;
    out += kCrLf;
    out += kCrLf;

    if (docTypeLine.isNotEmpty())
    {
        appendUtf8 (out, docTypeLine);
        out += kCrLf;
    }

    writeElement (out, root, 0);
    out += kCrLf;
    return out;
}

bool startsWith (const char* p, const char* prefix) noexcept
{
    return std::strncmp (p, prefix, std::strlen (prefix)) == 0;
}

bool startsWithIgnoreCase (const char* p, const char* prefix) noexcept
{
    for (; *prefix != 0; ++p, ++prefix)
        if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) *p) != (juce::juce_wchar) *prefix)
            return false;

    return true;
}

// Only the entities the parser resolves by itself; anything else would send it to the
// document type for a definition.
bool isKnownEntityAt (const char* p) noexcept
{
    ++p; // the ampersand

    for (auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        if (startsWithIgnoreCase (p, name))
            return true;

    if (*p != '#')
        return false;

    ++p;
    const bool hex = (*p == 'x' || *p == 'X');

    if (hex)
        ++p;

    int digits = 0;

    for (; *p != ';'; ++p, ++digits)
    {
        const bool ok = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) >= 0
                            : (*p >= '0' && *p <= '9');

        if (! ok || digits >= 8)
            return false;
    }

    return digits > 0;
}

const char* skipPast (const char* p, const char* terminator) noexcept
{
    const auto* found = std::strstr (p, terminator);
    return found != nullptr ? found + std::strlen (terminator) : nullptr;
}

bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

const char* skipName (const char* p) noexcept
{
    while (isNameChar (*p))
        ++p;
    return p;
}

const char* skipTagSpace (const char* p) noexcept
{
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    return p;
}

// Reads a start tag exactly as the property lists are written: a name, then name="value" pairs.
// Anything looser (an unquoted value, a stray character) makes the framework parser stop mid-tag and
// read the rest as text, where it can loop for ever, so such a tag is refused here.
// Returns the character after the tag, or nullptr.
const char* scanStartTag (const char* p, bool& selfClosing) noexcept
{
    const auto* nameEnd = skipName (p + 1);

    if (nameEnd == p + 1)
        return nullptr;

    p = nameEnd;

    for (;;)
    {
        const auto* afterSpace = skipTagSpace (p);

        if (afterSpace[0] == '/' && afterSpace[1] == '>')
        {
            selfClosing = true;
            return afterSpace + 2;
        }

        if (afterSpace[0] == '>')
        {
            selfClosing = false;
            return afterSpace + 1;
        }

        if (afterSpace == p)
            return nullptr; // attributes must be set apart by white space

        const auto* attributeEnd = skipName (afterSpace);

        if (attributeEnd == afterSpace)
            return nullptr;

        p = skipTagSpace (attributeEnd);

        if (*p != '=')
            return nullptr;

        p = skipTagSpace (p + 1);
        const char quote = *p;

        if (quote != '"' && quote != '\'')
            return nullptr;

        for (++p; *p != quote; ++p)
            if (*p == 0 || (*p == '&' && ! isKnownEntityAt (p)))
                return nullptr;

        ++p;
    }
}

// A quick scan for what the framework parser cannot take safely, or would accept half-read.
bool isSafeToParse (const char* p) noexcept
{
    int depth = 0;
    bool sawElement = false;

    while (*p != 0)
    {
        if (*p == '&')
        {
            if (! isKnownEntityAt (p))
                return false;

            ++p;
            continue;
        }

        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))
            p = skipPast (p + 4, "-->");
        else if (startsWith (p, "<![CDATA["))
            p = skipPast (p + 9, "]]>");
        else if (startsWith (p, "<?"))
        {
            // Only in the prolog: the framework's parser loops for ever on a processing
            // instruction followed by text inside an element, and no property list has one there.
            if (sawElement)
                return false;
            p = skipPast (p + 2, "?>");
        }
        else if (startsWith (p, "<!"))
        {
            if (sawElement)
                return false; // a declaration inside the document
            // A document type or other declaration; an internal subset could declare entities.
            for (++p; *p != 0 && *p != '>'; ++p)
                if (*p == '[' || *p == '<')
                    return false;

            p = (*p == '>') ? p + 1 : nullptr;
        }
        else if (p[1] == '/')
        {
            if (--depth < 0)
                return false;

            p = skipPast (p + 2, ">");
        }
        else
        {
            if (depth == 0 && sawElement)
                return false; // a second document element

            bool selfClosing = false;
            p = scanStartTag (p, selfClosing);

            if (p == nullptr)
                return false;

            sawElement = true;

            if (! selfClosing && ++depth > kMaxPlistNestingDepth)
                return false;
        }

        if (p == nullptr)
            return false; // unterminated comment, section or declaration
    }

    return sawElement && depth == 0;
}
} // namespace

juce::String formatPlistNumber (double value)
{
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

juce::String createPlistDocumentText (const juce::XmlElement& root)
{
    return toJuceString (documentBytes (root, {}));
}

juce::String createPlistDocumentText (const juce::XmlElement& root, const juce::String& docTypeLine)
{
    return toJuceString (documentBytes (root, docTypeLine));
}

juce::String createPlistOneLineText (const juce::XmlElement& root)
{
    std::string out = kDeclaration;
    out += ' ';
    writeElement (out, root, -1);
    return toJuceString (out);
}

juce::Result writePlistDocumentFile (const juce::XmlElement& root, const juce::File& target,
                                     const juce::String& docTypeLine)
{
    const auto failure = [&target] (const juce::String& why)
    { return juce::Result::fail ("could not write " + target.getFullPathName() + (why.isEmpty() ? "" : ": " + why)); };
    // The framework's replace would report success over a folder without writing the file.
    if (target.isDirectory())
        return failure ("a folder has that name");

    const auto bytes = documentBytes (root, docTypeLine);
    PartialFile temp (target);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk())
            return failure (out.getStatus().getErrorMessage());

        const bool written = out.write (bytes.data(), bytes.size());
        out.flush();

        if (! written || out.getStatus().failed())
            return failure ("the disk may be full");
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return failure ({});
    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> parsePlistText (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto length = std::strlen (bytes);

    if (text.isEmpty() || length > kMaxPlistTextBytes || ! isValidUtf8 (bytes, length) || ! isSafeToParse (bytes))
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}
