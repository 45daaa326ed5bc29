// Shared pieces of the format engine's host-level tests.
#pragma once

#include <gtest/gtest.h>

#include "memory_streams.h"
#include "pda_bytes.h"
#include "pda_host.h"

using PdaBytes::Bytes;

// Every test starts from an empty in-memory store and checks at its end that
// the driver left no stream open.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { MemoryStreams::Clear(); }
    void TearDown() override { EXPECT_EQ(MemoryStreams::OpenCount(), 0) << "a stream was left open"; }
    static const IOFns& Memory() { return MemoryStreams::Table(); }
};
