/*
 * Packs FamilyData's name lists, their size and its lookup function into one table for the store.
 */
#include "family/art/FamilyResources.h"

#include "resources/ArtResources.h"

namespace ostrel::family::art
{
ResourceTable familyResourceTable()
{
    return {FamilyData::namedResourceList, FamilyData::originalFilenames, FamilyData::namedResourceListSize,
            &FamilyData::getNamedResource};
}
} // namespace ostrel::family::art
