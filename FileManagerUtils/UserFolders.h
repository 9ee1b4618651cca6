#pragma once
// The user's folder under Documents, the layers of the game data (data folders, graphics
// packs, mods, the locale) and planned connections of the file system that can be undone.

#include <mutex>
#include <string>
#include <vector>

#include "FileManagerUtils/AddOn.h"
#include "platform/Picture.h"

// One planned layer of the file system: an archive (AddOn) or a folder (OldFolder) mounted at
// the virtual folder Root. Lists of them are kept by their makers to undo exactly those.
struct TFolderConnectionInfo {
  TAddOnRef AddOn;
  std::string Root;
  std::string OldFolder;

  static TFolderConnectionInfo Create(const std::string& AOldFolder, const std::string& ARoot);
  static TFolderConnectionInfo Create(const TAddOnRef& AAddOn, const std::string& ARoot);
  void Init(const std::string& AOldFolder, const std::string& ARoot);
  void Init(const TAddOnRef& AAddOn, const std::string& ARoot);

  // Connects or disconnects this layer in the global file manager.
  void DoConnect() const;
  void DoDisconnect() const;
  // All entries in their order, inside one batch of the file manager.
  static void DoConnectAll(const std::vector<TFolderConnectionInfo>& AList);
  static void DoDisconnectAll(const std::vector<TFolderConnectionInfo>& AList);
};

using TFolderConnections = std::vector<TFolderConnectionInfo>;

// The chosen locale.
struct TLocalizationData {
  std::string Localization;  // the locale's folder; its ".zip" is used too when it exists
  std::string Name;          // folded, such as "ruru"

  // Mounts the locale under AFolder (also as the default texts when AAsDefault).
  TFolderConnections ConnectLocalization(const std::string& AFolder, bool AAsDefault) const;
  // The same, planned only: the archive's connections first, then the folder's.
  TFolderConnections GetLocalizationConnections(const std::string& AFolder, bool AAsDefault) const;
  // The connections of one locale source (an archive or a folder) at the root named in it:
  // "loc" (and "defloc"), and the locale's "gfx" and "sfx" over the root's.
  static TFolderConnections GetConnectionsByFolderInfo(const TFolderConnectionInfo& AFolder, bool AAsDefault);
};

// The user folders and the standard layers. Paths of real folders end in "/" and are spelt
// as on disk.
class TFU {
public:
  // Creates the user folder Documents/<"/custom" or "Tessvar">/ with its "maps" and
  // "campanings" sub-folders (new folders private to the user) and mounts them at
  // "\:userData", "maps" and "campanings\mods". EArgumentException for a "/custom" name that
  // is not one plain folder name; EInOutError when a folder cannot be made.
  static void InitUserFiles();
  // The same with the user folder AGameDirectory (an absolute real path) in place of the one under
  // Documents; "/custom" is not read.
  static void InitUserFilesAt(const std::string& AGameDirectory);
  // Mounts the data folders, the graphics packs of "/activeGFX", the mods of "/activeMods"
  // and the locale of "/local" (else "ruRu") under AFolder; returns every planned connection
  // in connection order.
  static TFolderConnections PrepareCustomFolder(const std::string& AFolder);
  // Mounts the pack or mod AModName (its ".zip" when that exists, then its folder, whether it
  // exists or not) at AFolder in one batch.
  static TFolderConnections ConnectModTo(const std::string& AModName, const std::string& AFolder);
  // The folder AMod exists, or the file AMod + ".zip".
  static bool IsModExists(const std::string& AMod);

  static std::string UserGameDirectory();
  static std::string UserModsDirectory();  // user campaigns and scenario mods
  static std::string UserMapsDirectory();
  static TLocalizationData Localization();
  // Forgets the folders and the locale (at the end of the program).
  static void Clear();

private:
  static std::mutex FLock;  // guards the fields below
  static std::string FUserGameDirectory;
  static std::string FUserModsDirectory;
  static std::string FUserMapsDirectory;
  static TLocalizationData FLocalization;
};

// The picture decoder for a file extension without the point ("bmp", "png", "jpg", "jpeg",
// "gif"); EInvalidGraphic "Unknown picture file extension (.%s)" for any other.
inline TPictureKind GetGraphicByExt(std::string_view ext) { return PictureKindByExt(ext); }
