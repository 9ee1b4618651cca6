#include "OpenGLTools/TextureCache.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "FileManagerUtils/EngineSettings.h"
#include "FileManagerUtils/FileManager.h"
#include "OpenGLTools/OpenGLUtils.h"
#include "platform/Picture.h"
#include "platform/PictureAgr.h"
#include "services/DebugUtils.h"
#include "services/Global.h"
#include "core/StrUtils.h"
#include "core/Streams.h"
#include "core/Threads.h"

namespace {

// Only the main thread adds entries and frees data; file notices, on whatever thread changes
// the file system, take entries out. Lock order: the file manager's monitor, a link's
// notification lock, this lock; nothing is called out while it is held.
struct TTextureCache {
  std::mutex Lock;
  std::unordered_map<std::string, TTextureData*> Textures;  // by normal form
  // Data whose file changed: the main thread frees what is still unreferenced there.
  std::vector<TTextureData*> Detached;
};

TTextureCache& Cache() {
  // Never destroyed, so a notice arriving while the program ends still finds its lock.
  static auto* cache = new TTextureCache;
  return *cache;
}

// Frees data nothing has referenced (its count is 0).
void FreeUnreferenced(TTextureData* AData) {
  AData->Reference();
  AData->Release();
}

void FreeDetached() {
  std::vector<TTextureData*> unreferenced;
  {
    TTextureCache& cache = Cache();
    std::lock_guard lock(cache.Lock);
    // Referenced ones go with their last reference.
    for (TTextureData* data : cache.Detached)
      if (data->RefCount() == 0) unreferenced.push_back(data);
    cache.Detached.clear();
  }
  for (TTextureData* data : unreferenced) FreeUnreferenced(data);
}

std::string NotFoundMessage(std::string_view AFileName) { return "Файл " + std::string(AFileName) + " не найден!"; }

// The extension of a file name, without its point.
std::string_view ExtensionOf(std::string_view AFileName) {
  const std::size_t dot = AFileName.find_last_of('.');
  const std::size_t separator = AFileName.find_last_of("\\/");
  if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) return {};
  return AFileName.substr(dot + 1);
}

// No side beyond what the context can hold, once it is known.
TPictureLimits Limits() {
  TPictureLimits limits;
  if (MaxTextureSize > 0) limits.MaxSide = MaxTextureSize;
  return limits;
}

std::unique_ptr<TStream> OpenLink(TFileLink& ALink, const std::string& AFileName) {
  std::unique_ptr<TStream> stream = ALink.GetFileStream({});
  if (!stream) throw EFileNotFoundException(NotFoundMessage(AFileName));
  return stream;
}

TTextureData* LoadPictureData(TFileLink& ALink, const std::string& AFileName, std::string_view AExt) {
  const TPictureKind kind = PictureKindByExt(AExt);
  TPictureFile file = LoadPicture(*OpenLink(ALink, AFileName), kind, Limits());
  if (file.IsAnimated()) return new TGIFAnimatedTextureData(std::move(file));
  return new TStaticTextureData(TStaticTextureData::PrepareImage(std::move(file)));
}

// The drawable of AData; none for none.
TRef<TBilboardObject> WrapTexture(TTextureData* AData, TTexturingOptions AOptions) {
  if (!AData) return {};
  if (auto* animation = dynamic_cast<TAnimatedTextureData*>(AData))
    return TRef<TBilboardObject>(new TAnimatedTexture(animation, AOptions));
  return TRef<TBilboardObject>(new TBilboardObject(AData, AOptions));
}

TRef<TBilboardObject> InterfaceTexture(std::string_view step, std::string_view parameter, TTexturingOptions AOptions) {
  const std::string fileName = GetInterfaceString(step, parameter);
  if (fileName.empty()) return {};
  return GetTexture(fileName, AOptions, ":active:\\");
}

// An error as the application shows it: the text ending in a point, then its stack.
std::string MessageWithStack(const Exception& E) {
  std::string text = E.Message();
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text + "\r\nStack:" + GetStackInfoString(E.StackTrace());
}

}  // namespace

// ---- TTextureData: loading and the cache ----

TTextureData* TTextureData::LoadFromFile(const std::string& AFileName) {
  TV_ASSERT(FM, "The file manager does not exist");
  const std::string ext = LowerCase(ExtensionOf(AFileName));
  // Held until the data follows its link, so no layer change can slip in between.
  TFileManagerLock manager(FM);
  // Names come from data files: one that climbs out of the data root is no file of the game.
  const TFileLinkRef link = FM->IsWithinLayers(AFileName) ? FM->GetFileLink(AFileName) : nullptr;
  if (!link) throw EFileNotFoundException(NotFoundMessage(AFileName));
  TTextureData* data = nullptr;
  try {
    if (ext == "agr")
      data = TTXTAnimatedTextureData::PrepareTXTAnimation(ReadPictureData(*OpenLink(*link, AFileName), Limits()));
    else
      data = LoadPictureData(*link, AFileName, ext);
  } catch (const EFileNotFoundException&) {
    throw;
  } catch (Exception& e) {
    e.SetMessage(e.Message() + " File: " + AFileName);
    throw;
  }
  if (!link->Subscribe(data->GetObjectContainer())) {
    FreeUnreferenced(data);
    TV_ASSERT(false, "The file link went while the file manager was locked: " + AFileName);
  }
  TTextureCache& cache = Cache();
  std::lock_guard lock(cache.Lock);
  data->FFileName = AFileName;
  data->FFileLink = link;
  cache.Textures[AFileName] = data;
  return data;
}

