#pragma once

// The embedded art sets. Each table is generated at build time from one folder
// of files (the art generator's output and the Archivo fonts) and compiled into
// the product library; no image or font is ever read from disk.
//
// Identifiers are file names with '-' removed and the last '.' turned into '_'
// ("Archivo-400.ttf" -> "Archivo400_ttf", "knob48_cap_x2.png" ->
// "knob48_cap_x2_png"). Both lists of a table are sorted by identifier in byte
// order and hold the same number of entries, index by index.

/** The maker's shared widget art: knobs 48/60/72/84, lamp, header keys, the
    regular and semibold Archivo faces and the set's "contract.json". */
namespace FamilyData
{
/** Number of resources in the family table. */
constexpr int namedResourceListSize = 51;

/** Resource identifiers, sorted in byte order. */
extern const char* const namedResourceList[namedResourceListSize];

/** File names, in the order of namedResourceList. */
extern const char* const originalFilenames[namedResourceListSize];

/** The bytes of a resource by identifier, with their count in size; null and
    size 0 for a null, empty or unknown identifier. The bytes live for the
    whole process. */
const char* getNamedResource (const char* identifier, int& size);

/** The file name of a resource by identifier, or null when there is none. */
const char* getNamedResourceOriginalFilename (const char* identifier);
} // namespace FamilyData

/** This product's art: the deck picture, its key, bay, ring and tab parts, the
    product's knobs 40/56, the fader sprites, the light Archivo face,
    "pendrel.json" and the set's "contract.json". */
namespace PendeckData
{
/** Number of resources in the product table. */
constexpr int namedResourceListSize = 109;

/** Resource identifiers, sorted in byte order. */
extern const char* const namedResourceList[namedResourceListSize];

/** File names, in the order of namedResourceList. */
extern const char* const originalFilenames[namedResourceListSize];

/** As FamilyData::getNamedResource, for the product table. */
const char* getNamedResource (const char* identifier, int& size);

/** As FamilyData::getNamedResourceOriginalFilename, for the product table. */
const char* getNamedResourceOriginalFilename (const char* identifier);
} // namespace PendeckData

/** The maker's mark: one 394 x 96 RGBA PNG, "brandmark.png" (identifier
    "brandmark_png"). */
namespace BrandData
{
/** Number of resources in the brand table. */
constexpr int namedResourceListSize = 1;

/** Resource identifiers. */
extern const char* const namedResourceList[namedResourceListSize];

/** File names, in the order of namedResourceList. */
extern const char* const originalFilenames[namedResourceListSize];

/** As FamilyData::getNamedResource, for the brand table. */
const char* getNamedResource (const char* identifier, int& size);

/** As FamilyData::getNamedResourceOriginalFilename, for the brand table. */
const char* getNamedResourceOriginalFilename (const char* identifier);
} // namespace BrandData
