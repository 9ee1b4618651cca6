#pragma once
// The global map drawn with OpenGL: the map picture cut into texture tiles the card can hold,
// one texture of area numbers per tile for the zone highlights, the drawing of a frame in a
// fixed order (tiles, each tile's highlights, keyed objects), and a list of deferred releases,
// so that GL objects are made and deleted only on the main thread, never while a frame may
// still draw them.
//
// Threads: Load makes no GL call and may run on a worker (the lobby's task thread while a game
// begins); everything else runs on the main thread. The renderer's monitor keeps Load's
// hand-over apart from a frame: both take it, so a frame never sees half a map.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OpenGLTools/ShaderGenerator.h"
#include "OpenGLTools/TextureData.h"
#include "UnitsWindow/MapHighlights.h"
#include "UnitsWindow/MapIcons.h"
#include "UnitsWindow/MapViewport.h"
#include "core/Threads.h"

class TCGScene;
class TMapInfo;
class TPicture;

// One tile: where it lies on the map and which part of its texture holds it.
struct TTextureBatch {
  std::int32_t X = 0, Y = 0;            // the tile's top-left corner, in map pixels
  std::int32_t Width = 0, Height = 0;   // the map rectangle the tile stands for
  std::int32_t TexX = 0, TexY = 0;      // the map pixel held by the texture's first texel
  std::int32_t TexWidth = 0, TexHeight = 0;          // the texture's size, a power of two
  std::int32_t RealTexWidth = 0, RealTexHeight = 0;  // the texels filled from the picture
  TTexturesParameters TexParam{0, 0, 0, 0, 1};       // the drawn part, in fractions of the texture

  // An inner column at AX: one extra texel of each neighbour, so linear filtering has no seam.
  void FillXDefault(std::int32_t AX, std::int32_t ATexSize);
  // The first of several columns: one extra texel on the right only.
  void FillXFromLeft(std::int32_t ATexSize);
  // The only column, AWidth pixels in a texture ATexSize wide.
  void FillXFromLeft(std::int32_t ATexSize, std::int32_t AWidth);
  // The last of several columns at AX, AWidth pixels in a texture ATexSize wide.
  void FillXOnRight(std::int32_t AX, std::int32_t ATexSize, std::int32_t AWidth);
  void FillYDefault(std::int32_t AY, std::int32_t ATexSize);
  void FillYFromTop(std::int32_t ATexSize);
  void FillYFromTop(std::int32_t ATexSize, std::int32_t AHeight);
  void FillYOnBottom(std::int32_t AY, std::int32_t ATexSize, std::int32_t AHeight);
  // An inner tile at (AX, AY).
  static TTextureBatch Create(std::int32_t AX, std::int32_t AY, std::int32_t ATexSizeH, std::int32_t ATexSizeW);

  // The tile's rectangle as drawn, relative to the map's origin: the texels of the drawn part
  // one to one, so the map ends at the picture's edge.
  std::int32_t DrawnWidth() const;
  std::int32_t DrawnHeight() const;
};

// The tiles of a map AWidth x AHeight for the card's limit ATileSize (at least 4), row by row
// from the top-left; AColumns receives the number of columns.
std::vector<TTextureBatch> CalculateBatches(std::int32_t AWidth, std::int32_t AHeight, std::int32_t ATileSize,
                                            std::int32_t& AColumns);

// The bounding box (map pixels) of each area number of a 1- or 2-byte area bitmap, indexed by
// the number (256 or 65536 entries; empty boxes for numbers without pixels); none for other
// pixel widths.
std::vector<TRect> CalculateAreaBounds(const TBitMapFileData& AAreas);

// Binds ATexture to ATarget as a lookup table: one level, nearest texels both ways, clamped,
// rows unpacked without padding.
void BindLookupTexture(std::uint32_t ATarget, std::uint32_t ATexture);

// APicture resampled (bilinear) to AWidth x AHeight; the same picture when the size agrees.
TPicture ScaleToMapSpace(const TPicture& APicture, std::int32_t AWidth, std::int32_t AHeight);

class TGlobalMapOpenGL : public TGlobalMapBase {
public:
  // Makes the object for the automatic highlight (the world screen's own kind).
  using TBacklightGenerator = std::function<std::unique_ptr<TBacklightOpenGLAuto>()>;

  TGlobalMapOpenGL() = default;
  // Frees the highlights and keyed objects through the deferred list, then runs it.
  ~TGlobalMapOpenGL() override;

