"""The files and keys the engine reads from a scenario, with their types and when they are
required. A key spec is (type, need): need is REQ, OPT (has a default), or a function of the
section that says whether the key is required there."""

REQ, OPT = "req", "opt"

RANKS = ["Novice", "Skilled", "Veteran", "Master"]
REASONS = ["Standart", "Step", "EventFlag"]

BONUS_KEYS = (["LimitComands"] + ["LimitRecruit-" + r for r in RANKS] + ["Recruit-" + r for r in RANKS]
              + ["BonusForSpy", "BonusSearchArts", "BonusForEnemySpy",
                 "BonusDamagePVPForAtackers", "BonusDamagePVMForAtackers", "BonusRangeForAtackers",
                 "Comands",
                 "BonusDamagePVPForDefenders", "BonusDamagePVMForDefenders", "BonusRangeForDefenders",
                 "BootyCash", "BootyParts",
                 "BonusForCostCPSpy", "BonusForCostCPAdvisor", "BonusForCostCPMainBase",
                 "BonusPercentLostResources"])
BONUS = {k: ("int", OPT) for k in BONUS_KEYS}

# The bonus groups the rules sum upgrades by.
UPGRADE_GROUPS = ["UpCRCountLimit", "UpRecruitsCountLimit", "UpChanceCountForReconnaissance",
                  "UpChanceSearchArtsCount", "UpPartCountAfterKillMuntant", "UpCashCountAfterKillDrifter",
                  "UpCRCountComming", "UpRecruitsCountComming", "ImprovementProductivityWorkshop",
                  "IdeologyChangeBonus", "RearmBonus", "DownCountCRForKillMutants",
                  "DownCountCRForMoveAndBattle", "DownCountCRForReconnaissance"]


def _get(section, key):
    v = section.get(key)
    return "" if v is None else v


def _is_ammo(s):
    return _get(s, "Type").casefold() == "ammunition"


def _int(text, default=0):
    t = (text or "").strip()
    try:
        return int(t, 16) if t[:2].casefold() == "0x" and len(t) > 2 else int(t)
    except ValueError:
        return default


GOODS = {
    "Img": ("pic", REQ), "Category": ("text", REQ), "SortOrder": ("int", OPT),
    "Type": ("goodsgroup", REQ), "Cost": ("int", REQ),
    "Level": ("int", _is_ammo), "PVP": ("int", _is_ammo), "PVM": ("int", _is_ammo),
    "Range": ("int", lambda s: _is_ammo(s) and _get(s, "Category").casefold() == "weapon"),
    "Consum": ("int", lambda s: _is_ammo(s) and _get(s, "Category").casefold() == "weapon"),
    "AntiRad": ("int", lambda s: _is_ammo(s) and _get(s, "Category").casefold() == "armor"),
    "Mass": ("int", lambda s: _is_ammo(s) and _get(s, "Category").casefold() == "armor"),
}

UPGRADES = {
    "Type": ("upgradegroup", REQ), "Logo-NonActive": ("pic", REQ), "Need": ("upgrade", OPT),
    "Cost_Money": ("int", REQ), "Cost_Comands": ("int", REQ), "Bonus": ("int", REQ), "SortOrder": ("int", OPT),
}


def _quantity_positive(prefix):
    return lambda s: _int(s.get(prefix + "Quantity"), 1) > 0


RECEIPTS = {"RequiredBuildings": ("buildings", OPT)}
for _p in ("Result-", "Upgrade0-", "Upgrade1-"):
    RECEIPTS[_p + "Quantity"] = ("int", OPT)
    RECEIPTS[_p + "Resource"] = ("good", _quantity_positive(_p))

IDEOLOGIES = dict(BONUS, Img=("pic", REQ))
for _n in range(1, 6):
    IDEOLOGIES["CanUseRule-Rule-%d" % _n] = ("bool", REQ)

LEADERS = dict(BONUS, Img=("pic", REQ), IdeologyBonus=("int", REQ), Ideology=("leaderideology", REQ))
ADVISORS = dict(LEADERS, Fraction=("fraction", REQ))


