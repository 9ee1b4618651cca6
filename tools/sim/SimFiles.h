#pragma once
// Small file helpers of tessvar-sim's two forms.

#include <functional>
#include <string>

class TGameStream;

// The text that AWrite writes through an ini writer. It is written into the scratch file
// AScratch (a virtual path in the user folder) and removed again: the ini cache writes only
// through the file system's layers.
std::string IniText(const std::string& AScratch, const std::function<void(TGameStream&)>& AWrite);

// A report as one line: its line breaks become blanks.
std::string OneLine(std::string AText);

// The "main.ini" of the save archive AFile (a virtual path), coded with APassword (a network
// game's save; none: stored plain).
std::string SaveMainIni(const std::string& AFile, const std::string& APassword = {});
