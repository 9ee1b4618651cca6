// Battle results and lists of lost goods reach us in events from network peers and saves: no
// bytes may crash the reading. A result that reads must hold no negative survivors, and
// writing it, reading that and writing again must give the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "SharedGame/BattleCalculator.h"
#include "services/Global.h"
#include "core/MemoryResource.h"
#include "core/Streams.h"
#include "core/SysUtils.h"
#include "core/Threads.h"

namespace {

void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

struct TRead {
  TBattleResult Result;
  std::unique_ptr<TOrderedTextDictionary<std::int32_t>> Lost;
};

TRead Read(const std::string& ABytes) {
  TRead read;
  TMemoryResourceReader reader(ABytes.data(), static_cast<std::int64_t>(ABytes.size()));
  read.Result.ProcessConvertation(reader, true);
  ProcessCustomResourcesListConvertation(read.Lost, reader, true);
  return read;
}

std::string Write(TRead& ARead) {
  TMemoryResourceWriter writer;
  ARead.Result.ProcessConvertation(writer, false);
  ProcessCustomResourcesListConvertation(ARead.Lost, writer, false);
  return writer.GetMemory().DataString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  static const bool once = [] {
    TThread::SetMainThread();
    TGlobal::SetErrorMessage([](const std::string&) {});
    return true;
  }();
  (void)once;
  if (ASize > 64 * 1024) return 0;
  const std::string input(reinterpret_cast<const char*>(AData), ASize);
  TRead read;
  try {
    read = Read(input);
  } catch (const Exception&) {
    // a refusal with one of the system's errors is a valid outcome
    while (TThread::CheckSynchronize(0)) {
    }
    return 0;
  }
  for (const bool side : {false, true})
    for (const std::int32_t units : read.Result.UnitsCount[side]) Check(units >= 0);
  const std::string first = Write(read);
  TRead again = Read(first);
  Check(again.Result == read.Result);
  Check(Write(again) == first);
  while (TThread::CheckSynchronize(0)) {  // the reports queued to the error box
  }
  return 0;
}
