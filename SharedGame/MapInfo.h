#pragma once
// The scenario's map: the area bitmap that numbers the zones, each zone's static data from
// the four ini files of the map folder, terrain types, locations, the difficulty bonuses of
// a new game and the tutorial pages.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "SharedGame/BitMapFileData.h"
#include "SharedGame/Bonuses.h"
#include "SharedGame/GameConstants.h"
#include "core/Types.h"

class TGameStream;
class TScenarioInfo;
class TStream;

// The area bitmap (AreasCount is the number of zones) and the picture's file extension.
class TMapInfo : public TBitMapFileData {
public:
  // Reads "MapFormat" of block "main" from ASettings, then the area bitmap from AAreaFile;
  // without an area file the map has no zones.
  void Load(TGameStream& ASettings, TStream* AAreaFile);
  const std::string& Extension() const { return FExtension; }

private:
  std::string FExtension;
};

// A terrain type with its bonuses, ":active:\Map\TypeLands\<id>.ini".
class TTypeLand {
public:
  // Reads block "main".
  TTypeLand(TGameStream& AReader, std::string AIdentificator);
  const std::string& Identificator() const { return FIdentificator; }
  std::string Title() const;
  std::int32_t CountBuildings() const { return FCountBuildings; }
  const TBonusesList& FullBonuses() const { return FBonuses; }

private:
  TBonusesList FBonuses;
  std::int32_t FCountBuildings = 0;
  std::string FIdentificator;
};

// A place zones belong to: its identifier and its map texts.
class TLocationInfo {
public:
  explicit TLocationInfo(std::string AIdentificator) : FIdentificator(std::move(AIdentificator)) {}
  const std::string& Identificator() const { return FIdentificator; }
  std::string Title() const;

private:
  std::string FIdentificator;
};

// One zone of the map, numbered 1 to N.
class TZoneInfo {
public:
  explicit TZoneInfo(std::int32_t AIndex) : FID(AIndex) {}
  // Reads the zone's keys: location and picture, terrain, artefact classes, recruits, links
  // and icon position. Links to numbers outside 1..AScenario's zone count are reported and
  // left out.
  void Load(TScenarioInfo& AScenario, TGameStream& ALinks, TGameStream& ATerr, TGameStream& ATerrInfo,
            TGameStream& AIconCoord);

  std::int32_t ID() const { return FID; }
  std::string Title() const;
  const TLocationInfo* Location() const { return FLocation; }
  const std::string& Image() const { return FImage; }
  const TTypeLand* TerrainType() const { return FTerrainType; }
  TArtifactTypes Artifacts() const { return FArtifacts; }
  // The text of the classes found in the zone.
  std::string GetArtifactsText() const;
  const TRecruits& Recruits() const { return FRecruits; }
  TPoint Position() const { return FPosition; }
  const std::vector<std::int32_t>& OutgoingZones() const { return FOutgoingZones; }

private:
  std::int32_t FID;
  const TLocationInfo* FLocation = nullptr;  // owned by the scenario
  std::string FImage;
  const TTypeLand* FTerrainType = nullptr;  // owned by the scenario
  TArtifactTypes FArtifacts;
  TRecruits FRecruits{};
  TPoint FPosition;
  std::vector<std::int32_t> FOutgoingZones;
};

// Amounts added to a fraction's starting stock, one per standard resource.
struct TDifficultOptions {
  TEnumArray<TFractionResources, std::int32_t> Amounts{};

  std::int32_t& operator[](TFractionResources AResource) { return Amounts[AResource]; }
  std::int32_t operator[](TFractionResources AResource) const { return Amounts[AResource]; }
  // Reads the fifteen "Add..." keys of the current block (default 0).
  void Load(TGameStream& AReader);
};

// The tutorial's pages, ":active:\tutorial.ini".
class TTutorialInfo {
public:
  struct TPageInfo {
    std::string Image;
    std::string Face;
  };

  // Reads block "main" and one block "Page-<i>" per page that exists.
  void Load(TGameStream& AReader);
  std::int32_t PageCount() const { return static_cast<std::int32_t>(FPages.size()); }
  const std::string& Face() const { return FFace; }
  // By page index from 0; ERangeError outside the pages.
  const std::string& PageFace(std::int32_t AIndex) const;
  const std::string& PageImage(std::int32_t AIndex) const;
  std::string PageText(std::int32_t AIndex) const;

private:
  const TPageInfo& Page(std::int32_t AIndex) const;

  std::string FFace;
  std::vector<TPageInfo> FPages;
};
