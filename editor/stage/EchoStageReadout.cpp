#include "editor/stage/EchoStageDisplay.h"

#include "editor/face/ValueText.h"
#include "family/art/Store.h"
#include "processor/dsp/NoteDivisions.h"

// The value readout: up to three rows (name, value) for what is being edited. The value texts
// are the stage's own short forms; they live here, in one place.

namespace
{
constexpr int maxReadoutRows = 3;
/** A readout stays up at least this long after the edit that raised it. */
constexpr float readoutHoldAfterEditMs = 850.0f;

juce::Font nameFont()
{
    return ostrel::family::art::Store::getInstance().font (8.5f, 0, 0.18f);
}
juce::Font valueFont()
{
    return ostrel::family::art::Store::getInstance().font (13.0f, 1, 0.0f);
}

/** A free time: "350.0 ms" below a second, "1.25 s" from there. */
juce::String freeTimeText (float ms)
{
    if (ms >= 1000.0f)
        return tvn::face::fixedText (ms / 1000.0f, 2) + " s";

    return tvn::face::fixedText (ms, 1) + " ms";
}

juce::String divisionText (float rawDivision)
{
    const auto index = juce::jlimit (0, numNoteDivisions - 1, juce::roundToInt (rawDivision));
    return divisionTable()[(size_t) index].label;
}

/** "MID" at the centre, else "40 BACK" or "40 FRONT". */
juce::String depthText (float percent)
{
    if (std::abs (percent) < 0.5f)
        return "MID";

    return juce::String (juce::roundToInt (std::abs (percent))) + (percent > 0.0f ? " BACK" : " FRONT");
}

juce::String feedbackText (float percent)
{
    return juce::String (juce::roundToInt (percent)) + " %";
}
} // namespace

juce::Font EchoStageDisplay::readoutNameFont()
{
    return ostrel::family::art::Store::getInstance().font (8.5f, 0, 0.18f);
}

juce::Font EchoStageDisplay::readoutValueFont()
{
    return ostrel::family::art::Store::getInstance().font (13.0f, 1, 0.0f);
}

void EchoStageDisplay::addReadoutRow (const juce::String& name, const juce::String& value)
{
    if (readoutRows >= maxReadoutRows)
        return;

    readoutNames[(size_t) readoutRows] = name;
    readoutValues[(size_t) readoutRows] = value;
    readoutNameWidth = juce::jmax (readoutNameWidth, readoutNameFont().getStringWidthFloat (name));
    readoutValueWidth = juce::jmax (readoutValueWidth, readoutValueFont().getStringWidthFloat (value));
    ++readoutRows;
}

void EchoStageDisplay::rebuildReadout()
{
    readoutRows = 0;

    // The subject: what is pressed, else what the wheel just edited, else what is under the pointer.
    // Kinds are hit targets (1 head, 2 line, 3 tail) or wheel kinds (1 depth, 2 time, 3 feedback).
    auto subject = press;
    const auto wheelSubject = press.lane < 0 && wheelLane >= 0;

    if (wheelSubject)
        subject = {wheelLane, wheelKind};
    else if (press.lane < 0)
        subject = hover;

    if (subject.lane < 0 || subject.lane > 1 || subject.target == 0)
        return;

    readoutNameWidth = readoutValueWidth = 0.0f;
    const auto& lane = lanes[(size_t) subject.lane];
    const auto kind = subject.target;

    if ((kind == 1 || kind == 2) && !(wheelSubject && wheelAlt))
        addReadoutRow ("TIME", lane.synced ? divisionText (rawValue (subject.lane, rawDivision))
                                           : freeTimeText (rawValue (subject.lane, rawTime)));

    if (kind == 1)
        addReadoutRow ("DEPTH", depthText (rawValue (subject.lane, rawDepth)));

    if (kind == 3)
        addReadoutRow ("FEEDBACK", feedbackText (rawValue (subject.lane, rawFeedback)));

    readoutAnchor = {lane.headX, lane.headY};

    if (kind == 3 && lane.tailRadius > 0.0f)
        readoutAnchor = {lane.tailX, lane.tailY};

    readoutHoldMs = juce::jmax (readoutHoldAfterEditMs, readoutHoldMs);
}