def _is_production(s):
    return _get(s, "Type").upper() == "PRODUCTION"


BUILDINGS = dict(BONUS, **{
    "CanBeDestroyed": ("bool", OPT), "Logo-NonActive": ("pic", REQ), "Need-Building": ("building", OPT),
    "Need-UpgradeIndex": ("upgrade", OPT), "Cost-Money": ("int", REQ), "Cost-Comands": ("int", REQ),
    "Cost-Custom": ("int", REQ), "Custom-Resource": ("goodorfalse", REQ), "SortOrder": ("int", OPT),
    "Type": ("buildtype", OPT), "ProductionCountFrom": ("int", OPT),
    "ProductionNameFrom": ("good", _is_production), "ProductionCountTo": ("int", _is_production),
    "ProductionNameTo": ("good", _is_production),
})

RULES = dict(BONUS, **{k: ("pic", REQ) for k in ("Img-NonAvailable", "Img-Available",
                                                  "Img-NonAvailable-Selected", "Img-Available-Selected")})

TYPELAND = dict(BONUS, CountBuildings=("int", OPT))

DIPLOMACY_ENTRIES = ["Question-War", "Question-Neutral", "Question-Alliance", "Question-BreakAlliance",
                     "RequestMoney-Ask", "Ans-1-No", "Ans-1-Yes", "Ans-2-No", "Ans-2-Yes",
                     "RequestMoney-Ans-No", "RequestMoney-Ans-Yes", "Question-Neutral-No",
                     "Question-Neutral-Yes", "Question-Alliance-No", "Question-Alliance-Yes",
                     "Ans-0-Down", "Ans-1-Down"]
ACTIVITIES = ["AutoSearch", "ManualSearch", "Recruting", "Building", "AttackingFrom", "ArmyMove"]
POSITIONS = ["Main", "Semi", "Neutral", "Enemy"]

FRACTION_IDEOLOGY = {
    "CanTradeIfWar": ("nullbool", OPT), "CanTradeIfNeutral": ("nullbool", OPT),
    "CanTradeIfAlliance": ("nullbool", OPT), "CanTradeWithOther": ("nullbool", OPT),
    "Trader": ("pic", OPT), "Logo-Standart": ("pic", OPT), "IconMap": ("pic", OPT), "AI": ("aiprofile", OPT),
}
for _r in REASONS:
    for _e in ("Victory", "Lose"):
        FRACTION_IDEOLOGY["Img-End-%s-%s" % (_r, _e)] = ("pic", OPT)
for _d in DIPLOMACY_ENTRIES:
    FRACTION_IDEOLOGY["DiplomacyVoice-" + _d] = ("sound", OPT)
# the keys that make a section an entry of its own (all but "AI")
FRACTION_ENTRY_KEYS = [k for k in FRACTION_IDEOLOGY if k != "AI"]

FRACTION_MAIN = dict(FRACTION_IDEOLOGY, **{
    "RatingShow": ("bool", REQ), "TypeBooty": ("text", REQ), "CanGiveDiplomacyMoney": ("bool", REQ),
    "CanOrderDiplomacyMoney": ("bool", REQ), "ImmunityForMutantsRampage": ("bool", REQ),
    "UnitWayFace": ("text", REQ), "BaseUpCR": ("int", REQ), "BaseLimit-Comands": ("int", REQ),
    "LockedResources": ("goods", OPT),
})
for _a in ACTIVITIES:
    for _pos in POSITIONS:
        FRACTION_MAIN["RulesBranchWithDisabled%sFor%sEnclave" % (_a, _pos)] = ("branches", OPT)
for _r in RANKS:
    FRACTION_MAIN["BaseLimit-" + _r] = ("int", REQ)
for _n in range(1, 5):
    FRACTION_MAIN["Spy%d-Face" % _n] = ("pic", REQ)

AI_BLOCKS = ["Economic", "KillMutants", "Atack", "Diplomacy", "BuyGarrison", "BuyAtackArmy",
             "BuyBorderGuardForEnemy", "Advisor", "BrainControl", "DiplomacyMoney", "BuyUpgrades",
             "BuyBorderGuardForNeutral", "BuyBorderGuardForAllies", "BuyBaseGuard", "ChangeMainBase",
             "RelocationArmy", "Building", "Cheat"]
