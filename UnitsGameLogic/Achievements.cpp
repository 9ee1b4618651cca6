#include "UnitsGameLogic/Achievements.h"

#include <vector>

#include "FileManagerUtils/EngineSettings.h"
#include "SharedGame/FractionData.h"
#include "SharedGame/FractionInfo.h"
#include "SharedGame/GameConstants.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameDataConverter.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GameTexts.h"
#include "SharedGame/LeaderInfo.h"
#include "SharedGame/ScenarioConstants.h"
#include "SharedGame/ScenarioInfo.h"
#include "SharedGame/ScenarioObjects.h"
#include "SharedGame/ZoneData.h"
#include "UnitsGameLogic/Lobby.h"
#include "services/Global.h"
#include "core/StrUtils.h"

namespace {

constexpr std::string_view kAchievementsFileName = ":active:\\Achievements.ini";
constexpr TColor kAchivColor = 0xFF00FF;

std::string AchivSection(std::int32_t achivIndex) { return "Achiv-" + IntToStr(achivIndex); }

// A key of the user's data file: an "=" would split it when read back, and a leading ";" or
// "[" would turn its line into a comment or a section, so such an achievement could never
// read as earned; brackets belong to section lines, so a "]" is kept out of keys as well.
bool IsStorableAchivId(std::string_view AId) {
  return !AId.empty() && AId.find_first_of("=]") == std::string_view::npos && AId.front() != ';' &&
         AId.front() != '[';
}

// The achievement's "ID", or empty (reported) when it cannot be stored.
std::string AchivId(std::int32_t achivIndex) {
  std::string id = Trim(GetParamAchivStr(achivIndex, "ID"));
  if (IsStorableAchivId(id)) return id;
  ReportBadValue(kAchievementsFileName, AchivSection(achivIndex), "ID", id);
  return {};
}

// Whether the achievement's condition holds for the active player's fraction AFraction.
bool AchivFulfilled(std::int32_t achivIndex, const TFractionData& AFraction) {
  const TGameData& game = AFraction.Game();
  switch (AchivConvertType(achivIndex)) {
    case 1:
      return AFraction.ZonesCount() == game.Scenario().Map().AreasCount();
    case 2: {
      const TFractionData* target = game.GetFractionByName(Trim(GetParamAchivStr(achivIndex, "TargetKillFraction")));
      return !target->IsAlive() && AFraction.IsAlive();
    }
    case 3:
      return AchivFractionControlOfZones(AFraction.FractionIndex(), achivIndex);
    case 4: {
      const TIdeologyInfo* ideology = AFraction.Ideology();
      return ideology && SameText(ideology->Identificator(), Trim(GetParamAchivStr(achivIndex, "TargetIdeology")));
    }
    case 5:
      return game.GetEventFlag(GetParamAchivStr(achivIndex, "TargetFlag"));
    default:
      ReportDataError("[Other].Exception_2", achivIndex);
      return false;
  }
}

}  // namespace

// --- TAchivementEventBase -----------------------------------------------------------------

void TAchivementEventBase::SetAchivIndex(std::int32_t achivIndex) {
  FAchivIndex = achivIndex;
  FDetailLevel = 1;
  FColor = kAchivColor;
  const std::string name = GameText("[Achievements." + AchivSection(achivIndex) + "].Name");
  const TFormatArg args[] = {TFormatArg(name)};
  FMessage = CreateEventString(KeyText("[Window_Event].LT_3", args), {});
}

void TAchivementEventBase::ProcessConvertation(TGameStream& AStream, bool IsRead) {
  TTechnicalEvent::ProcessConvertation(AStream, IsRead);
  TGameDataConverter::ProcessValue(AStream, "AchivIndex", FAchivIndex, IsRead);
}

void TAchivementEventBase::DoProcess() {
  const std::string id = AchivId(FAchivIndex);
  if (id.empty()) return;
  try {
    SaveAchivStatus(id);
  } catch (const Exception& e) {
    // The cached file keeps the change, so the next save of the file writes it; the event
    // thread goes on.
    TGlobal::ShowErrorMessageAsync(e.Message(), nullptr);
  }
}

std::unique_ptr<TAchivementEventBase> CreateEvent(std::int32_t achivIndex) {
  std::unique_ptr<TAchivementEventBase> event = GetEventFactory().CreateEvent<TAchivementEventBase>();
  event->SetAchivIndex(achivIndex);
  return event;
}

// --- the check -----------------------------------------------------------------------------

