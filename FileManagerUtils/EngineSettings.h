#pragma once
// The engine's settings ("\:userData\settings.ini" over "Engine_Settings.ini"), the interface
// description (":active:\interface.ini" over "default\interface.ini") and the display texts
// of the active locale, with one accessor per setting.
//
// Settings are read and written on any thread; each settings stream holds its own monitor
// around block, value and block, and that monitor comes before the file manager's.
//
// [Stats] "LastSecretKey", the save password last entered for a network game, lives in memory
// for the running program only: it is never written to a file, and a value found in an old
// file is ignored and removed at the next save of the settings.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TOverridedSettings;
class TLocalizationMessages;

class TEngineSettings {
public:
  TEngineSettings() = delete;

  // The value of key AParameter in section AStep: the user's file when it holds the key,
  // else the shipped file, else ADefault.
  static bool GetEngineSettingsBool(std::string_view AStep, std::string_view AParameter, bool ADefault);
  static std::int32_t GetEngineSettingsInt(std::string_view AStep, std::string_view AParameter, std::int32_t ADefault);
  static std::string GetEngineSettingsStr(std::string_view AStep, std::string_view AParameter, std::string_view ADefault);
  // An integer setting with a range: the user's value when it lies within AMin..AMax, else the
  // shipped one when that does, else AFallback. A value outside its range counts as missing.
  static std::int32_t GetEngineSettingsIntInRange(std::string_view AStep, std::string_view AParameter, std::int32_t AMin,
                                                  std::int32_t AMax, std::int32_t AFallback);
  // Writes into the cached user file; SaveGameSettingsFile writes it to disk.
  static void WriteEngineSettings(std::string_view AStep, std::string_view AParameter, bool AValue);
  static void WriteEngineSettings(std::string_view AStep, std::string_view AParameter, std::int64_t AValue);
  static void WriteEngineSettings(std::string_view AStep, std::string_view AParameter, std::int32_t AValue) {
    WriteEngineSettings(AStep, AParameter, static_cast<std::int64_t>(AValue));
  }
  static void WriteEngineSettings(std::string_view AStep, std::string_view AParameter, std::string_view AValue);
  static void WriteEngineSettings(std::string_view AStep, std::string_view AParameter, const char* AValue) {
    WriteEngineSettings(AStep, AParameter, std::string_view(AValue));
  }
  // Erases every section of the user file but AExceptSection, so the shipped values apply.
  static void ResetEngineSettings(std::string_view AExceptSection);

  // The interface description; "" or false when absent.
  static std::string GetInterfaceStr(std::string_view AStep, std::string_view AParameter);
  static bool GetInterfaceBool(std::string_view AStep, std::string_view AParameter);

  // The display text of a key; "<" + key + ">" when it is missing or empty.
  static std::string GetMessagesStr(std::string_view AParameter);
  static std::string GetMapMessagesStr(std::string_view AParameter);
  // The text of AParameter that tells ACount of something: the key followed by "." and the
  // locale's plural form of the count (PluralForm) when the texts hold it, else AParameter's.
  static std::string GetCountMessagesStr(std::string_view AParameter, std::int64_t ACount);
  // Loads all three language files (after the layers of ":active:" exist).
  static void InitMessages();
  // Loads the two locale files again (after a campaign or scenario change).
  static void ReloadMessages();
  // The texts on ":active:", whose lookups give "" for a missing key.
  static TLocalizationMessages& Messages();

  // The two settings streams, created on first use.
  static TOverridedSettings& GetSettingsReader();
  static TOverridedSettings& GetInterfaces();

  // The class's lifetime, run by the module's initialisation and finalisation.
  static void ClassCreate();
  static void ClassDestroy();
};

// The module of ini files and settings: creates the texts and the ini cache; at the end clears
// and frees the cache, then the settings streams and the texts.
void InitWorkWithIniFiles();
void DoneWorkWithIniFiles();

// SaveCache of "\:userData\settings.ini" and of "\:userData\data.ini".
void SaveGameSettingsFile();
void SaveAchivFile();

bool GetEngineSettingsBool(std::string_view step, std::string_view parameter, bool ADefault);
std::int32_t GetEngineSettingsInt(std::string_view step, std::string_view parameter);  // default 0
std::string GetTextFromFile(std::string_view parameter);
// The text of a key that tells ACount of something, in the form the count takes.
std::string GetCountTextFromFile(std::string_view parameter, std::int64_t ACount);

