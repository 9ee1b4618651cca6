#pragma once
// The saves list: the save archives of the user folder, a local game's saves apart from a
// network game's, with a preview of the selected local save, a name typed to save under,
// overwriting after a question, deleting and loading. A save that cannot be previewed or
// loaded (damaged, of another version, a wrong password) says so and leaves the list usable;
// nothing is written or deleted for a load that fails. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "UnitsWindow/ScreenFrame.h"
#include "core/SysUtils.h"

// A save name that would not name one file of the saves folder; its message is the one shown.
TV_DECLARE_EXCEPTION(ESaveNameError, Exception);

class TCGButton;
class TCGEdit;
class TCGLabel;
class TCGListBox;
class TCGPanel;
class TSaveArchive;
struct TSavePreview;

class TWindow_SavesList : public TCGScreenFrame {
public:
  using inherited = TCGScreenFrame;
  using TCGScreenFrame::TCGScreenFrame;
  ~TWindow_SavesList() override;
  void DesignLayout();

  // Save mode (AIsSaveAction) or load mode; the callers then show the window modally.
  void Inicialization(bool AIsSaveAction);
  void InicializationStatic();
  // The saves of the lobby's kind, in the file system's order, nothing selected.
  void LoadList();
  // "\:userData\saves\" + AName (the selected entry's when empty) + the lobby's extension;
  // ESaveNameError for a name that is no plain file name, so no name leaves the folder.
  std::string GetSaveFileName(const std::string& AName) const;
  // Writes the running game under nameSave, asking first when the save exists; whether it
  // wrote.
  bool SaveGameCore(const std::string& nameSave);

  void List_SavesClick(TObject* Sender);
  void List_SavesDblClick(TObject* Sender);
  void BTN_SaveClick(TObject* Sender);
  void BTN_DeleteClick(TObject* Sender);
  void BTN_BackClick(TObject* Sender);
  // Only backspace, digits and Latin letters can be typed (or pasted).
  void E_SaveNameKeyPress(TObject* Sender, char16_t& Key);
  // A name of the letters the field takes, or one of a save already listed.
  bool IsSaveName(const std::string& AName) const;

  // The local game's saves, and the network game's.
  static constexpr const char* kLocalExtension = ".qors";
  static constexpr const char* kNetworkExtension = ".qorms";
  static constexpr const char* kSavesFolder = "\\:userData\\saves\\";
  // Where an archive is mounted to be looked at.
  static constexpr const char* kTestFolder = ":testSave";

  TCGLabel* L_Form = nullptr;
  TCGListBox* List_Saves = nullptr;
  TCGEdit* E_SaveName = nullptr;
  TCGPanel* cgpDescription = nullptr;
  TCGLabel* L_Text1 = nullptr;  // the scenario's name
  TCGLabel* L_Desc = nullptr;
  TCGButton* BTN_Back = nullptr;
  TCGButton* BTN_Save = nullptr;
  TCGButton* BTN_Delete = nullptr;
  bool IsSaveAction = false;

  static constexpr std::int32_t kWidth = 700;
  static constexpr std::int32_t kHeight = 700;

private:
  // The local or network kind of the running lobby (local without one).
  static bool LocalSaves();
  // The selected save's name; empty when none is selected.
  std::string SelectedName() const;
  void ShowPreview(const std::string& APath);
  // GetSaveFileName, or the refusal shown and false.
  bool SavePath(const std::string& AName, std::string& APath) const;
  // The archive of a network save opened with the lobby's password or one the player types;
  // null when the player cancelled. *APassword is the password that opened it.
  std::shared_ptr<TSaveArchive> OpenNetworkSave(const std::string& APath, std::string& APassword);
  void LoadSave(const std::string& APath);
  void CGFrameKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
};

extern TWindow_SavesList* Window_SavesList;

TWindow_SavesList* CreateSavesList(TComponent* AOwner);
