#pragma once

#include "serial/vacomm.h"
#include "tests/support/boardsim_process.h"
#include "tests/support/env_scope.h"

#include <gtest/gtest.h>

#include <memory>

// A simulated board as COM1 and a closed component set to port 1.
class BoardFixture : public testing::Test
{
  protected:
    // Use with ASSERT_NO_FATAL_FAILURE.
    void StartBoard(const QStringList &options = {})
    {
        board_ = std::make_unique<BoardsimProcess>(options);
        ASSERT_TRUE(board_->Started()) << board_->Errors().toStdString();
        env_.reset(); // restore before saving again, so the end restores the original
        env_ = std::make_unique<EnvScope>("METER_PORTS", board_->Path().toLocal8Bit());
        comm_.SetPortNum(1);
    }

    std::unique_ptr<BoardsimProcess> board_;
    std::unique_ptr<EnvScope> env_;
    platform::TVaComm comm_; // destroyed first: closes the port before the board goes
};
