#pragma once

#include "window/readings_menu.h"
#include "window/window_readings.h"
#include "quadmeter/tform1.h"
#include "tests/support/event_wait.h"
#include "tests/support/meter_form_fixture.h"
#include "tests/support/settings_scope.h"
#include "unimeter/tform1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Both meter windows, each with a board on COM1, a user of the test's own (home, documents,
// settings) and its record dialog answered by the test.
template <class Form> class WindowMenuFixture : public MeterFormFixture<Form>
{
  protected:
    platform::WindowReadings &readings() { return *this->form->Readings; }
    platform::ReadingsMenu &menu() { return *readings().Menu(); }

    // COM1 picked and the button pressed, as with the mouse.
    void connectBoard()
    {
        PickCom1(*this->form);
        this->click();
        ASSERT_EQ(this->form->Connected, 1);
    }

    // From now on the record dialog offers suggestedPath and the user picks `chosen` (empty:
    // cancels).
    void answerDialogWith(const QString &chosen)
    {
        readings().SetRecordDialog([this, chosen](QWidget *, const QString &suggested) {
            suggestions.push_back(suggested);
            return chosen;
        });
    }

    // Waits until the board has been asked for `count` more readings than so far, each one
    // then taken by the window.
    bool pollsMore(int count)
    {
        // One reading is two requests in unimeter, three in quadmeter (the input first).
        const std::size_t perReading = std::is_same_v<Form, unimeter::TForm1> ? 2 : 3;
        const std::size_t target = this->board.Log().size() + count * perReading;
        return WaitUntil([&] { return this->board.Log().size() >= target; });
    }

    SettingsScope user;
    std::vector<QString> suggestions;
};

using MeterForms = testing::Types<unimeter::TForm1, quadmeter::TForm1>;

struct MeterFormNames {
    template <class Form> static std::string GetName(int)
    {
        return std::is_same_v<Form, unimeter::TForm1> ? "unimeter" : "quadmeter";
    }
};
