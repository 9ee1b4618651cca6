#pragma once
// Generated maps for the benchmarks: the bundled "ferrocove" scenario with its map replaced by
// a grid of AWidth x AHeight zones (links to the neighbours on the right and below, both ways,
// and every fifth zone also to its lower right neighbour), owners in four bands of columns with
// a seeded scattering, and seeded troops and mutants.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSource.h"

// The grid of the benchmarks' 200-zone map.
constexpr std::int32_t kGeneratedWidth = 20;
constexpr std::int32_t kGeneratedHeight = 10;

namespace GeneratedMap {

inline void Write(const std::filesystem::path& APath, const std::string& AText) {
  std::ofstream(APath, std::ios::binary) << AText;
}

inline std::string Zona(std::int32_t AZone) { return "Zona" + std::to_string(AZone); }

// An area file of version 2 that announces the zones and an empty table of centres, with no
// raster: nothing here draws the map.
inline std::string AreaFile(std::int32_t AZones) {
  std::string bytes{'G', 'B', 'M', '\0'};
  const auto put32 = [&](std::uint32_t AValue) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((AValue >> (8 * i)) & 0xFF));
  };
  put32(0);  // width
  put32(0);  // height
  bytes.push_back(1);  // bytes per pixel
  bytes.push_back(2);  // version
  bytes.push_back(4);  // bytes per centre
  bytes.push_back(0);  // not packed
  put32(static_cast<std::uint32_t>(AZones));
  bytes.append(static_cast<std::size_t>(AZones) * 4, '\0');
  return bytes;
}

// The scenario's "main.ini" without the sections the generator writes again.
inline std::string WithoutZones(const std::filesystem::path& APath) {
  std::ifstream in(APath);
  std::string result;
  bool skip = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) {
      skip = line.starts_with("[Zona") || line == "[MainZoneFraction]" || line == "[Diplomacy]";
    }
    if (!skip) result += line + "\n";
  }
  return result;
}

}  // namespace GeneratedMap

