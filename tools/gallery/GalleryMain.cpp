// Writes every registered contact sheet (or the ones named on the command
// line) as PNG files into the given folder, for a reviewer to look at.

#include "tools/gallery/Gallery.h"

#include "tools/harness/WindowManagerAtoms.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: pendrel_gallery <output folder> [sheet name...]\n";
        return 2;
    }

    const pendrel::test::WindowManagerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;

    // The same face on every machine, whatever else is installed.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("DejaVu Sans");
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    if (!folder.createDirectory())
    {
        std::cerr << "pendrel_gallery: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    juce::StringArray wanted;
    for (int i = 2; i < argc; ++i)
        wanted.add (argv[i]);

    int written = 0;
    for (const auto& sheet : pendrel::gallery::sheets())
    {
        if (!wanted.isEmpty() && !wanted.contains (sheet.name))
            continue;

        const auto image = sheet.render();
        const auto file = folder.getChildFile (sheet.name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (!image.isValid() || !out.openedOk() || !png.writeImageToStream (image, out))
        {
            std::cerr << "pendrel_gallery: could not write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << "gallery: " << file.getFullPathName() << "\n";
        ++written;
    }

    std::cout << "gallery: " << written << " sheet(s)\n";
    return 0;
}
