/*
 * Checks the text that explains why no window can be shown, and how the settings behind it are
 * gathered. The table hands DisplaySettings straight to MissingDisplay, so the environment plays
 * no part in it. The last test sets real environment variables, reads them through
 * CurrentDisplaySettings and feeds the offscreen results back into MissingDisplay.
 */
#include "shell/display_check.h"

#include <gtest/gtest.h>

namespace
{

using platform::DisplaySettings;

struct Case {
    const char *name;
    DisplaySettings settings;
    QString missing; // empty: the window system can start
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class NoDisplay : public testing::TestWithParam<Case>
{
};

TEST_P(NoDisplay, SaysWhatToSetOrNothing)
{
    EXPECT_EQ(platform::MissingDisplay(GetParam().settings).toStdString(),
              GetParam().missing.toStdString());
}

// Builds the settings as if the platform had come from the environment; an empty platform leaves
// its source empty too, since nothing gave it.
DisplaySettings env(const char *platform, const char *x11, const char *wayland)
{
    const QString p = QString::fromLatin1(platform);
    return {p, p.isEmpty() ? QString() : QStringLiteral("QT_QPA_PLATFORM"),
            QString::fromLatin1(x11), QString::fromLatin1(wayland)};
}

// xcb needs DISPLAY and wayland needs WAYLAND_DISPLAY, and the other variable does not help: xcb
// with just wayland-0 set is reported. In a list split by semicolons one platform that can start
// is enough, so "wayland;xcb" passes with DISPLAY alone. Options after a colon, as in
// "minimal:enable_fonts", do not hide the platform's name.
INSTANTIATE_TEST_SUITE_P(
    WindowSystem, NoDisplay,
    testing::Values(
        Case{"Nothing", env("", "", ""),
             QStringLiteral("no display: neither DISPLAY nor WAYLAND_DISPLAY is set; start it "
                            "from the desktop, set DISPLAY, or run it under xvfb-run")},
        Case{"X11Desktop", env("", ":0", ""), {}},
        Case{"WaylandDesktop", env("", "", "wayland-0"), {}},
        Case{"Offscreen", env("offscreen", "", ""), {}},
        Case{"MinimalWithOptions", env("minimal:enable_fonts", "", ""), {}},
        Case{"Framebuffer", env("linuxfb", "", ""), {}},
        Case{"XcbWithDisplay", env("xcb", ":99", ""), {}},
        Case{"XcbWithoutDisplay", env("xcb", "", "wayland-0"),
             QStringLiteral("no display: QT_QPA_PLATFORM is xcb, but DISPLAY is not set; set "
                            "DISPLAY, or run it under xvfb-run")},
        Case{"WaylandWithoutItsDisplay", env("wayland", ":0", ""),
             QStringLiteral("no display: QT_QPA_PLATFORM is wayland, but WAYLAND_DISPLAY is not "
                            "set; set WAYLAND_DISPLAY, or choose xcb with DISPLAY set")},
        Case{"ListWithOneThatStarts", env("wayland;xcb", ":0", ""), {}},
        Case{"ListOfNeither", env("wayland-egl;xcb", "", ""),
             QStringLiteral("no display: QT_QPA_PLATFORM is wayland-egl;xcb, but neither DISPLAY "
                            "nor WAYLAND_DISPLAY is set; set one of them, or run it under "
                            "xvfb-run")},
        Case{"AsAnOption",
             {QStringLiteral("xcb"), QStringLiteral("-platform"), {}, {}},
             QStringLiteral("no display: -platform is xcb, but DISPLAY is not set; set DISPLAY, "
                            "or run it under xvfb-run")}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Qt's -platform option (one dash or two) wins over the environment, as in Qt itself.
TEST(DisplaySettingsOfThisRun, PlatformOptionWinsOverTheEnvironment)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Set but empty, so that DISPLAY cannot be what makes the offscreen check below succeed.
    qputenv("DISPLAY", "");
    EXPECT_EQ(platform::CurrentDisplaySettings({"unimeter"}).platform, "xcb");
    EXPECT_EQ(platform::CurrentDisplaySettings({"unimeter"}).platformSource, "QT_QPA_PLATFORM");
    for (const char *dashes : {"-platform", "--platform"}) {
        const DisplaySettings s =
            platform::CurrentDisplaySettings({"unimeter", "--connect", dashes, "offscreen"});
        EXPECT_EQ(s.platform, "offscreen") << dashes;
        EXPECT_EQ(s.platformSource, "-platform") << dashes;
        EXPECT_TRUE(platform::MissingDisplay(s).isEmpty()) << dashes;
    }
    // A -platform with nothing after it is no choice.
    EXPECT_EQ(platform::CurrentDisplaySettings({"unimeter", "-platform"}).platform, "xcb");
    // The variables belong to the whole process and would reach tests run after this one. EXPECT
    // does not stop the test, so these lines run after a failed check too.
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
}

} // namespace
