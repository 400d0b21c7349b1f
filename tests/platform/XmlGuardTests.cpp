/*
 * Holds the XML guard against the parser it protects. The guard scans a text for nesting, counts
 * and malformed markup before a tree is built, so it must find the end of each construct exactly
 * where the parser does; otherwise its counts would describe a different document. Fixed cases and
 * random markup therefore compare the guard's element count with the tree that juce::parseXML
 * builds, while the other tests check that hostile texts are refused and that each limit in the
 * totals table gives its own verdict.
 */
#include "platform/GuardedXml.h"
#include "platform/XmlGuard.h"
#include "tests/support/HostileXml.h"

#include <gtest/gtest.h>

#include <functional>

using ostrel::platform::scanXml;
using ostrel::platform::XmlVerdict;

namespace
{
/** Elements of a parsed tree, text elements left out. */
std::size_t elementsIn (const juce::XmlElement& e)
{
    // Starts at 1 for the element itself, so <a>x<b/></a> gives 2: the text node is left out, as
    // it is in the guard's count.
    std::size_t n = 1;

    for (auto* child : e.getChildIterator())
        if (!child->isTextElement())
            n += elementsIn (*child);

    return n;
}

// The depth equals the argument: nested (2) is <a><a></a></a>.
std::string nested (int levels)
{
    std::string text;

    for (int i = 0; i < levels; ++i)
        text += "<a>";

    for (int i = 0; i < levels; ++i)
        text += "</a>";

    return text;
}

// Names are numbered so that none repeats within the element: attributes (2) is <a n0="1"
// n1="1"/>.
std::string attributes (int count)
{
    std::string text = "<a";

    for (int i = 0; i < count; ++i)
        text += " n" + std::to_string (i) + "=\"1\"";

    return text + "/>";
}
} // namespace

TEST (XmlGuard, RefusesEveryHostileTextWithoutReadingItAll)
{
    for (const auto& hostile : pendrel::test::hostileXmlTexts ("PARAMETERS"))
    {
        const auto scan = scanXml (hostile.text);
        EXPECT_FALSE (scan.ok()) << hostile.name;
        // Even in a refused text the recorded depth stays within the limit that the 64 and 65
        // level rows below pin down.
        EXPECT_LE (scan.deepest, 64) << hostile.name;

        // The scan stops where a limit is passed: its work is bounded by the
        // limits, not by what follows.
        if (hostile.text.size() > 100000)
            EXPECT_LT (scan.bytesScanned, hostile.text.size()) << hostile.name;

        // The guarded parser must turn the same refusal into a null result.
        EXPECT_EQ (ostrel::platform::parseGuardedXml (std::string_view (hostile.text)), nullptr) << hostile.name;
    }
}

