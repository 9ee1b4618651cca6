/*
 * Reads and writes the program's settings, interface strings, localized texts and achievement
 * records. The named getters go through TEngineSettings, whose InSettings and InInterface helpers
 * open a section of a shared stream under that stream's monitor, run one action and close the
 * section. The two streams are made on first use, but the texts exist only after
 * InitWorkWithIniFiles, which has to come before any message lookup. Achievement data takes
 * another path, through the ini file cache, and SaveGameSettingsFile and SaveAchivFile save that
 * cache's files. DoneWorkWithIniFiles frees the cache, the streams and the texts.
 */
#include "FileManagerUtils/EngineSettings.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <type_traits>

#include "FileManagerUtils/ColorNames.h"
#include "FileManagerUtils/FileManager.h"
#include "FileManagerUtils/IniStreams.h"
#include "FileManagerUtils/Messages.h"
#include "FileManagerUtils/UserFolders.h"
#include "services/Global.h"
#include "core/Format.h"
#include "core/StrUtils.h"

namespace {

constexpr std::string_view kUserSettingsFile = "\\:userData\\settings.ini";
constexpr std::string_view kDefaultSettingsFile = "Engine_Settings.ini";
constexpr std::string_view kInterfaceFile = ":active:\\interface.ini";
constexpr std::string_view kDefaultInterfaceFile = "default\\interface.ini";
constexpr std::string_view kAchievementsFile = ":active:\\Achievements.ini";
constexpr std::string_view kAchievementStateFile = "\\:userData\\data.ini";
constexpr std::string_view kTextsFolder = ":active:";
constexpr std::size_t kMaxRecentAddresses = 5;

// These three slots own their objects. Null means not created yet, or already freed by
// ClassDestroy.
std::atomic<TOverridedSettings*> FSettingsReader{nullptr};
std::atomic<TOverridedSettings*> FInterface{nullptr};
std::atomic<TLocalizationMessages*> FMessages{nullptr};
// Each settings stream's monitor: the current block of one caller must not leak to another.
TMonitor FSettingsLock;
TMonitor FInterfaceLock;

// The network save password: in memory only.
std::mutex FSecretLock;
// Unset is distinct from any written text: a read returns its default only while nothing has been
// stored.
std::optional<std::string> FLastSecretKey;

// Guards the resolver, since a std::function cannot be copied while another thread assigns it.
std::mutex FResolverLock;
TGoodTitleResolver FGoodTitleResolver;

// The string read and the string write both ask this first, so the value is kept out of the
// settings stream. SameText ignores case, so another spelling of the key is caught too.
bool IsSecretKey(std::string_view AStep, std::string_view AParameter) {
  return SameText(AStep, "Stats") && SameText(AParameter, "LastSecretKey");
}

// Publishes a stream made on first use; a thread that loses the race frees its own.
TOverridedSettings& EnsureStream(std::atomic<TOverridedSettings*>& ASlot, std::string_view AReal, std::string_view ADefault) {
  // The acquire load pairs with the exchange below, so a thread that sees the pointer also sees
  // the finished object.
  if (TOverridedSettings* stream = ASlot.load(std::memory_order_acquire)) return *stream;
  auto* fresh = new TOverridedSettings(std::string(AReal), std::string(ADefault));
  TOverridedSettings* expected = nullptr;
  if (ASlot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return *fresh;
  delete fresh;
  // A failed exchange has put the winner's pointer into expected, so both threads end up with the
  // same stream.
  return *expected;
}

// Runs AAction inside the block AStep of the stream, holding its monitor.
template <class TAction>
auto InSettingsBlock(TMonitor& ALock, TOverridedSettings& AStream, std::string_view AStep, TAction AAction) {
  // Held from BeginBlock to EndBlock, because the open section is state of the stream: another
  // caller opening its own in between would redirect this one's reads.
  TMonitorLock lock(ALock);
  AStream.BeginBlock(AStep);
  try {
    // A void result cannot be stored in a variable, so writes and reads need separate branches.
    if constexpr (std::is_void_v<decltype(AAction(AStream))>) {
      AAction(AStream);
      AStream.EndBlock();
    } else {
      // Read while the section is still open, and returned by value so that nothing in the stream
      // is referred to after the lock is released.
      auto result = AAction(AStream);
      AStream.EndBlock();
      return result;
    }
  } catch (...) {
    AStream.EndBlock();
    // The section is closed before the exception goes on; otherwise the next caller would find it
    // still open.
    throw;
  }
}

template <class TAction>
auto InSettings(std::string_view AStep, TAction AAction) {
  return InSettingsBlock(FSettingsLock, TEngineSettings::GetSettingsReader(), AStep, AAction);
}

template <class TAction>
auto InInterface(std::string_view AStep, TAction AAction) {
  return InSettingsBlock(FInterfaceLock, TEngineSettings::GetInterfaces(), AStep, AAction);
}

// Seconds of a camera move; milliseconds between two chat messages.
constexpr std::int32_t kLongestAnimation = 10;
constexpr std::int32_t kLongestChatInterval = 60000;

// A setting whose values outside AMin..AMax read as missing; 0 when no file has one within.
std::int32_t RangedSetting(std::string_view AStep, std::string_view AParameter, std::int32_t AMin, std::int32_t AMax) {
  // Out-of-range values are rejected, not clamped: for 0..7 a stored 9 does not become 7. Where
  // the range itself excludes 0, a result of 0 tells the caller that no usable value was found.
  return TEngineSettings::GetEngineSettingsIntInRange(AStep, AParameter, AMin, AMax, 0);
}

std::int32_t ReadColor(std::string_view AParameter) {
  // StringToColor raises EConvertError for an empty or malformed text, so the colour getters built
  // on this can throw.
  return StringToColor(TEngineSettings::GetEngineSettingsStr("GlobalMap", AParameter, {}));
}

}  // namespace

// --- TEngineSettings ---

bool TEngineSettings::GetEngineSettingsBool(std::string_view AStep, std::string_view AParameter, bool ADefault) {
  return InSettings(AStep, [&](TGameStream& AStream) { return AStream.ReadBool(AParameter, ADefault); });
}

std::int32_t TEngineSettings::GetEngineSettingsInt(std::string_view AStep, std::string_view AParameter, std::int32_t ADefault) {
  return InSettings(AStep, [&](TGameStream& AStream) { return AStream.ReadInt(AParameter, ADefault); });
}

std::string TEngineSettings::GetEngineSettingsStr(std::string_view AStep, std::string_view AParameter,
                                                  std::string_view ADefault) {
  // Answered before any stream is touched, under its own lock, so this read does not wait for
  // FSettingsLock.
  if (IsSecretKey(AStep, AParameter)) {
    std::lock_guard lock(FSecretLock);
    return FLastSecretKey.value_or(std::string(ADefault));
  }
  return InSettings(AStep, [&](TGameStream& AStream) { return AStream.ReadStrWithDefault(AParameter, ADefault); });
}

std::int32_t TEngineSettings::GetEngineSettingsIntInRange(std::string_view AStep, std::string_view AParameter,
                                                          std::int32_t AMin, std::int32_t AMax, std::int32_t AFallback) {
  return InSettings(AStep, [&](TOverridedSettings& AStream) {
    // The result is either within AMin..AMax or AFallback, all 32-bit, so the cast loses nothing.
    return static_cast<std::int32_t>(AStream.ReadIntInRange(AParameter, AMin, AMax, AFallback));
  });
}

void TEngineSettings::WriteEngineSettings(std::string_view AStep, std::string_view AParameter, bool AValue) {
  InSettings(AStep, [&](TGameStream& AStream) { AStream.WriteValue(AParameter, AValue); });
}

void TEngineSettings::WriteEngineSettings(std::string_view AStep, std::string_view AParameter, std::int64_t AValue) {
  InSettings(AStep, [&](TGameStream& AStream) { AStream.WriteValue(AParameter, AValue); });
}

void TEngineSettings::WriteEngineSettings(std::string_view AStep, std::string_view AParameter, std::string_view AValue) {
  if (IsSecretKey(AStep, AParameter)) {
    std::lock_guard lock(FSecretLock);
    FLastSecretKey = std::string(AValue);
    // Returning here keeps the value away from WriteValue and so from the settings file.
    return;
  }
  InSettings(AStep, [&](TGameStream& AStream) { AStream.WriteValue(AParameter, AValue); });
}

void TEngineSettings::ResetEngineSettings(std::string_view AExceptSection) {
  // Takes the monitor directly, as no section is opened for a reset; it still keeps the reset out
  // of another caller's open section. The password held in memory is not affected.
  TMonitorLock lock(FSettingsLock);
  GetSettingsReader().ResetCustomFile(AExceptSection);
}

std::string TEngineSettings::GetInterfaceStr(std::string_view AStep, std::string_view AParameter) {
  return InInterface(AStep, [&](TGameStream& AStream) { return AStream.ReadStrWithDefault(AParameter, {}); });
}

bool TEngineSettings::GetInterfaceBool(std::string_view AStep, std::string_view AParameter) {
  return InInterface(AStep, [&](TGameStream& AStream) { return AStream.ReadBool(AParameter, false); });
}

std::string TEngineSettings::GetMessagesStr(std::string_view AParameter) {
  std::string text = Messages().GetMessagesStr(AParameter);
  // A missing text shows up as its key in angle brackets, so a key Foo gives "<Foo>" on screen
  // rather than a blank.
  return text.empty() ? "<" + std::string(AParameter) + ">" : text;
}

std::string TEngineSettings::GetMapMessagesStr(std::string_view AParameter) {
  std::string text = Messages().GetMapMessagesStr(AParameter);
  return text.empty() ? "<" + std::string(AParameter) + ">" : text;
}

std::string TEngineSettings::GetCountMessagesStr(std::string_view AParameter, std::int64_t ACount) {
  // Looks for a text made for this count first: if the plural form is "few", a key Days is tried
  // as "Days.few". With no form, or no text under that key, the plain key is used, and after that
  // its bracketed name.
  const std::string_view form = PluralForm(TFU::Localization().Name, ACount);
  if (!form.empty()) {
    std::string text = Messages().GetMessagesStr(std::string(AParameter) + "." + std::string(form));
    if (!text.empty()) return text;
  }
  return GetMessagesStr(AParameter);
}

void TEngineSettings::InitMessages() { Messages().Init(); }

void TEngineSettings::ReloadMessages() { Messages().Reload(); }

TLocalizationMessages& TEngineSettings::Messages() {
  // Unlike the two streams, the texts are not made on demand: ClassCreate must have run and
  // ClassDestroy must not.
  TLocalizationMessages* messages = FMessages.load(std::memory_order_acquire);
  TV_ASSERT(messages, "The engine texts are not created");
  return *messages;
}

TOverridedSettings& TEngineSettings::GetSettingsReader() {
  return EnsureStream(FSettingsReader, kUserSettingsFile, kDefaultSettingsFile);
}

TOverridedSettings& TEngineSettings::GetInterfaces() { return EnsureStream(FInterface, kInterfaceFile, kDefaultInterfaceFile); }

void TEngineSettings::ClassCreate() {
  // A second call keeps the existing object. The check and the store are separate steps, so this
  // belongs to start-up on a single thread.
  if (!FMessages.load()) FMessages.store(new TLocalizationMessages(std::string(kTextsFolder)));
}

void TEngineSettings::ClassDestroy() {
  {
    std::lock_guard lock(FSecretLock);
    FLastSecretKey.reset();
  }
  // Each slot is emptied before its object is deleted, but references handed out earlier die here,
  // so other users must have finished. A settings read after this point would create a new stream.
  delete FSettingsReader.exchange(nullptr);
  delete FInterface.exchange(nullptr);
  delete FMessages.exchange(nullptr);
}

void InitWorkWithIniFiles() {
  TEngineSettings::ClassCreate();
  InitCache();
}

void DoneWorkWithIniFiles() {
  // Tears down in the reverse order of InitWorkWithIniFiles.
  FreeCache();
  TEngineSettings::ClassDestroy();
}

// --- free routines ---

void SaveGameSettingsFile() {
  // A password an older version stored in the clear leaves the file with this save.
  if (FM && FM->FileExists(kUserSettingsFile)) {
    // Has to come before SaveCache, so that the saved file is the one without the key.
    WithIniFile(kUserSettingsFile, false, [](TFixedIniFile& AFile) { AFile.DeleteKeyEverywhere("Stats", "LastSecretKey"); });
  }
  SaveCache(kUserSettingsFile);
}

void SaveAchivFile() { SaveCache(kAchievementStateFile); }

bool GetEngineSettingsBool(std::string_view step, std::string_view parameter, bool ADefault) {
  return TEngineSettings::GetEngineSettingsBool(step, parameter, ADefault);
}

std::int32_t GetEngineSettingsInt(std::string_view step, std::string_view parameter) {
  // Missing settings read as 0 and no range is applied, so callers of the plain integer getters
  // must cope with whatever number the file holds.
  return TEngineSettings::GetEngineSettingsInt(step, parameter, 0);
}

std::string GetTextFromFile(std::string_view parameter) { return TEngineSettings::GetMessagesStr(parameter); }

std::string GetCountTextFromFile(std::string_view parameter, std::int64_t ACount) {
  return TEngineSettings::GetCountMessagesStr(parameter, ACount);
}

// The boolean getters that follow treat a missing entry as false, except
// GetEventsAnimationReturnBool, which treats it as true.
bool GetDebugStatus() { return GetEngineSettingsBool("Main", "Debug", false); }
bool GetAutoMoveToZoneBool() { return GetEngineSettingsBool("Main", "AutoMoveToZone", false); }
bool GetManualMoveToZoneBool() { return GetEngineSettingsBool("Main", "ManualMoveToZone", false); }
std::string GetGameVersionForMenuStr() { return TEngineSettings::GetEngineSettingsStr("Main", "Version", {}); }
bool GetCheckUpdateBool() { return GetEngineSettingsBool("Main", "CheckUpdate", false); }
// Here 0 lies outside 1..4 and so means that no usable priority is set; a stored 5 also reads as
// 0, not as 4.
std::int32_t GetGameLogPriorityInt() { return RangedSetting("Main", "GameLogPriority", 1, 4); }
// In this range 0 is a real level as well as the fallback, so the caller cannot tell the two
// apart.
std::int32_t GetNotificationsCenterLevelInt() { return RangedSetting("Main", "NotificationCenterLevel", 0, 2); }
std::int32_t GetScaleStatusInt() { return RangedSetting("Main", "ScaleStatus", 0, 2); }
bool GetShowOrNoGameLogIfClickEndRoundBool() { return GetEngineSettingsBool("Main", "ShowGameLogIfClickEndRound", false); }
bool GetBackgroundMainMenuRandomBool() { return GetEngineSettingsBool("Main", "BackgroundMainMenuRandom", false); }
std::int32_t GetBackgroundMainMenuRandomTimerInt() { return GetEngineSettingsInt("Main", "BackgroundMainMenuRandomTimer"); }
bool GetTutorialPassedBool() { return GetEngineSettingsBool("Stats", "TutorialPassed", false); }
void WriteTutorialPassedBool(bool Status) { TEngineSettings::WriteEngineSettings("Stats", "TutorialPassed", Status); }
std::int32_t GetGlobalMapSettingsFillAlphaInt() { return GetEngineSettingsInt("GlobalMap", "FillAlphaChanel"); }
std::int32_t GetGlobalMapSettingsBorderAlphaInt() { return GetEngineSettingsInt("GlobalMap", "BorderAlphaChanel"); }
std::int32_t GetGlobalMapSettingsFillingColorHoverMouseColor() { return ReadColor("FillingColor-HoverMouse"); }
std::int32_t GetGlobalMapSettingsBorderOtherTerritoriesColor() { return ReadColor("BorderColor-OtherTerritories"); }
std::int32_t GetGlobalMapSettingsFillingColorFromTerritoryMoveColor() { return ReadColor("FillingColor-FromTerritoryMove"); }
std::int32_t GetGlobalMapSettingsFillingColorWayTerritoriesCanMovePlayerColor() {
  return ReadColor("FillingColor-WayTerritoriesCanMove-Player");
}
std::int32_t GetGlobalMapSettingsFillingColorWayTerritoriesCanMoveAlliesColor() {
  return ReadColor("FillingColor-WayTerritoriesCanMove-Allies");
}
std::int32_t GetGlobalMapSettingsFillingColorTargetCanAtackTerritoriesColor() {
  return ReadColor("FillingColor-TargetCanAtackTerritories");
}
bool GetGlobalMapSettingsBorderOtherTerritoriesShowBool() {
  return GetEngineSettingsBool("GlobalMap", "BorderOtherTerritoriesShow", false);
}
bool GetGlobalMapSettingsFixOpenGLBool() { return GetEngineSettingsBool("GlobalMap", "FixOpenGL", false); }
bool GetGameNewFontBool() { return GetEngineSettingsBool("Main", "NewFont", false); }
std::int32_t GetPopupMessageTime() { return GetEngineSettingsInt("Multiplayer", "ChatTimer"); }
std::int32_t GetVideoSettingsInt() { return RangedSetting("Main", "Video", 0, 7); }
// Written without a range check, but GetVideoSettingsInt treats a value outside 0..7 as missing,
// so storing 8 does not read back as 8.
void WriteVideoSettingsInt(std::int32_t Status) { TEngineSettings::WriteEngineSettings("Main", "Video", Status); }
// Both ends are allowed: 10 is accepted, while 11 reads as missing.
std::int32_t GetEventsAnimationsInt() { return RangedSetting("Main", "EventsAnimations", 0, kLongestAnimation); }
bool GetEventsAnimationReturnBool() { return GetEngineSettingsBool("Main", "EventsAnimationReturn", true); }
std::int32_t GetBattlesAnimationsInt() { return RangedSetting("Main", "BattlesAnimations", 0, kLongestAnimation); }
std::int32_t GetMultiplayerMessageTimerInt() { return RangedSetting("Multiplayer", "MessageTimer", 0, kLongestChatInterval); }

// Here step is the parameter's name, not the section as in the functions above; the section is
// fixed.
std::int32_t GetMultiplayerSettingsEngineInt(std::string_view step) { return GetEngineSettingsInt("Multiplayer", step); }
std::string GetMultiplayerSettingsEngineStr(std::string_view step) {
  return TEngineSettings::GetEngineSettingsStr("Multiplayer", step, {});
}
// Goes through the string read, so asking for LastSecretKey returns the value held in memory, not
// one from a file.
std::string GetStatsSettingsEngineStr(std::string_view step) { return TEngineSettings::GetEngineSettingsStr("Stats", step, {}); }

std::string GetLastestIPLocalAdressForConnectStr() { return GetStatsSettingsEngineStr("LatestIPLocalConnect"); }

std::vector<std::string> GetLastestIPLocalAdresses() {
  std::vector<std::string> addresses;
  // Spaces and empty items are dropped, so "a, ,b" gives a and b. The order is kept, and
  // WriteNewAddressForLocal puts the latest address first.
  for (const std::string& item : SplitString(GetStatsSettingsEngineStr("LatestIPLocalAddresses"), ","))
    if (std::string address = Trim(item); !address.empty()) addresses.push_back(std::move(address));
  return addresses;
}

void WriteNewAddressForLocal(std::string_view NewAddress) {
  // The read and the write below take the same monitor again on this thread, so this relies on
  // TMonitor being re-entrant. Without the outer lock, two callers could start from the same list
  // and one address would be lost.
  TMonitorLock lock(FSettingsLock);  // one read-change-write
  std::vector<std::string> addresses = GetLastestIPLocalAdresses();
  const auto found = std::find(addresses.begin(), addresses.end(), NewAddress);
  if (found != addresses.end()) {
    // Moves a known address to the front and keeps the order of the rest: with C chosen, A, B, C
    // becomes C, A, B. The list does not grow and holds no second copy.
    std::rotate(addresses.begin(), found, found + 1);
  } else {
    // Judged before the insertion: a list of 5 grows to 6 and then loses its last, the oldest,
    // which brings it back to 5.
    const bool full = addresses.size() >= kMaxRecentAddresses;
    addresses.insert(addresses.begin(), std::string(NewAddress));
    if (full) addresses.pop_back();
  }
  // The comma is the separator, so an address that contains one would come back as two.
  TEngineSettings::WriteEngineSettings("Stats", "LatestIPLocalAddresses", std::string_view(JoinStrings(addresses, ",")));
}

namespace {
// Index 3 gives the section "Achiv-3". What describes an achievement is found by this number,
// while its earned state is kept in another file under its text id.
std::string AchievementSection(std::int32_t AIndex) { return "Achiv-" + IntToStr(AIndex); }
}  // namespace

std::string GetParamAchivStr(std::int32_t index, std::string_view NameParam) {
  return ReadSettingsStr(kAchievementsFile, AchievementSection(index), NameParam);
}

std::int32_t GetParamAchivInt(std::int32_t index, std::string_view NameParam) {
  return ReadSettingsIntWithDefault(kAchievementsFile, AchievementSection(index), NameParam, 0);
}

bool GetParamAchivBool(std::int32_t index, std::string_view NameParam) {
  return ReadSettingsBool(kAchievementsFile, AchievementSection(index), NameParam);
}

bool GetStatusAchivBool(std::string_view idAchiv) {
  // No file yet means nothing earned yet.
  if (!FM || !FM->FileExists(kAchievementStateFile)) return false;
  return ReadSettingsBoolWithDefault(kAchievementStateFile, "data", idAchiv, false);
}

void SaveAchivStatus(std::string_view idAchiv) {
  // Sets the mark to true and saves at once, so an earned achievement does not wait for a later
  // save. Nothing here takes a mark back.
  WithIniFile(kAchievementStateFile, false, [&](TFixedIniFile& AFile) { AFile.WriteBool("data", idAchiv, true); });
  SaveAchivFile();
}

std::string GetInterfaceString(std::string_view step, std::string_view parameter) {
  return TEngineSettings::GetInterfaceStr(step, parameter);
}

bool GetInterfaceBool(std::string_view step, std::string_view parameter) { return TEngineSettings::GetInterfaceBool(step, parameter); }

std::string GetWayForStaticImg(std::string_view parametr) { return GetInterfaceString("Graphics-In-game", parametr); }

std::string GetIconResourceStr(std::string_view NameRes) {
  // Gold gives the key "Mini-Gold-Icon"; GetImgResourceStr builds the "Medium-" key in the same
  // section.
  return GetInterfaceString("Graphics-In-game", "Mini-" + std::string(NameRes) + "-Icon");
}

std::string GetImgResourceStr(std::string_view NameRes) {
  return GetInterfaceString("Graphics-In-game", "Medium-" + std::string(NameRes) + "-Icon");
}

std::string GetImgForRadioBTNStr(bool StatusEnabled, bool StatusActive) {
  // Checked and inactive gives "RadioButton_Checked"; unchecked and active gives
  // "RadioButton_UnChecked-Active". The interface file needs an entry for each of the four
  // combinations.
  const std::string key = std::string("RadioButton_") + (StatusEnabled ? "Checked" : "UnChecked") + (StatusActive ? "-Active" : "");
  return GetInterfaceString("Graphics-RadioBTN", key);
}

std::string GetNameSoundFile(std::string_view parameter) {
  std::string file = GetInterfaceString("Sounds", parameter);
  // A blank entry is reported with its parameter name but still returned, so callers must be ready
  // for a name without text.
  if (Trim(file).empty())
    TGlobal::ShowErrorMessageAsync("Не найден текст в файле Interface.ini раздел Sounds параметр " + std::string(parameter),
                                   nullptr);
  return file;
}

bool GetCampaningEnabledStatusBool(std::string_view CampName) { return GetInterfaceBool("Campanings", CampName); }

std::string GetImgForCampanings(std::int32_t Status, std::string_view NameCamp) {
  // Every status other than 1 selects the standard picture.
  return GetInterfaceString(Status == 1 ? "Campanings-Img-Active" : "Campanings-Img-Standart", NameCamp);
}

std::string GetFontEngine() { return GetInterfaceString("Font", "Based"); }

std::string GetNotEnoughMessage(std::string_view Goods) {
  // Goods with a whole sentence of their own; any other name is put into the general
  // NotEnoughResource text. The comparison is exact, so "money" would take the general path.
  static constexpr std::pair<std::string_view, std::string_view> kOwnTexts[] = {
      {"Money", "[Common_Strings].NotEnoughMoney"},     {"Comands", "[Common_Strings].NotEnoughCommands"},
      {"Novice", "[Common_Strings].NotEnoughNovice"},   {"Skilled", "[Common_Strings].NotEnoughSkilled"},
      {"Veteran", "[Common_Strings].NotEnoughVeteran"}, {"Master", "[Common_Strings].NotEnoughMaster"},
  };
  for (const auto& [name, key] : kOwnTexts)
    if (Goods == name) return TEngineSettings::GetMessagesStr(key);
  TGoodTitleResolver resolver;
  {
    std::lock_guard lock(FResolverLock);
    // Copied under the lock and called after it is released, so a resolver may be slow, or even
    // call SetGoodTitleResolver, without blocking on FResolverLock.
    resolver = FGoodTitleResolver;
  }
  // Until a resolver is set, the internal name itself appears in the message.
  const std::string title = resolver ? resolver(Goods) : std::string(Goods);
  return FormatDataText(TEngineSettings::GetMessagesStr("[Common_Strings].NotEnoughResource"), title);
}

void SetGoodTitleResolver(TGoodTitleResolver AResolver) {
  std::lock_guard lock(FResolverLock);
  // Passing an empty function removes the resolver, and GetNotEnoughMessage goes back to the raw
  // name.
  FGoodTitleResolver = std::move(AResolver);
}
