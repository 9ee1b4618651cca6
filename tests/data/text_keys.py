"""The language keys the engine looks up, with the arguments each text is formatted with:
"d" an integer, "s" a text; None for a text that is shown as it stands (no "%" allowed)."""

import re

ENGINE_TEXTS = {
    "[Buttons].BTN_Back.Text": None,
    "[Buttons].BTN_Next.Text": None,
    "[Buttons].BTN_SinglePlay.Text": None,
    "[Buttons].BTN_MultiPlay.Text": None,
    "[Buttons].BTN_Options.Text": None,
    "[Buttons].BTN_MyOtherProjects.Text": None,
    "[Buttons].BTN_Modding.Text": None,
    "[Buttons].BTN_Credits.Text": None,
    "[Buttons].BTN_HelpProject.Text": None,
    "[Buttons].BTN_Exit.Text": None,
    "[Form_MainMenu].Version.Part.Text": None,
    "[Form_World].OptionsHint": None,
    "[Form_World].StepHint": None,
    "[Form_World].FBTNHint_1": None,
    "[Form_World].FBTNHint_2": None,
    "[Form_World].FBTNHint_3": None,
    "[Form_World].FBTNHint_4": None,
    "[Form_World].FBTNHint_5": None,
    "[Form_World].FBTNHint_6": None,
    "[Form_World].LogHint": None,
    "[Form_World].PlayerListHint": None,
    "[Form_World].ChatHint": None,
    "[Form_World].JudgeHint": None,
    "[Form_World].NotificationsHint": None,
    "[Form_World].HelpHint": None,
    "[Form_World].FHint_1": None,
    "[Form_World].FHint_2": None,
    "[Form_World].FHint_3": "s",
    "[Form_World].TimerHint": None,
    "[Form_World].FilterHint_1": None,
    "[Form_World].FilterHint_2": None,
    "[Form_World].FilterHint_3": None,
    "[Form_World].FilterHint_4": None,
    "[Form_World].FilterHint_5": None,
    "[Form_World].FilterHint_6": None,
    "[Form_World].FilterHint_7": None,
    "[Form_World].FilterHint_8": None,
    "[Form_World].FilterHint_9": None,
    "[Form_World].NameChatChanel_1": None,
    "[Form_World].NameChatChanel_2": None,
    "[Form_World].Exception_2": None,
    "[Other].Exception_64": "s",
    "[Other].Exception_65": "s",
    "[Other].Exception_68": None,
    "[Form_MainMenu].Update.NewVersion.Text": None,
    "[Form_OtherProjects].TitleText": None,
    "[Form_OtherProjects].ProjectText": None,
    "[Form_Credits].TitleText": None,
    "[Form_Credits].Text1": None,
    "[Form_Credits].Text2": None,
    "[Form_Credits].Text3": None,
    "[Form_Credits].Text4": None,
    "[Form_Credits].Text5": None,
    "[Form_Credits].Text6": None,
    "[Form_Credits].Text7": None,
    "[Form_Credits].Text8": None,
    "[Form_Credits].Text9": None,
    "[Form_Credits].Text10": None,
    "[Form_Credits].Text11": None,
    "[Form_Credits].Text12": None,
    "[Form_Credits].Text13": None,
    "[Form_Credits].Text14": None,
    "[Form_Credits].Text15": None,
    "[Form_Credits].Text16": None,
    "[Form_HelpProject].TitleText": None,
    "[Form_HelpProject].IntroText": None,
    "[Form_HelpProject].Way1": None,
    "[Form_HelpProject].Way2": None,
    "[Form_HelpProject].Way3": None,
    "[Form_HelpProject].Way4": None,
    "[Form_HelpProject].Way5": None,
    "[Buttons].BTN_LoadSave.Text": None,
    "[Buttons].BTN_Adress.Text": None,
    "[Form_Campanings].TitleText": None,
    "[Form_Campanings].Tutorial.Text": None,
    "[Form_Scenarios].TitleText": None,
    "[Form_ScenarioSettings].TitleText": None,
    "[Form_ScenarioSettings].Message_1": None,
    "[Form_ScenarioSettings].Message_2": "d",
    "[Form_ScenarioSettings].Message_3": None,
    "[Form_ScenarioSettings].Message_4": None,
    "[Form_ScenarioSettings].Message_5": None,
    "[Form_ScenarioSettings].Message_6": None,
    "[Form_ScenarioSettings].Message_7": None,
    "[Form_ScenarioSettings].MBTN_Send.Hint": None,
    "[Form_ScenarioSettings].clChat.Hint": None,
    "[Form_ScenarioSettings].cgMessage.Hint": None,
    "[Form_ScenarioSettings].SelectPlayerBTN.Hint": None,
    "[Form_ScenarioSettings].PlayerNick.Hint": None,
    "[Form_ScenarioSettings].PlayerFraction.Hint": None,
    "[Form_ScenarioSettings].Kick.Hint": None,
    "[Form_ScenarioSettings].Ban.Hint": None,
    "[Form_ScenarioSettings].Up.Hint": None,
    "[Form_ScenarioSettings].Down.Hint": None,
    "[Common_Strings].DifLevelText": None,
    "[Common_Strings].RandomEventsLevelText": None,
    "[Common_Strings].StoryEventsLevelText": None,
    "[Common_Strings].EnclaveLevelText": None,
    "[Common_Strings].BurstLevelText": None,
    "[Common_Strings].AchivTake": None,
    "[Common_Strings].AchivNoTake": None,
    "[Window_Dlg].Text9": None,
    "[Window_Dlg].Text10": None,
    "[Groups.:Random.:main].Name": None,
    "[Groups.:Random.:main].Description": None,
    "[Groups.:Spectator.:main].Name": None,
    "[Groups.:Spectator.:main].Description": None,
    "[Form_HelpProject].Video1": None,
    "[Form_HelpProject].Video2": None,
    "[Form_HelpProject].Video3": None,
    "[Form_HelpProject].Video4": None,
    "[Form_HelpProject].Video5": None,
    "[Common_Strings].True": None,
    "[Common_Strings].Singleplayer": None,
    "[Common_Strings].MultiPlayer": None,
    "[Common_Strings].Hotseat": None,
    "[Common_Strings].NotEnoughMoney": None,
    "[Common_Strings].NotEnoughCommands": None,
    "[Common_Strings].NotEnoughNovice": None,
    "[Common_Strings].NotEnoughSkilled": None,
    "[Common_Strings].NotEnoughVeteran": None,
    "[Common_Strings].NotEnoughMaster": None,
    "[Common_Strings].NotEnoughResource": "s",
    "[Common_Strings].NotEnoughBuilding": "s",
    "[Common_Strings].NotEnoughUpgrade": "s",
    "[Common_Strings].NeedOtherUpgrade": None,
    "[Common_Strings].NeedSomeTroops": None,
    "[Common_Strings].WeaponDescriptionShort": "dddd",
    "[Common_Strings].UniformDescriptionShort": "dddd",
    "[Common_Strings].StatsHint24": "s",
    "[Common_Strings].StatsHint25": "d",
    "[Common_Strings].StatsHint26": "s",
    "[Common_Strings].StatsHint27": None,
    "[Common_Strings].StatsHint28": None,
    "[Form_World].Exception_3": None,
    "[Form_World].Exception_1": None,
    "[Form_World].LT_6": "s",
    "[Window_Dlg].Text4": None,
    "[Window_Dlg].Text8": None,
    "[Form_AtackPlan].Message_1": None,
    "[Window_Dialog].TitleText": None,
    "[Buttons].BTN_MainMenu.Text": None,
    "[Form_World].FT_3": None,
    "[Form_World].LT_1": "ss",
    "[Form_World].LT_2": "ss",
    "[Form_World].LT_3": "ss",
    "[Form_Advisor].LT_1": "s",
    "[Form_Ideology].LT_1": "s",
    "[Form_Tech].LT_1": "s",
    "[Form_Rules].LT_1": "s",
    "[Form_Rules].Text1": None,
    "[Form_AmmoUp].Message_1": None,
    "[Form_AmmoUp].Message_2": None,
    "[Form_AmmoUp].Message_70": "s",
    "[Form_ArmyMove].LT_1": "ssss",
    "[Form_ArmyMove].Message_1": None,
    "[Form_Buildings].Message_1": None,
    "[Form_Diplomacy].LT_1": "s",
    "[Form_Diplomacy].LT_6": "s",
    "[Form_Diplomacy].LT_7": "s",
    "[Form_Diplomacy].LT_8": "s",
    "[Form_LeaveZone].LT_1": "ss",
    "[Form_Rebase].LT_1": "ss",
    "[Form_Rearm].DisableRearm": None,
    "[Form_SearchArts].LT_1": "ss",
    "[Form_SearchArts].LT_2": "ss",
    "[Form_SearchArts].LT_3": "ss",
    "[Form_SearchArts].LT_4": "sss",
    "[Form_Spy].LT_1": "ss",
    "[Form_Spy].LT_2": "ss",
    "[GameLog].FT_1": None,
    "[GameLog].FT_2": None,
    "[GameLog].FT_3": None,
    "[GameLog].FT_4": None,
    "[GameLog].FT_5": None,
    "[GameLog].LT_1": "dss",
    "[GameLog].LT_2": "ds",
    "[GameLog].LT_3": "ss",
    "[GameLog].LT_4": None,
    "[GameLog].LT_5": None,
    "[GameLog].LT_7": None,
    "[GameLog].LT_8": None,
    "[GameLog].LT_9": None,
    "[GameLog].LT_10": "sss",
    "[GameLog].LT_11": None,
    "[GameLog].LT_12": "ssss",
    "[GameLog].LT_13": "sss",
    "[GameLog].LT_14": "sds",
    "[GameLog].LT_15": "sss",
    "[GameLog].LT_16": "sds",
    "[GameLog].LT_17": "d",
    "[GameLog].LT_18": "ss",
    "[GameLog].LT_19": "ss",
    "[GameLog].LT_20": "sds",
    "[Window_Event].LT_3": "s",
    "[Window_Trading].LT_1": "sss",
    "[Window_Trading].LT_2": "sss",
    "[Window_Trading].LT_3": "sss",
    "[Window_Trading].LT_4": "sss",
    "[Window_Trading].Message_1": None,
    "[Other].Exception_2": "d",
    "[Other].Exception_3": None,
    "[Other].Exception_5": "ss",
    "[Other].Exception_7": None,
    "[Other].Exception_9": "ss",
    "[Other].Exception_11": "d",
    "[Other].Exception_12": None,
    "[Other].Exception_13": "s",
    "[Other].Exception_14": "s",
    "[Other].Exception_15": "d",
    "[Other].Exception_17": "s",
    "[Other].Exception_18": None,
    "[Other].Exception_19": None,
    "[Other].Exception_20": None,
    "[Other].Exception_21": None,
    "[Other].Exception_22": None,
    "[Window_ErrorMsg].Multiplayer_YouBan": None,
    "[Window_ErrorMsg].Multiplayer_ServerLeave": None,
    "[Other].Exception_24": None,
    "[Other].Exception_25": None,
    "[Other].Exception_26": None,
    "[Other].Exception_27": None,
    "[Other].Exception_28": None,
    "[Other].Exception_29": None,
    "[Other].Exception_30": None,
    "[Other].Exception_31": "s",
    "[Other].Exception_32": "s",
    "[Other].Exception_33": None,
    "[Other].Exception_34": "s",
    "[Other].Exception_35": "s",
    "[Other].Exception_36": "s",
    "[Other].Exception_37": "s",
    "[Other].Exception_38": "s",
    "[Other].Exception_39": "ss",
    "[Other].Exception_40": "ss",
    "[Other].Exception_43": "ss",
    "[Other].Exception_45": "s",
    "[Other].Exception_46": None,
    "[Other].Exception_47": "ddd",
    "[Other].Exception_48": "s",
    "[Other].Exception_50": None,
    "[Other].Exception_51": "ds",
    "[Other].Exception_52": "sd",
    "[Other].Exception_53": "ss",
    "[Other].Exception_54": "s",
    "[Other].Exception_55": "s",
    "[Other].Exception_56": "s",
    "[Other].Exception_57": "s",
    "[Other].Exception_58": "s",
    "[Other].Exception_59": "ss",
    "[Other].Exception_60": "ss",
    "[Other].Exception_61": "s",
    "[Other].Exception_62": "s",
    "[Other].Exception_63": "ss",
    "[Other].Exception_66": "s",
    "[Other].Exception_67": None,
    "[Other].Exception_73": "ss",
    "[Other].Exception_74": "s",
    "[Other].Exception_75": "ss",
    "[Other].Exception_76": "ss",
    "[Other].Exception_77": "s",
    "[Other].Exception_78": "ss",
    "[Other].Exception_79": "s",
    "[Other].Exception_81": "ss",
    "[Other].BadValueInFile": "ssss",
    "[Other].BadValueInSave": "ssd",
    "[Other].EffectSkipped": "sss",
    "[Actions].NoFraction": None,
    "[Actions].NoOtherFraction": None,
    "[Actions].Unreachable": None,
    "[Actions].NoAmount": None,
    "[Actions].NoOpenOffer": None,
    "[Actions].StatusFixed": None,
    "[Actions].CannotLower": None,
    "[Actions].AIOnly": None,
    "[Actions].NoEquipment": None,
    "[Actions].NotYourInstallation": None,
}
for _piece in ("Zone", "Fraction", "Participant", "Leader", "Advisor", "Upgrade", "Building", "Good",
               "Ideology"):
    ENGINE_TEXTS["[Other].EffectPiece_" + _piece] = None