TEST (XmlGuard, ReadsTheTextAsTheParserDoes)
{
    struct Case
    {
        const char* name;
        std::string text;
        XmlVerdict verdict;
    };

    // Several rows are accepted because of how the parser reads, not because they are well-formed
    // XML. In <a><b></a></b> the first close tag ends b and the second ends a, whatever they are
    // called. After <a/> the root is complete, so the 200 stray '<' behind it do no harm. Rows at
    // 64 and 65 fix the default limits for depth and for attributes on one element from both
    // sides.
    const Case cases[] = {
        {"our state's form",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMETERS slotIsB=\"0\" program=\"3\"><PARAM id=\"a_time\" "
         "value=\"500.0\"/><Controller version=\"1\"><Mapping parameter=\"mix\" cc=\"7\"/></Controller><tvnSlotA>"
         "<PARAMETERS program=\"0\"/></tvnSlotA></PARAMETERS>",
         XmlVerdict::safe},
        {"markup characters in quoted values", "<a b='>' c=\"</a></a>\" d=\"<b>\"/>", XmlVerdict::safe},
        {"close tags in a comment", "<a><!-- </a></a> --><b/></a>", XmlVerdict::safe},
        {"close tags in CDATA", "<a><![CDATA[</a></a>]]><b/></a>", XmlVerdict::safe},
        {"an instruction before an element", "<a><?x </a> ?><b/></a>", XmlVerdict::safe},
        {"a comment between '<' and the name", "<a>< <!-- x -->b/></a>", XmlVerdict::safe},
        {"any close tag ends the open element", "<a><b></a></b>", XmlVerdict::safe},
        {"an unquoted value ends its element", "<r><a b=1><c/></r>", XmlVerdict::safe},
        {"text after the root is never read", "<a/><b>" + std::string (200, '<'), XmlVerdict::safe},
        {"no root at all", "  just text", XmlVerdict::safe},
        {"the five entities and character numbers", "<a v=\"&amp;&QUOT;&apos;&lt;&gt;&#60;&#x3C;\">&amp;x</a>",
         XmlVerdict::safe},
        {"UTF-8 in values and text", "<a v=\"caf\xC3\xA9\">\xC3\xA9t\xC3\xA9</a>", XmlVerdict::safe},
        {"64 levels", nested (64), XmlVerdict::safe},
        {"65 levels", nested (65), XmlVerdict::tooDeep},
        {"64 attributes on one element", attributes (64), XmlVerdict::safe},
        {"65 attributes on one element", attributes (65), XmlVerdict::tooManyAttributes},
        {"a document type", "<!DOCTYPE a><a/>", XmlVerdict::declaration},
        {"a declaration inside an element", "<a><!ENTITY x \"y\"></a>", XmlVerdict::declaration},
        {"an entity of a document type", "<a v=\"&foo;\"/>", XmlVerdict::entity},
        {"a character number too long for the parser", "<a v=\"&#1234567890123;\"/>", XmlVerdict::entity},
        {"an ampersand alone", "<a>fish & chips</a>", XmlVerdict::entity},
        {"a blank outside ASCII inside a tag", "<a\xC2\xA0v=\"1\"/>", XmlVerdict::malformed},
        {"a name going on outside ASCII", "<a\xC3\xA9/>", XmlVerdict::malformed},
        {"a control byte inside a tag", "<a\x1Cv=\"1\"/>", XmlVerdict::malformed},
        {"an instruction followed by text", "<a><?x?>text</a>", XmlVerdict::malformed},
        {"an unterminated comment", "<a><!-- " + nested (3), XmlVerdict::malformed},
        {"an unterminated quote", "<a v=\"" + nested (3), XmlVerdict::malformed},
        {"an unclosed root", "<a><b/>", XmlVerdict::malformed},
        {"a close tag without its end", "<a></a", XmlVerdict::malformed},
        {"a cut-off UTF-8 sequence", "<a v=\"\xC3\"/>", XmlVerdict::malformed},
        {"an encoded surrogate", "<a v=\"\xED\xA0\x80\"/>", XmlVerdict::malformed},
    };

    for (const auto& c : cases)
    {
        const auto scan = scanXml (c.text);
        EXPECT_EQ (scan.verdict, c.verdict) << c.name;

        // Where the guard lets a text through, the parser must see exactly
        // the elements the guard counted.
        if (scan.ok())
        {
            const auto parsed = juce::parseXML (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()));

            // No tree is acceptable only if the guard counted no elements, as in the row without a
            // root. This is stricter than the random test below, which allows the parser to refuse
            // a text that has elements.
            if (parsed == nullptr)
                EXPECT_EQ (scan.elements, 0u) << c.name;
            else
                EXPECT_EQ (elementsIn (*parsed), scan.elements) << c.name;
        }
    }
}