AI_BUY_PREFIXES = ["BuyUnitForGarrison", "BuyUnitForGuardBorderWithEnemy", "BuyUnitForGuardBorderWithNeutral",
                   "BuyUnitForGuardBorderWithAllies", "BuyBaseGuardBehind", "BuyBaseGuardFrontEnemy",
                   "BuyBaseGuardFrontNeutral", "BuyBaseGuardFrontAllies", "BuyUnitForAtack"]


def _buys(s):
    return s.get("Economic-CanBuyResources", "").strip().casefold() in ("1", "true")


AI = {
    "Building-MainBaseBuildings": ("aibuildings", OPT), "Building-BorderBuildings": ("aibuildings", OPT),
    "Building-WithoutBorderBuildings": ("aibuildings", OPT), "Building-MaxBuildingCount": ("int", OPT),
    "Cheat-CountResources": ("int", OPT), "Cheat-CanEveryStepUseCheat": ("int", OPT),
    "Diplomacy-CanEveryStep": ("int", REQ), "Diplomacy-CanDeaclareMoreOneWar": ("bool", REQ),
    "Diplomacy-DeclareWarIfNoBorder": ("bool", REQ), "Diplomacy-BreakAllianceIfNoBorder": ("bool", REQ),
    "DiplomacyMoney-CanOrder": ("bool", REQ), "DiplomacyMoney-BalanceForOrder": ("int", REQ),
    "DiplomacyMoney-PercentForOrder": ("int", REQ), "DiplomacyMoney-CanGive": ("bool", REQ),
    "DiplomacyMoney-BalanceForGive": ("int", REQ),
    "Economic-CanSearchArts": ("bool", OPT), "Economic-SellGoodsIfThisNotUseUnits": ("bool", OPT),
    "Economic-CanBuyResources": ("bool", OPT), "Economic-BuyGoodsIfThisUseUnits": ("bool", OPT),
    "Economic-CountTagetSellResources": ("int", OPT),
    "Economic-CountTargetBuyResources": ("int", OPT),
    "Atack-AtackAnyWay": ("bool", REQ), "Atack-UseConquest": ("bool", REQ),
    "Advisor-CanChange": ("bool", REQ),
    "Advisor-TargetName": ("advisor", lambda s: s.get("Advisor-CanChange", "").strip().casefold() in ("1", "true")),
    "KillMutants-LimitActive": ("int", REQ), "KillMutants-AtackAnyWay": ("bool", REQ),
    "MainBase-DeepLimit": ("int", OPT), "Upgrades-LockPass": ("bool", OPT),
    "Upgrades-Index-Count": ("int", OPT), "CountBlocks": ("int", OPT),
}
for _p in AI_BUY_PREFIXES:
    AI[_p + "MotivationModificator"] = ("motivation", OPT)
    AI[_p + "-Priority"] = ("ranks", OPT)
for _kind in ("War", "Neutral", "Alliance", "BrokenAlliance"):
    for _w in ("With", "Without"):
        AI["Diplomacy-Modificator%sBorderFor%s" % (_w, _kind)] = ("real", REQ)
for _dev in ("Psy", "Mixer"):
    AI["BrainControl-%s-CanChange" % _dev] = ("bool", REQ)
    AI["BrainControl-%s-TargetStatus" % _dev] = ("bool", REQ)
# numbered families: (key template, type, the key counting them, condition of the section)
AI_FAMILIES = [
    ("Cheat-Resource%d", "good", "Cheat-CountResources", None),
    ("Cheat-ResourceCount%d", "int", "Cheat-CountResources", None),
    ("Economic-TargetSellResource-%d", "good", "Economic-CountTagetSellResources", None),
    ("Economic-TargetBuyResource-%d", "good", "Economic-CountTargetBuyResources", _buys),
    ("Economic-TargetBuyResource-%d-CountModificator", "real", "Economic-CountTargetBuyResources", _buys),
    ("Upgrades-Index-%d", "aiupgrade", "Upgrades-Index-Count", None),
    ("Block%d", "aiblock", "CountBlocks", None),
]

