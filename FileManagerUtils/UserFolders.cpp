/*
 * Mounts the user's folders and the layers of the game data into the global file manager. Each
 * mount is described by a TFolderConnectionInfo, planned into a list and connected in list order
 * inside a batch. TFU::PrepareCustomFolder stacks data folders, graphics packs, mods and the
 * locale in that order and returns the whole list for later undoing. It builds its paths from the
 * user folder, so InitUserFiles or InitUserFilesAt has to run first. The static fields of TFU are
 * shared under FLock and handed out as copies.
 */
#include "FileManagerUtils/UserFolders.h"

#include "FileManagerUtils/CommandLine.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/FilePaths.h"
#include "FileManagerUtils/ZipAddOn.h"
#include "platform/RealFiles.h"
#include "platform/UserDirs.h"
#include "core/StrUtils.h"

namespace {

constexpr std::string_view kDefaultUserFolder = "Tessvar";
constexpr std::string_view kDefaultLocale = "ruRu";

TFileManager& Manager() {
  TV_ASSERT(FM, "the file manager must exist");
  return *FM;
}

// AFolder without trailing separators, so sub-folders join with one "\".
std::string Trimmed(std::string AFolder) {
  while (!AFolder.empty() && (AFolder.back() == '\\' || AFolder.back() == '/')) AFolder.pop_back();
  return AFolder;
}

// The names of a list parameter: split at "|", trimmed, empty ones left out.
std::vector<std::string> ListParam(std::string_view AName) {
  // An absent parameter gives an empty list; "a| b ||" gives "a" and "b".
  std::string value;
  std::vector<std::string> names;
  if (!TryGetParam(AName, value)) return names;
  for (const std::string& item : SplitString(value, "|"))
    if (std::string name = Trim(item); !name.empty()) names.push_back(std::move(name));
  return names;
}

// Mods, packs and locales are added and removed by the user while the program runs: ask the
// disk, not what the real-file cache saw before.
bool FileThere(const std::string& APath) {
  DropRealPathCache();
  return RealFileExists(APath);
}

void Append(TFolderConnections& ATo, const TFolderConnections& AFrom) { ATo.insert(ATo.end(), AFrom.begin(), AFrom.end()); }

}  // namespace

// --- planned connections ---

TFolderConnectionInfo TFolderConnectionInfo::Create(const std::string& AOldFolder, const std::string& ARoot) {
  TFolderConnectionInfo info;
  info.Init(AOldFolder, ARoot);
  return info;
}

TFolderConnectionInfo TFolderConnectionInfo::Create(const TAddOnRef& AAddOn, const std::string& ARoot) {
  TFolderConnectionInfo info;
  info.Init(AAddOn, ARoot);
  return info;
}

// A null AddOn marks a folder layer: DoConnect and DoDisconnect choose their call by it. Both
// forms of Init write all three fields, so a reused record keeps nothing of its former kind.
void TFolderConnectionInfo::Init(const std::string& AOldFolder, const std::string& ARoot) {
  AddOn = nullptr;
  Root = ARoot;
  OldFolder = AOldFolder;
}

// AAddOn must not be null, or the entry would count as a folder layer with an empty OldFolder.
void TFolderConnectionInfo::Init(const TAddOnRef& AAddOn, const std::string& ARoot) {
  AddOn = AAddOn;
  Root = ARoot;
  OldFolder.clear();
}

void TFolderConnectionInfo::DoConnect() const {
  if (AddOn)
    Manager().ConnectAddOnAs(AddOn, Root);
  else
    Manager().ConnectDirectoryAs(OldFolder, Root);
}

// Passes the same source and Root as DoConnect did, so an entry has to be kept unchanged until it
// is undone.
void TFolderConnectionInfo::DoDisconnect() const {
  if (AddOn)
    Manager().DisconnectAddOn(AddOn, Root);
  else
    Manager().DisconnectDirectory(OldFolder, Root);
}

void TFolderConnectionInfo::DoConnectAll(const std::vector<TFolderConnectionInfo>& AList) {
  TFileManagerBatchConnection batch;
  batch.BeginUpdate(Manager());
  for (const auto& info : AList) info.DoConnect();
  batch.EndUpdate();
}

