#pragma once

#include "platform/FileSystem.h"
#include "presets/PresetData.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetText.h"
#include "tests/support/TestSupport.h"

#include <fstream>
#include <set>
#include <string>

namespace pendrel::test
{
/** A preset folder inside a temporary home, with helpers that put raw files
    into it, so each case shows exactly what is on disk. */
class PresetTestFolder
{
public:
    PresetTestFolder()
    {
        folder =
            home.configFolder().getChildFile ("Ostrel Audio/Presets/Pendrel Delay").getFullPathName().toStdString();
        juce::File (folder).createDirectory();
        library = {"Tvd1", {folder}};
    }

    /** A complete, valid preset text. */
    static std::string presetText (const std::string& name, const std::string& product = "Tvd1", float value = 0.5f)
    {
        ostrel::presets::PresetData data{product, name, {{"a_time", value}, {"mix", 0.25f}}, {}};
        std::string text;
        ostrel::presets::writePresetText (data, text);
        return text;
    }

    std::string path (const std::string& fileName) const { return folder + "/" + fileName; }

    std::string write (const std::string& fileName, const std::string& bytes) const
    {
        const auto p = path (fileName);
        std::ofstream (p, std::ios::binary) << bytes;
        return p;
    }

    std::string writePreset (const std::string& fileName, const std::string& name) const
    {
        return write (fileName, presetText (name));
    }

    static std::string contents (const std::string& p)
    {
        std::ifstream in (p, std::ios::binary);
        return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()};
    }

    /** The names in the preset folder, hidden ones included. */
    std::set<std::string> files() const
    {
        std::vector<std::string> names;
        ostrel::platform::listFolder (folder, names, 100000);
        return {names.begin(), names.end()};
    }

    TempHome home;
    std::string folder;
    ostrel::presets::PresetLibrary library;
};
} // namespace pendrel::test
