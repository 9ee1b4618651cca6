#pragma once
// Small value types shared by the window layer and the toolkit: points, sizes, rectangles
// and sets of enumeration values.

#include <cstdint>
#include <initializer_list>

// A point in pixels.
struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;

  constexpr TPoint() = default;
  constexpr TPoint(std::int32_t AX, std::int32_t AY) : X(AX), Y(AY) {}
  constexpr bool operator==(const TPoint&) const = default;
  constexpr TPoint operator+(const TPoint& A) const { return {X + A.X, Y + A.Y}; }
  constexpr TPoint operator-(const TPoint& A) const { return {X - A.X, Y - A.Y}; }
};

// A width and a height in pixels.
struct TSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;

  constexpr TSize() = default;
  constexpr TSize(std::int32_t ACx, std::int32_t ACy) : cx(ACx), cy(ACy) {}
  constexpr bool operator==(const TSize&) const = default;
};

// A rectangle with the origin at the top-left; Right and Bottom lie outside it.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  constexpr TRect() = default;
  constexpr TRect(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom)
      : Left(ALeft), Top(ATop), Right(ARight), Bottom(ABottom) {}
  constexpr TRect(const TPoint& ATopLeft, std::int32_t AWidth, std::int32_t AHeight)
      : Left(ATopLeft.X), Top(ATopLeft.Y), Right(ATopLeft.X + AWidth), Bottom(ATopLeft.Y + AHeight) {}
  constexpr bool operator==(const TRect&) const = default;

  constexpr std::int32_t Width() const { return Right - Left; }
  constexpr std::int32_t Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  constexpr TSize Size() const { return {Width(), Height()}; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Right and bottom edges excluded.
  constexpr bool Contains(const TPoint& P) const {
    return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom;
  }
  constexpr void Offset(std::int32_t DX, std::int32_t DY) {
    Left += DX;
    Right += DX;
    Top += DY;
    Bottom += DY;
  }
};

// The rectangle at (ALeft, ATop) of the given size.
constexpr TRect Bounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
  return {ALeft, ATop, ALeft + AWidth, ATop + AHeight};
}

// ANumber * ANumerator / ADenominator in 64 bits, rounded to nearest with halves away from
// zero; -1 when ADenominator is 0 or the result leaves 32 bits (the platform's rule).
std::int32_t MulDiv(std::int32_t ANumber, std::int32_t ANumerator, std::int32_t ADenominator);

// A set of values of an enumeration whose values are 0..31 (the design's Pascal sets).
template <class E>
class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> AValues) {
    for (E v : AValues) FBits |= Bit(v);
  }
  static constexpr TSet FromBits(std::uint32_t ABits) {
    TSet s;
    s.FBits = ABits;
    return s;
  }

  constexpr bool Contains(E AValue) const { return (FBits & Bit(AValue)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr std::uint32_t Bits() const { return FBits; }
  constexpr void Include(E AValue) { FBits |= Bit(AValue); }
  constexpr void Exclude(E AValue) { FBits &= ~Bit(AValue); }
  constexpr bool operator==(const TSet&) const = default;
  constexpr TSet operator+(const TSet& A) const { return FromBits(FBits | A.FBits); }
  constexpr TSet operator-(const TSet& A) const { return FromBits(FBits & ~A.FBits); }
  constexpr TSet operator*(const TSet& A) const { return FromBits(FBits & A.FBits); }
  constexpr TSet& operator+=(const TSet& A) { FBits |= A.FBits; return *this; }
  constexpr TSet& operator-=(const TSet& A) { FBits &= ~A.FBits; return *this; }

private:
  static constexpr std::uint32_t Bit(E AValue) { return 1u << static_cast<unsigned>(AValue); }
  std::uint32_t FBits = 0;
};
