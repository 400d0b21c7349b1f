#pragma once

#include <cstddef>
#include <string_view>

/* The one check in front of every XML parse of text that comes from outside
   (project state, the shared settings file, texts stored in it). The
   framework's parser recurses once per nesting level, expands entities
   declared in a document type, grows attribute strings a few bytes at a time
   and loops forever on some malformed input; none of that may be reached by
   a project file or a settings file. The check walks the text once, with the
   parser's own lexical rules (processing instructions end at "?>", comments
   at "-->", CDATA at "]]>", quoted attribute values, any close tag ends the
   open element, text after the root element is never read), and refuses a
   text whose parse could cost more than the limits allow. It also refuses
   everything the parser would treat as an error, and every byte whose
   reading depends on the locale (the parser's whitespace and name rules do
   outside ASCII), so a text it accepts is read by the parser exactly as the
   check read it. Nothing here needs the framework. */
namespace ostrel::platform
{
/** What an accepted text may hold. The defaults fit this product's own
    texts many times over (a state is three trees of a few hundred elements,
    a few levels deep). */
struct XmlLimits
{
    std::size_t maxBytes = 16 * 1024 * 1024;
    /** Levels of open elements (the parser's recursion depth). */
    int maxDepth = 64;
    std::size_t maxElements = 16384;
    std::size_t maxAttributes = 32768;
    /** The framework looks an attribute up by walking the element's list, so
        writing an element costs the square of its attribute count. */
    std::size_t maxAttributesPerElement = 64;
    /** Different element and attribute names: each new one costs the
        framework's name pool an insertion into a sorted array. */
    std::size_t maxDistinctNames = 1024;
    std::size_t maxEntityReferences = 16384;
    /** Bytes the parser may copy while it builds attribute values: it grows
        a value once per entity, so a value costs about its length times its
        entities. */
    std::size_t maxValueCopyBytes = std::size_t (1) << 24;
};

/** Why a text was refused. */
enum class XmlVerdict
{
    safe,
    tooLarge,
    declaration, ///< a document type, entity or other "<!" declaration
    tooDeep,
    tooManyElements,
    tooManyAttributes,
    tooManyNames,
    tooManyEntities,
    tooMuchCopying,
    entity,   ///< an entity reference other than the five named ones and character numbers
    malformed ///< the parser would report an error, stop early, or loop
};

/** The outcome of a scan, with what was counted up to where it stopped. */
struct XmlScan
{
    XmlVerdict verdict = XmlVerdict::safe;
    std::size_t elements = 0;
    std::size_t attributes = 0;
    std::size_t entityReferences = 0;
    std::size_t valueCopyBytes = 0;
    int deepest = 0;
    /** Bytes walked past before the scan ended: never more than the text. */
    std::size_t bytesScanned = 0;

    bool ok() const noexcept { return verdict == XmlVerdict::safe; }
};

/** Walks the text (UTF-8; it ends at its first NUL, as the parser's copy
    does) once and tells whether it may be handed to the parser. A text with
    no root element is safe: the parser gives nothing for it. */
XmlScan scanXml (std::string_view text, const XmlLimits& limits = {});

/** scanXml (text, limits).ok(). */
bool isSafeXml (std::string_view text, const XmlLimits& limits = {});
} // namespace ostrel::platform