// Writes the grid's map files into AMap (a copy of the bundled "ferro" map) and its zones,
// main zones and diplomacy into the "main.ini" of AScenario (a copy of "ferrocove").
inline void WriteGeneratedMap(const std::filesystem::path& AMap, const std::filesystem::path& AScenario,
                              std::int32_t AWidth, std::int32_t AHeight) {
  using namespace GeneratedMap;
  const std::int32_t zones = AWidth * AHeight;
  std::mt19937 random(20240611);
  const auto chance = [&](std::int32_t APercent) {
    return std::uniform_int_distribution<std::int32_t>(0, 99)(random) < APercent;
  };
  const auto upTo = [&](std::int32_t AMax) { return std::uniform_int_distribution<std::int32_t>(0, AMax)(random); };

  std::map<std::int32_t, std::vector<std::int32_t>> links;
  const auto link = [&](std::int32_t A, std::int32_t B) {
    links[A].push_back(B);
    links[B].push_back(A);
  };
  const char* bands[] = {"wardens", "drifters", "ashen", "Mutants"};
  const char* others[] = {"drifters", "ashen", "wardens", "wardens"};
  std::vector<std::string> owners(static_cast<std::size_t>(zones) + 1);
  for (std::int32_t y = 0; y < AHeight; ++y)
    for (std::int32_t x = 0; x < AWidth; ++x) {
      const std::int32_t zone = y * AWidth + x + 1;
      if (x + 1 < AWidth) link(zone, zone + 1);
      if (y + 1 < AHeight) link(zone, zone + AWidth);
      if (zone % 5 == 0 && x + 1 < AWidth && y + 1 < AHeight) link(zone, zone + AWidth + 1);
      const std::int32_t band = x * 4 / AWidth;
      owners[static_cast<std::size_t>(zone)] = chance(15) ? others[band] : bands[band];
    }

  std::ostringstream linkText, terrain, arts, info, images, icons, main;
  for (const auto& [zone, targets] : links) {
    linkText << "[Zona-" << zone << "]\nCount=" << targets.size() << "\n";
    for (std::size_t i = 0; i < targets.size(); ++i) linkText << i + 1 << "=" << targets[i] << "\n";
  }
  const char* terrains[] = {"plain", "swamp", "industrial", "ruins"};
  const char* locations[] = {"cove", "dunes", "foundry"};
  std::map<std::string, std::int32_t> mains;
  for (std::int32_t zone = 1; zone <= zones; ++zone) {
    const std::string& owner = owners[static_cast<std::size_t>(zone)];
    terrain << Zona(zone) << "=" << terrains[zone % 4] << "\n";
    arts << Zona(zone) << "=" << zone % 8 << "\n";
    info << Zona(zone) << "=" << locations[zone % 3] << "\n";
    images << Zona(zone) << "=gfx\\zones\\cove.png\n";
    icons << Zona(zone) << "-X=" << (zone - 1) % AWidth * 30 + 15 << "\n"
          << Zona(zone) << "-Y=" << (zone - 1) / AWidth * 30 + 15 << "\n";
    const bool mutants = owner == "Mutants";
    main << "[" << Zona(zone) << "]\n";
    for (std::int32_t rank = 1; rank <= 4; ++rank)
      main << "Unit" << rank << "=" << (mutants ? 0 : upTo(40 / rank)) << "\nMutant" << rank << "="
           << (mutants || chance(20) ? upTo(30 / rank) : 0) << "\n";
    main << "Owner=" << owner << "\n";
    if (!mutants && !mains.contains(owner)) mains[owner] = zone;
  }
  main << "[MainZoneFraction]\nMutants=0\n";
  for (const auto& [fraction, zone] : mains) main << fraction << "=" << zone << "\n";
  // The wardens and the ashen stand together against the drifters; everybody fights the
  // mutants.
  main << "[Diplomacy]\nwardens-drifters=0\ndrifters-ashen=0\nwardens-ashen=2\n"
       << "wardens-Mutants=-1\ndrifters-Mutants=-1\nashen-Mutants=-1\n";

  Write(AMap / "links.ini", linkText.str());
  Write(AMap / "territories.ini", "[Zona-TypeLand]\n" + terrain.str() + "[TypeArts]\n" + arts.str() + "[Zona-Recruits]\n");
  Write(AMap / "territoriesinfo.ini", "[Location]\n" + info.str() + "[Image]\n" + images.str());
  Write(AMap / "territories_icon_coordinates.ini", "[Icons]\n" + icons.str());
  Write(AMap / "map.bt", AreaFile(zones));
  Write(AScenario / "main.ini", WithoutZones(AScenario / "main.ini") + main.str());
}

// The name of the generated scenario of AZones zones, and of its map.
inline std::string GeneratedScenarioName(std::int32_t AZones) { return "generated" + std::to_string(AZones); }

// Copies the bundled data into AData and adds the campaign "jorv"'s scenario
// GeneratedScenarioName(AWidth * AHeight), whose map is the grid: a data folder that
// tessvar-sim plays as it plays the bundled scenarios.
inline void WriteGeneratedDataFolder(const std::filesystem::path& AData, std::int32_t AWidth, std::int32_t AHeight) {
  namespace fs = std::filesystem;
  const std::string name = GeneratedScenarioName(AWidth * AHeight);
  fs::copy(BenchSourceDir() / "data", AData, fs::copy_options::recursive);
  const fs::path scenario = AData / "campanings" / "jorv" / name;
  const fs::path map = AData / "maps" / name;
  fs::copy(AData / "campanings" / "jorv" / "ferrocove", scenario, fs::copy_options::recursive);
  fs::copy(AData / "maps" / "ferro", map, fs::copy_options::recursive);
  WriteGeneratedMap(map, scenario, AWidth, AHeight);
  std::ifstream in(scenario / "settings.ini");
  std::string settings;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Map=")) line = "Map=" + name + (line.ends_with("\r") ? "\r" : "");
    settings += line + "\n";
  }
  in.close();
  GeneratedMap::Write(scenario / "settings.ini", settings);
}
