// The diagnostics channel: reports reach every listener in the order they were added, with their
// fields (nested groups included) as reported; listeners added or removed while a report is
// delivered take effect as documented; without listeners nothing is listening.
#include "platform/services/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DiagnosticsRecorder.h"

namespace {

TEST(DiagnosticsTest, ListenersHearEveryReportInOrderWithItsFieldsAsReported) {
  // Listeners belong to the whole process, not to a test, so this also checks that nobody was left
  // registered earlier.
  EXPECT_FALSE(eng::Diagnostics::Listening());
  std::vector<std::string> heard;
  const int first = eng::Diagnostics::AddListener([&](auto fields) { heard.push_back("first:" + std::string(fields[0].name)); });
  testing_support::DiagnosticsRecorder recorder;
  EXPECT_TRUE(eng::Diagnostics::Listening());
  // The group is built from this array and a count, so the 2 must match the number of fields in
  // it.
  const eng::DiagnosticField args[] = {{"position", eng::Vec3{1, 2, 3}}, {"flag", true}};
  eng::Diagnostics::Report({{"event", std::string("Thing.OnDone")}, {"args", eng::DiagnosticGroup{args, 2}}});
  eng::Diagnostics::Report({{"crowd", 7}, {"value", 0.5f}});
  eng::Diagnostics::RemoveListener(first);
  eng::Diagnostics::Report({{"press", std::string("/UI/Start")}});
  EXPECT_EQ(heard, (std::vector<std::string>{"first:event", "first:crowd"}));
  ASSERT_EQ(recorder.reports.size(), 3u);
  // "event" comes before "args", which sorting by name would turn round, so the text also proves
  // that the order of the fields is kept.
  EXPECT_EQ(recorder.reports[0].dump(), R"({"event":"Thing.OnDone","args":{"position":[1.0,2.0,3.0],"flag":true}})");
  EXPECT_EQ(recorder.reports[1].dump(), R"({"crowd":7,"value":0.5})");
  EXPECT_EQ(recorder.About("press").size(), 1u);
}

TEST(DiagnosticsTest, AListenerRemovedDuringADeliveryIsNotCalledAgainAndOneAddedHearsTheNextReport) {
  std::vector<std::string> heard;
  // Both ids are declared ahead of the first listener, which captures them by reference and reads
  // them only once a report arrives.
  int second = 0, late = 0;
  const int first = eng::Diagnostics::AddListener([&](auto) {
    heard.push_back("first");
    eng::Diagnostics::RemoveListener(second);
    // The check for zero adds the late listener once; without it, each report would register
    // another.
    if (!late) late = eng::Diagnostics::AddListener([&](auto) { heard.push_back("late"); });
  });
  second = eng::Diagnostics::AddListener([&](auto) { heard.push_back("second"); });
  eng::Diagnostics::Report({{"one", 1}});
  eng::Diagnostics::Report({{"two", 2}});
  eng::Diagnostics::RemoveListener(first);
  eng::Diagnostics::RemoveListener(late);
  eng::Diagnostics::RemoveListener(12345);  // unknown: ignored
  // Report "one" reaches only "first", which removes "second" before its turn and adds "late" too
  // late for this round. Report "two" reaches "first" and then "late".
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "first", "late"}));
  EXPECT_FALSE(eng::Diagnostics::Listening());
}

}  // namespace
