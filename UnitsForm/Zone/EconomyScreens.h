#pragma once
// What the economy screens (buildings, units, stock, rearming, the workshop, diplomacy and
// trade) share beyond the fraction's screens: pictures of resources and goods, the interface's
// sounds. The prices they show come from the events' own routines. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

class TCGImage;
class TCGLabel;
class TFractionData;
class TGoodsInfo;
class TZoneData;

// The medium picture of a resource ("Money", "Comands") in AImage.
void ShowResourcePicture(TCGImage& AImage, std::string_view AResource);
// The good's picture in AImage; none for a good without one.
void ShowGoodPicture(TCGImage& AImage, const TGoodsInfo& AGood);
// The portrait AFile of ":active:\" with the portrait border in AImage; none for an empty name.
void ShowPortrait(TCGImage& AImage, const std::string& AFile);
// The interface sound AName of ":active:\"; silent without the player.
void PlayInterfaceSound(const std::string& AName);

// The hint "[Form_Market].FT_1" of a good: its title, full description and cost.
std::string GoodHint(const TGoodsInfo& AGood);

// The running game's zone AIndex (1-based); null for 0, a number out of range or no game.
TZoneData* RunningZone(std::int32_t AIndex);

