/*
 * Lets a test wait for windows, menus, focus and posted messages while the message loop keeps
 * running. The waits rest on pumpUntil, which checks a condition, runs a short slice of the loop
 * and checks again, so a condition must be cheap and may be asked many times. Rendering a
 * component is apart from this and runs no loop.
 */
#include "tests/support/TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <memory>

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

    while (!predicate())
    {
        // The condition gets a last look after the deadline, so something that happened in the
        // final slice still counts. With a timeout of 0 it is asked at most twice and no message
        // is delivered.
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

    // Menus with a desktop window of their own are found first. Of the parent only direct children
    // are searched, not deeper descendants.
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
    pumpUntil ([parent] { return findOpenMenuWindow (parent) != nullptr; });
    return findOpenMenuWindow (parent);
}

void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    // dismissAllActiveMenus returns whether a menu was still active, so it is repeated, with the
    // loop running in between, until it finds none.
    pumpUntil ([] { return !juce::PopupMenu::dismissAllActiveMenus(); });
}

bool pumpPostedMessages (int timeoutMilliseconds)
{
    // Shared, so that a marker delivered after the wait gave up finds its flag.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return pumpUntil ([&delivered] { return delivered->load(); }, timeoutMilliseconds);
}

bool focusOnDesktop (juce::Component& component, int timeoutMilliseconds)
{
    // The window may not be mapped yet when the first grab is tried, and then
    // the server refuses it: so the grab is repeated until it holds.
    const juce::Component::SafePointer<juce::Component> target (&component);
    const auto focused = [&target]
    {
        // Dereferences target, so callers check it for null first. A component that wants the
        // keyboard also passes when one of its children has the focus.
        auto* peer = target->getPeer();
        return peer != nullptr && peer->isFocused() && juce::Process::isForegroundProcess() &&
               (!target->getWantsKeyboardFocus() || target->hasKeyboardFocus (true));
    };

    return pumpUntil (
        [&]
        {
            if (target == nullptr)
                return false;

            if (!focused())
            {
                if (auto* peer = target->getPeer())
                    peer->grabFocus();

                // Focus changes run callbacks that could delete the component, so the pointer is
                // checked again after each grab.
                if (target != nullptr && target->getWantsKeyboardFocus())
                    target->grabKeyboardFocus();
            }

            return target != nullptr && focused();
        },
        timeoutMilliseconds);
}

juce::Image renderComponent (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}
} // namespace pendrel::test
