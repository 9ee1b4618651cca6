#pragma once
// The OpenGL entry-point loader: fills the call table (GLFunctions.h) group by group through
// the platform's lookup and records, per group, whether it is really there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The groups, in loading order. The names carry a prefix because the GL headers define the
// bare names as macros; the texts of the flags use the bare names.
enum class TExtensions {
  extGL_VERSION_1_2,
  extGL_VERSION_1_3,
  extGL_VERSION_1_4,
  extGL_VERSION_1_5,
  extGL_VERSION_2_0,
  extGL_VERSION_2_1,
  extGL_ARB_texture_non_power_of_two,
  extGL_ARB_texture_rectangle,
  extWGL_ARB_create_context,
};
inline constexpr std::size_t ExtensionsCount = 9;

enum class TExtensionInitializationEnum {
  Functions,        // every entry point was found and the driver claims the group
  ExtensionString,  // the group's name occurs in the extension string
};

// A set of TExtensionInitializationEnum.
class TExtensionInitialization {
public:
  bool Contains(TExtensionInitializationEnum AValue) const { return (FBits & Bit(AValue)) != 0; }
  void Include(TExtensionInitializationEnum AValue) { FBits |= Bit(AValue); }
  void Include(TExtensionInitialization AOther) { FBits |= AOther.FBits; }
  bool Empty() const { return FBits == 0; }
  bool operator==(const TExtensionInitialization&) const = default;

private:
  static std::uint8_t Bit(TExtensionInitializationEnum AValue) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(AValue));
  }
  std::uint8_t FBits = 0;
};

// The flags of every group, indexed by TExtensions; bits are only ever added.
class TExtensionTable {
public:
  TExtensionInitialization& operator[](TExtensions AGroup) {
    return FItems[static_cast<std::size_t>(AGroup)];
  }
  void Reset() { FItems = {}; }  // back to the state of a new process (tests)

private:
  std::array<TExtensionInitialization, ExtensionsCount> FItems{};
};
extern TExtensionTable Extensions;

// The platform's lookup of an entry point by name (null when the driver has none), such as
// the scene window's TPlatformWindow::GetGLProcAddress.
using TGLProcAddressLookup = std::function<void*(const char* AName)>;
// Installs the lookup the loaders use; returns the previous one.
TGLProcAddressLookup SetGLProcAddressLookup(TGLProcAddressLookup ALookup);

// The text name of a group ("GL_VERSION_1_2", "WGL_ARB_create_context", ...).
const char* ExtensionName(TExtensions AGroup);

// Loads the base functions, reads the extension string once and runs the nine group loaders
// in order; returns the flags of WGL_ARB_create_context. Run right after a context is current.
TExtensionInitialization InitializeAll();

// One group each; without an extension string the loader reads it from the driver.
using TOptionalExtensionString = std::optional<std::string_view>;
TExtensionInitialization InitializeGL_VERSION_1_2(TOptionalExtensionString AExtensionString = {});
TExtensionInitialization InitializeGL_VERSION_1_3(TOptionalExtensionString AExtensionString = {});
TExtensionInitialization InitializeGL_VERSION_1_4(TOptionalExtensionString AExtensionString = {});
TExtensionInitialization InitializeGL_VERSION_1_5(TOptionalExtensionString AExtensionString = {});
TExtensionInitialization InitializeGL_VERSION_2_0(TOptionalExtensionString AExtensionString = {});
TExtensionInitialization InitializeGL_VERSION_2_1(TOptionalExtensionString AExtensionString = {});
TExtensionInitialization InitializeGL_ARB_texture_non_power_of_two(
    TOptionalExtensionString AExtensionString = {});
TExtensionInitialization InitializeGL_ARB_texture_rectangle(
    TOptionalExtensionString AExtensionString = {});
TExtensionInitialization InitializeWGL_ARB_create_context(
    TOptionalExtensionString AExtensionString = {});

// The flags of every group for the log: per group a line break, its name and
// " [Functions ExtensionString]" with the flags that are set.
std::string GetInitializationStatistic();
