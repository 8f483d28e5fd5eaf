/*
 * Writes XML text straight into a caller's string while tracking the open elements in open_, with
 * their names packed into names. Each open or textElement goes through beginChild, which finishes
 * the parent's start tag and puts the new tag on its own line. The '>' of a start tag is held back
 * until a first child arrives, so an element that gets none ends as "/>" in close. Calls must
 * nest: attributes come only straight after open, and each open needs one close.
 */
#include "data/XmlTextWriter.h"

#include <array>
#include <cstring>

namespace data
{
namespace
{
constexpr std::string_view newLine = "\r\n";
// An attribute that starts after this many characters of a tag's line goes on a line of its own.
constexpr size_t attributeWrapLength = 60;

// The characters written as they are; everything else is a reference.
constexpr std::array<bool, 256> makePlainCharacters()
{
    // Byte 0 and every byte from 128 up stay false, so a scan stops at the terminator and a
    // multi-byte UTF-8 sequence is decoded as one character.
    std::array<bool, 256> plain{};
    for (int c = 'a'; c <= 'z'; ++c)
        plain[(size_t) c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        plain[(size_t) c] = true;
    for (int c = '0'; c <= '9'; ++c)
        plain[(size_t) c] = true;
    for (const char c : std::string_view(" .,;:-()_+=?!$#@[]/|*%~{}'\\"))
        plain[(size_t) c] = true;
    return plain;
}

constexpr auto plainCharacters = makePlainCharacters();

// The toolkit's own test for a text its parser drops.
bool onlyWhitespace(const char* utf8)
{
    for (juce::CharPointer_UTF8 t(utf8); !t.isEmpty(); ++t)
        if (!t.isWhitespace())
            return false;
    return true;
}
} // namespace

void appendEscapedXml(std::string& out, const char* utf8, bool inAttribute)
{
    const char* at = utf8;
    for (;;)
    {
        const char* run = at;
        // No bounds check is needed, because plain[0] is false and the run always ends at the
        // terminating zero.
        while (plainCharacters[(juce::uint8) *at])
            ++at;
        out.append(run, (size_t) (at - run));
        if (*at == 0)
            return;

        // Decodes one whole UTF-8 character, so for example "é" becomes "&#233;" and a tab becomes
        // "&#9;".
        juce::CharPointer_UTF8 t(at);
        const auto c = t.getAndAdvance();
        at = t.getAddress();
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '\n' && !inAttribute)
            out += '\n';
        else
            out.append("&#").append(std::to_string((int) c)).append(";"); // a CR too: the parser reads a bare one as a line feed
    }
}

XmlTextWriter::XmlTextWriter(std::string& target) : out(target)
{
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").append(newLine).append(newLine);
}

void XmlTextWriter::beginChild(std::string_view name)
{
    size_t indent = 0;
    // The root gets indent 0 and no leading newline, because the constructor already wrote the
    // declaration and an empty line.
    if (!open_.empty())
    {
        auto& parent = open_.back();
        // The parent's start tag is still open for attributes, and its first child closes it.
        if (!parent.hasChildren)
            out += '>';
        parent.hasChildren = true;
        out.append(newLine);
        indent = parent.indent + 2;
    }
    out.append(indent, ' ');
    out.append("<").append(name);
    open_.push_back({names.size(), indent, 0, false});
    names.append(name);
}

std::string_view XmlTextWriter::nameOf(const Open& element) const
{
    return std::string_view(names).substr(element.nameStart);
}

void XmlTextWriter::open(std::string_view name) { beginChild(name); }

void XmlTextWriter::attribute(std::string_view name, int value)
{
    auto& element = open_.back();
    // With a tag "<tune" at indent 2, a wrapped attribute's line starts with 7 spaces, so its
    // leading space sits under the first attribute's.
    if (element.attributeLineLength > attributeWrapLength)
    {
        out.append(newLine);
        out.append(element.indent + nameOf(element).size() + 1, ' ');
        element.attributeLineLength = 0;
    }
    const auto start = out.size();
    out.append(" ").append(name).append("=\"").append(std::to_string(value)).append("\"");
    // Only attribute text is counted here, not the tag's own "<name".
    element.attributeLineLength += out.size() - start;
}

void XmlTextWriter::textElement(std::string_view name, const char* utf8)
{
    beginChild(name);
    out += '>';
    // The parser drops a text of nothing but white space, but keeps a character data section.
    if (*utf8 != 0 && onlyWhitespace(utf8))
        out.append("<![CDATA[").append(utf8).append("]]>");
    else
        appendEscapedXml(out, utf8, false);
    out.append("</").append(name).append(">");
    // beginChild has already marked the parent as having children, so only this child's name and
    // entry are dropped.
    names.resize(open_.back().nameStart);
    open_.pop_back();
}

void XmlTextWriter::close()
{
    // A copy is needed because pop_back destroys the element.
    const auto element = open_.back();
    open_.pop_back();
    if (!element.hasChildren)
    {
        out += "/>";
    }
    else
    {
        out.append(newLine);
        out.append(element.indent, ' ');
        out.append("</").append(nameOf(element)).append(">");
    }
    names.resize(element.nameStart);
    // Closing the root ends the document with a newline.
    if (open_.empty())
        out.append(newLine);
}
} // namespace data