TEST (XmlGuard, AgreesWithTheParserOnRandomMarkup)
{
    // Pieces of every construct whose end the two must find alike.
    const char* pieces[] = {"<a>", "</a>", "<b/>",  "<?x", "?>", "<!--", "-->", "<![CDATA[", "]]>", "\"",  "'",
                            " c=", "=",    "&amp;", "&x;", "x",  " ",    ">",   "<",         "/>",  "<a ", "\xC3\xA9"};
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    juce::Random random (22);
    int accepted = 0;

    for (int round = 0; round < 4000; ++round)
    {
        std::string text = "<r>";
        // Gives 2 to 25 pieces.
        const int count = 2 + random.nextInt (24);

        for (int i = 0; i < count; ++i)
            text += pieces[random.nextInt ((int) std::size (pieces))];

        // About half the texts get a close tag for the root; the others are accepted only if their
        // random pieces happen to close it.
        if (random.nextBool())
            text += "</r>";

        const auto scan = scanXml (text);

        if (!scan.ok())
            continue;

        ++accepted;
        const auto parsed = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

        // The parser may still refuse a text (it reports errors the guard
        // need not see); what it builds has exactly the elements counted.
        if (parsed != nullptr)
            EXPECT_EQ (elementsIn (*parsed), scan.elements) << text;
    }

    // Refused texts skip the comparison, so a guard that refused everything would otherwise pass
    // this test without one check.
    EXPECT_GT (accepted, 100) << "the pieces make texts the guard accepts too";
}

TEST (XmlGuard, TotalsAndSizeAreBounded)
{
    using Limits = ostrel::platform::XmlLimits;
    std::string elements = "<r>", names = "<r>";

    for (int i = 0; i < 10; ++i)
    {
        // Both strings get ten children, but this one repeats a single name. It has 11 elements
        // and 2 names, while the other has 11 names, so each can exceed the limit its own row
        // sets.
        elements += "<a/>";
        names += "<n" + std::to_string (i) + "/>";
    }

    struct Case
    {
        const char* name;
        std::string text;
        // Lowers only the limits its row is about; the rest keep their defaults, so the verdict
        // tells which limit was passed.
        std::function<void (Limits&)> limit;
        XmlVerdict verdict;
    };

    // Each row but the last goes just past a limit or well beyond it: 3 + 1000 + 4 bytes against
    // 1000, 11 elements against 10, 6 entities against 5. The 11 and 10 attributes sit on two
    // elements, each below 20, so only a total over the whole text reaches 21. The entities are
    // likewise split over two values.
    const Case cases[] = {
        {"size", "<a>" + std::string (1000, ' ') + "</a>", [] (Limits& l) { l.maxBytes = 1000; }, XmlVerdict::tooLarge},
        {"elements", elements + "</r>", [] (Limits& l) { l.maxElements = 10; }, XmlVerdict::tooManyElements},
        {"attributes", "<r>" + attributes (11) + attributes (10) + "</r>", [] (Limits& l) { l.maxAttributes = 20; },
         XmlVerdict::tooManyAttributes},
        {"names", names + "</r>", [] (Limits& l) { l.maxDistinctNames = 4; }, XmlVerdict::tooManyNames},
        {"entities", "<a v=\"&amp;&amp;&amp;\" w=\"&amp;&amp;&amp;\"/>", [] (Limits& l) { l.maxEntityReferences = 5; },
         XmlVerdict::tooManyEntities},
        {"copying", "<a v=\"&amp;" + std::string (100, 'x') + "\"/>", [] (Limits& l) { l.maxValueCopyBytes = 100; },
         XmlVerdict::tooMuchCopying},
        {"at every limit", "<r><a x=\"&amp;\"/><a y=\"2\"/></r>",
         [] (Limits& l)
         {
             // Exactly what the text uses: r and two a make 3 elements, x and y are 2 attributes,
             // and r, a, x, y are 4 names. Counted as written, &amp; fills the 5 copy bytes, so
             // y's value, which has no entity, must not be added. Reaching a limit is allowed;
             // only passing it is refused.
             l.maxElements = 3;
             l.maxAttributes = 2;
             l.maxDistinctNames = 4;
             l.maxEntityReferences = 1;
             l.maxValueCopyBytes = 5;
         },
         XmlVerdict::safe},
    };

    for (const auto& c : cases)
    {
        // Made anew for each row, so that one row's lowered limit does not carry over to the next.
        Limits limits;
        c.limit (limits);
        EXPECT_EQ (scanXml (c.text, limits).verdict, c.verdict) << c.name;
    }
}
