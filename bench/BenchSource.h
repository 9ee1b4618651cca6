#pragma once
// Where the benchmarks find the bundled data.

#include <cstdlib>
#include <filesystem>
#include <iostream>

// TV_SOURCE_DIR, or the nearest folder above the working one that holds the bundled data.
inline std::filesystem::path BenchSourceDir() {
  if (const char* dir = std::getenv("TV_SOURCE_DIR")) return dir;
  for (std::filesystem::path dir = std::filesystem::current_path(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / "data" / "maps")) return dir;
    if (dir == dir.parent_path()) break;
  }
  std::cerr << "run from the source tree or set TV_SOURCE_DIR\n";
  std::abort();
}
