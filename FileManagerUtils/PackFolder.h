#pragma once
// Packing a folder into a zip archive, and the command-line mode that does it.

#include <string>

// Zips the files directly in the folder AFolderName (no sub-folders, no hidden files) into the
// file APackedName under their bare names, deflated, with UTF-8 names. Both are real paths.
// An existing APackedName is replaced only once the new archive is complete. EZipException
// for a file name that is not UTF-8; the errors of reading the files pass unchanged.
void PackFolder(const std::string& AFolderName, const std::string& APackedName);

// The mode "/pack": when the parameter after "/pack" names an existing folder, packs it into
// the archive beside it named by the folder's path + ".zip" (a trailing "/" of the value
// does not put the archive inside the folder) and returns true; otherwise false.
bool PackMapFiles();
