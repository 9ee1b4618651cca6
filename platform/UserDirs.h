#pragma once
// Where the user's own files live.

#include <string>

// The user's Documents folder, without a trailing "/": XDG_DOCUMENTS_DIR of the user's
// user-dirs.dirs (under $XDG_CONFIG_HOME, else ~/.config), else $HOME/Documents.
std::string UserDocumentsDirectory();

// Creates APath (a real path) and its missing parents, each new folder with mode 0700, and
// returns it with existing segments spelt as on disk (matched without regard to case, as
// every real path of the file system is). EInOutError naming the folder that cannot be made.
std::string ForcePrivateDirectories(const std::string& APath);