DIFFICULTY_KEYS = ["AddMoney", "AddComands", "AddSupplies", "AddMedic", "AddFood", "AddLowArts",
                   "AddMediumArts", "AddHightArts", "AddLowParts", "AddMediumParts", "AddHightParts",
                   "AddNovice", "AddSkilled", "AddVeteran", "AddMaster"]
DIFFICULTY = {k: ("int", OPT) for k in DIFFICULTY_KEYS}
DIFFICULTY_SECTIONS = ["%s-%s" % (lvl, kind) for lvl in RANKS for kind in ("AI", "Player")]

TUTORIAL_MAIN = {"CountPages": ("int", OPT), "Face": ("pic", OPT)}
TUTORIAL_PAGE = {"Face": ("pic", OPT), "Img": ("pic", OPT)}

# ---------------------------------------------------------------- events
STORY_TYPES = ["Info", "ChangeZonaOwner", "Invasion", "ChangeLeader", "ChangeAdvisor", "AvailableAdvisor",
               "ChangeStatusUpgrade", "ChangeStatusBrainPsy", "ChangeStatusBrainMixer", "MCMove", "MCAttack",
               "CheckEqualResources", "CheckNotEqualResources", "CheckGreaterOrEqualResources",
               "CheckLessOrEqualResources", "CheckGreaterResources", "CheckLessResources", "CheckBuilding",
               "RemoveUnits", "RemoveResources", "AddMutantsActive", "AddMutants", "RemoveArmor", "RemoveWeapon",
               "Destroy", "AddUnits", "AddResources", "RemoveMutantsActive", "RemoveMutants", "AddArmor",
               "AddWeapon", "Build", "ChangeIdeologyPercent", "ChangeIdeology"]
CHECK_TYPES = STORY_TYPES[11:17]
UNITS4 = lambda prefix: {prefix + str(r): "int" for r in range(1, 5)}  # noqa: E731
EVENT_PARAMS = {"ChangeZonaOwner": {"NewOwner": "fraction"},
                "Invasion": dict(UNITS4("InvasionUnit"), InvasionOwner="fraction"),
                "ChangeLeader": {"NewLeader": "leader"}, "ChangeAdvisor": {"NewAdvisor": "advisor"},
                "AvailableAdvisor": {"TargetAdvisor": "advisor", "StatusAdvisor": "bool", "NewAdvisor": "advisor"},
                "ChangeStatusUpgrade": {"TargetUpgradeIndex": "upgrade"},
                "ChangeStatusBrainPsy": {"Status": "bool"}, "ChangeStatusBrainMixer": {"Status": "bool"}}
for _t in ("MCAttack", "RemoveUnits", "AddUnits"):
    EVENT_PARAMS[_t] = UNITS4("CountUnit")
for _t in CHECK_TYPES + ["RemoveResources", "AddResources"]:
    EVENT_PARAMS[_t] = {"NameResources": "good"}
for _t in ("CheckBuilding", "Destroy", "Build"):
    EVENT_PARAMS[_t] = {"BuildingName": "building"}
for _t in ("AddMutants", "RemoveMutants"):
    EVENT_PARAMS[_t] = UNITS4("CountMutants")
for _t in ("RemoveArmor", "RemoveWeapon", "AddArmor", "AddWeapon"):
    EVENT_PARAMS[_t] = {"FromUnitType": "rank"}
for _t in ("ChangeIdeologyPercent", "ChangeIdeology"):
    EVENT_PARAMS[_t] = {"IdeologyName": "ideology"}


def param_needed(section, key):
    """Whether a parameter key is read for the section's event type."""
    t = section.get("Type", "")
    params = {k.casefold(): v for k, v in EVENT_PARAMS.get(_type_name(t), {}).items()}
    if key.casefold() not in params:
        return False
    if key.casefold() == "newadvisor" and _type_name(t) == "AvailableAdvisor":
        return section.get("StatusAdvisor", "").strip().casefold() not in ("1", "true")
    return True