// One accessor per setting. The integers with a range (the game-log detail 1..4, the
// notification level 0..2, the scaling 0..2, the window mode 0..7, the animation lengths 0..10
// and the chat interval 0..60000) read a value outside it as missing.
bool GetDebugStatus();
bool GetAutoMoveToZoneBool();
bool GetManualMoveToZoneBool();
std::string GetGameVersionForMenuStr();
bool GetCheckUpdateBool();
std::int32_t GetGameLogPriorityInt();
std::int32_t GetNotificationsCenterLevelInt();
std::int32_t GetScaleStatusInt();
bool GetShowOrNoGameLogIfClickEndRoundBool();
bool GetBackgroundMainMenuRandomBool();
std::int32_t GetBackgroundMainMenuRandomTimerInt();
bool GetTutorialPassedBool();
void WriteTutorialPassedBool(bool Status);
std::int32_t GetGlobalMapSettingsFillAlphaInt();
std::int32_t GetGlobalMapSettingsBorderAlphaInt();
// Colours (0x00BBGGRR); EConvertError when the text is empty or not a colour.
std::int32_t GetGlobalMapSettingsFillingColorHoverMouseColor();
std::int32_t GetGlobalMapSettingsBorderOtherTerritoriesColor();
std::int32_t GetGlobalMapSettingsFillingColorFromTerritoryMoveColor();
std::int32_t GetGlobalMapSettingsFillingColorWayTerritoriesCanMovePlayerColor();
std::int32_t GetGlobalMapSettingsFillingColorWayTerritoriesCanMoveAlliesColor();
std::int32_t GetGlobalMapSettingsFillingColorTargetCanAtackTerritoriesColor();
bool GetGlobalMapSettingsBorderOtherTerritoriesShowBool();
bool GetGlobalMapSettingsFixOpenGLBool();
bool GetGameNewFontBool();
std::int32_t GetPopupMessageTime();
std::int32_t GetVideoSettingsInt();
void WriteVideoSettingsInt(std::int32_t Status);
std::int32_t GetEventsAnimationsInt();
bool GetEventsAnimationReturnBool();
std::int32_t GetBattlesAnimationsInt();
// [MultiPlayer] "MessageTimer": the milliseconds a player waits between two chat messages.
std::int32_t GetMultiplayerMessageTimerInt();

// Keys of the sections "Multiplayer" and "Stats".
std::int32_t GetMultiplayerSettingsEngineInt(std::string_view step);
std::string GetMultiplayerSettingsEngineStr(std::string_view step);
std::string GetStatsSettingsEngineStr(std::string_view step);

// The addresses last connected to: the last one, the list of the most recent (newest first),
// and adding one (to the front; the list keeps at most five, an address only once).
std::string GetLastestIPLocalAdressForConnectStr();
std::vector<std::string> GetLastestIPLocalAdresses();
void WriteNewAddressForLocal(std::string_view NewAddress);

// Achievement definitions (section "Achiv-" + index of ":active:\Achievements.ini") and the
// user's earned achievements (section "data" of "\:userData\data.ini").
std::string GetParamAchivStr(std::int32_t index, std::string_view NameParam);
std::int32_t GetParamAchivInt(std::int32_t index, std::string_view NameParam);
bool GetParamAchivBool(std::int32_t index, std::string_view NameParam);
bool GetStatusAchivBool(std::string_view idAchiv);
// Marks the achievement earned and saves the file at once.
void SaveAchivStatus(std::string_view idAchiv);

// The interface description by purpose.
std::string GetInterfaceString(std::string_view step, std::string_view parameter);
bool GetInterfaceBool(std::string_view step, std::string_view parameter);
std::string GetWayForStaticImg(std::string_view parametr);
std::string GetIconResourceStr(std::string_view NameRes);
std::string GetImgResourceStr(std::string_view NameRes);
std::string GetImgForRadioBTNStr(bool StatusEnabled, bool StatusActive);
// The sound file of a key of "Sounds"; an empty one is reported through the error box.
std::string GetNameSoundFile(std::string_view parameter);
bool GetCampaningEnabledStatusBool(std::string_view CampName);
std::string GetImgForCampanings(std::int32_t Status, std::string_view NameCamp);
std::string GetFontEngine();

// The refusal text for a missing good: money, command points and the four recruit ranks have
// texts of their own; any other good's title is formatted into "NotEnoughResource".
std::string GetNotEnoughMessage(std::string_view Goods);
// The title of a scenario good by its name; the loaded scenario installs it. Without one the
// good's name stands in.
using TGoodTitleResolver = std::function<std::string(std::string_view AGoods)>;
void SetGoodTitleResolver(TGoodTitleResolver AResolver);
