#pragma once
// The global map's viewport and model. TScrollGraphic is the viewport: which map pixel the
// view's top-left corner shows, at which zoom step, dragging, and the conversions between
// view pixels and map pixels. TGlobalMapBase adds the area bitmap (area lookup, centres), the
// zone highlights with one automatic highlight kept last, and the keyed map objects. The
// OpenGL renderer (MapRenderer.h) fills in the drawing. All arithmetic is checked.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CustomGraphicVCL/Classes.h"
#include "SharedGame/BitMapFileData.h"
#include "core/Types.h"

// Which part of the map a view shows and how large. Map pixels are pixels of the map picture
// and the area bitmap; view pixels are screen pixels from the view's top-left corner.
class TScrollGraphic : public TObject {
public:
  // Map pixels to view pixels and back, rounded with halves to the even neighbour; ERangeError
  // when the result does not fit 32 bits.
  std::int32_t ConvertToCurrentScale(std::int32_t Value) const;
  std::int32_t ConvertToDefaultScale(std::int32_t Value) const;
  // The map pixel under the view pixel (X, Y).
  TPoint ConvertToReal(std::int32_t X, std::int32_t Y) const;

  // Zooms to step Value (0 full size, each step 7/8 of the one before) about the view's middle.
  virtual void SetScale(std::int32_t Value);
  // The view's size; the shown part is kept inside the map.
  void SetOutWidth(std::int32_t Value);
  void SetOutHeight(std::int32_t Value);
  // Moves the shown part by map pixels, kept inside the map.
  void DragTo(std::int32_t X, std::int32_t Y);
  // A drag from the view pixel (X, Y); AutoDrag follows the mouse until StopDrag.
  void StartDrag(std::int32_t X, std::int32_t Y);
  void StopDrag();
  // One drag step to the view pixel (X, Y); redraws when the map moved and Update is set.
  void AutoDrag(std::int32_t X, std::int32_t Y, bool Update);
  // Draws the view.
  virtual void UpdateImage() = 0;

  std::int32_t CurrX() const { return FCurrX; }
  std::int32_t CurrY() const { return FCurrY; }
  bool UseDrag() const { return FUseDrag; }
  // The last drag step moved the map.
  bool IsDrag() const { return FIsDrag; }
  std::int32_t OutWidth() const { return FOutWidth; }
  std::int32_t OutHeight() const { return FOutHeight; }
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  std::int32_t Scale() const { return FScale; }
  // Map pixels to view pixels: (7/8) to the power of the step.
  long double ScaleCoefficient() const { return FScaleCoefficient; }

protected:
  // The map's size in map pixels (0 while there is no map).
  void SetMapSize(std::int32_t AWidth, std::int32_t AHeight);

private:
  void CorrectCurrX();
  void CorrectCurrY();

  std::int32_t FCurrX = 0;
  std::int32_t FCurrY = 0;
  std::int32_t FDragX = 0;  // where the last drag step ended, in view pixels
  std::int32_t FDragY = 0;
  bool FUseDrag = false;
  bool FIsDrag = false;
  std::int32_t FOutWidth = 0;
  std::int32_t FOutHeight = 0;
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  std::int32_t FScale = 0;
  long double FScaleCoefficient = 1.0L;
};

// A zone highlight at a position; the renderer defines what it draws.
class TBacklightBase : public TObject {
public:
  std::int32_t X() const { return FX; }
  std::int32_t Y() const { return FY; }
  void SetPosition(std::int32_t AX, std::int32_t AY) {
    FX = AX;
    FY = AY;
  }
  virtual std::int32_t GetHeight() = 0;
  virtual std::int32_t GetWidth() = 0;

private:
  std::int32_t FX = 0;
  std::int32_t FY = 0;
};

// The map model: the area bitmap, the highlights and the keyed map objects.
class TGlobalMapBase : public TScrollGraphic {
public:
  TGlobalMapBase() = default;
  // Frees every highlight and every keyed object.
  ~TGlobalMapBase() override;

