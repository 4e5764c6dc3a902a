/*
 * A nonzero code counts as a failure with or without the guard, but reaches State.LastError only
 * while the guard is installed.
 */
#include <gtest/gtest.h>

#include "core/error_guard.h"
#include "core/ondo.h"

namespace {

TEST(ErrorGuard, StoresErrorsOnlyWhileInstalled) {
  State.LastError = 0;
  EXPECT_TRUE(GuardedFailure(53));
  EXPECT_EQ(State.LastError, 0);
  InstallErrorGuard();
  EXPECT_FALSE(GuardedFailure(0));
  EXPECT_EQ(State.LastError, 0);
  EXPECT_TRUE(GuardedFailure(62));
  EXPECT_EQ(State.LastError, 62);
  RemoveErrorGuard();
  EXPECT_FALSE(ErrorGuardInstalled());
}

}  // namespace
