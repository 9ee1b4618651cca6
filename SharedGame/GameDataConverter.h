#pragma once
// How events read and write their fields with one routine for both directions: plain values,
// enumerations as ordinals, references to game objects as identifiers or indexes (resolved
// again through the engine holder), per-rank counts, diplomatic statuses and arrays.
//
// Every read is required: a missing value is reported by the stream. Ordinals and counts
// come from saves and peers and are checked before they are used.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "SharedGame/GameConstants.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ScenarioTypes.h"
#include "core/Checked.h"
#include "core/Format.h"
#include "core/GameStream.h"
#include "core/StrUtils.h"

struct TGameDataConverter {
  // A reference to a game object: the identifier ("" for none) of a named class, the index
  // (-1 for none) of an indexed class; any other class is neither read nor written.
  template <class T>
  static void ProcessClass(TGameStream& AStream, std::string_view AName, T*& AValue, bool DoRead) {
    using TPlain = std::remove_const_t<T>;
    if constexpr (std::is_base_of_v<TUniqueNamedObject, TPlain>) {
      if (DoRead) {
        std::string identificator;
        AStream.ReadValue(AName, identificator);
        AValue = TGameEngine::GetClassObject<T>(identificator);
      } else {
        AStream.WriteValue(AName, AValue ? AValue->Identificator() : std::string());
      }
    } else if constexpr (std::is_base_of_v<TIndexedObject, TPlain>) {
      if (DoRead) {
        std::int32_t index = -1;
        AStream.ReadValue(AName, index);
        AValue = TGameEngine::GetClassObject<T>(index);
      } else {
        AStream.WriteValue(AName, ObjectIndexOf(AValue));
      }
    }
  }

  // An enumeration as its ordinal; an ordinal outside the type raises ERangeError.
  template <class E>
  requires std::is_enum_v<E>
  static void ProcessEnum(TGameStream& AStream, std::string_view AName, E& AValue, bool DoRead) {
    std::int32_t ordinal = Ord(AValue);
    AStream.ProcessValue(AName, ordinal, DoRead);
    if (DoRead) AValue = EnumFromOrdinal<E>(ordinal);
  }

  // Any field by its type.
  template <class T>
  static void ProcessValue(TGameStream& AStream, std::string_view AName, T& AValue, bool DoRead) {
    if constexpr (std::is_same_v<T, TRecruits>) {
      for (const TTypeRecruit rank : EnumValues<TTypeRecruit>())
        AStream.ProcessValue(std::string(AName) + "-UnitsCount-" + IntToStr(Ord(rank) + 1), AValue[rank], DoRead);
    } else if constexpr (std::is_same_v<T, TFractionDiplomacyStatus>) {
      if (DoRead)
        AValue = TFractionDiplomacyStatus(AStream, AName);
      else
        AValue.Save(AStream, AName);
    } else if constexpr (std::is_enum_v<T>) {
      ProcessEnum(AStream, AName, AValue, DoRead);
    } else if constexpr (std::is_pointer_v<T>) {
      ProcessClass(AStream, AName, AValue, DoRead);
    } else {
      AStream.ProcessValue(AName, AValue, DoRead);
    }
  }

  // A buffer of fixed length: each element under AName + "-" + its position from 0.
  template <class T, std::size_t N>
  static void ProcessArray(TGameStream& AStream, std::string_view AName, std::array<T, N>& AValue, bool DoRead) {
    for (std::size_t i = 0; i < N; ++i) ProcessValue(AStream, ElementName(AName, i), AValue[i], DoRead);
  }

  // A dynamic array: its length under AName + "-Count", then each element. Reading grows
  // the array with each element read, so a corrupt length allocates nothing ahead of the
  // data; a negative length raises ERangeError, a missing element is reported and ends it.
  template <class T>
  static void ProcessArray(TGameStream& AStream, std::string_view AName, std::vector<T>& AValue, bool DoRead) {
    const std::string countName = std::string(AName) + "-Count";
    if (!DoRead) {
      AStream.WriteValue(countName, RangeChecked32(static_cast<std::int64_t>(AValue.size())));
      for (std::size_t i = 0; i < AValue.size(); ++i) ProcessValue(AStream, ElementName(AName, i), AValue[i], false);
      return;
    }
    std::int32_t count = 0;
    AStream.ReadValue(countName, count);
    if (count < 0) RaiseRangeError();
    AValue.clear();
    for (std::int32_t i = 0; i < count; ++i) {
      const std::string name = ElementName(AName, static_cast<std::size_t>(i));
      // A composite element stands under keys of its own; a plain one and a status record
      // (events carry arrays of them) are tested by their first key.
      constexpr bool isStatus = std::is_same_v<T, TFractionDiplomacyStatus>;
      constexpr bool plain = !std::is_class_v<T> || std::is_same_v<T, std::string>;
      const std::string first = isStatus ? name + "-DipOtherFrac" : name;
      if ((plain || isStatus) && !AStream.HasValue(first)) {
        AStream.ErrorValueNotExists(first);
        break;
      }
      T item{};
      ProcessValue(AStream, name, item, true);
      AValue.push_back(std::move(item));
    }
  }

 private:
  static std::string ElementName(std::string_view AName, std::size_t AIndex) {
    return Format("%s-%d", AName, static_cast<std::int64_t>(AIndex));
  }
};
