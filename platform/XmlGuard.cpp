#include "platform/XmlGuard.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_set>

namespace ostrel::platform
{
namespace
{
/** The parser's name characters below 0x80 (its table): letters, digits,
    '_', '-', ':' and '.'. Above that it asks the locale, so those bytes are
    refused wherever a name could continue. */
bool isNameChar (unsigned char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

bool isPlainSpace (unsigned char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

/** Bytes whose whitespace-ness the parser takes from the locale. */
bool isLocaleDependent (unsigned char c) noexcept
{
    return c >= 0x7F || (c < ' ' && !isPlainSpace (c));
}

/** Well-formed UTF-8 only: the parser decodes an over-long form such as
    C0 BC as the character '<', which a byte scan would take for text. */
bool isStrictUtf8 (std::string_view text) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.data());
    const std::size_t size = text.size();

    for (std::size_t i = 0; i < size;)
    {
        const unsigned char lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        std::uint32_t codePoint = 0, smallest = 0;

        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, codePoint = lead & 0x1Fu, smallest = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, codePoint = lead & 0x0Fu, smallest = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, codePoint = lead & 0x07u, smallest = 0x10000;
        else
            return false;

        if (i + extra >= size)
            return false; // cut short

        for (std::size_t k = 1; k <= extra; ++k)
        {
            const unsigned char next = bytes[i + k];

            if ((next & 0xC0u) != 0x80u)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }

        if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;

        i += extra + 1;
    }

    return true;
}

enum class Step
{
    ok,
    end,    ///< the text ran out
    refused ///< the scan's verdict is set
};

class Scanner
{
public:
    Scanner (std::string_view textToScan, const XmlLimits& scanLimits)
        : text (textToScan.substr (0, textToScan.find ('\0')))
        , limits (scanLimits)
    {
    }

    XmlScan run()
    {
        if (text.size() > limits.maxBytes)
            return finish (XmlVerdict::tooLarge);

        if (!isStrictUtf8 (text))
            return finish (XmlVerdict::malformed);

        // Before the root: whitespace, comments and processing instructions
        // (the "<?xml" declaration is one).
        const auto lead = skipSpace();

        if (lead == Step::refused)
            return result;

        if (lead == Step::end)
            return finish (XmlVerdict::safe); // nothing to parse

        if (text[position] == '<' && at (position + 1) == '!')
            return finish (XmlVerdict::declaration);

        if (text[position] != '<')
            return finish (XmlVerdict::safe); // the parser finds no root

        if (readElement() == Step::refused)
            return result;

        while (depth > 0)
            if (readContent() == Step::refused)
                return result;

        // The parser stops after the root element; the rest is never read.
        return finish (XmlVerdict::safe);
    }

private:
    char at (std::size_t index) const noexcept { return index < text.size() ? text[index] : '\0'; }

    bool startsWith (std::size_t index, std::string_view word) const noexcept
    {
        return index <= text.size() && text.substr (index, word.size()) == word;
    }

    XmlScan finish (XmlVerdict verdict)
    {
        result.verdict = verdict;
        result.bytesScanned = std::min (position, text.size());
        return result;
    }

    Step refuse (XmlVerdict verdict)
    {
        finish (verdict);
        return Step::refused;
    }

    /** Moves past the closing word of a comment, instruction or CDATA
        section that begins at `from`; refuses an unterminated one (the
        parser fails on it, after scanning to the end once per open level). */
    Step skipPast (std::size_t from, std::string_view closing)
    {
        const auto found = text.find (closing, from);

        if (found == std::string_view::npos)
        {
            position = text.size();
            return refuse (XmlVerdict::malformed);
        }

        position = found + closing.size();
        return Step::ok;
    }

