/*
 * Fills the map's static data from ini streams: terrain types, zones, difficulty amounts and
 * tutorial pages. A zone gathers its data from four streams and resolves its location and terrain
 * through the scenario, keeping only pointers to them. Bad numbers are reported and replaced by a
 * default or left out, so loading goes on. Tutorial pages are read in one pass and then served by
 * index, with the common face standing in for a page that has none.
 */
#include "SharedGame/MapInfo.h"

#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"
#include "core/SysUtils.h"

namespace {

// More tutorial pages than any scenario shows: a larger count is a broken file.
constexpr std::int32_t kMaxTutorialPages = 1000;

// Indexed by resource, so the order must follow the enumeration; a swapped pair would credit the
// wrong stock. The spellings are the keys looked up in the data and have to stay as they are.
constexpr TEnumArray<TFractionResources, std::string_view> kDifficultyKeys{
    {"AddMoney", "AddComands", "AddSupplies", "AddMedic", "AddFood", "AddLowArts", "AddMediumArts", "AddHightArts",
     "AddLowParts", "AddMediumParts", "AddHightParts", "AddNovice", "AddSkilled", "AddVeteran", "AddMaster"}};

}  // namespace

void TMapInfo::Load(TGameStream& ASettings, TStream* AAreaFile) {
  FExtension = ASettings.ReadStr("main", "MapFormat");
  if (AAreaFile) LoadFromStream(*AAreaFile);
}

TTypeLand::TTypeLand(TGameStream& AReader, std::string AIdentificator) : FIdentificator(std::move(AIdentificator)) {
  TStreamBlock block(AReader, "main");
  FCountBuildings = AReader.ReadInt("CountBuildings", 0);
  FBonuses.Load(AReader);
}

void TZoneInfo::Load(TScenarioInfo& AScenario, TGameStream& ALinks, TGameStream& ATerr, TGameStream& ATerrInfo,
                     TGameStream& AIconCoord) {
  // For zone 12 this gives "Zona12", used as a key or key prefix inside blocks named after the
  // property. The links stream works the other way round, with one block per zone, named
  // "Zona-12".
  const std::string zona = "Zona" + IntToStr(FID);
  FLocation = &AScenario.LoadLocation(ATerrInfo.ReadStr("Location", zona));
  FImage = DataPath(ATerrInfo, zona, ATerrInfo.ReadStr("Image", zona), "Image");
  FTerrainType = &AScenario.LoadTypeLand(ATerr.ReadStr("Zona-TypeLand", zona));
  const std::int32_t arts = ATerr.ReadInt("TypeArts", zona);
  // The value is a set of three bits, so 7 is the largest: 5 is binary 101 and sets the lowest and
  // the third. Anything else is reported and leaves the set at its default.
  if (arts < 0 || arts > 7)
    ReportBadValue("map\\Territories.ini", "TypeArts", zona, IntToStr(arts));
  else
    FArtifacts = TArtifactTypes::FromBits(static_cast<std::uint32_t>(arts));
  {
    TStreamBlock block(ATerr, "Zona-Recruits");
    for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
      FRecruits[rank] = ATerr.ReadInt(zona + "-" + std::string(UnitTypes[rank]), 0);
  }
  {
    const std::string section = "Zona-" + IntToStr(FID);
    TStreamBlock block(ALinks, section);
    const std::int32_t count = ALinks.ReadInt("Count", 0);
    // The area bitmap has to be loaded before the zones: with a count of 0 every link target would
    // be rejected.
    const std::int32_t zones = AScenario.Map().AreasCount();
    for (std::int32_t i = 1; i <= count; ++i) {
      const std::string key = IntToStr(i);
      // A missing key ends the list, while a bad target costs only itself. With Count 5 and key 3
      // absent, keys 1 and 2 are read and 4 and 5 are not looked at.
      if (!HasItemOrReport(ALinks, key)) break;
      const std::int32_t target = ALinks.ReadInt(key);
      if (target < 1 || target > zones)
        ReportBadValue("map\\Links.ini", section, key, IntToStr(target));
      else
        FOutgoingZones.push_back(target);
    }
  }
  FPosition.X = AIconCoord.ReadInt("Icons", zona + "-X");
  FPosition.Y = AIconCoord.ReadInt("Icons", zona + "-Y");
}

void TDifficultOptions::Load(TGameStream& AReader) {
  for (const TFractionResources resource : EnumValues<TFractionResources>())
    Amounts[resource] = AReader.ReadInt(kDifficultyKeys[resource], 0);
}

void TTutorialInfo::Load(TGameStream& AReader) {
  std::int32_t count = 0;
  {
    TStreamBlock block(AReader, "main");
    count = AReader.ReadInt("CountPages", 0);
    FFace = DataPath(AReader, "Face", AReader.ReadStrWithDefault("Face", ""));
  }
  if (count > kMaxTutorialPages) {
    ReportBadValue("tutorial.ini", "main", "CountPages", IntToStr(count));
    // An excessive count is treated as no pages at all, but the common face read above is kept. A
    // negative count needs no check, as the loop below then never runs.
    count = 0;
  }
  // Makes a repeated Load replace the pages instead of adding to them.
  FPages.clear();
  for (std::int32_t i = 1; i <= count; ++i) {
    TStreamBlock block(AReader, "Page-" + IntToStr(i));
    std::string image = DataPath(AReader, "Img", AReader.ReadStrWithDefault("Img", ""));
    FPages.push_back({std::move(image), DataPath(AReader, "Face", AReader.ReadStrWithDefault("Face", ""))});
  }
}

const TTutorialInfo::TPageInfo& TTutorialInfo::Page(std::int32_t AIndex) const {
  // The index counts from 0 while the blocks count from 1, so index 0 is "Page-1". PageFace and
  // PageImage both rely on this check.
  if (AIndex < 0 || AIndex >= PageCount()) throw ERangeError();
  return FPages[static_cast<std::size_t>(AIndex)];
}

const std::string& TTutorialInfo::PageFace(std::int32_t AIndex) const {
  const TPageInfo& page = Page(AIndex);
  return page.Face.empty() ? FFace : page.Face;
}

const std::string& TTutorialInfo::PageImage(std::int32_t AIndex) const { return Page(AIndex).Image; }
