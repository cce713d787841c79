#include "shell/application.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using platform::Application;

// A window that cannot be created: the failure is shown once, captioned with the title, and
// the program ends with status 1, so that a script sees the failure too.
TEST(ApplicationStartUp, FailureIsShownAndTheProgramEndsWithOne)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    struct Box {
        QString text, caption;
        platform::BoxIcon icon;
    };
    std::vector<Box> boxes;
    Application::SetPresenter(
        [&](const QString &text, const QString &caption, platform::BoxIcon icon) {
            boxes.push_back({text, caption, icon});
        });
    int argc = 1;
    char name[] = "quadmeter";
    char *argv[] = {name, nullptr};
    const int code =
        Application::Run(argc, argv, QStringLiteral("ZE_3R"), []() -> std::unique_ptr<QWidget> {
            throw std::runtime_error("No se pudo crear la ventana");
        });
    EXPECT_EQ(code, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("No se pudo crear la ventana."));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("ZE_3R"));
    EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Stop);
    Application::SetPresenter({});
}

} // namespace