bool NeedAchivCheck(TLobbyBase& ALobby) {
  TLobbyReadLock lock(ALobby);
  const TGameData* game = TGameEngine::Game();
  return game && game->Constants().Achievements() && ALobby.IsSinglePlayer() && !ALobby.GetActivePlayerIsJudge() &&
         ALobby.GetActivePlayer();
}

void achivMainProcedure() {
  TLobbyBase& lobby = RunningLobby();
  std::vector<std::int32_t> fulfilled;
  {
    TLobbyReadLock lock(lobby);
    if (!NeedAchivCheck(lobby)) return;
    const TFractionData& player = *lobby.GetActivePlayer();
    const std::int32_t count = player.Game().Constants().AchievementsCount();
    for (std::int32_t i = 1; i <= count; ++i) {
      const std::string id = AchivId(i);
      if (id.empty() || GetStatusAchivBool(id) || !AchivWorkInCurrentDifBool(i) || !CheckAchivStepBool(i)) continue;
      if (!AchivWorkForFraction(player.Info().Identificator(), i)) continue;
      try {
        if (AchivFulfilled(i, player)) fulfilled.push_back(i);
      } catch (const EGameDataException& e) {
        // An unknown fraction or zone in the definition: reported, the next one is checked.
        ShowDataError(e.Message());
      }
    }
  }
  // Queued outside the read lock: the events are applied under the write lock.
  for (const std::int32_t i : fulfilled) TTechnicalEvent::QueueEvent(CreateEvent(i));
}

// --- helpers -------------------------------------------------------------------------------

std::int32_t AchivConvertType(std::int32_t achivIndex) {
  static constexpr std::string_view kTypes[] = {"Conquest", "KillFraction", "ZonaControl", "IdeologyOnly", "EventFlag"};
  const std::string type = GetParamAchivStr(achivIndex, "Type");
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kTypes)); ++i)
    if (type == kTypes[i]) return i + 1;
  return 0;
}

bool AchivWorkInCurrentDifBool(std::int32_t achivIndex) {
  const std::string level = Trim(GetParamAchivStr(achivIndex, "DifficultyLevel"));
  if (level == "Any") return true;
  TRunningLobbyReadLock lock;
  return RunningLobby().Difficulty() >= ConvertDifficulty(level, TDifficulty::difNovice);
}

bool AchivWorkForFraction(std::string_view Fraction, std::int32_t achivIndex) {
  const std::int32_t count = GetParamAchivInt(achivIndex, "NotWorkFractionCount");
  for (std::int32_t j = 1; j <= count; ++j) {
    const std::string excluded = Trim(GetParamAchivStr(achivIndex, "Fraction" + IntToStr(j)));
    // A missing entry has been reported by the reader; a count far beyond the entries
    // written ends there instead of reading on for every number up to it.
    if (excluded.empty()) break;
    if (SameText(excluded, Fraction)) return false;
  }
  return true;
}

bool CheckAchivStepBool(std::int32_t achivIndex) {
  const std::int32_t start = GetParamAchivInt(achivIndex, "StartStep");
  const std::int32_t limit = GetParamAchivInt(achivIndex, "LimitStep");
  if (limit < start) {
    ReportDataError("[Other].Exception_15", achivIndex);
    return false;
  }
  if (limit == 0) return true;
  TRunningLobbyReadLock lock;
  const std::int32_t day = TGameEngine::RunningGame().CurrentStep();
  return start <= day && day <= limit;
}

bool AchivFractionControlOfZones(std::int32_t FractionIndex, std::int32_t achivIndex) {
  const std::int32_t count = GetParamAchivInt(achivIndex, "CountNeedZona");
  if (count < 0)
    throw EGameDataException(
        BadValueText(kAchievementsFileName, AchivSection(achivIndex), "CountNeedZona", IntToStr(count)));
  TRunningLobbyReadLock lock;
  const TGameData& game = TGameEngine::RunningGame();
  const TFractionData* fraction = game.GetFractionData(FractionIndex);
  for (std::int32_t j = 1; j <= count; ++j) {
    // An unlisted zone reads as 0, which no map has: the lookup refuses it.
    if (game.GetZoneData(GetParamAchivInt(achivIndex, "Zona-" + IntToStr(j)))->Owner() != fraction) return false;
  }
  return true;
}

// --- the module ----------------------------------------------------------------------------

void AchievementsInitialize() { GetEventFactory().RegisterBase<TAchivementEventBase>(); }
