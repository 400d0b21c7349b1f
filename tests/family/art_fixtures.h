#pragma once

#include "family/art/Store.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pendrel::test::art
{

/** An in-memory art set: files added by name, served through a plain lookup function like the
    embedded tables. Tables must outlive the stores they are registered with (sets are never
    removed), so fixtures made with `make` live until the program ends. */
class FakeSet
{
public:
    /** A fixture that is never freed; `tag` keeps its identifiers apart from other fixtures. */
    static FakeSet& make (const std::string& tag)
    {
        static std::vector<std::unique_ptr<FakeSet>> all;
        all.push_back (std::unique_ptr<FakeSet> (new FakeSet (tag)));
        return *all.back();
    }

    FakeSet& add (const std::string& fileName, const std::string& bytes)
    {
        const std::string id = tag + "/" + fileName;
        blobs()[id] = bytes;
        idText.push_back (id);
        nameText.push_back (fileName);
        return *this;
    }

    FakeSet& add (const std::string& fileName, const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return add (fileName, std::string (static_cast<const char*> (out.getData()), out.getDataSize()));
    }

    /** The table as the store sees it; call after the last `add`. */
    ostrel::family::art::ResourceTable table()
    {
        ids.clear();
        names.clear();
        for (size_t i = 0; i < idText.size(); ++i)
        {
            ids.push_back (idText[i].c_str());
            names.push_back (nameText[i].c_str());
        }
        return {ids.data(), names.data(), (int) ids.size(), &lookup};
    }

    void registerWith (ostrel::family::art::Store& store, const juce::String& name)
    {
        const auto t = table();
        store.registerSet (name, t.resourceIds, t.fileNames, t.count, t.lookup);
    }

    static const char* lookup (const char* identifier, int& size)
    {
        size = 0;
        if (identifier == nullptr)
            return nullptr;
        const auto found = blobs().find (identifier);
        if (found == blobs().end())
            return nullptr;
        size = (int) found->second.size();
        return found->second.data();
    }

private:
    explicit FakeSet (std::string t)
        : tag (std::move (t))
    {
    }

    static std::map<std::string, std::string>& blobs()
    {
        static std::map<std::string, std::string> b;
        return b;
    }

    std::string tag;
    std::vector<std::string> idText, nameText;
    std::vector<const char*> ids, names;
};

} // namespace pendrel::test::art
