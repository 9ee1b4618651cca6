// The backend's rendering context over a fake window and the fake driver.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OpenGLTools/CustomContext.h"
#include "OpenGLTools/GLFunctions.h"
#include "OpenGLTools/OpenGLLoader.h"
#include "OpenGLTools/OpenGLUtils.h"
#include "platform/FakePlatform.h"
#include "core/SysUtils.h"
#include "tests/OpenGLTools/FakeGL.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Drives a rendering context against a fake window and reads the result from the recorded GL calls
// and from the window's counts of contexts made and deleted. The members are built in order, since
// the window comes from the platform, and the fake driver is in place before a test body runs. The
// tests cover clips and frame start, the life of a context, and a creation that fails.
class CustomContextTest : public testing::Test {
protected:
  TFakePlatform Platform;
  TPlatformScope Scope{Platform};
  std::unique_ptr<TPlatformWindow> Window = Platform.CreateWindow(TWindowParams{"scene", 64, 48});
  TFakeWindow& Fake() { return static_cast<TFakeWindow&>(*Window); }
  TFakeGL Driver;
};

TEST_F(CustomContextTest, ClipsViewportAndClearGoToTheDriver) {
  TCustomContext context;
  context.PushScissor(TScissorRect{10, 10, 100, 100});
  context.PushScissor(TScissorRect{50, 50, 200, 200});
  context.PopScissor();
  context.PopScissor();
  context.SetViewPort(TRect(0, 0, 320, 200));
  context.PrepareNewFrame(GL_COLOR_BUFFER_BIT, TColor4f{1, 0.5f, 0, 1});
  // The inner clip is cut to the outer one, which ends at 110, so 50 to 250 becomes 50 to 110, a
  // size of 60. The first pop restores the outer clip and the last one turns the scissor test off.
  EXPECT_THAT(Driver.TakeCalls(),
              ElementsAre("glEnable(3089)", "glScissor(10,10,100,100)", "glScissor(50,50,60,60)",
                          "glScissor(10,10,100,100)", "glDisable(3089)", "glViewport(0,0,320,200)",
                          "glClearColor(1,0.5,0,1)", "glClear(16384)"));
  EXPECT_THAT(*GlobalViewPortSize, ElementsAre(320, -200, 1, -1)) << "every shader reads the new size";
  SetViewPortSize(1920, 1080);
}

TEST_F(CustomContextTest, AContextLivesFromCreationToDestructionAndIsMadeCurrentOnlyWhenItIsNot) {
  TCustomContext context;
  EXPECT_FALSE(context.IsContextCreated());
  context.CreateContext(Window.get());
  // A second fake driver fills the table again, so that GL calls made later in the test have
  // functions to reach.
  TFakeGL reloaded;  // the fake window's lookup left an empty table
  Extensions.Reset();
  EXPECT_TRUE(context.IsContextCreated());
  EXPECT_EQ(Fake().ContextsCreated, 1);
  const TGLContextHandle handle = Fake().CurrentGLContext();
  ASSERT_NE(handle, nullptr);
  context.Deactivate();
  EXPECT_EQ(Fake().CurrentGLContext(), nullptr);
  context.PushScissor(TScissorRect{0, 0, 1, 1});
  context.Deactivate();  // the backend does not check the clips
  context.Activate();
  EXPECT_EQ(Fake().CurrentGLContext(), handle);
  context.DestroyContext();
  // The repeated call does nothing, as the deletion count of 1 below shows.
  context.DestroyContext();
  EXPECT_FALSE(context.IsContextCreated());
  EXPECT_EQ(Fake().ContextsDeleted, 1);
  EXPECT_EQ(Fake().CurrentGLContext(), nullptr);
}

TEST_F(CustomContextTest, AWindowWithoutAContextFailsTheCreationAndKeepsItsReasonInside) {
  Fake().FailContextCreation = true;
  TCustomContext context;
  try {
    context.CreateContext(Window.get());
    ADD_FAILURE() << "a context was made";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), "Creating render context fail.");
    // The window's own error travels as the inner exception, so the general message does not hide
    // the cause.
    const TExceptionInfo inner = DescribeException(e.InnerException());
    EXPECT_EQ(inner.ClassName, "EOSError");
    EXPECT_EQ(inner.Message, "No rendering context on this display");
  }
  EXPECT_FALSE(context.IsContextCreated());
}

}  // namespace