def _type_name(text):
    for t in STORY_TYPES:
        if t.casefold() == (text or "").strip().casefold():
            return t
    return None


EVENT_PARAM_KEYS = {}
for _params in EVENT_PARAMS.values():
    EVENT_PARAM_KEYS.update(_params)

EVENT_COMMON = {
    "Type": ("eventtype", REQ), "Img": ("pic", REQ),
    "SoundFXForNonOwnerFile": ("sound", lambda s: s.get("SoundFXForNonOwner", "").strip().casefold() in ("1", "true")),
    "SoundFXForNonOwner": ("bool", OPT), "ShowForNonOwner": ("bool", OPT),
    "SoundFXForOwnerFile": ("sound", lambda s: s.get("SoundFXForOwner", "").strip().casefold() in ("1", "true")),
    "SoundFXForOwner": ("bool", OPT), "ShowForOwner": ("bool", OPT),
    "TargetResourceImg": ("pic", OPT), "NotWorkFractions": ("fractions", OPT), "AddToGameLog": ("bool", OPT),
}
for _k, _t in EVENT_PARAM_KEYS.items():
    EVENT_COMMON[_k] = (_t, lambda s, k=_k: param_needed(s, k))

# zone-bound types: the ordinals 2 to 5, 7, 11 to 24, 26 to 31 and 33
ZONE_BOUND = ([STORY_TYPES[i - 1] for i in (2, 3, 4, 5, 7)] + STORY_TYPES[10:24] + STORY_TYPES[25:31]
              + [STORY_TYPES[32]])
RESOURCE_COUNT_TYPES = CHECK_TYPES + ["RemoveResources", "AddResources"]
PARAM_COUNT_TYPES = ["AddMutantsActive", "RemoveArmor", "RemoveWeapon", "RemoveMutantsActive", "AddArmor",
                     "AddWeapon", "ChangeIdeologyPercent"]


def _typed(types):
    return lambda s: _type_name(s.get("Type")) in types


STORY = dict(EVENT_COMMON, **{
    "Step": ("int", OPT), "Repeatable": ("bool", OPT), "EventFlag": ("list", OPT),
    "EventFlagStatusNeed": ("bool", lambda s: bool(s.get("EventFlag", "").strip())),
    "EventFlagResult": ("text", _typed(CHECK_TYPES + ["CheckBuilding"])),
    "EventFlagStatusSet": ("bool", lambda s: bool(s.get("EventFlagResult", "").strip())
                           and _type_name(s.get("Type")) not in CHECK_TYPES + ["CheckBuilding"]),
    "Zona": ("zone", _typed(ZONE_BOUND)), "Icon": ("pic", OPT),
    "CountResources": ("count", _typed(RESOURCE_COUNT_TYPES)),
    "CountParam": ("count", _typed(PARAM_COUNT_TYPES)),
})
# keys read only for some types; elsewhere they are dead weight
STORY_ONLY_FOR = {"Icon": ["MCMove", "MCAttack"], "CountResources": RESOURCE_COUNT_TYPES,
                  "CountParam": PARAM_COUNT_TYPES}

RANDOM_FORBIDDEN = ["Info", "ChangeZonaOwner", "AvailableAdvisor", "MCMove", "MCAttack", "CheckBuilding"]
RANDOM_COUNT_TYPES = ["RemoveResources", "AddMutantsActive", "RemoveArmor", "RemoveWeapon", "AddResources",
                      "RemoveMutantsActive", "AddArmor", "AddWeapon", "ChangeIdeologyPercent"]
# The types whose event window shows a count of something that is no good (units, mutants,
# their activity, an ideology's share): its picture must come from "TargetResourceImg".
COUNTED_WITHOUT_GOOD = ["AddUnits", "RemoveUnits", "MCAttack", "AddMutants", "RemoveMutants", "AddMutantsActive",
                        "RemoveMutantsActive", "ChangeIdeologyPercent"]