void TFolderConnectionInfo::DoDisconnectAll(const std::vector<TFolderConnectionInfo>& AList) {
  TFileManagerBatchConnection batch;
  batch.BeginUpdate(Manager());
  for (const auto& info : AList) info.DoDisconnect();
  batch.EndUpdate();
}

// --- the locale ---

TFolderConnections TLocalizationData::ConnectLocalization(const std::string& AFolder, bool AAsDefault) const {
  TFolderConnections plan = GetLocalizationConnections(AFolder, AAsDefault);
  TFolderConnectionInfo::DoConnectAll(plan);
  return plan;
}

TFolderConnections TLocalizationData::GetLocalizationConnections(const std::string& AFolder, bool AAsDefault) const {
  // The folder is planned even when it does not exist, the archive only when its file does. With
  // AAsDefault a locale that has an archive gives eight entries, four from each source; without an
  // archive it gives four.
  TFolderConnections plan;
  if (FileThere(Localization + ".zip"))
    Append(plan, GetConnectionsByFolderInfo(TFolderConnectionInfo::Create(TZipAsAddon::Create(Localization + ".zip"), AFolder),
                                            AAsDefault));
  Append(plan, GetConnectionsByFolderInfo(TFolderConnectionInfo::Create(Localization, AFolder), AAsDefault));
  return plan;
}

TFolderConnections TLocalizationData::GetConnectionsByFolderInfo(const TFolderConnectionInfo& AFolder, bool AAsDefault) {
  // With the root "game\" and the folder "D/ruRu/", the plan is "D/ruRu/" at "game\loc\" and
  // "game\defloc\", then "D/ruRu\gfx" at "game\gfx\" and "D/ruRu\sfx" at "game\sfx\".
  const std::string root = Trimmed(AFolder.Root);
  TFolderConnections plan;
  // The same source at another root. An archive's entries share one add-on object, so its
  // directory is not read again for "defloc".
  auto source = [&](const std::string& ARoot) {
    return AFolder.AddOn ? TFolderConnectionInfo::Create(AFolder.AddOn, ARoot) : TFolderConnectionInfo::Create(AFolder.OldFolder, ARoot);
  };
  plan.push_back(source(root + "\\loc\\"));
  if (AAsDefault) plan.push_back(source(root + "\\defloc\\"));
  // An archive's "gfx" and "sfx" members are reached through its mount at "loc".
  const std::string base = AFolder.AddOn ? root + "\\loc" : Trimmed(AFolder.OldFolder);
  // For an archive this source is a virtual path such as "game\loc\gfx", which leads into the
  // archive only through the "loc" entry above; dropping that entry would empty these two.
  plan.push_back(TFolderConnectionInfo::Create(base + "\\gfx", root + "\\gfx\\"));
  plan.push_back(TFolderConnectionInfo::Create(base + "\\sfx", root + "\\sfx\\"));
  return plan;
}

// --- user folders and layers ---

std::mutex TFU::FLock;
// The three folders are empty until InitUserFilesAt fills them, and again after Clear.
// PrepareCustomFolder joins names straight onto the first and relies on its closing "/".
std::string TFU::FUserGameDirectory;
std::string TFU::FUserModsDirectory;
std::string TFU::FUserMapsDirectory;
TLocalizationData TFU::FLocalization;

void TFU::InitUserFiles() {
  std::string name;
  if (!TryGetParam("/custom", name) || name.empty()) name = kDefaultUserFolder;
  // The name is joined to the documents folder as it stands, so a value such as "../x" has to be
  // refused here or the folder would be made somewhere else.
  if (!IsConfinedPathComponent(name)) throw EArgumentException("Invalid user folder name: " + SanitizeUTF8(name));
  InitUserFilesAt(UserDocumentsDirectory() + "/" + name);
}

