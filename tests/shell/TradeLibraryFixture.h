#pragma once
// The real trade library, loaded for one test over a data folder of its own
// and unloaded afterwards, so that its tables and queues start empty and its
// areas go with the folder.
#include <memory>

#include <gtest/gtest.h>

#include "shell/WorkDLL.h"
#include "tests/support/TestEnv.h"

class TradeLibraryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::make_unique<testenv::DataHome>();
        dll_ = std::make_unique<TWorkDLL>(ZARQ_TRADE_LIBRARY);
    }
    void TearDown() override {
        dll_.reset();
        home_.reset();
    }
    TWorkDLL& dll() { return *dll_; }

private:
    std::unique_ptr<testenv::DataHome> home_;
    std::unique_ptr<TWorkDLL> dll_;
};
