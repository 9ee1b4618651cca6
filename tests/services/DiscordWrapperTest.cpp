/*
 * Drives TDiscordWrapper against a scripted fake of the presence service, and once against the
 * service it uses when no creator is passed. The fake counts creations, callback runs and live
 * cores, so a test can check what reached the service as well as what the wrapper returned. The
 * wrapper starts idle; Initialize creates the core, RunCallbacks pumps it, and destruction pumps
 * once more before the core goes. The fake is declared ahead of the wrapper because locals die in
 * reverse order and the wrapper's destructor still calls into it.
 */
#include "services/DiscordWrapper.h"

#include "platform/FakePresenceCore.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(DiscordWrapperTest, CreatesNothingUntilInitialize) {
  TFakePresence presence;
  TDiscordWrapper wrapper(4242, presence.Creator());
  EXPECT_EQ(wrapper.AppID(), 4242);
  EXPECT_EQ(wrapper.DiscordCore(), nullptr);
  // Without a core the pump reports success, so a caller can run it unconditionally.
  EXPECT_EQ(wrapper.RunCallbacks(), PRESENCE_RESULT_OK);
  EXPECT_EQ(presence.CreateCalls, 0);
  EXPECT_EQ(presence.CallbackRuns, 0);
}

TEST(DiscordWrapperTest, InitializeAsksForVersion3WithoutRequiringAClient) {
  TFakePresence presence;
  TDiscordWrapper wrapper(4242, presence.Creator());
  ASSERT_EQ(wrapper.Initialize(), PRESENCE_RESULT_OK);
  EXPECT_NE(wrapper.DiscordCore(), nullptr);
  EXPECT_EQ(presence.Version, 3);
  EXPECT_EQ(presence.Params.Flags, PRESENCE_CREATE_NO_REQUIRE_CLIENT);
  EXPECT_EQ(presence.Params.ClientId, 4242);
  // The wrapper hands out its own address as the event data, so it has to stay at that address for
  // as long as the core lives.
  EXPECT_EQ(presence.Params.EventData, &wrapper);
  EXPECT_NE(presence.Params.LobbyEvents, nullptr);
  EXPECT_NE(presence.Params.ActivityEvents, nullptr);
  EXPECT_NE(presence.Params.NetworkEvents, nullptr);
  EXPECT_EQ(wrapper.RunCallbacks(), PRESENCE_RESULT_OK);
  EXPECT_EQ(presence.CallbackRuns, 1);
}

TEST(DiscordWrapperTest, FailedCreationKeepsNoCoreAndCanBeRetried) {
  for (bool coreOnFailure : {false, true}) {
    SCOPED_TRACE(coreOnFailure);
    TFakePresence presence;
    presence.CreateResult = 4;  // no client running
    presence.CoreOnFailure = coreOnFailure;
    TDiscordWrapper wrapper(1, presence.Creator());
    EXPECT_EQ(wrapper.Initialize(), 4);
    EXPECT_EQ(wrapper.DiscordCore(), nullptr);
    EXPECT_EQ(presence.LiveCores, 0);  // a core handed out anyway is destroyed
    EXPECT_EQ(wrapper.RunCallbacks(), PRESENCE_RESULT_OK);
    EXPECT_EQ(presence.CallbackRuns, 0);  // nothing to pump without a core
    // The retry uses the same wrapper, so a failed Initialize must leave behind no state that
    // blocks the next one.
    presence.CreateResult = PRESENCE_RESULT_OK;
    EXPECT_EQ(wrapper.Initialize(), PRESENCE_RESULT_OK);
    EXPECT_NE(wrapper.DiscordCore(), nullptr);
  }
}