void TFU::InitUserFilesAt(const std::string& AGameDirectory) {
  // The paths kept are those ForcePrivateDirectories returns, not the argument. The game folder
  // comes first because the other two are made inside it.
  const std::string game = ForcePrivateDirectories(AGameDirectory) + "/";
  const std::string maps = ForcePrivateDirectories(game + "maps") + "/";
  const std::string mods = ForcePrivateDirectories(game + "campanings") + "/";
  {
    // The lock covers just the three assignments, so readers see them change one after another
    // only from outside a lock of their own. It is not recursive, and the getters take it too: do
    // not call them while it is held.
    std::lock_guard lock(FLock);
    FUserGameDirectory = game;
    FUserMapsDirectory = maps;
    FUserModsDirectory = mods;
  }
  TFolderConnectionInfo::DoConnectAll({TFolderConnectionInfo::Create(game, "\\:userData"), TFolderConnectionInfo::Create(maps, "maps"),
                                       TFolderConnectionInfo::Create(mods, "campanings\\mods")});
}

TFolderConnections TFU::PrepareCustomFolder(const std::string& AFolder) {
  const std::string folder = Trimmed(AFolder);
  const std::string user = UserGameDirectory();
  TFolderConnections all = {TFolderConnectionInfo::Create("gfx", folder + "\\gfx\\"), TFolderConnectionInfo::Create("sfx", folder + "\\sfx\\"),
                            TFolderConnectionInfo::Create("music", folder + "\\music\\"),
                            TFolderConnectionInfo::Create("default", folder + "\\")};
  TFolderConnectionInfo::DoConnectAll(all);
  // Packs lie directly in the user folder and go over "gfx"; mods lie in its "mods/" and go over
  // the whole root. That "mods/" is not UserModsDirectory, which is "campanings/". ConnectModTo
  // connects at once, and its result is appended only for the returned list.
  for (const std::string& name : ListParam("/activeGFX")) Append(all, ConnectModTo(user + name, folder + "\\gfx\\"));
  for (const std::string& name : ListParam("/activeMods")) Append(all, ConnectModTo(user + "mods/" + name, folder + "\\"));

  const std::string installed = ToRealPath(Manager().RootDirectory()) + "locale/";
  std::string locale;
  // An absent or empty "/local", or a locale found neither among the user's mods nor among the
  // installed ones, falls back to the default, which is not itself checked for existence.
  if (!TryGetParam("/local", locale) || locale.empty() ||
      !(IsModExists(user + "mods/" + locale) || IsModExists(installed + locale)))
    locale = kDefaultLocale;
  TLocalizationData localization;
  localization.Name = FoldCase(locale);
  // The user's copy wins over the installed one, for the default locale too. When neither exists,
  // the installed path is taken.
  localization.Localization = IsModExists(user + "mods/" + locale) ? user + "mods/" + locale : installed + locale;
  {
    std::lock_guard lock(FLock);
    FLocalization = localization;
  }
  // Connected last, after the mods, and with true also as "defloc".
  Append(all, localization.ConnectLocalization(folder, true));
  return all;
}

TFolderConnections TFU::ConnectModTo(const std::string& AModName, const std::string& AFolder) {
  TFolderConnections plan;
  if (FileThere(AModName + ".zip")) plan.push_back(TFolderConnectionInfo::Create(TZipAsAddon::Create(AModName + ".zip"), AFolder));
  plan.push_back(TFolderConnectionInfo::Create(AModName, AFolder));
  TFolderConnectionInfo::DoConnectAll(plan);
  return plan;
}

// Keep the archive test first: FileThere drops the real-path cache, so the folder test after it
// starts from an emptied cache too.
bool TFU::IsModExists(const std::string& AMod) { return FileThere(AMod + ".zip") || RealDirectoryExists(AMod); }

std::string TFU::UserGameDirectory() {
  std::lock_guard lock(FLock);
  return FUserGameDirectory;
}

std::string TFU::UserModsDirectory() {
  std::lock_guard lock(FLock);
  return FUserModsDirectory;
}

std::string TFU::UserMapsDirectory() {
  std::lock_guard lock(FLock);
  return FUserMapsDirectory;
}

TLocalizationData TFU::Localization() {
  std::lock_guard lock(FLock);
  return FLocalization;
}

// Only the remembered values go. Nothing is unmounted here; connections are undone through the
// lists their makers kept.
void TFU::Clear() {
  std::lock_guard lock(FLock);
  FUserGameDirectory.clear();
  FUserModsDirectory.clear();
  FUserMapsDirectory.clear();
  FLocalization = {};
}
