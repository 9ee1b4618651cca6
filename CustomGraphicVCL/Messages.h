#pragma once
// Messages of the control machinery: the window messages the scene receives, the control
// messages the tree sends itself, and how their parameters are packed.

#include <cstdint>

#include "platform/Input.h"
#include "core/Types.h"

// One message: its number, two parameters and the handler's result.
struct TMessage {
  std::uint32_t Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

// Window messages.
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
constexpr std::uint32_t WM_CANCELMODE = 0x001F;
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_WINDOWPOSCHANGING = 0x0046;
constexpr std::uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr std::uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr std::uint32_t WM_XBUTTONUP = 0x020C;
constexpr std::uint32_t WM_XBUTTONDBLCLK = 0x020D;
constexpr std::uint32_t WM_MOUSEHWHEEL = 0x020E;
constexpr std::uint32_t WM_MOUSEFIRST = WM_MOUSEMOVE;
constexpr std::uint32_t WM_MOUSELAST = WM_MOUSEHWHEEL;
constexpr std::uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr std::uint32_t WM_CUT = 0x0300;
constexpr std::uint32_t WM_COPY = 0x0301;
constexpr std::uint32_t WM_PASTE = 0x0302;
constexpr std::uint32_t WM_CLEAR = 0x0303;

// Control messages of the class library.
constexpr std::uint32_t CM_BASE = 0xB000;
constexpr std::uint32_t CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr std::uint32_t CM_HITTEST = CM_BASE + 10;
constexpr std::uint32_t CM_VISIBLECHANGED = CM_BASE + 11;
constexpr std::uint32_t CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr std::uint32_t CM_COLORCHANGED = CM_BASE + 13;
constexpr std::uint32_t CM_CURSORCHANGED = CM_BASE + 15;
constexpr std::uint32_t CM_TEXTCHANGED = CM_BASE + 18;
constexpr std::uint32_t CM_MOUSEENTER = CM_BASE + 19;
constexpr std::uint32_t CM_MOUSELEAVE = CM_BASE + 20;
constexpr std::uint32_t CM_SHOWINGCHANGED = CM_BASE + 33;
constexpr std::uint32_t CM_INVALIDATE = CM_BASE + 37;
constexpr std::uint32_t CM_BORDERCHANGED = CM_BASE + 59;
constexpr std::uint32_t CM_MOUSEWHEEL = CM_BASE + 67;

// Mouse messages: WParam holds the shift state (TShiftState bits) and, for the extra
// buttons, the button in bits 16 and up (1 or 2); LParam the point.
constexpr std::intptr_t PointToLParam(TPoint APoint) {
  return static_cast<std::intptr_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(APoint.Y)) << 32) |
                                    static_cast<std::uint32_t>(APoint.X));
}
constexpr TPoint LParamToPoint(std::intptr_t ALParam) {
  const auto bits = static_cast<std::uint64_t>(ALParam);
  return {static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)),
          static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32))};
}
constexpr TShiftState MessageShift(const TMessage& AMessage) {
  return TShiftState::FromBits(static_cast<std::uint32_t>(AMessage.WParam) & 0xFFFFu);
}
constexpr TPoint MessagePos(const TMessage& AMessage) { return LParamToPoint(AMessage.LParam); }
inline void SetMessagePos(TMessage& AMessage, TPoint APos) { AMessage.LParam = PointToLParam(APos); }

// Wheel messages (WM_MOUSEWHEEL, WM_MOUSEHWHEEL, CM_MOUSEWHEEL): WParam holds the shift state
// in its low 32 bits and the signed delta in its high 32 bits.
constexpr std::intptr_t WheelWParam(TShiftState AShift, std::int32_t ADelta) {
  return static_cast<std::intptr_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(ADelta)) << 32) |
                                    AShift.Bits());
}
constexpr std::int32_t WheelDelta(const TMessage& AMessage) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(AMessage.WParam) >> 32));
}

// Key messages: WParam holds the key code (WM_KEYDOWN, WM_KEYUP) or the UTF-16 unit
// (WM_CHAR); LParam the shift state.
constexpr TShiftState KeyMessageShift(const TMessage& AMessage) {
  return TShiftState::FromBits(static_cast<std::uint32_t>(AMessage.LParam));
}

constexpr bool IsMouseMessage(std::uint32_t AMsg) { return AMsg >= WM_MOUSEFIRST && AMsg <= WM_MOUSELAST; }
constexpr bool IsButtonDownMessage(std::uint32_t AMsg) {
  return AMsg == WM_LBUTTONDOWN || AMsg == WM_RBUTTONDOWN || AMsg == WM_MBUTTONDOWN || AMsg == WM_XBUTTONDOWN;
}
constexpr bool IsButtonUpMessage(std::uint32_t AMsg) {
  return AMsg == WM_LBUTTONUP || AMsg == WM_RBUTTONUP || AMsg == WM_MBUTTONUP || AMsg == WM_XBUTTONUP;
}
constexpr bool IsDoubleClickMessage(std::uint32_t AMsg) {
  return AMsg == WM_LBUTTONDBLCLK || AMsg == WM_RBUTTONDBLCLK || AMsg == WM_MBUTTONDBLCLK || AMsg == WM_XBUTTONDBLCLK;
}

// The position record of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED (LParam points to it).
struct TWindowPos {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  std::uint32_t Flags = 0;
};
constexpr std::uint32_t SWP_NOSIZE = 0x0001;
constexpr std::uint32_t SWP_NOMOVE = 0x0002;
constexpr std::uint32_t SWP_NOZORDER = 0x0004;
constexpr std::uint32_t SWP_NOREDRAW = 0x0008;
constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
constexpr std::uint32_t SWP_NOCOPYBITS = 0x0100;
constexpr std::uint32_t SWP_NOOWNERZORDER = 0x0200;
constexpr std::uint32_t SWP_NOSENDCHANGING = 0x0400;

// Pointers travel in the parameters of a few control messages (CM_MOUSEENTER names the child).
template <class T>
std::intptr_t ObjectParam(T* AObject) {
  return reinterpret_cast<std::intptr_t>(AObject);
}
template <class T>
T* ParamObject(std::intptr_t AParam) {
  return reinterpret_cast<T*>(AParam);
}
