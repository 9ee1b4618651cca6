// Writes a copy of the bundled data with the generated scenario of a W x H grid of zones
// (bench/GeneratedMap.h), for timing tessvar-sim on larger maps:
//   make_generated_data DIR W H
// makes DIR (which must not exist) and prints the scenario's name; then
//   tessvar-sim --data DIR --campaign jorv --scenario <name> --seed 1 --days 20
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "bench/GeneratedMap.h"

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc != 4 || std::sscanf(argv[2], "%d", &width) != 1 || std::sscanf(argv[3], "%d", &height) != 1 ||
      width < 4 || height < 2) {
    std::fprintf(stderr, "usage: make_generated_data DIR WIDTH HEIGHT (WIDTH 4 or more, HEIGHT 2 or more)\n");
    return 2;
  }
  if (std::filesystem::exists(argv[1])) {
    std::fprintf(stderr, "make_generated_data: %s exists already\n", argv[1]);
    return 1;
  }
  try {
    WriteGeneratedDataFolder(argv[1], width, height);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_generated_data: %s\n", e.what());
    return 1;
  }
  std::printf("%s\n", GeneratedScenarioName(width * height).c_str());
  return 0;
}