RANDOM = dict(EVENT_COMMON, CountMin=("count", _typed(RANDOM_COUNT_TYPES)),
              CountMax=("count", _typed(RANDOM_COUNT_TYPES)))

SPECIAL_NAMES = ["MoneySend", "Burst", "NoFood", "BrainPsy", "BrainMixer", "BrainPsyStatus", "BrainMixerStatus",
                 "IdeologyUnitsLeave", "MaxAutoSearchArts", "PartAutoSearchArts"]
SPECIAL_PARAMS = ["MoveMoneyNumEvent", "BurstNumEvent", "NoFoodNumEvent", "BrainPsyWorkNumEvent",
                  "BrainMixerWorkNumEvent", "BrainPsyAlarmNumEvent", "BrainMixerAlarmNumEvent",
                  "IdeologyLeaveUnitsNumEvent", "AutoSearchMaxArtsNumEvent", "AutoSearchPartArtsNumEvent"]


def special_keys(index):
    """The keys of the special event of that index (the order of SPECIAL_NAMES)."""
    keys = {"Img": ("pic", REQ), "SoundFXForOwner": ("bool", OPT),
            "SoundFXForOwnerFile": ("sound", lambda s: s.get("SoundFXForOwner", "").strip().casefold()
                                    in ("1", "true")),
            "AddToGameLog": ("bool", OPT), "NotWorkFractionCount": ("int", OPT)}
    if index not in (5, 6):
        keys["TargetResourceImg"] = ("pic", REQ)
    if index in (3, 4):
        keys["NewFractionOwner"] = ("fraction", REQ)
        keys["DeathChance"] = ("int", REQ)
    if index == 1:
        keys.update({"KillUnits": ("bool", REQ), "MedicCanSave": ("bool", REQ), "BurstEverySteps": ("int", REQ),
                     "MedicForSaveCount": ("int", lambda s: s.get("MedicCanSave", "").strip().casefold()
                                           in ("1", "true")),
                     "ActiveMuntantUp": ("bool", REQ),
                     "BurstActiveMutantUpCount": ("int", lambda s: s.get("ActiveMuntantUp", "").strip().casefold()
                                                  in ("1", "true"))})
    return keys


SPECIAL_FAMILIES = [("Fraction%d", "fraction", "NotWorkFractionCount", None)]

TRADER = {"SortOrder": ("int", OPT), "Img": ("pic", REQ), "StartStep": ("int", OPT), "EndStep": ("int", OPT),
          "Need": ("zone", OPT), "Cost": ("int", OPT), "Chance": ("int", OPT)}

ACHIEVEMENT_TYPES = ["Conquest", "KillFraction", "ZonaControl", "IdeologyOnly", "EventFlag"]
ACHIEVEMENT = {
    "ID": ("text", REQ), "Type": ("achivtype", REQ), "DifficultyLevel": ("difficulty", REQ),
    "NotWorkFractionCount": ("int", OPT), "StartStep": ("int", OPT), "LimitStep": ("int", OPT),
    "CountNeedZona": ("int", lambda s: s.get("Type") == "ZonaControl"),
    "TargetKillFraction": ("fraction", lambda s: s.get("Type") == "KillFraction"),
    "TargetIdeology": ("ideology", lambda s: s.get("Type") == "IdeologyOnly"),
    "TargetFlag": ("text", lambda s: s.get("Type") == "EventFlag"),
    # pictures of the event window and of the scenario list
    "Img": ("pic", REQ), "ImgLogoEnabled": ("pic", REQ),
    # the sound of the event window's announcement
    "SoundFX": ("bool", REQ), "SoundFXWayFile": ("sound", lambda s: s.get("SoundFX") == "True"),
}
ACHIEVEMENT_FAMILIES = [
    ("Fraction%d", "fraction", "NotWorkFractionCount", None),
    ("Zona-%d", "zone", "CountNeedZona", lambda s: s.get("Type") == "ZonaControl"),
]

