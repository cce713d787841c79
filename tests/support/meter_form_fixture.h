#pragma once

#include "tests/support/box_recorder.h"
#include "tests/support/env_scope.h"
#include "tests/support/pty_board.h"
#include "tests/support/window_steps.h"

#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Each test gets a fresh, shown meter window with COM1 on a board of its own, and its message
// boxes recorded instead of shown.
template <class Form> class MeterFormFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ports.emplace("METER_PORTS", board.Path().toLocal8Bit());
        form = std::make_unique<Form>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        ports.reset();
    }

    void click() { QTest::mouseClick(form->Boton1, Qt::LeftButton); }
    // Disconnected: the button offers to connect, the list is open to a new pick, nothing polls
    // and the port is closed.
    void expectDisconnected(const QString &connectCaption)
    {
        EXPECT_EQ(form->Connected, 0);
        EXPECT_EQ(form->Boton1->text(), connectCaption);
        EXPECT_TRUE(form->Puerto->isEnabled());
        EXPECT_FALSE(form->Timer1->isActive());
        EXPECT_FALSE(form->PuertoCom->Active());
    }

    PtyBoard board;
    BoxRecorder recorder;
    std::optional<EnvScope> ports;
    std::unique_ptr<Form> form;
};
