/*
 * Builds a ready-to-draw map scene from the data folder and takes it down again. The constructor
 * mounts the folders, loads areas and picture into the renderer, then layers highlights and owner
 * icons on top. Owner names read from the scenario's ini decide both the highlight colours and the
 * icons. The destructor runs roughly the reverse order, since the renderer and texture cache must
 * let go before the file manager does.
 */
#include "tests/UnitsWindow/VurnbasinMap.h"

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniStreams.h"
#include "OpenGLTools/TextureCache.h"
#include "core/Format.h"
#include "core/Streams.h"

namespace {

// A highlight with the shipped factors.
template <class T>
std::unique_ptr<T> WithSettings() {
  auto highlight = std::make_unique<T>();
  highlight->SetBorderAlpha(static_cast<std::uint16_t>(GetGlobalMapSettingsBorderAlphaInt()));
  highlight->SetFillAlpha(static_cast<std::uint16_t>(GetGlobalMapSettingsFillAlphaInt()));
  return highlight;
}

// Sets the top byte and keeps the rest: 0x00102030 becomes 0xFF102030.
TColor Opaque(TColor AColour) { return static_cast<TColor>(static_cast<std::uint32_t>(AColour) | 0xFF000000u); }

}  // namespace

TVurnbasinMap::TVurnbasinMap(const std::string& ADataRoot) {
  InitWorkWithIniFiles();
  FManager = std::make_unique<TFileManager>(ADataRoot);
  FM = FManager.get();
  // Every later path starts with :active:, so both mounts must come before the first read.
  FM->ConnectDirectoryAs("campanings\\jorv\\vurnbasin", ":active:\\");
  FM->ConnectDirectoryAs("maps\\vurn", ":active:\\map");

  FAreas.LoadFromStream(*FM->GetFileStream(":active:\\map\\map.bt", {}));
  const std::string extension = TIniReader(":active:\\map\\settings.ini").ReadStr("main", "MapFormat");
  FPicture = std::move(LoadPicture(*FM->GetFileStream(":active:\\map\\map." + extension, {}),
                                   PictureKindByExt(extension))
                           .Frames.front());
  // The renderer is given a pointer to FAreas, which is declared before FMap and so outlives it.
  FMap.Load(FPicture, &FAreas, 1280, 720);

  TIniReader game(":active:\\main.ini");
  std::vector<std::string> owners;
  // Zones count from 1 but this list from 0: the owner of zone 12 is owners[11].
  for (std::int32_t zone = 1; zone <= FAreas.AreasCount(); ++zone)
    owners.push_back(game.ReadStr(Format("Zona%d", zone), "Owner"));

  // Where the army leaves from, and where it may go from there.
  auto from = WithSettings<TBacklightOpenGLBase>();
  from->Backlight() = FMap.GetAreasColor();
  // The colour list, unlike owners, is indexed by the zone number itself.
  from->Backlight()[kFromZone] = Opaque(GetGlobalMapSettingsFillingColorFromTerritoryMoveColor());
  auto ways = WithSettings<TBacklightOpenGLBase>();
  ways->Backlight() = FMap.GetAreasColor();
  TIniReader links(":active:\\map\\links.ini");
  const std::string block = Format("Zona-%d", kFromZone);
  for (std::int32_t i = 1; i <= links.ReadInt(block, "Count"); ++i) {
    const std::int32_t zone = links.ReadInt(block, std::to_string(i));
    const bool own = owners[static_cast<std::size_t>(zone - 1)] == owners[kFromZone - 1];
    ways->Backlight()[static_cast<std::size_t>(zone)] =
        Opaque(own ? GetGlobalMapSettingsFillingColorWayTerritoriesCanMovePlayerColor()
                   : GetGlobalMapSettingsFillingColorTargetCanAtackTerritoriesColor());
  }
  // Ownership passes to the map, so the colours must be filled in by now; both pointers are null
  // afterwards.
  FMap.AddCustomBacklight(std::move(from));
  FMap.AddCustomBacklight(std::move(ways));
  FMap.SetBacklightGenerator([] { return WithSettings<TBacklightOpenGLAuto>(); });
  // The highlight is chosen by a map point, so the zone's centre stands in for the mouse.
  FMap.SetBacklight(FAreas.GetAreaCenter(kHoverZone), Opaque(GetGlobalMapSettingsFillingColorHoverMouseColor()));

  TIniReader points(":active:\\map\\territories_icon_coordinates.ini");
  for (std::int32_t zone = 1; zone <= FAreas.AreasCount(); ++zone) {
    const std::string owner = owners[static_cast<std::size_t>(zone - 1)];
    FIcons.push_back(TIniReader(":active:\\groups\\" + owner + ".ini").ReadStr(":Main", "IconMap"));
    FIconPoints.push_back({points.ReadInt("Icons", Format("Zona%d-X", zone)), points.ReadInt("Icons", Format("Zona%d-Y", zone))});
    const TRef<TBilboardObject> icon = GetTexture(FIcons.back());
    FMap.SetUniqueObject(FIconPoints.back().X, FIconPoints.back().Y, icon.Get(), Format("Zone-%d", zone));
  }
}

TVurnbasinMap::~TVurnbasinMap() {
  FMap.FreeContext(nullptr);
  // The icons' pictures leave the texture cache while their files are still mounted.
  FMap.ClearUniqueObjects();
  FMap.FreeContextList();
  FreeTextureCache();
  // FM only borrows the manager, so it is cleared before the manager is destroyed and never
  // dangles.
  FM = nullptr;
  FManager.reset();
  DoneWorkWithIniFiles();
}