SETTINGS = {
    "SuppliesName": ("good", OPT), "MedicName": ("good", OPT), "FoodName": ("good", OPT),
    "Achievements": ("bool", OPT), "IsTutorial": ("bool", OPT), "AchievementsCount": ("int", OPT),
    "GroupsForPlayer": ("fractions", OPT), "NoBaseNeeded": ("fractions", OPT),
    "EventsRandomCanChange": ("bool", OPT), "EventsStoryCanChange": ("bool", OPT), "BurstCanChange": ("bool", OPT),
    "MoveAndAtackArmyThroughAllyCanChange": ("allymove", OPT), "RearmRule": ("rearm", OPT), "Map": ("text", OPT),
    "FogOfWar": ("bool", OPT), "BrainPsy-PlayerCanChangeStatus": ("bool", OPT),
    "BrainMixer-PlayerCanChangeStatus": ("bool", OPT),
    "OwnerFractionOfAbandonedZone": ("fraction", OPT), "EndRoundChangeResources": ("bool", OPT),
    "ActiveMutantsEveryRound": ("bool", OPT), "BrainPsy": ("bool", OPT), "BrainMixer": ("bool", OPT),
    "BrainPsyBasedZona": ("zone", OPT), "BrainMixerBasedZona": ("zone", OPT),
    "MaxAutoArtsNameRule": ("rulenumber", OPT), "PartAutoArtsNameRule": ("rulenumber", OPT),
    "BasedCostForUpgradeAmmo-Money": ("real", OPT),
    "DisabledRandomEvents": ("randomevents", OPT), "EventsRandomDefault": ("bool", OPT),
    "EventsStoryDefault": ("bool", OPT), "BurstDefault": ("bool", OPT),
    "MoveAndAtackArmyThroughAllyDefault": ("allymove", OPT),
    "DisabledZonesForMainBase": ("zones", OPT), "BrainMixerAffectedZones": ("zones", OPT),
    "BrainPsyAffectedZones": ("zones", OPT), "ExcludedBuildings": ("buildingfiles", OPT),
    "ExcludedUpgrades": ("upgradefiles", OPT), "DefaultLocale": ("text", OPT),
    "ScenarioLogo-Standart": ("pic", REQ), "ScenarioLogo-Active": ("pic", REQ), "MoneyRequestLimit": ("int", OPT),
}
for _k in ["BasedCostNewAdvisor", "BasedCostChangeMainZone", "BasedPercentLostResources", "BasedCostForLeaveZone",
           "SpyCostCRModificator", "ActiveMutantAddEveryPercent", "UnitCostModificator", "BasedChanceForSearchArts",
           "BasedChanceOfDethForSearchArts", "BasedCostArmyMove", "BasedCostAtackType1", "BasedCostAtackType2",
           "BasedCostKillMutants", "SpyBasedChanceCountForReconnaissance", "SpyBasedCostMoneyForReconnaissance",
           "BasedCashBooty", "BasedCostNewRule", "BrainControlChangeBasedCost", "DiplomacyActionCost",
           "BasedCostDestroyBuildComands", "BasedCostForUpgradeAmmo-Comands", "BasedImprovementProductivityWorkshop",
           "EndStep", "AmbientSoundTimer"] + ["ActiveMutantScaleForMutantUnit%d" % r for r in range(1, 5)]:
    SETTINGS[_k] = ("int", OPT)
for _r in REASONS:
    for _e in ("Victory", "Lose"):
        SETTINGS["End-%s-%s" % (_r, _e)] = ("bool", OPT)
for _k in SPECIAL_PARAMS:
    SETTINGS[_k] = ("text", OPT)

MAP_SETTINGS = {"MapFormat": ("text", REQ), "DefaultLocale": ("text", OPT)}
# the zone files under "map": a section, or a section and its key ("Zona" + N, "1" to "Count")
MAP_ZONE_KEYS = ["Location", "Image", "Zona-TypeLand", "TypeArts", "Zona-Recruits", "Links.Count", "Links.N", "Icons"]

