#include "tests/support/TestSupport.h"

#include <atomic>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace pendrel::test
{
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpUntil (const std::function<bool()>& predicate, int timeoutMilliseconds)
{
    constexpr int sliceMs = 5;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (! predicate())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return predicate();

        pumpMessages (sliceMs);
    }

    return true;
}

juce::Component* findOpenMenuWindow (const juce::Component* parent)
{
    // The framework names every menu window "menu".
    const auto isMenu = [] (const juce::Component* c) { return c->getName() == "menu" && c->isVisible(); };

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); isMenu (c))
            return c;

    if (parent != nullptr)
        for (auto* c : parent->getChildren())
            if (isMenu (c))
                return c;

    return nullptr;
}

juce::Component* waitForMenuWindow (const juce::Component* parent)
{
    constexpr int generousMs = 5000;
    pumpUntil ([parent] { return findOpenMenuWindow (parent) != nullptr; }, generousMs);
    return findOpenMenuWindow (parent);
}

void closeMenus()
{
    constexpr int generousMs = 5000;
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([] { return !juce::PopupMenu::dismissAllActiveMenus(); }, generousMs);
}

juce::Image renderComponent (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}
} // namespace pendrel::test