    /** The parser's whitespace skip: blanks, comments and processing
        instructions. Stops on the first other byte. In an element's content
        a byte the locale might call a blank is harmless, since the parser
        reads it as text either way, unless an instruction was skipped on the
        way (see readContent). */
    Step skipSpace (bool inContent = false)
    {
        bool skippedInstruction = false;

        for (;;)
        {
            while (position < text.size() && isPlainSpace ((unsigned char) text[position]))
                ++position;

            if (position >= text.size())
                return Step::end;

            if (isLocaleDependent ((unsigned char) text[position]))
                return inContent && !skippedInstruction ? Step::ok : refuse (XmlVerdict::malformed);

            if (text[position] == '<' && startsWith (position, "<!--"))
            {
                if (skipPast (position + 4, "-->") == Step::refused)
                    return Step::refused;

                continue;
            }

            if (text[position] == '<' && at (position + 1) == '?')
            {
                if (skipPast (position + 2, "?>") == Step::refused)
                    return Step::refused;

                skippedInstruction = true;
                continue;
            }

            return Step::ok;
        }
    }

    /** A name at the current byte, which is a name character. A byte the
        locale could count as one ends the scan. */
    Step readName()
    {
        const auto start = position;

        while (position < text.size() && isNameChar ((unsigned char) text[position]))
            ++position;

        if (position < text.size() && (unsigned char) text[position] >= 0x80)
            return refuse (XmlVerdict::malformed);

        names.insert (text.substr (start, position - start));

        if (names.size() > limits.maxDistinctNames)
            return refuse (XmlVerdict::tooManyNames);

        return Step::ok;
    }

    /** An entity reference at '&', only in the forms the parser expands to
        one character: the five named ones (any letter case) and decimal or
        hexadecimal character numbers. Any other reference would be looked up
        in a document type or re-read as markup. */
    Step readEntity (std::size_t& entitiesInValue)
    {
        static constexpr std::string_view named[] = {"amp;", "quot;", "apos;", "lt;", "gt;"};
        const auto start = position + 1;
        std::size_t length = 0;

        for (const auto word : named)
        {
            bool same = start + word.size() <= text.size();

            for (std::size_t i = 0; same && i < word.size(); ++i)
                same = (char) std::tolower ((unsigned char) text[start + i]) == word[i];

            if (same)
            {
                length = word.size();
                break;
            }
        }

        if (length == 0 && at (start) == '#')
        {
            const bool hex = at (start + 1) == 'x' || at (start + 1) == 'X';
            const std::size_t firstDigit = start + (hex ? 2 : 1);
            const std::size_t maxDigits = hex ? 8 : 12; // the parser's own bounds
            std::size_t digits = 0;

            while (digits <= maxDigits && (hex ? std::isxdigit ((unsigned char) at (firstDigit + digits))
                                               : std::isdigit ((unsigned char) at (firstDigit + digits))))
                ++digits;

            if (digits >= 1 && digits <= maxDigits && at (firstDigit + digits) == ';')
                length = firstDigit + digits + 1 - start;
        }

        if (length == 0)
            return refuse (XmlVerdict::entity);

        position = start + length;
        ++entitiesInValue;

        if (++result.entityReferences > limits.maxEntityReferences)
            return refuse (XmlVerdict::tooManyEntities);

        return Step::ok;
    }

    /** A quoted attribute value at its opening quote. */
    Step readQuoted()
    {
        const char quote = text[position];
        const auto start = ++position;
        std::size_t entities = 0;

        for (;;)
        {
            if (position >= text.size())
                return refuse (XmlVerdict::malformed);

            const char c = text[position];

            if (c == quote)
                break;

            if (c == '&')
            {
                if (readEntity (entities) == Step::refused)
                    return Step::refused;

                continue;
            }

            ++position;
        }

        const auto length = position - start;
        ++position;

        // Each entity makes the parser copy the value built so far.
        if (entities > 0)
        {
            if (length > limits.maxValueCopyBytes / entities)
                return refuse (XmlVerdict::tooMuchCopying);

            result.valueCopyBytes += entities * length;

            if (result.valueCopyBytes > limits.maxValueCopyBytes)
                return refuse (XmlVerdict::tooMuchCopying);
        }

        return Step::ok;
    }

