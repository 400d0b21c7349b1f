#pragma once

#include <string>
#include <vector>

namespace artgen
{
/** One file of a resource table: its name in the set and where it is on disk. */
struct TableEntry
{
    std::string fileName;
    std::string path;
};

/** The identifier of a file name: '-' removed, the last '.' turned into '_'. */
std::string resourceIdentifier (const std::string& fileName);

/** The lookup hash of an identifier: h = 31 h + (signed char) c over 32 bits. */
unsigned int resourceHash (const std::string& identifier);

/** Writes the C++ source of one resource table (lists sorted by identifier, the hash lookup, the bytes
    assembled in from the files). Fails with a message when the count is not `expected`, when a file
    cannot be read or when two identifiers share a hash. */
bool writeTable (const std::string& nameSpace, std::vector<TableEntry> entries, int expected,
                 const std::string& outputPath, std::string& error);
} // namespace artgen
