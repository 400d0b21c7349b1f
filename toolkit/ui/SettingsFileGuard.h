#pragma once

#include "platform/XmlGuard.h"

#include <juce_core/juce_core.h>

#include <map>

/* Reading and writing a settings file in the framework's properties format
   (a "PROPERTIES" element of "VALUE" elements, each a "name" with either a
   "val" attribute or, for a value that is itself XML, one child element) as
   outside input: a crash, a bad copy or another program may have left
   anything at the path, and every process of ours that starts reads it. The
   shared settings file and the standalone program's own file both go
   through these functions, so both follow the same rules. */
namespace tovik2::ui::detail
{
/** How reading a settings file ended. */
enum class SettingsFileRead
{
    loaded,
    missing,
    unparsable, ///< there, but not a file of ours that is safe to read
    unreadable  ///< cannot be opened (permissions, a folder in its place): moving it would not help
};

/** Reads the file as the preset files are read: a regular file only, never
    through a link and never blocking (a FIFO in its place must not hang the
    message thread), at most `limits.maxBytes`, then the XML guard with
    `limits` for the text and for every value in it (the values are parsed
    again by their readers and on every save). Keys go into a map, so loading
    stays linear in their number; the later of two equal keys wins, as in
    the framework's own reading. `values` is filled only when the file loads. */
SettingsFileRead readSettingsFile (const juce::File& file, const ostrel::platform::XmlLimits& limits,
                                   std::map<juce::String, juce::String>& values);

/** The file's text for these entries, as the framework's properties file
    writes it: a value that parses as XML (behind the guard, with `limits`) is
    kept as an element. */
juce::String settingsFileText (const juce::StringPairArray& entries, const ostrel::platform::XmlLimits& limits);

/** Writes the entries to the file: the text is written beside it and moved
    over it, so a reader sees the old file or the new one and a failed write
    leaves the old one. A text that readSettingsFile would refuse with the
    same limits is never written. Returns whether the new file is in place. */
bool writeSettingsFile (const juce::File& file, const juce::StringPairArray& entries,
                        const ostrel::platform::XmlLimits& limits);

/** Moves a file that readSettingsFile refused aside, under ".bad" after its
    name, or ".bad.2" up to ".bad.9" when earlier ones are still there, so no
    file a user may want back is ever replaced. Returns the name it now has,
    or an empty file when every name was taken or the move failed. */
juce::File moveSettingsFileAside (const juce::File& file);
} // namespace tovik2::ui::detail
