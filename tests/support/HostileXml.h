#pragma once

#include <string>
#include <vector>

namespace pendrel::test
{
/** One text that must never reach the framework's XML parser. */
struct HostileXml
{
    std::string name;
    std::string text;
};

/** XML texts that crash, hang or stall the framework's parser (or the code
    that uses what it returns), with `root` as the root element's name so
    that each reader would otherwise take them for its own. Every reader of
    outside XML runs all of them. */
inline std::vector<HostileXml> hostileXmlTexts (const std::string& root)
{
    const auto repeat = [] (const std::string& piece, int times)
    {
        std::string out;
        out.reserve (piece.size() * (size_t) times);

        for (int i = 0; i < times; ++i)
            out += piece;

        return out;
    };

    // Deeper than any thread's stack allows the parser's recursion to go.
    constexpr int deep = 40040;
    const std::string open = "<" + root + ">";
    std::string manyAttributes = "<" + root;

    for (int i = 0; i < 100000; ++i)
        manyAttributes += " a" + std::to_string (i) + "=\"1\"";

    manyAttributes += "/>";

    return {
        // An instruction ends at "?>", not at the next '>': close tags inside
        // it are no close tags.
        {"instruction hiding close tags before the root",
         "<?xml version=\"1.0\" " + repeat ("</x>", 40000) + " ?>" + open + repeat ("<a>", deep)},
        {"instruction hiding close tags inside the root",
         open + "<?x " + repeat ("</x>", 40000) + " ?>" + repeat ("<a>", deep)},
        {"deep nesting", open + repeat ("<a>", deep)},
        // C0 BC is an over-long '<': the parser's UTF-8 reading makes it one.
        {"over-long UTF-8 tags", open + repeat ("\xC0\xBC"
                                                "a>",
                                                deep)},
        // An unknown entity's name is read again as markup.
        {"markup in an entity name", open + "&" + repeat ("<a>", deep) + ";</" + root + ">"},
        // Text after an instruction sends the parser round the same bytes forever.
        {"instruction followed by text", open + "<?x?>text</" + root + ">"},
        {"entity declarations", "<?xml version=\"1.0\"?><!DOCTYPE " + root +
                                    " [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"" + repeat ("&a;", 10) +
                                    "\"><!ENTITY c \"" + repeat ("&b;", 10) + "\">]><" + root + " v=\"&c;\"/>"},
        // Each entity makes the parser copy the value built so far.
        {"a hundred thousand entities", "<" + root + " v=\"" + repeat ("&amp;", 100000) + "\"/>"},
        // Each attribute written walks the element's whole list.
        {"a hundred thousand attributes", manyAttributes},
    };
}
} // namespace pendrel::test
