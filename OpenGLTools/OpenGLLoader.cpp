/*
 * Resolves OpenGL functions by name at run time and judges which groups of them can be used. A
 * group loader writes its slots in GL through GLookup, then FinishGroup weighs the outcome against
 * the driver's version and extension string and adds the flags to Extensions. The lookup has to be
 * installed and a context current first, and the base functions come before the groups, because
 * the version and extension checks call glGetString through the same table.
 */
#include "OpenGLTools/OpenGLLoader.h"

#include <cctype>
#include <utility>

#include "OpenGLTools/GLFunctions.h"

TGLFunctions GL;
TExtensionTable Extensions;

namespace {

// While this is empty every lookup gives null, and loading then clears the slots.
TGLProcAddressLookup GLookup;

struct TGroupInfo {
  const char* Name;
  int Major;  // the core version that brings the group, 0 for an extension
  int Minor;
};

// Indexed by the value of TExtensions, so the rows keep the order of that enum. One row too few
// would still compile and leave a null Name at the end.
constexpr TGroupInfo GroupInfo[ExtensionsCount] = {
    {"GL_VERSION_1_2", 1, 2},
    {"GL_VERSION_1_3", 1, 3},
    {"GL_VERSION_1_4", 1, 4},
    {"GL_VERSION_1_5", 1, 5},
    {"GL_VERSION_2_0", 2, 0},
    {"GL_VERSION_2_1", 2, 1},
    {"GL_ARB_texture_non_power_of_two", 0, 0},
    {"GL_ARB_texture_rectangle", 0, 0},
    {"WGL_ARB_create_context", 0, 0},
};

// Stores the driver's address, found or not; tells whether it was found.
template <typename TFunction>
bool LoadEntryPoint(TFunction& ASlot, const char* AName) {
  void* address = GLookup ? GLookup(AName) : nullptr;
  ASlot = reinterpret_cast<TFunction>(address);
  return address != nullptr;
}

// The call stands left of && so that it still runs after an earlier miss and each slot is written.
// Wherever the macro is expanded, a local bool named found has to exist.
#define TV_GL_LOAD(AName) found = LoadEntryPoint(GL.AName, #AName) && found;

std::string_view DriverString(GLenum AName) {
  if (GL.glGetString == nullptr) return {};
  const GLubyte* text = GL.glGetString(AName);
  return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// "major.minor" at the start of GL_VERSION; anything else (an OpenGL ES string, no
// context) counts as no version at all.
std::pair<int, int> DriverVersion() {
  const std::string_view text = DriverString(GL_VERSION);
  std::size_t i = 0;
  auto number = [&](int& AValue) {
    const std::size_t start = i;
    AValue = 0;
    // Four digits at most keep AValue well within int. The cast is needed because isdigit is
    // undefined for negative char values.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 4)
      AValue = AValue * 10 + (text[i++] - '0');
    return i > start;
  };
  int major = 0, minor = 0;
  // "2.1.0" gives {2, 1}; a text that starts with a letter fails at the first number and gives {0,
  // 0}, which is below every core group.
  if (!number(major) || i >= text.size() || text[i++] != '.' || !number(minor)) return {0, 0};
  return {major, minor};
}

// Flags of one group from the outcome of its lookups. A lookup can hand out addresses for
// functions the driver cannot run (GLX does), so the functions count only when the driver
// also claims the group: by its version for a core group, by the extension string otherwise.
TExtensionInitialization FinishGroup(TExtensions AGroup, bool AHasEntryPoints, bool AAllFound,
                                     TOptionalExtensionString AExtensionString) {
  const TGroupInfo& info = GroupInfo[static_cast<std::size_t>(AGroup)];
  // A string that was passed in counts even when it is empty; only a missing one makes the loader
  // ask the driver.
  std::string_view extensions =
      AExtensionString.has_value() ? *AExtensionString : DriverString(GL_EXTENSIONS);
  const bool listed = extensions.find(info.Name) != std::string_view::npos;
  bool claimed = listed;
  if (info.Major > 0) {
    const auto [major, minor] = DriverVersion();
    // Major decides before minor: a 3.0 driver claims GL_VERSION_2_1 because 3 > 2, while a 2.0
    // driver does not claim it by version because 0 < 1.
    claimed = claimed || major > info.Major || (major == info.Major && minor >= info.Minor);
  }
  TExtensionInitialization flags;
  if (AHasEntryPoints && AAllFound && claimed)
    flags.Include(TExtensionInitializationEnum::Functions);
  if (listed) flags.Include(TExtensionInitializationEnum::ExtensionString);
  // Flags add up over repeated loads, so the result also holds those of earlier runs until the
  // table is reset.
  Extensions[AGroup].Include(flags);
  return Extensions[AGroup];
}

}  // namespace

TGLProcAddressLookup SetGLProcAddressLookup(TGLProcAddressLookup ALookup) {
  // Only the lookup changes; pointers already in GL stay as they are until a loader runs again.
  return std::exchange(GLookup, std::move(ALookup));
}

const char* ExtensionName(TExtensions AGroup) {
  return GroupInfo[static_cast<std::size_t>(AGroup)].Name;
}

#define TV_GL_GROUP_LOADER(AFunction, AGroup, AList)                                  \
  TExtensionInitialization AFunction(TOptionalExtensionString AExtensionString) {     \
    bool found = true;                                                               \
    AList(TV_GL_LOAD)                                                                \
    return FinishGroup(TExtensions::AGroup, true, found, AExtensionString);          \
  }

TV_GL_GROUP_LOADER(InitializeGL_VERSION_1_2, extGL_VERSION_1_2, TV_GL_VERSION_1_2)
TV_GL_GROUP_LOADER(InitializeGL_VERSION_1_3, extGL_VERSION_1_3, TV_GL_VERSION_1_3)
TV_GL_GROUP_LOADER(InitializeGL_VERSION_1_4, extGL_VERSION_1_4, TV_GL_VERSION_1_4)
TV_GL_GROUP_LOADER(InitializeGL_VERSION_1_5, extGL_VERSION_1_5, TV_GL_VERSION_1_5)
TV_GL_GROUP_LOADER(InitializeGL_VERSION_2_0, extGL_VERSION_2_0, TV_GL_VERSION_2_0)
TV_GL_GROUP_LOADER(InitializeGL_VERSION_2_1, extGL_VERSION_2_1, TV_GL_VERSION_2_1)

TExtensionInitialization InitializeGL_ARB_texture_non_power_of_two(
    TOptionalExtensionString AExtensionString) {
  // There are no entry points to look up, so Functions is never set for this group and
  // ExtensionString alone tells of it.
  return FinishGroup(TExtensions::extGL_ARB_texture_non_power_of_two, false, true,
                     AExtensionString);
}

TExtensionInitialization InitializeGL_ARB_texture_rectangle(
    TOptionalExtensionString AExtensionString) {
  return FinishGroup(TExtensions::extGL_ARB_texture_rectangle, false, true, AExtensionString);
}

TExtensionInitialization InitializeWGL_ARB_create_context(
    TOptionalExtensionString AExtensionString) {
  const bool found = LoadEntryPoint(GL.wglCreateContextAttribsARB, "wglCreateContextAttribsARB");
  return FinishGroup(TExtensions::extWGL_ARB_create_context, true, found, AExtensionString);
}

TExtensionInitialization InitializeAll() {
  // Here only because the macro assigns it: the base functions have no group in Extensions that
  // could carry the outcome.
  bool found = true;
  TV_GL_BASE(TV_GL_LOAD)
  // Copied: the driver's string stays valid only until the context changes.
  const std::string extensions(DriverString(GL_EXTENSIONS));
  InitializeGL_VERSION_1_2(extensions);
  InitializeGL_VERSION_1_3(extensions);
  InitializeGL_VERSION_1_4(extensions);
  InitializeGL_VERSION_1_5(extensions);
  InitializeGL_VERSION_2_0(extensions);
  InitializeGL_VERSION_2_1(extensions);
  InitializeGL_ARB_texture_non_power_of_two(extensions);
  InitializeGL_ARB_texture_rectangle(extensions);
  return InitializeWGL_ARB_create_context(extensions);
}

std::string GetInitializationStatistic() {
  std::string text;
  for (std::size_t i = 0; i < ExtensionsCount; ++i) {
    const TExtensionInitialization flags = Extensions[static_cast<TExtensions>(i)];
    text += "\r\n";
    text += GroupInfo[i].Name;
    text += " [";
    if (flags.Contains(TExtensionInitializationEnum::Functions)) text += "Functions ";
    if (flags.Contains(TExtensionInitializationEnum::ExtensionString)) text += "ExtensionString";
    text += "]";
  }
  return text;
}

#undef TV_GL_GROUP_LOADER
#undef TV_GL_LOAD
