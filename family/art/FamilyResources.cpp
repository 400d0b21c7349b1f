#include "family/art/FamilyResources.h"

#if __has_include("resources/ArtResources.h") && __has_include("resources/CMakeLists.txt")
#include "resources/ArtResources.h"
#define OSTREL_HAS_FAMILY_RESOURCES 1
#endif

namespace ostrel::family::art
{
ResourceTable familyResourceTable()
{
#if OSTREL_HAS_FAMILY_RESOURCES
    return {FamilyData::namedResourceList, FamilyData::originalFilenames, FamilyData::namedResourceListSize,
            &FamilyData::getNamedResource};
#else
    return {};
#endif
}
} // namespace ostrel::family::art