TTextureData::~TTextureData() {
  std::shared_ptr<TFileLink> link;
  {
    TTextureCache& cache = Cache();
    std::lock_guard lock(cache.Lock);
    const auto found = cache.Textures.find(FFileName);
    if (found != cache.Textures.end() && found->second == this) cache.Textures.erase(found);
    std::erase(cache.Detached, this);
    link = std::move(FFileLink);
  }
  // Waits for a notice running on another thread, which finds no link any more.
  if (link) link->Unsubscribe(GetObjectContainer());
}

TObjectContainer TTextureData::GetObjectContainer() { return {this, &FileUpdated, &FileDeleted}; }

std::shared_ptr<TFileLink> TTextureData::LeaveCache() {
  TTextureCache& cache = Cache();
  std::lock_guard lock(cache.Lock);
  if (!FFileLink) return nullptr;
  const auto found = cache.Textures.find(FFileName);
  if (found != cache.Textures.end() && found->second == this) cache.Textures.erase(found);
  cache.Detached.push_back(this);
  return std::move(FFileLink);
}

void TTextureData::FileUpdated(void* AUserValue) {
  auto* data = static_cast<TTextureData*>(AUserValue);
  // Taken before leaving: once out, the main thread may free the data at any moment.
  const TObjectContainer container = data->GetObjectContainer();
  if (const std::shared_ptr<TFileLink> link = data->LeaveCache()) link->Unsubscribe(container);
}

void TTextureData::FileDeleted(void* AUserValue) {
  // The link drops its subscriptions itself.
  static_cast<TTextureData*>(AUserValue)->LeaveCache();
}

TTXTAnimatedTextureData* TTXTAnimatedTextureData::PrepareTXTAnimation(std::string_view AText) {
  std::vector<TRef<TStaticTextureData>> frames;
  const auto loadFrame = [&frames](std::size_t, const std::string& AFileName) -> TAgrFramePicture {
    if (SameText(ExtensionOf(AFileName), "agr")) return {};
    auto* frame = dynamic_cast<TStaticTextureData*>(GetTextureData(AFileName));
    if (!frame) return {};
    frames.emplace_back(frame);
    return {true, frame->Width(), frame->Height()};
  };
  TAgrAnimation animation = ReadAgrAnimation(AText, loadFrame);
  return new TTXTAnimatedTextureData(animation.Width, animation.Height, std::move(animation.Delays),
                                     std::move(frames));
}

// ---- the front end ----

TTextureData* GetTextureData(const std::string& AFileName) {
  TV_ASSERT(TThread::IsMainThread(), "Вызывать только в основном потоке");
  TV_ASSERT(FM, "The file manager does not exist");
  FreeDetached();
  const std::string key = FM->TranslateFileName(AFileName);
  {
    TTextureCache& cache = Cache();
    std::lock_guard lock(cache.Lock);
    const auto found = cache.Textures.find(key);
    if (found != cache.Textures.end()) return found->second;
  }
  try {
    return TTextureData::LoadFromFile(key);
  } catch (const EFileNotFoundException& e) {
    TGlobal::ShowErrorMessage(e.Message());
    return nullptr;
  }
}

TRef<TBilboardObject> GetTexture(const std::string& AFileName, TTexturingOptions AOptions, const std::string& AFolder) {
  return WrapTexture(GetTextureData(AFolder + AFileName), AOptions);
}

TRef<TFloatBilboard> GetInterfaceImage(std::string_view step, std::string_view parameter, TTexturingOptions AOptions) {
  return InterfaceTexture(step, parameter, AOptions);
}

TRef<TFloatBilboard> GetImgForBTNEngine(bool AIsActive, std::string_view NameBTN) {
  return GetInterfaceImage(AIsActive ? "Graphics-BTN-Active" : "Graphics-BTN-Standart", NameBTN);
}

TRef<TFloatBilboard> GetImageWithBorder(const std::string& AFileName, std::string_view BorderName,
                                        TTexturingOptions AOptions) {
  if (AFileName.empty()) return {};
  const TTexturingOptions options = AOptions * TTexturingOptions{toTiled};
  TRef<TBilboardObject> border = InterfaceTexture("MultiTexture", BorderName, options);
  try {
    TRef<TBilboardObject> picture = GetTexture(AFileName, options, ":active:\\");
    if (!border) {
      TGlobal::ShowErrorMessage("Не удалось загрузить рамку " + std::string(BorderName));
      return picture;
    }
    if (!picture) return {};
    TBilboardObject* const layers[] = {picture.Get(), border.Get()};
    return MakeRef<TMultyTexture>(layers);
  } catch (const std::exception&) {
    return {};
  }
}

TRef<TFloatBilboard> GetPortraitWithBorder(const std::string& AFileName, TTexturingOptions AOptions) {
  return GetImageWithBorder(AFileName, "FaceBorder", AOptions);
}

TRef<TFloatBilboard> GetZoneWithBorder(const std::string& AZoneImage, TTexturingOptions AOptions) {
  try {
    return GetImageWithBorder(AZoneImage, "ZoneBorder", AOptions);
  } catch (const Exception& e) {
    LogOutput(e.ClassName(), "GetZoneWithBorder", MessageWithStack(e));
    TGlobal::ShowErrorMessage("Неудалось загрузить изображение зоны: " + AZoneImage);
    return {};
  }
}

void FreeTextureCache() {
  TV_ASSERT(TThread::IsMainThread(), "Вызывать только в основном потоке");
  FreeDetached();
  std::vector<TTextureData*> unreferenced;
  {
    TTextureCache& cache = Cache();
    std::lock_guard lock(cache.Lock);
    for (const auto& [name, data] : cache.Textures)
      if (data->RefCount() == 0) unreferenced.push_back(data);
    cache.Textures.clear();
  }
  for (TTextureData* data : unreferenced) FreeUnreferenced(data);
}
