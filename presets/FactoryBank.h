#pragma once

#include <vector>

namespace ostrel::presets
{
/** A built-in preset: a short list of settings applied on top of the defaults. */
struct FactoryPreset
{
    /** One setting: a parameter identifier and its plain value (a choice's
        word index, a switch's 0 or 1). */
    struct Value
    {
        const char* parameterId;
        float value;
    };

    const char* category;
    const char* name;
    std::vector<Value> values;
};

/** The 44 factory presets in their six categories, in host program order
    (program n is entry n - 1). Built once, on first use, and never changed. */
const std::vector<FactoryPreset>& factoryPresetBank();
} // namespace ostrel::presets
