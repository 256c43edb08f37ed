// tests/reliability/ChildProcess_test.cpp — the child runner the crash,
// concurrency and limit suites stand on: a role's arguments arrive byte for
// byte, its exit code comes back, a kill and a hang are told apart from an
// ending, and a child that ends before it is ready does not keep its parent
// waiting.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ChildProcess.h"

namespace {

using zotest::CChildProcess;

// Arguments that a command line, an environment or a code page could
// change on the way.
const zotest::ChildArgs kOddArgs = {
    "", "plain", "a,b", "with space", "quote\"back\\slash", "caf\xc3\xa9 \xff\x01", std::string(3000, 'x')};

ZO_CHILD_ROLE(CheckArgs) { return args == kOddArgs ? 0 : 3; }
ZO_CHILD_ROLE(ExitWith) { return std::stoi(args.at(0)); }
ZO_CHILD_ROLE(HangWhenReady) {
  zotest::ChildReady();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

TEST(ChildProcessTest, ArgumentsAndExitCodeCrossWhole) {
  EXPECT_EQ(0, zotest::RunChild("CheckArgs", kOddArgs));
  EXPECT_EQ(3, zotest::RunChild("CheckArgs", {"plain"}));
  for (int nCode : {0, 1, 77, 125}) EXPECT_EQ(nCode, zotest::RunChild("ExitWith", {std::to_string(nCode)}));
  EXPECT_EQ(zotest::kChildNoRole, zotest::RunChild("NoSuchRole"));
}

TEST(ChildProcessTest, KillEndsAChildThatIsReady) {
  CChildProcess child;
  ASSERT_TRUE(child.Start("HangWhenReady"));
  EXPECT_FALSE(child.Start("HangWhenReady")) << "one child at a time";
  ASSERT_TRUE(child.WaitReady());
  EXPECT_TRUE(child.IsRunning());
  EXPECT_TRUE(child.Kill());
  EXPECT_EQ(zotest::kChildKilled, child.Wait());
  EXPECT_FALSE(child.IsRunning());
  EXPECT_FALSE(child.Kill());
}

TEST(ChildProcessTest, ChildThatEndsUnreadyOrHangsDoesNotHoldItsParent) {
  CChildProcess ended;
  ASSERT_TRUE(ended.Start("ExitWith", {"5"}));
  EXPECT_FALSE(ended.WaitReady());
  EXPECT_EQ(5, ended.Wait());

  CChildProcess hung;
  ASSERT_TRUE(hung.Start("HangWhenReady"));
  ASSERT_TRUE(hung.WaitReady());
  EXPECT_EQ(zotest::kChildTimedOut, hung.Wait(100));
  EXPECT_FALSE(hung.IsRunning()) << "a child past its limit is killed";
}

}  // namespace
