/*
 * Loads one typeface from the embedded resources and shares it through a single instance made on
 * first use. Later calls take the atomic pointer without locking; the release store and acquire
 * load let them see the finished object. If the resource is absent or empty, the instance is still
 * published, with its typeface unset.
 */
#include "editor/face/LightType.h"

#include "resources/ArtResources.h"

#include <cstring>
#include <mutex>

namespace tvn::face
{
std::atomic<LightType*> LightType::instance{nullptr};

LightType::LightType()
{
    for (int i = 0; i < PendeckData::namedResourceListSize; ++i)
        if (std::strcmp (PendeckData::originalFilenames[i], "Archivo-300.ttf") == 0)
        {
            int size = 0;
            if (const char* data = PendeckData::getNamedResource (PendeckData::namedResourceList[i], size);
                data != nullptr && size > 0)
                typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
            break;
        }
}

LightType::~LightType()
{
    instance.store (nullptr);
}

LightType* LightType::getInstance()
{
    if (auto* existing = instance.load (std::memory_order_acquire))
        return existing;

    static std::mutex creation;
    const std::lock_guard<std::mutex> guard (creation);
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return nullptr;
    // Another thread may have published the instance while this one waited for the lock.
    if (auto* existing = instance.load (std::memory_order_acquire))
        return existing;

    // Published only once the typeface exists, so no reader sees a half-made face.
    auto* made = new LightType();
    instance.store (made, std::memory_order_release);
    return made;
}
} // namespace tvn::face