for _n in range(1, 9):
    ENGINE_TEXTS["[Window_Dialog].LT_%d" % _n] = "s"
for _n in range(1, 5):
    ENGINE_TEXTS["[Window_DiplomacyMoney].LT_%d" % _n] = "s"
    ENGINE_TEXTS["[Common_Strings].DifLevel%d" % _n] = None
    ENGINE_TEXTS["[Common_Strings].Status%d" % _n] = None
for _n in range(1, 7):
    ENGINE_TEXTS["[Common_Strings].RuleEnclave%d" % _n] = None
for _n in range(1, 9):
    ENGINE_TEXTS["[Form_ZonaMenu].FT_%d" % _n] = None
for _n in list(range(1, 10)) + [18, 19, 20, 21, 22, 23, 34, 35]:
    ENGINE_TEXTS["[Common_Strings].StatsHint%d" % _n] = "d"
for _n in range(10, 18):
    ENGINE_TEXTS["[Common_Strings].StatsHint%d" % _n] = "sd"
for _n in range(29, 34):
    ENGINE_TEXTS["[Common_Strings].StatsHint%d" % _n] = "s"
for _n in range(36, 40):
    ENGINE_TEXTS["[Common_Strings].StatsHint%d" % _n] = "s"

# The fraction's screens: upgrades, advisor, ideology, doctrines, statistics, scenario, rating, report.
for _key, _args in (
    ('[Buttons].BTN_Appoint.Text', None),
    ('[Buttons].BTN_Accept.Text', None),
    ('[Buttons].BTN_Advisor.Text', None),
    ('[Buttons].BTN_Ideology.Text', None),
    ('[Buttons].BTN_Rules.Text', None),
    ('[Buttons].BTN_Target.Text', None),
    ('[Window_Dlg].Text2', None),
    ('[Window_Dlg].Text7', None),
    ('[Form_Tech].TitleText', None),
    ('[Form_Tech].Text1', None),
    ('[Form_Tech].Text2', None),
    ('[Form_Tech].Text3', None),
    ('[Form_Tech].Text4', None),
    ('[Form_Tech].FT_1', None),
    ('[Form_Tech].FT_2', None),
    ('[Form_Advisor].TitleText', None),
    ('[Form_Advisor].Text1', None),
    ('[Form_Advisor].Text2', None),
    ('[Form_Advisor].Text3', None),
    ('[Form_Advisor].FHint1', None),
    ('[Form_Advisor].BTN_Appoint', None),
    ('[Form_Ideology].TitleText', None),
    ('[Form_Ideology].Text1', None),
    ('[Form_Ideology].Text2', None),
    ('[Form_Ideology].Text3', None),
    ('[Form_Ideology].Text4', None),
    ('[Form_Ideology].Text5', None),
    ('[Form_Ideology].FHint1', None),
    ('[Form_Ideology].BTN_Accept', None),
    ('[Form_Rules].TitleText', None),
    ('[Form_Rules].FHint1', None),
    ('[Form_MoreInfo].TitleText', None),
    ('[Form_MoreInfo].Text1', None),
    ('[Form_MoreInfo].Text2', None),
    ('[Form_MoreInfo].Text3', None),
    ('[Form_MoreInfo].Text4', None),
    ('[Common_Strings].StatsHint40', 'd'),
    ('[Common_Strings].StatsHint41', 'd'),
    ('[Common_Strings].StatsHint42', 'd'),
    ('[Common_Strings].StatsHint43', 'd'),
    ('[Common_Strings].MiniIcon_Unit_Rang', 's'),
    ('[Common_Strings].MiniIcon_Unit_Recruit', 's'),
    ('[Form_AboutScenario].TitleText', None),
    ('[Form_AboutScenario].Text6', None),
    ('[Common_Strings].DifLevelText', None),
    ('[Common_Strings].RandomEventsLevelText', None),
    ('[Common_Strings].StoryEventsLevelText', None),
    ('[Common_Strings].EnclaveLevelText', None),
    ('[Common_Strings].BurstLevelText', None),
    ('[Common_Strings].AchivTake', None),
    ('[Common_Strings].AchivNoTake', None),
    ('[Form_Rating].TitleText', None),
    ('[Form_Rating].Text1', None),
    ('[Form_Rating].Text2', None),
    ('[Form_Report].TitleText', None),
    ('[Form_Report].Text1', None),
    ('[Form_Report].ColText1', None),
    ('[Form_Report].ColText2', None),
    ('[Form_Report].ColText3', None),
    ('[Form_Report].ColText4', None),
    ('[Form_Report].ColText5', None),
    ('[Form_Report].ColText6', None),
    ('[Form_Report].ColText7', 's'),
    ('[Form_Report].ColText8', 's'),
    ('[Form_Report].ColText9', 's'),
    ('[Form_Report].ColText10', 's'),
    ('[Form_Report].ColText11', None),
    ('[Form_Report].CheckText1', None),
    ('[Form_Report].CheckText2', None),
    ('[Form_Report].CheckText3', None),
    ('[Form_Report].CheckText4', None),
    ('[Form_Report].CheckText5', None),
):
    ENGINE_TEXTS[_key] = _args


