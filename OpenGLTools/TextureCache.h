#pragma once
// The texture cache and the picture functions the screens call.
//
// One picture data object per normal form of a virtual file name, loaded on the first request
// and dropped from the cache when its file changes or goes (the next request loads the file
// again) or when its last reference goes. The cache holds no references. Main thread only;
// file notices from other threads only take entries out, under the cache's lock.

#include <string>
#include <string_view>

#include "OpenGLTools/Drawables.h"

// The data of a picture file, loaded on a miss. A missing file shows "Файл <name> не найден!"
// in the error box and gives nullptr; other load errors propagate. Data that nothing references
// stays cached until its file changes; reference it (wrap it in a drawable) before the next
// lookup. Outside the main thread the assertion "Вызывать только в основном потоке" fails.
TTextureData* GetTextureData(const std::string& AFileName);

// A new drawable over the data of AFolder + AFileName: a TAnimatedTexture for an animation,
// else a TBilboardObject; none when the file is missing.
TRef<TBilboardObject> GetTexture(const std::string& AFileName, TTexturingOptions AOptions = {},
                                 const std::string& AFolder = {});

// The picture "Interface.ini" names in section step under key parameter, under ":active:\";
// none when the value is empty.
TRef<TFloatBilboard> GetInterfaceImage(std::string_view step, std::string_view parameter,
                                       TTexturingOptions AOptions = {});
// A button's picture from "Graphics-BTN-Active" or "Graphics-BTN-Standart".
TRef<TFloatBilboard> GetImgForBTNEngine(bool AIsActive, std::string_view NameBTN);

// The picture AFileName under ":active:\" with the border of key BorderName of section
// "MultiTexture" over it (only toTiled of AOptions applies). None for an empty name. A missing
// border shows "Не удалось загрузить рамку <key>" and gives the plain picture; errors of the
// picture give none without a report.
TRef<TFloatBilboard> GetImageWithBorder(const std::string& AFileName, std::string_view BorderName,
                                        TTexturingOptions AOptions = {});
// With the border "FaceBorder".
TRef<TFloatBilboard> GetPortraitWithBorder(const std::string& AFileName, TTexturingOptions AOptions = {});
// A zone's picture (the zone's picture file name) with the border "ZoneBorder". Every error is
// logged with its stack, shown as "Неудалось загрузить изображение зоны: <name>", and gives none.
TRef<TFloatBilboard> GetZoneWithBorder(const std::string& AZoneImage, TTexturingOptions AOptions = {});

// Shut-down, after the scene released its context: empties the cache and frees the data
// nothing references; referenced data lives on with its drawables.
void FreeTextureCache();
