#include "family/art/Store.h"

#include <atomic>

namespace ostrel::family::art
{
namespace
{
std::atomic<int> editorCount { 0 };
std::atomic<int> instanceCount { 0 };
} // namespace

void Store::holdersChanged (int editors, int instances)
{
    editorCount += editors;
    instanceCount += instances;
}

int Store::liveEditors()
{
    return editorCount.load();
}

int Store::liveInstances()
{
    return instanceCount.load();
}
} // namespace ostrel::family::art