  // The map's size in view pixels at the current zoom.
  virtual std::int32_t GetScaleWidth() const = 0;
  virtual std::int32_t GetScaleHeight() const = 0;
  std::int32_t ScaleWidth() const { return GetScaleWidth(); }
  std::int32_t ScaleHeight() const { return GetScaleHeight(); }

  // The area under the map pixel Pos; 0 without a bitmap or outside it.
  std::int32_t GetAreaAt(const TPoint& Pos) const;
  // The area's centre in map pixels; (0, 0) without a bitmap or centre.
  TPoint GetAreaCenter(std::int32_t Area) const;
  std::int32_t GetAreasCount() const;
  std::int32_t AreasCount() const { return GetAreasCount(); }

  // Takes ABacklight and returns its custom index; custom highlights stay before the
  // automatic one.
  std::int32_t AddCustomBacklight(std::unique_ptr<TBacklightBase> ABacklight);
  std::int32_t GetCustomBacklightCount() const;
  std::int32_t CustomBacklightCount() const { return GetCustomBacklightCount(); }
  // The custom highlight Index, or nullptr for a bad index.
  TBacklightBase* GetCustomBacklight(std::int32_t Index) const;
  // Takes the custom highlight out of the list; nullptr for a bad index.
  std::unique_ptr<TBacklightBase> ExtractCustomBacklight(std::int32_t Index);
  // Removes and frees the custom highlight; nothing for a bad index.
  virtual void DeleteCustomBacklight(std::int32_t Index);
  // Replaces the custom highlight Index by Value and frees the old one. Value is taken only
  // for a valid index; the result tells whether it was.
  bool SetCustomBacklight(std::int32_t Index, std::unique_ptr<TBacklightBase>& Value);
  // The automatic highlight follows the area under the map pixel Pos.
  virtual void SetBacklight(const TPoint& Pos, std::int32_t Color) = 0;
  // Called by the world screen after it updated the zone icons; nothing here.
  virtual void RefreshScales() {}

  // Removes every keyed object, each through RemoveObjects.
  void ClearUniqueObjects();

  // The outline of the area under the map pixel (X, Y) or of area Area (from its centre), as
  // the bitmap traces it, each reported point converted to view pixels.
  void PathArea(std::int32_t X, std::int32_t Y, bool UseAround, const TPathAreaCallback& Callback) const;
  void PathArea(std::int32_t Area, bool UseAround, const TPathAreaCallback& Callback) const;

  // Where on the screen the view's top-left corner is drawn.
  std::int32_t OffsetX() const { return FOffsetX; }
  std::int32_t OffsetY() const { return FOffsetY; }
  void SetOffset(std::int32_t AX, std::int32_t AY) {
    FOffsetX = AX;
    FOffsetY = AY;
  }
  const TBitMapFileData* BitMap() const { return FBitMap; }

protected:
  // Frees a keyed object that left the dictionary; the renderer defers it.
  virtual void RemoveObjects(std::unique_ptr<TObject> Item) {}
  // Frees a highlight that left the list; the renderer defers it.
  virtual void DisposeBacklight(std::unique_ptr<TBacklightBase> Item) {}
  // The area bitmap, which the caller keeps alive while the map uses it.
  void SetBitMap(const TBitMapFileData* ABitMap);

  // -1 or the index of the automatic highlight, always the last item.
  std::int32_t FAutoBacklight = -1;
  std::vector<std::unique_ptr<TBacklightBase>> FBacklightList;
  // Keyed objects by their key in upper case, enumerated in key order.
  std::map<std::string, std::unique_ptr<TObject>> FUniqueObjects;
  std::int32_t FOffsetX = 0;
  std::int32_t FOffsetY = 0;

private:
  const TBitMapFileData* FBitMap = nullptr;
};
