// Under the address sanitizer, checks for leaks when the tests are done, while the GL driver
// is still loaded: once the platform shuts down, the driver is unloaded and the blocks it
// still holds would look lost.

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

namespace {

class TLeakCheckBeforeDriverUnload : public testing::Environment {
public:
  void TearDown() override { __lsan_do_leak_check(); }
};

[[maybe_unused]] testing::Environment* const LeakCheck =
    testing::AddGlobalTestEnvironment(new TLeakCheckBeforeDriverUnload);

}  // namespace
#endif
