// Tests that start with the platform as a fresh run has it, in a temporary directory
// of their own, and leave it so.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/display/driver.h"
#include "platform/platform.h"
#include "support/e2e.h"

struct CleanPlatformTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        DriverResetConfig();
        ResetPlatform();
        dir = MakeTempDir();
    }
    void TearDown() override
    {
        DriverResetConfig();
        ResetPlatform();
        RemoveTree(dir);
    }
};