  // Takes a new map: the picture AMap brought to the area bitmap's size (the map's size),
  // tiled and copied into per-tile buffers; the old highlights, keyed objects and tile
  // textures are released at the next frame. ABitMap stays the caller's and must outlive its
  // use. No GL call: any thread. Max3dTextureSize gives the tile size.
  void Load(const TPicture& AMap, const TMapInfo* ABitMap, std::int32_t AOutWidth, std::int32_t AOutHeight);

  // Draws the view (main thread, in the scene's paint, with the clip already set): runs the
  // deferred list, uploads a new map, then draws every tile with its highlights (custom ones
  // first, the automatic one last) and every keyed object. A map whose area bitmap has a pixel
  // width other than 1 or 2 bytes raises ENotSupportedException at its first frame and is
  // drawn without highlights after it.
  void UpdateImage() override;

  std::int32_t GetScaleWidth() const override { return ConvertToCurrentScale(Width()); }
  std::int32_t GetScaleHeight() const override { return ConvertToCurrentScale(Height()); }
  using TScrollGraphic::ConvertToCurrentScale;
  using TScrollGraphic::ConvertToDefaultScale;
  // Without rounding, for animations.
  float ConvertToCurrentScale(float Value) const;
  float ConvertToDefaultScale(float Value) const;

  // Deletes every GL object of the map (the scene's context goes, or the game stops); the map
  // must be loaded again before it is drawn.
  void FreeContext(TCGContextBase* AContext);
  // Deletes the tile and area-number textures.
  void FreeBatches();
  // Runs the deferred releases in order.
  void FreeContextList();
  // Queues a release for the start of the next frame (main thread or under Load's monitor).
  void AddToFreeContext(std::function<void()> ARelease);
  std::size_t PendingFreeContextCount() const { return FFreeContextList.size(); }

  // An empty highlight palette for this map: 256 entries for 1-byte areas, 65536 for 2-byte
  // areas, none otherwise.
  std::vector<TColor> GetAreasColor() const;
  // The bounding box of the area's pixels; empty when it has none.
  TRect AreaBounds(std::int32_t Area) const;
  const TMapInfo* GetMapInfo() const { return FMap; }
  const TMapInfo* Map() const { return FMap; }
  const std::vector<TTextureBatch>& Batches() const { return FBatches; }
  // The tiles' picture and area-number textures; empty until the first frame after a Load.
  const std::vector<std::uint32_t>& Textures() const { return FTextures; }
  const std::vector<std::uint32_t>& BacklightTextures() const { return FBacklightTextures; }

  // The automatic highlight follows the area under the map pixel Pos with Color (the opacity
  // in its high byte); no area removes it.
  void SetBacklight(const TPoint& Pos, TColor Color) override;
  void StopBacklight();
  void DeleteCustomBacklight(std::int32_t Index) override;
  // The automatic highlight, or nullptr.
  TBacklightOpenGLAuto* AutoBacklight() const;
  void SetBacklightGenerator(TBacklightGenerator Value) { FBacklightGenerator = std::move(Value); }

  // Shows ABilboard centred on the map point (X, Y) under ID (without regard to case): moves
  // the object of that key, or adds one.
  void SetUniqueObject(std::int32_t X, std::int32_t Y, TCGBilboard* ABilboard, const std::string& ID);
  // Removes and frees the object of ID at once (its picture goes to the scene's list).
  void DeleteUniqueObject(const std::string& ID);
  // The object of ID, or nullptr.
  TUniqueObjectOpenGL* FindUniqueObject(const std::string& ID) const;
  // The scene whose deferred-free list takes the keyed objects' old pictures.
  void SetScene(TCGScene* AScene) { FScene = AScene; }
  TCGScene* Scene() const { return FScene; }

protected:
  void RemoveObjects(std::unique_ptr<TObject> Item) override;
  void DisposeBacklight(std::unique_ptr<TBacklightBase> Item) override;

private:
  void InitContext();
  void InitBacklight();
  void DrawHighlights(const TTextureBatch& ABatch, std::size_t AIndex, const TBilboardRect& ARect);

  std::vector<TTextureBatch> FBatches;
  std::vector<TRect> FAreaBounds;  // by area number
  std::vector<std::vector<std::uint8_t>> FMapBlocks;  // per tile, until its texture is filled
  TTextureParameters FTexParams;
  std::vector<std::uint32_t> FTextures;
  std::vector<std::uint32_t> FBacklightTextures;
  std::int32_t FTileFilter = 0;  // the tiles' filter: linear, or nearest at full size
  TBilboard FBilboard;
  TBilboard FBacklightBilboard;
  std::vector<std::function<void()>> FFreeContextList;
  TBacklightGenerator FBacklightGenerator;
  const TMapInfo* FMap = nullptr;
  TCGScene* FScene = nullptr;
  mutable TMonitor FLock;
};
