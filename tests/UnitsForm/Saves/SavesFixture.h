#pragma once
// The screens of single play with saves in the user folder: hand-made save archives (plain or
// coded, whole or damaged), a game of the small sample scenario begun through the screens, the
// interface's stop of a game as the world screen makes it, and a responder for the questions
// and messages a screen asks while a test drives it.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UnitsGameLogic/LocalGameLobby.h"
#include "UnitsWindow/MessageFrames.h"
#include "tests/UnitsForm/SinglePlayFixture.h"

// A network game's lobby as far as the screens can tell: no local game, the host unless
// AIsHost is false. It plays as a local lobby.
class TNetworkLikeLobby : public TLocalGameLobby {
public:
  explicit TNetworkLikeLobby(std::int32_t AMaxPlayers, bool AIsHost = true)
      : TLocalGameLobby(AMaxPlayers), FIsHost(AIsHost) {}
  bool IsLocalGame() const override { return false; }
  bool IsHost() const override { return FIsHost; }

private:
  bool FIsHost;
};

// Save archives laid out by hand.
struct TSaveFiles {
  // A save's "main.ini" holding only its header block and day: enough for a preview.
  static std::string Header(const std::string& AVersion, const std::string& ASlots, std::int32_t ADay,
                            const std::string& AScenario = "ferrocove");
  // One slot playing the first group; the running version.
  static std::string Header(std::int32_t ADay = 7);
  // An archive of the one member "main.ini".
  static std::string Zip(const std::string& AMainIni);
  // ABytes coded as a network save with ASecret.
  static std::string Coded(const std::string& ABytes, const std::string& ASecret);
  // The "main.ini" of the save file APath coded with ASecret.
  static std::string MainIni(const std::filesystem::path& APath, const std::string& ASecret = {});
  // AText without its line of AKey.
  static std::string Without(std::string AText, const std::string& AKey);
};

class TSavesTest : public TSinglePlayTest {
protected:
  // AFiles: names in the user's saves folder and their bytes, there before the program looks;
  // AUserSettings: the user's settings file; AUserFolder runs on the user folder after both.
  explicit TSavesTest(std::vector<std::pair<std::string, std::string>> AFiles = {},
                      const std::string& AUserSettings = "[Stats]\r\nTutorialPassed=True\r\n",
                      const std::function<void(const std::filesystem::path& AUser)>& AUserFolder = {});
  ~TSavesTest() override;

  // The user's saves folder.
  std::filesystem::path SavesFolder() const;
  // The names and bytes of the files of the saves folder, by name.
  std::vector<std::pair<std::string, std::string>> SavesOnDisk() const;

  // Single play of ferrocove with the first fraction, begun through the screens; returns once
  // the player's turn has begun.
  void BeginGame();
  // The saves list in AIsSave mode on top of the dialogs, as its callers show it, but
  // returning at once.
  void OpenSavesList(bool AIsSave);
  // The entries of the list.
  static std::vector<std::string> Entries();
  // Selects the entry AName.
  static void Select(const std::string& AName);

  // Runs AAction with AOnPass called at the start of every pass of the loops it enters.
  void WhileRunning(const std::function<void()>& AOnPass, const std::function<void()>& AAction);
  // Runs AAction, answering every question it asks with AYes and closing every message;
  // returns their texts in order.
  std::vector<std::string> Answering(bool AYes, const std::function<void()>& AAction);
  // The save button clicked, every question answered yes; the texts said, in order.
  std::vector<std::string> ClickSave();
  // The interface stops a game as the world screen does: every dialog closes, the main menu
  // comes back, then the engine's own stop runs.
  static void StopGamesAsTheWorldDoes();
  // Waits until a loaded game has begun and stands at the turn that was saved, closing the
  // message that says the game was loaded.
  bool WaitForLoadedGame();
  // Installs ALobby with the game of ferrocove whose slots play AFractions, begun; returns once
  // its first player's turn has begun.
  void BeginGameIn(TLobbyBase* ALobby, const std::vector<std::int32_t>& AFractions);

  std::shared_ptr<std::atomic<int>> Activations = std::make_shared<std::atomic<int>>(0);
};
