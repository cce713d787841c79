// The marks that show a meter window recording and publishing: where they are (a free corner,
// over nothing the window places), what they say (the file; the broker's state and the readings
// waiting for it), in the window's language and to assistive technology, following a real
// broker that goes away and comes back, or refuses the login.
#include "publish/broker_url.h"
#include "publish/mqtt_publisher.h"
#include "translations/language.h"
#include "quadmeter/tform1.h"
#include "tests/support/event_wait.h"
#include "tests/support/meter_form_fixture.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/record_file.h"
#include "tests/support/stderr_capture.h"
#include "unimeter/tform1.h"

#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

using State = platform::mqtt::MqttPublisher::State;

QString accessible(QWidget *widget, QAccessible::Text text)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(text) : QString();
}

platform::mqtt::PublishOptions publishOptions(const QString &url,
                                              std::optional<QByteArray> password = {})
{
    platform::mqtt::PublishOptions options;
    const auto parsed = platform::mqtt::ParseBrokerUrl(url);
    EXPECT_TRUE(parsed.url) << parsed.error.toStdString();
    if (parsed.url)
        options.broker = *parsed.url;
    options.password = std::move(password);
    return options;
}

template <class Form> class ActivityMarks : public MeterFormFixture<Form>
{
  protected:
    QLabel *recordingMark() { return this->form->Marks->RecordingMark(); }
    QLabel *publishingMark() { return this->form->Marks->PublishingMark(); }
    QImage grab() { return this->form->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void connectBoard()
    {
        PickCom1(*this->form);
        this->click();
        ASSERT_EQ(this->form->Connected, 1);
    }

    QTemporaryDir dir;
};

using MeterForms = testing::Types<unimeter::TForm1, quadmeter::TForm1>;

struct MeterFormNames {
    template <class Form> static std::string GetName(int)
    {
        return std::is_same_v<Form, unimeter::TForm1> ? "unimeter" : "quadmeter";
    }
};

TYPED_TEST_SUITE(ActivityMarks, MeterForms, MeterFormNames);

// Hidden until there is something to say, then in a free corner: over no control of the window
// (unimeter's sunken edge round the whole window aside, kept clear of), out of the Tab order,
// and changing no pixel outside itself.
TYPED_TEST(ActivityMarks, InAFreeCornerOverNothingTheWindowPlaces)
{
    auto &f = *this->form;
    ASSERT_NE(f.Marks, nullptr) << "the window has no marks";
    const QRect window = f.rect();
    for (QLabel *mark : {this->recordingMark(), this->publishingMark()}) {
        SCOPED_TRACE(mark->accessibleName().toStdString());
        EXPECT_FALSE(mark->isVisible());
        EXPECT_EQ(mark->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(window.adjusted(3, 3, -3, -3).contains(mark->geometry()));
        for (QWidget *control : f.template findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (control == this->recordingMark() || control == this->publishingMark() ||
                !control->isVisibleTo(&f))
                continue;
            const QRect place = control->geometry();
            if (place == window)
                continue; // the window's own edge, a frame round all of it
            EXPECT_FALSE(place.intersects(mark->geometry().adjusted(-2, -2, 2, 2)))
                << control->metaObject()->className() << " at " << place.x() << "," << place.y();
        }
    }
    EXPECT_FALSE(this->recordingMark()->geometry().intersects(this->publishingMark()->geometry()));

    const QImage before = this->grab();
    f.RecordTo(this->dir.filePath(QStringLiteral("run.csv")));
    ASSERT_TRUE(this->recordingMark()->isVisible());
    const QImage after = this->grab();
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                ASSERT_TRUE(this->recordingMark()->geometry().contains(x, y)) << x << "," << y;
            }
    EXPECT_GT(changed, 20) << "the mark is seen";
}

// The recording mark says the file, to the eye and to assistive technology, while the window
// records: from --record or the menu, gone once stopped or when the file fails.
TYPED_TEST(ActivityMarks, RecordingMarkSaysTheFile)
{
    auto &f = *this->form;
    ASSERT_NE(f.Marks, nullptr) << "the window has no marks";
    const QString path = this->dir.filePath(QStringLiteral("run.csv"));
    f.RecordTo(path);
    QLabel *mark = this->recordingMark();
    ASSERT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->toolTip(), QStringLiteral("Grabando en ") + path);
    EXPECT_EQ(accessible(mark, QAccessible::Name), QStringLiteral("Grabación"));
    EXPECT_EQ(accessible(mark, QAccessible::Description), mark->toolTip());
    f.Readings->Menu()->StopRecording->trigger();
    EXPECT_FALSE(mark->isVisible());
    EXPECT_TRUE(mark->toolTip().isEmpty());

    // A file that cannot be made: said in a box, and no mark says otherwise.
    f.RecordTo(this->dir.filePath(QStringLiteral("no such folder/run.csv")));
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(this->recorder.boxes.size(), 1u);

    // English windows say it in English.
    ASSERT_TRUE(platform::UseLanguage(platform::Language::English));
    {
        TypeParam english;
        english.show();
        english.RecordTo(path);
        EXPECT_TRUE(english.Marks->RecordingMark()->isVisible());
        EXPECT_EQ(english.Marks->RecordingMark()->toolTip(),
                  QStringLiteral("Recording to ") + path);
        EXPECT_EQ(accessible(english.Marks->RecordingMark(), QAccessible::Name),
                  QStringLiteral("Recording"));
        EXPECT_EQ(accessible(english.Marks->PublishingMark(), QAccessible::Name),
                  QStringLiteral("Publishing"));
    }
    platform::UseLanguage(platform::Language::Spanish);
}