    /** An element at its '<': the name and the attributes, and, when the tag
        is not empty, one more open level for its content. */
    Step readElement()
    {
        if (++result.elements > limits.maxElements)
            return refuse (XmlVerdict::tooManyElements);

        ++position;

        if (!isNameChar ((unsigned char) at (position)))
        {
            // The parser allows a gap (even a comment) between '<' and the name.
            if (skipSpace() != Step::ok)
                return refuse (XmlVerdict::malformed);

            if (text[position] == '!')
                return refuse (XmlVerdict::declaration);

            if (!isNameChar ((unsigned char) text[position]))
                return refuse (XmlVerdict::malformed);
        }

        if (readName() == Step::refused)
            return Step::refused;

        std::size_t attributesHere = 0;

        for (;;)
        {
            if (skipSpace() != Step::ok)
                return refuse (XmlVerdict::malformed);

            const char c = text[position];

            if (c == '/' && at (position + 1) == '>')
            {
                position += 2;
                return Step::ok;
            }

            if (c == '>')
            {
                ++position;

                if (++depth > limits.maxDepth)
                    return refuse (XmlVerdict::tooDeep);

                result.deepest = std::max (result.deepest, depth);
                return Step::ok;
            }

            if (!isNameChar ((unsigned char) c))
                return refuse (XmlVerdict::malformed);

            if (readName() == Step::refused)
                return Step::refused;

            if (skipSpace() != Step::ok || text[position] != '=')
                return refuse (XmlVerdict::malformed);

            ++position;

            if (skipSpace() != Step::ok)
                return refuse (XmlVerdict::malformed);

            if (text[position] != '"' && text[position] != '\'')
            {
                // The parser ends the element here, with no content, and reads
                // on from this byte as its parent's content.
                return Step::ok;
            }

            if (++result.attributes > limits.maxAttributes || ++attributesHere > limits.maxAttributesPerElement)
                return refuse (XmlVerdict::tooManyAttributes);

            if (readQuoted() == Step::refused)
                return Step::refused;
        }
    }

    /** One item of the innermost open element's content: a close tag, a
        CDATA section, a child element or a run of text. */
    Step readContent()
    {
        const auto before = position;

        if (skipSpace (true) != Step::ok)
            return refuse (XmlVerdict::malformed); // the parser: unmatched tags

        if (text[position] == '<')
        {
            const char next = at (position + 1);

            if (next == '/')
            {
                // Any close tag ends the open element, whatever its name.
                if (skipPast (position, ">") == Step::refused)
                    return Step::refused;

                --depth;
                return Step::ok;
            }

            if (next == '!' && startsWith (position + 2, "[CDATA["))
                return skipPast (position + 9, "]]>");

            if (next == '!')
                return refuse (XmlVerdict::declaration);

            return readElement();
        }

        // Text: the parser goes back to include the skipped blanks and reads
        // up to the next markup, skipping comments but not instructions.
        position = before;

        for (;;)
        {
            if (position >= text.size())
                return refuse (XmlVerdict::malformed);

            const char c = text[position];

            if (c == '<')
            {
                if (!startsWith (position, "<!--"))
                    break;

                if (skipPast (position + 4, "-->") == Step::refused)
                    return Step::refused;

                continue;
            }

            if (c == '&')
            {
                std::size_t entities = 0;

                if (readEntity (entities) == Step::refused)
                    return Step::refused;

                continue;
            }

            ++position;
        }

        // Text that begins with an instruction followed by more text sends
        // the parser round the same bytes forever.
        if (position == before)
            return refuse (XmlVerdict::malformed);

        return Step::ok;
    }

    std::string_view text;
    const XmlLimits& limits;
    XmlScan result;
    std::size_t position = 0;
    int depth = 0;
    std::unordered_set<std::string_view> names;
};
} // namespace

XmlScan scanXml (std::string_view text, const XmlLimits& limits)
{
    return Scanner (text, limits).run();
}

bool isSafeXml (std::string_view text, const XmlLimits& limits)
{
    return scanXml (text, limits).ok();
}
} // namespace ostrel::platform
