#pragma once

#include "resources/ArtResources.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace pendrel::test::art
{
/** One embedded resource table, as the art store is handed it. */
struct Table
{
    const char* name;
    const char* const* ids;
    const char* const* fileNames;
    int count;
    const char* (*lookup) (const char*, int&);
};

inline const std::vector<Table>& tables()
{
    static const std::vector<Table> all{
        {"family", FamilyData::namedResourceList, FamilyData::originalFilenames, FamilyData::namedResourceListSize,
         &FamilyData::getNamedResource},
        {"pendeck", PendeckData::namedResourceList, PendeckData::originalFilenames, PendeckData::namedResourceListSize,
         &PendeckData::getNamedResource},
        {"brand", BrandData::namedResourceList, BrandData::originalFilenames, BrandData::namedResourceListSize,
         &BrandData::getNamedResource},
    };
    return all;
}

inline const Table& table (const std::string& name)
{
    for (const auto& t : tables())
        if (name == t.name)
            return t;
    return tables().front();
}

/** The identifier of a file name: '-' removed, the last '.' turned into '_'. */
inline std::string identifierOf (const std::string& fileName)
{
    auto id = juce::String (fileName).removeCharacters ("-");
    const auto dot = id.lastIndexOfChar ('.');
    return (dot < 0 ? id : id.replaceSection (dot, 1, "_")).toStdString();
}

/** The bytes of a file of a set, found through the set's file-name list as the art store finds them. */
inline juce::MemoryBlock fileBytes (const std::string& set, const std::string& fileName)
{
    const auto& t = table (set);
    for (int i = 0; i < t.count; ++i)
        if (fileName == t.fileNames[i])
        {
            int size = 0;
            const auto* data = t.lookup (t.ids[i], size);
            return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
        }
    return {};
}

/** A master of a set decoded with JUCE, as PNG when the set has it, else as JPEG. */
inline juce::Image decodeMaster (const std::string& set, const std::string& name, const char* density)
{
    auto bytes = fileBytes (set, name + "_" + density + ".png");
    if (bytes.isEmpty())
        bytes = fileBytes (set, name + "_" + density + ".jpg");
    return bytes.isEmpty() ? juce::Image() : juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

/** Channel c (0 red, 1 green, 2 blue, 3 alpha) of a decoded pixel; colours of ARGB pixels unpremultiplied. */
inline int channelAt (const juce::Image::BitmapData& data, int x, int y, int c)
{
    const auto colour = data.getPixelColour (x, y);
    switch (c)
    {
        case 0:
            return colour.getRed();
        case 1:
            return colour.getGreen();
        case 2:
            return colour.getBlue();
        default:
            return colour.getAlpha();
    }
}
} // namespace pendrel::test::art