using QuadmeterMarks = ActivityMarks<quadmeter::TForm1>;
using UnimeterMarks = ActivityMarks<unimeter::TForm1>;

// The publishing mark follows the broker: connected; away, with the readings waiting for it
// counted as they grow; connected again. Its picture tells away from connected too.
TEST_F(QuadmeterMarks, PublishingMarkFollowsTheBroker)
{
    ASSERT_NE(form->Marks, nullptr) << "the window has no marks";
    StderrCapture err; // the publisher's own lines, not this test's concern
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    QLabel *mark = publishingMark();
    ASSERT_FALSE(mark->isVisible());
    const QString url = broker.Url(QStringLiteral("lab/bench3"));
    form->PublishTo(publishOptions(url));
    ASSERT_NO_FATAL_FAILURE(connectBoard());
    const QString connected = QStringLiteral("Publicando en %1: conectado").arg(url);
    ASSERT_TRUE(WaitUntil([&] { return mark->toolTip() == connected; }))
        << mark->toolTip().toStdString();
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(accessible(mark, QAccessible::Name), QStringLiteral("Publicación"));
    EXPECT_EQ(accessible(mark, QAccessible::Description), connected);
    const QImage online = mark->pixmap().toImage();

    broker.Kill();
    const QRegularExpression away(
        QRegularExpression::escape(QStringLiteral("Publicando en %1: el broker no responde; "
                                                  "lecturas en espera: ")
                                       .arg(url)) +
        QStringLiteral("(\\d+)$"));
    const auto waiting = [&] {
        const auto m = away.match(mark->toolTip());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    ASSERT_TRUE(WaitUntil([&] { return waiting() > 0; })) << mark->toolTip().toStdString();
    const int first = waiting();
    ASSERT_TRUE(WaitUntil([&] { return waiting() > first; })) << "the count follows";
    EXPECT_EQ(accessible(mark, QAccessible::Description), mark->toolTip());
    EXPECT_NE(mark->pixmap().toImage(), online);
    EXPECT_TRUE(mark->isVisible());

    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return mark->toolTip() == connected; }))
        << mark->toolTip().toStdString();
    EXPECT_EQ(mark->pixmap().toImage(), online);
}

// A refused login ends publishing: the mark stays and says so.
TEST_F(UnimeterMarks, PublishingMarkSaysTheLoginWasRefused)
{
    ASSERT_NE(form->Marks, nullptr) << "the window has no marks";
    StderrCapture err;
    MosquittoBroker broker(BrokerSetup::WithUsers({{"ana", "right-pw-0815"}}));
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    const QString url = broker.Url(QStringLiteral("lab/bench3"), QStringLiteral("ana"));
    form->PublishTo(publishOptions(url, QByteArray("wrong")));
    ASSERT_TRUE(WaitUntil([&] { return form->Publisher()->CurrentState() == State::Refused; }));
    QLabel *mark = publishingMark();
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->toolTip(),
              QStringLiteral("No se publica en %1: el broker rechazó el acceso").arg(url));
    EXPECT_EQ(accessible(mark, QAccessible::Description), mark->toolTip());
}

} // namespace