# The blocks of a new game's state in "main.ini", as "block" (keys named by fractions,
# advisors, pairs or goods) or "block.key"; the "Zona" + N blocks as "Zona.key".
MAIN_STATE = (["Advisors", "PsyControl.BrainPsy", "PsyControl.BrainMixer", "Diplomacy", "Group-UnitIndex"]
              + ["Units-About." + f for f in ("Name", "Img", "Weapon", "Armor")]
              + ["Group-Resources", "Group-Upgrades", "Group-Ideology", "Group-Ideology-Percent", "Group-Advisor",
                 "Group-Leaders", "Group-Rules", "ProcessedItemCount", "MainZoneFraction"]
              + ["Zona.%s%d" % (k, r) for r in range(1, 5) for k in ("Mutant", "Unit")]
              + ["Zona." + k for k in ("MutantsActive", "NumStepAfterSearchArts", "NeedUnitsForBlockUpActiveMutants",
                                       "Owner", "Buildings-Count", "Build%d")]
              + ["Scenario." + k for k in ("IconInThisStep", "IconFile", "IconPos-X", "IconPos-Y", "EventFlags")])
# "Step" stands in a save's block only
MAIN_SCENARIO_KEYS = {"IconInThisStep": "bool", "IconFile": "pic", "IconPos-X": "int", "IconPos-Y": "int",
                      "EventFlags": "list"}

ENGINE_SETTINGS = {
    "Main": {"Debug": "bool", "SteamEnabled": "bool", "CheckUpdate": "bool", "Version": "text",
             "AutoMoveToZone": "bool", "ManualMoveToZone": "bool", "GameLogPriority": "int",
             "NotificationCenterLevel": "int", "ScaleStatus": "int", "ShowGameLogIfClickEndRound": "bool",
             "BackgroundMainMenuRandom": "bool", "BackgroundMainMenuRandomTimer": "int", "NewFont": "bool",
             "Video": "int", "EventsAnimations": "int", "BattlesAnimations": "int", "EventsAnimationReturn": "bool",
             "Maximized": "bool", "LastWidth": "int", "LastHeight": "int",
             "SoundVolume": "int", "AmbientVolume": "int", "MusicVolume": "int", "EventVolume": "int",
             "VoiceVolume": "int", "InterfaceVolume": "int", "Sound": "bool", "Ambient": "bool", "Music": "bool",
             "Event": "bool", "Voice": "bool", "Interface": "bool"},
    "Stats": dict({"TutorialPassed": "bool", "LastSecretKey": "text", "LatestIPLocalConnect": "text",
                   "LatestIPLocalAddresses": "text"},
                  **{"Nickname-Player-%d" % n: "text" for n in range(1, 9)}),
    "GlobalMap": {"FillAlphaChanel": "int", "BorderAlphaChanel": "int", "FillingColor-HoverMouse": "colour",
                  "BorderColor-OtherTerritories": "colour", "FillingColor-FromTerritoryMove": "colour",
                  "FillingColor-WayTerritoriesCanMove-Player": "colour",
                  "FillingColor-WayTerritoriesCanMove-Allies": "colour",
                  "FillingColor-TargetCanAtackTerritories": "colour", "BorderOtherTerritoriesShow": "bool",
                  "FixOpenGL": "bool"},
    "MultiPlayer": {"ChatTimer": "int", "PlayerTimer": "int", "StartTimer": "int", "MessageTimer": "int",
                    "DiplomacyTimer": "int"},
}

INTERFACE_SECTIONS = ["Graphics", "Graphics-In-game", "Graphics-BTN-Standart", "Graphics-BTN-Active",
                      "Graphics-RadioBTN", "MultiTexture", "Sounds", "Music", "Font", "Campanings",
                      "Campanings-Img-Standart", "Campanings-Img-Active"]
CAMPAIGN_CODES = ["JORV", "JLN", "JURM", "JDR", "JTU", "JNET", "JAC", "JMODS"]
CAMPAIGN_FOLDERS = ["jorv", "jln", "jurm", "jdr", "jtu", "jnet", "addons", "mods"]
STANDARD_RESOURCES = ["Money", "Comands", "Supplies", "Medic", "Food", "LowArts", "MediumArts", "HightArts",
                      "LowParts", "MediumParts", "HightParts", "Novice", "Skilled", "Veteran", "Master"]
