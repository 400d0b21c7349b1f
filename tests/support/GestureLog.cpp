/*
 * Listens to a given set of parameters and turns their callbacks into one time-stamped list. Both
 * callbacks go through record(), which appends the event and then runs a waiting reaction of the
 * same kind. The log keeps plain pointers and uses them again for its text form and on
 * destruction, so the parameters must outlive it.
 */
#include "tests/support/GestureLog.h"

namespace pendrel::test
{
GestureLog::GestureLog (std::initializer_list<juce::AudioProcessorParameter*> parameters,
                        std::function<juce::uint32()> clockToUse)
    : watched (parameters)
    , clock (std::move (clockToUse))
{
    for (auto* p : watched)
        p->addListener (this);
}

GestureLog::~GestureLog()
{
    for (auto* p : watched)
        p->removeListener (this);
}

int GestureLog::count (Kind kind) const
{
    int n = 0;

    for (const auto& e : log)
        n += e.kind == kind ? 1 : 0;

    return n;
}

// The pointer leads into the log's vector, so a later event or clear() can leave it dangling.
const GestureLog::Event* GestureLog::last (Kind kind) const
{
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->kind == kind)
            return &*it;

    return nullptr;
}

juce::AudioProcessorParameter* GestureLog::find (int index) const
{
    for (auto* p : watched)
        if (p->getParameterIndex() == index)
            return p;

    return nullptr;
}

std::vector<std::string> GestureLog::lines() const
{
    std::vector<std::string> out;

    for (const auto& e : log)
    {
        auto* p = find (e.parameterIndex);
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // A parameter that is not ranged has no ID to ask for here, so its index is written, and
        // its value stays normalised.
        juce::String id = ranged != nullptr ? ranged->getParameterID() : juce::String (e.parameterIndex);

        switch (e.kind)
        {
            case Kind::begin:
                out.push_back (("begin " + id).toStdString());
                break;
            case Kind::end:
                out.push_back (("end " + id).toStdString());
                break;
            case Kind::value:
            {
                const float v = ranged != nullptr ? ranged->convertFrom0to1 (e.normalisedValue) : e.normalisedValue;
                out.push_back (("value " + id + " " + juce::String (v, 2)).toStdString());
                break;
            }
        }
    }

    return out;
}

// Holds one reaction at a time: a second call replaces one still waiting.
void GestureLog::reactOnce (Kind kind, std::function<void()> r)
{
    reactTo = kind;
    reaction = std::move (r);
}

void GestureLog::record (Kind kind, int index, float value)
{
    log.push_back ({kind, index, value, clock != nullptr ? clock() : juce::Time::getMillisecondCounter()});

    // The member is emptied before the call, so events the reaction causes re-enter record()
    // without running it again, and the reaction may set a new one. Those events land after the
    // one that set it off, which is already stored.
    if (reaction != nullptr && kind == reactTo)
        std::exchange (reaction, nullptr)();
}

void GestureLog::parameterValueChanged (int parameterIndex, float newValue)
{
    record (Kind::value, parameterIndex, newValue);
}

void GestureLog::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    record (gestureIsStarting ? Kind::begin : Kind::end, parameterIndex, 0.0f);
}
} // namespace pendrel::test