_SPECIFIER = re.compile(r"%(?:(?:\d+|\*):)?-?(?:\d+|\*)?(?:\.(?:\d+|\*))?[A-Za-z]")


def format_specifiers(text):
    """The specifiers of a format in their order, "%%" left out; a "%" that starts no
    specifier is kept with the character after it, so that it differs from any other."""
    found, i = [], 0
    while True:
        i = text.find("%", i)
        if i < 0:
            return found
        if text.startswith("%%", i):
            i += 2
            continue
        m = _SPECIFIER.match(text, i)
        found.append(m.group(0) if m else text[i:i + 2])
        i = m.end() if m else i + 1


def format_problem(text, args):
    """Why formatting `text` with arguments of the kinds `args` ("d"/"s") would fail, or None.

    The engine's Format: "%" [index ":"] ["-"] [width] ["." precision] type, "*" taking an
    integer argument, "%%" a percent sign; more arguments than specifiers are fine."""
    if args is None:
        return "a text shown as it stands has a %" if "%" in text else None
    i, n, arg = 0, len(text), 0
    while i < n:
        if text[i] != "%":
            i += 1
            continue
        i += 1
        if i < n and text[i] == "%":
            i += 1
            continue
        j = i
        while j < n and text[j].isdigit():
            j += 1
        if j < n and text[j] == ":" and j > i:
            arg = int(text[i:j])
            i = j + 1
        elif j < n and text[j] == "*" and i == j and j + 1 < n and text[j + 1] == ":":
            if arg >= len(args) or args[arg] != "d":
                return "the index * needs an integer argument"
            arg += 1
            i = j + 2
        if i < n and text[i] == "-":
            i += 1
        for part in ("width", "precision"):
            if part == "precision":
                if i < n and text[i] == ".":
                    i += 1
                else:
                    break
            if i < n and text[i] == "*":
                if arg >= len(args) or args[arg] != "d":
                    return "a * needs an integer argument"
                arg += 1
                i += 1
            else:
                while i < n and text[i].isdigit():
                    i += 1
        if i >= n:
            return "a format ends inside a specifier"
        kind = text[i].lower()
        i += 1
        if kind not in "duxefgnmps":
            return "unknown format type %%%s" % kind
        if arg >= len(args):
            return "more specifiers than its %d arguments" % len(args)
        want = {"d": "d", "u": "d", "x": "d", "s": "s"}.get(kind)
        if want != args[arg]:
            return "%%%s does not fit an argument of kind %s" % (kind, args[arg])
        arg += 1
    return None

