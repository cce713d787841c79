/*
 * Checks how an exception becomes the text of an error box, first by calling ExceptionText
 * directly, then through Guard, with a recorder collecting the boxes that handlers cause.
 */
#include "shell/application.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using platform::Application;

TEST(ApplicationShell, ErrorTextGetsAFullStopOnlyAfterCharactersSortingAfterIt)
{
    struct Case {
        const char *name;
        const char *message;
        const char *shown;
    };
    // The last character is compared with the full stop, 0x2E: a slash (0x2F) gets one added, a
    // comma (0x2C) does not. The final case ends in byte 0xB1, which is negative where char is
    // signed, so a plain char comparison would wrongly leave the stop out.
    const Case cases[] = {
        {"letter", "Port lost", "Port lost."},
        {"digit", "Error 5", "Error 5."},
        {"full stop kept", "Done.", "Done."},
        {"comma sorts before", "a,", "a,"},
        {"exclamation sorts before", "ERROR!!", "ERROR!!"},
        {"closing parenthesis sorts before", "(x)", "(x)"},
        {"slash sorts after", "a/", "a/."},
        {"empty", "", ""},
        {"non-ASCII letter", "tama\xc3\xb1o", "tama\xc3\xb1o."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Application::ExceptionText(std::runtime_error(c.message)),
                  QString::fromUtf8(c.shown))
            << c.name;
}

TEST(ApplicationShell, GuardShowsWhatAHandlerRaisesAndCarriesOn)
{
    BoxRecorder recorder;
    Application::SetTitle(QStringLiteral("ZA_DURE"));
    bool after = false;
    Application::Guard([] { throw std::out_of_range("Sin datos"); });
    // An int carries no message, so the test asks only that the box has some text. The handler
    // after it raises nothing, which keeps the count at two.
    Application::Guard([] { throw 42; });
    Application::Guard([&] { after = true; });
    EXPECT_TRUE(after);
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("Sin datos."));
    EXPECT_EQ(recorder.boxes[0].caption, QStringLiteral("ZA_DURE"));
    EXPECT_EQ(recorder.boxes[0].icon, platform::BoxIcon::Stop);
    EXPECT_FALSE(recorder.boxes[1].text.isEmpty());
    EXPECT_EQ(recorder.boxes[1].caption, QStringLiteral("ZA_DURE"));
}

} // namespace
