/*
 * Hands both deltas straight to the static Store::holdersChanged, without touching a store
 * instance.
 */
#include "family/art/StoreHolders.h"

#include "family/art/Store.h"

namespace ostrel::family::art
{
void storeHoldersChanged (int editorsDelta, int instancesDelta)
{
    Store::holdersChanged (editorsDelta, instancesDelta);
}
} // namespace ostrel::family::art