# The economy screens: buildings, units, stock, rearming, the workshop, diplomacy, traders.
for _key, _args in (
    ('[Buttons].BTN_All.Text', None),
    ('[Buttons].BTN_System.Text', None),
    ('[Buttons].BTN_Resources.Text', None),
    ('[Buttons].BTN_Ammunition.Text', None),
    ('[Buttons].BTN_Other.Text', None),
    ('[Buttons].BTN_Rearm.Text', None),
    ('[Buttons].BTN_AmmoUp.Text', None),
    ('[Buttons].BTN_Reject.Text', None),
    ('[Buttons].BTN_Trading.Text', None),
    ('[Buttons].BTN_Send.Text', None),
    ('[Buttons].BTN_Request.Text', None),
    ('[Buttons].BTN_Send_Alliance.Text', None),
    ('[Buttons].BTN_Send_Neutral.Text', None),
    ('[Buttons].BTN_Send_War.Text', None),
    ('[Buttons].BTN_Break_Alliace.Text', None),
    ('[Buttons].BTN_Send_Money.Text', None),
    ('[Buttons].BTN_Request_Money.Text', None),
    ('[Common_Strings].AmmunitionDescription', 'dddddddd'),
    ('[Common_Strings].FaultTraderConnect', 's'),
    ('[Common_Strings].NeedToControllZona', 'ss'),
    ('[Window_Dlg].Text6', None),
    ('[Form_Buildings].TitleText', None),
    ('[Form_Buildings].Text1', None),
    ('[Form_Buildings].Text2', None),
    ('[Form_Buildings].Text3', None),
    ('[Form_Buildings].Text4', None),
    ('[Form_Buildings].Text5', None),
    ('[Form_Buildings].FHint1', 'd'),
    ('[Form_BuyUnits].TitleText', None),
    ('[Form_BuyUnits].F_Hint1', None),
    ('[Form_BuyUnits].F_Hint2', None),
    ('[Form_BuyUnits].F_Hint3', None),
    ('[Form_BuyUnits].L_Hint1', 's'),
    ('[Form_BuyUnits].L_Hint2', 's'),
    ('[Form_BuyUnits].L_Hint3', 's'),
    ('[Form_BuyUnits].L_Hint4', 's'),
    ('[Form_Sklad].TitleText', None),
    ('[Form_Sklad].Text1', None),
    ('[Form_Sklad].FT_0', None),
    ('[Form_Sklad].FT_1', None),
    ('[Form_Sklad].FT_2', None),
    ('[Form_Sklad].FT_3', None),
    ('[Form_Sklad].FT_4', None),
    ('[Form_Sklad].FT_5', 'ssd'),
    ('[Form_Rearm].TitleText', None),
    ('[Form_Rearm].Text1', None),
    ('[Form_Rearm].Text2', None),
    ('[Form_Rearm].Text3', None),
    ('[Form_Rearm].Text4', None),
    ('[Form_Rearm].Text5', None),
    ('[Form_Rearm].Text6', None),
    ('[Form_Rearm].Text7', None),
    ('[Form_Rearm].Text8', None),
    ('[Form_Rearm].Text9', None),
    ('[Form_Rearm].Text10', None),
    ('[Form_Rearm].Text11', None),
    ('[Form_AmmoUp].TitleText', None),
    ('[Form_AmmoUp].Text1', None),
    ('[Form_AmmoUp].Text2', None),
    ('[Form_AmmoUp].FHint1', None),
    ('[Form_AmmoUp].FHint2', None),
    ('[Form_AmmoUp].FHint3', None),
    ('[Form_AmmoUp].LHint_1', 'd'),
    ('[Form_AmmoUp].LHint_2', 'd'),
    ('[Form_AmmoUp].LHint_3', 'd'),
    ('[Form_Diplomacy].TitleText', None),
    ('[Form_Diplomacy].Text1', None),
    ('[Form_Diplomacy].Text2', None),
    ('[Form_Diplomacy].Text3', None),
    ('[Form_Diplomacy].Text4', None),
    ('[Form_Diplomacy].Text5', None),
    ('[Form_Diplomacy].Text6', None),
    ('[Form_Diplomacy].FT_0', None),
    ('[Form_Diplomacy].FT_1', None),
    ('[Form_Diplomacy].FT_2', None),
    ('[Form_Diplomacy].FT_3', None),
    ('[Form_Diplomacy].FT_4', None),
    ('[Form_Diplomacy].FT_5', None),
    ('[Form_Diplomacy].FT_6', None),
    ('[Form_Diplomacy].Exception_1', 'd'),
    ('[Form_Diplomacy].BTN_Send_Alliance.Hint', None),
    ('[Form_Diplomacy].BTN_Send_Neutral.Hint', None),
    ('[Form_Diplomacy].BTN_Send_War.Hint', None),
    ('[Form_Diplomacy].BTN_Break_Alliace.Hint', None),
    ('[Form_Diplomacy].BTN_Send_Money.Hint', None),
    ('[Form_Diplomacy].BTN_Request_Money.Hint', None),
    ('[Window_Dialog].FT_8', None),
    ('[Window_Dialog].FT_9', None),
    ('[Window_Dialog].FT_10', None),
    ('[Window_Dialog].FT_11', None),
    ('[Window_Dialog].FT_12', None),
    ('[Window_DiplomacyMoney].Title-Send', None),
    ('[Window_DiplomacyMoney].Text1-Send', None),
    ('[Window_DiplomacyMoney].Text2-Send', None),
    ('[Window_DiplomacyMoney].Title-Request', None),
    ('[Window_DiplomacyMoney].Text1-Request', None),
    ('[Window_DiplomacyMoney].Text2-Request', None),
    ('[Form_SelectTrader].TitleText', None),
    ('[Form_SelectTrader].Text1', None),
    ('[Form_Market].TitleText', None),
    ('[Form_Market].FT_1', 'ssd'),
    ('[Window_Trading].FT_1', None),
    ('[Window_Trading].FT_2', None),
    ('[Window_Trading].Text1', None),
    ('[Window_Trading].Text2', None),
    ('[Window_Trading].Text3', None),
    ('[Window_Trading].Text4', None),
):
    ENGINE_TEXTS[_key] = _args
