/*
 * These helpers put the texture of a resource, good or portrait on an image control, play an
 * interface sound, build a good's hint and find a zone of the running game by its number. They
 * keep no state of their own and read the game, the texture cache or the player at the moment of
 * the call.
 */
#include "UnitsForm/Zone/EconomyScreens.h"

#include "CustomGraphicVCL/CGLeafControls.h"
#include "FileManagerUtils/EngineSettings.h"
#include "OpenGLTools/TextureCache.h"
#include "SharedGame/GameData.h"
#include "SharedGame/GameEngine.h"
#include "SharedGame/GoodsInfo.h"
#include "UnitsGameLogic/ActionHelpers.h"
#include "audio/MediaPlayer.h"

void ShowResourcePicture(TCGImage& AImage, std::string_view AResource) {
  AImage.SetPicture(GetTexture(GetImgResourceStr(AResource), {}, ":active:\\").Get());
}

void ShowGoodPicture(TCGImage& AImage, const TGoodsInfo& AGood) {
  AImage.SetPicture(AGood.ImageSource().empty() ? nullptr : GetTexture(AGood.ImageSource(), {}, ":active:\\").Get());
}

void ShowPortrait(TCGImage& AImage, const std::string& AFile) {
  AImage.SetPicture(AFile.empty() ? nullptr : GetPortraitWithBorder(AFile).Get());
}

void PlayInterfaceSound(const std::string& AName) {
  if (MediaPlayer) MediaPlayer->PlaySoundInterface(AName, ":active:\\");
}

std::string GoodHint(const TGoodsInfo& AGood) {
  return KeyWith("[Form_Market].FT_1", {AGood.Title(), AGood.FullDescription(), AGood.Cost()});
}

// The game is tested first because the count is read from it. With 30 zones, 30 is looked up and
// 31 gives null.
TZoneData* RunningZone(std::int32_t AIndex) {
  const TGameData* game = TGameEngine::Game();
  if (!game || AIndex < 1 || AIndex > game->ZonesCount()) return nullptr;
  return game->GetZoneData(AIndex);
}