TEST(DiscordWrapperTest, ReentrantRunCallbacksReturnsAtOnce) {
  // Before the wrapper: its destruction runs the callbacks, which count here, once more.
  int nested = 0;
  TFakePresence presence;
  TDiscordWrapper wrapper(1, presence.Creator());
  ASSERT_EQ(wrapper.Initialize(), PRESENCE_RESULT_OK);
  presence.OnRunCallbacks = [&] {
    // Only the first run re-enters. Without the wrapper's guard the inner call would reach the
    // fake and CallbackRuns would be 2 after the first pump; stopping at one level keeps such a
    // failure from recursing without end.
    if (++nested == 1) {
      EXPECT_EQ(wrapper.RunCallbacks(), PRESENCE_RESULT_OK);
    }
  };
  wrapper.RunCallbacks();
  EXPECT_EQ(presence.CallbackRuns, 1);  // the nested call did not reach the core
  wrapper.RunCallbacks();
  EXPECT_EQ(presence.CallbackRuns, 2);  // and the flag was cleared afterwards
}

TEST(DiscordWrapperTest, DestroyRunsCallbacksOnceMoreAndDestroysTheCore) {
  TFakePresence presence;
  {
    // The inner scope ends the wrapper while the fake lives on, so the counters can be read after
    // the destructor. The test itself pumps nothing, so the one run counted is the destructor's.
    TDiscordWrapper wrapper(1, presence.Creator());
    ASSERT_EQ(wrapper.Initialize(), PRESENCE_RESULT_OK);
  }
  EXPECT_EQ(presence.CallbackRuns, 1);
  EXPECT_EQ(presence.DestroyedCores, 1);
  EXPECT_EQ(presence.LiveCores, 0);
}

TEST(DiscordWrapperTest, EventsReachSetSlotsAndOthersAreIgnored) {
  TFakePresence presence;
  TDiscordWrapper wrapper(1, presence.Creator());
  ASSERT_EQ(wrapper.Initialize(), PRESENCE_RESULT_OK);
  presence.FireAllEvents();  // no slot set: every event is received and dropped
  std::vector<std::string> seen;
  // The slots are filled after Initialize, so the wrapper has to look them up when an event
  // arrives.
  wrapper.GetLobbyEvents().OnMemberConnect = [&](std::int64_t ALobby, std::int64_t AUser) {
    seen.push_back("connect " + std::to_string(ALobby) + " " + std::to_string(AUser));
  };
  wrapper.ActivityEvents().OnActivityJoin = [&](const char* ASecret) { seen.push_back(std::string("join ") + ASecret); };
  wrapper.NetworkEvents().OnRouteUpdate = [&](const char* ARoute) { seen.push_back(std::string("route ") + ARoute); };
  presence.FireAllEvents();
  EXPECT_EQ(seen, (std::vector<std::string>{"connect 1 2", "join secret", "route route"}));
}

TEST(DiscordWrapperTest, StandInServiceAcceptsEverything) {
  TDiscordWrapper wrapper(1);
  ASSERT_EQ(wrapper.Initialize(), PRESENCE_RESULT_OK);
  IPresenceActivityManager& activities = wrapper.DiscordCore()->ActivityManager();
  EXPECT_EQ(activities.RegisterCommand("/usr/bin/tessvar"), PRESENCE_RESULT_OK);
  TPresenceActivity activity;
  activity.Name = TSDKChar128::FromString("TESSVAR");
  std::vector<TPresenceResult> answers;
  // It captures nothing and gets the vector back through AData, which must therefore stay alive
  // until the pump has delivered the answers.
  auto callback = [](void* AData, TPresenceResult AResult) {
    static_cast<std::vector<TPresenceResult>*>(AData)->push_back(AResult);
  };
  activities.UpdateActivity(activity, &answers, callback);
  activities.ClearActivity(&answers, callback);
  EXPECT_TRUE(answers.empty());  // answers come with the callback pump
  EXPECT_EQ(wrapper.RunCallbacks(), PRESENCE_RESULT_OK);
  EXPECT_EQ(answers, (std::vector<TPresenceResult>{PRESENCE_RESULT_OK, PRESENCE_RESULT_OK}));
}

}  // namespace
