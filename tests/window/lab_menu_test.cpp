// Joining the lab from either meter window's menu, against a real Mosquitto broker: the dialog
// (typed into from the keyboard), the readings under the bench's name, the mark that follows the
// broker, "Dejar de publicar", what is remembered for the next time, and what the dialog refuses.
#include "publish/lab_address.h"
#include "publish/mqtt_publisher.h"
#include "tests/support/event_wait.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/mqtt_subscriber.h"
#include "tests/support/stderr_capture.h"
#include "tests/window/window_menu_fixture.h"
#include "translations/language.h"
#include "window/publish_dialog.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>

namespace
{

using State = platform::mqtt::MqttPublisher::State;

QString accessible(QWidget *widget, QAccessible::Text text)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(text) : QString();
}

template <class Form> class LabMenu : public WindowMenuFixture<Form>
{
  protected:
    static constexpr bool Unimeter = std::is_same_v<Form, unimeter::TForm1>;

    QLabel *mark() { return this->form->Marks->PublishingMark(); }

    // "Publicar en el laboratorio..." picked: its dialog, shown.
    platform::PublishDialog *openDialog()
    {
        EXPECT_TRUE(this->menu().Publish->isEnabled());
        this->menu().Publish->trigger();
        platform::PublishDialog *dialog = this->readings().OpenPublishDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }
    // The text typed into the field over what it held, as a user selects all and types.
    static void typeInto(QLineEdit *field, const QString &text)
    {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    // The dialog's key goes to its focused control, as the keyboard's does.
    static void press(platform::PublishDialog *dialog, Qt::Key key)
    {
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, key);
    }
    bool dialogClosed()
    {
        return WaitUntil([&] { return this->readings().OpenPublishDialog() == nullptr; });
    }
    bool menuPublishing(bool publishing)
    {
        return this->menu().Publish->isEnabled() == !publishing &&
               this->menu().StopPublishing->isEnabled() == publishing;
    }
    QByteArray readingTopic(const QByteArray &bench) const
    {
        return "lab/" + bench + (Unimeter ? "/reading" : "/A0");
    }

    StderrCapture err; // the publisher's own lines, not these tests' concern
};

TYPED_TEST_SUITE(LabMenu, MeterForms, MeterFormNames);

// The whole path from the keyboard: the lab's address and the bench's name typed, Home Assistant
// ticked, Enter; the readings arrive under the bench, announced; the mark says connected, then
// away with the readings waiting, then connected again; "Dejar de publicar" leaves "offline"
// retained, takes the mark away and gives the menu back; the next dialog offers what was typed.
TYPED_TEST(LabMenu, PublishesFromTheDialogUntilStopped)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    MqttSubscriber bench(broker.Port(), "lab/bench7/#");
    ASSERT_TRUE(bench.WaitSubscribed());
    MqttSubscriber discovery(broker.Port(), "homeassistant/#");
    ASSERT_TRUE(discovery.WaitSubscribed());
    ASSERT_NO_FATAL_FAILURE(this->connectBoard());
    ASSERT_TRUE(this->menuPublishing(false));
    ASSERT_FALSE(this->mark()->isVisible());

    platform::PublishDialog *dialog = this->openDialog();
    ASSERT_NE(dialog, nullptr);
    const QString computer = QSysInfo::machineHostName();
    if (platform::mqtt::CheckBenchName(computer) == platform::mqtt::BenchNameProblem::None) {
        EXPECT_EQ(dialog->Bench->text(), computer) << "the computer's name is offered";
    }
    EXPECT_TRUE(dialog->Address->text().isEmpty());
    EXPECT_FALSE(dialog->Announce->isChecked());
    EXPECT_EQ(dialog->focusWidget(), dialog->Address);
    EXPECT_EQ(accessible(dialog->Address, QAccessible::Name),
              QStringLiteral("Dirección del laboratorio"));
    EXPECT_EQ(accessible(dialog->Bench, QAccessible::Name),
              QStringLiteral("Nombre de este puesto"));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(broker.Port());
    QTest::keyClicks(dialog->Address, address);
    this->press(dialog, Qt::Key_Tab);
    ASSERT_EQ(dialog->focusWidget(), dialog->Bench);
    this->typeInto(dialog->Bench, QStringLiteral("bench7"));
    this->press(dialog, Qt::Key_Tab);
    ASSERT_EQ(dialog->focusWidget(), dialog->Announce);
    this->press(dialog, Qt::Key_Space);
    EXPECT_TRUE(dialog->Announce->isChecked());
    this->press(dialog, Qt::Key_Return);
    ASSERT_TRUE(this->dialogClosed());

    EXPECT_TRUE(this->menuPublishing(true));
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/lab/bench7").arg(broker.Port());
    const QString connected = QStringLiteral("Publicando en %1: conectado").arg(url);
    ASSERT_TRUE(WaitUntil([&] { return this->mark()->toolTip() == connected; }))
        << this->mark()->toolTip().toStdString();
    EXPECT_TRUE(this->mark()->isVisible());
    const QByteArray topic = this->readingTopic("bench7");
    ASSERT_TRUE(WaitUntil([&] { return bench.Payloads(topic).size() >= 3; }));
    const QByteArray config = QByteArray("homeassistant/sensor/lab_bench7/") +
                              (this->Unimeter ? "reading" : "A0") + "/config";
    ASSERT_TRUE(WaitUntil([&] { return !discovery.Payloads(config).empty(); }));

    broker.Kill();
    const QRegularExpression away(
        QRegularExpression::escape(
            QStringLiteral("Publicando en %1: el broker no responde; lecturas en espera: ")
                .arg(url)) +
        QStringLiteral("(\\d+)$"));
    ASSERT_TRUE(WaitUntil([&] {
        const auto m = away.match(this->mark()->toolTip());
        return m.hasMatch() && m.captured(1).toInt() > 0;
    })) << this->mark()->toolTip().toStdString();
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return this->mark()->toolTip() == connected; }))
        << this->mark()->toolTip().toStdString();

    this->menu().StopPublishing->trigger();
    EXPECT_EQ(this->form->Publisher(), nullptr);
    EXPECT_FALSE(this->mark()->isVisible());
    EXPECT_TRUE(this->menuPublishing(false));
    MqttSubscriber later(broker.Port(), "lab/bench7/status");
    ASSERT_TRUE(later.WaitSubscribed());
    ASSERT_TRUE(WaitUntil([&] { return !later.Messages().empty(); }));
    EXPECT_EQ(later.Messages().front().payload, QByteArray("offline"));
    EXPECT_TRUE(later.Messages().front().retained);
    ASSERT_TRUE(this->pollsMore(2)) << "the window measures on";

    dialog = this->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Address->text(), address);
    EXPECT_EQ(dialog->Bench->text(), QStringLiteral("bench7"));
    EXPECT_TRUE(dialog->Announce->isChecked());
    this->press(dialog, Qt::Key_Escape);
    ASSERT_TRUE(this->dialogClosed());
    EXPECT_EQ(this->form->Publisher(), nullptr);
    EXPECT_TRUE(this->recorder.boxes.empty());
}

using QuadmeterLabMenu = LabMenu<quadmeter::TForm1>;
using UnimeterLabMenu = LabMenu<unimeter::TForm1>;

// A name that is no topic level, or an address that names no broker: the dialog stays open with
// the reason under the field (also its accessible description) and the focus in it; nothing is
// published or remembered. Put right, the same dialog publishes.
TEST_F(QuadmeterLabMenu, RefusedNameOrAddressKeepsTheDialog)
{
    platform::PublishDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        QString address;
        QString bench;
        bool benchAtFault;
        QString reason;
    };
    const Case cases[] = {
        {"127.0.0.1", "lab/7", true, "El nombre no puede llevar /, + ni #."},
        {"127.0.0.1", "b#", true, "El nombre no puede llevar /, + ni #."},
        {"127.0.0.1", "   ", true, "Escriba un nombre para este puesto."},
        {"127.0.0.1", QString(65, QLatin1Char('x')), true,
         "El nombre es demasiado largo (64 bytes como máximo)."},
        {"", "bench7", false, "Escriba la dirección del laboratorio."},
        {"aula 3", "bench7", false,
         "No es una dirección del laboratorio: escriba el nombre del ordenador, nombre:puerto o "
         "mqtt://nombre:puerto/lab."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(("'" + c.address + "', '" + c.bench + "'").toStdString());
        dialog->Address->setText(c.address);
        dialog->Bench->setText(c.bench);
        QTest::mouseClick(dialog->PublishButton, Qt::LeftButton);
        RunPendingEvents();
        ASSERT_EQ(this->readings().OpenPublishDialog(), dialog);
        EXPECT_TRUE(dialog->isVisible());
        QLineEdit *field = c.benchAtFault ? dialog->Bench : dialog->Address;
        QLabel *words = c.benchAtFault ? dialog->BenchProblem : dialog->AddressProblem;
        QLabel *otherWords = c.benchAtFault ? dialog->AddressProblem : dialog->BenchProblem;
        EXPECT_TRUE(words->isVisible());
        EXPECT_EQ(words->text(), c.reason);
        EXPECT_FALSE(otherWords->isVisible());
        EXPECT_EQ(accessible(field, QAccessible::Description), c.reason);
        EXPECT_EQ(dialog->focusWidget(), field);
        EXPECT_EQ(form->Publisher(), nullptr);
        EXPECT_TRUE(menuPublishing(false));
    }
    EXPECT_TRUE(platform::LabChoiceMemory().Recalled().address.isEmpty()) << "nothing remembered";

    MosquittoBroker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    dialog->Address->setText(broker.Url(QStringLiteral("lab")));
    dialog->Bench->setText(QStringLiteral(" bench 7 "));
    QTest::mouseClick(dialog->PublishButton, Qt::LeftButton);
    ASSERT_TRUE(dialogClosed());
    ASSERT_NE(form->Publisher(), nullptr);
    EXPECT_EQ(form->Publisher()->Options().broker.prefix, QStringLiteral("lab/bench 7"));
    ASSERT_TRUE(WaitUntil([&] { return form->Publisher()->CurrentState() == State::Online; }));
    EXPECT_EQ(platform::LabChoiceMemory().Recalled().bench, QStringLiteral("bench 7"));
}

// A window started with --publish offers to stop it; stopped after a refused login, the mark
// goes. From the menu then, a lab address with a user logs in with METER_MQTT_PASSWORD as the
// program found it at start.
TEST_F(UnimeterLabMenu, PublishingFromTheCommandLineIsStoppedAndTheMenuLogsIn)
{
    MosquittoBroker broker(BrokerSetup::WithUsers({{"ana", "right-pw-0815"}}));
    ASSERT_TRUE(broker.Start()) << broker.Log().toStdString();
    platform::mqtt::PublishOptions options;
    options.broker =
        *platform::mqtt::ParseBrokerUrl(broker.Url(QStringLiteral("lab/b1"), QStringLiteral("ana")))
             .url;
    options.password = QByteArray("wrong");
    form->PublishTo(options);
    EXPECT_TRUE(menuPublishing(true));
    ASSERT_TRUE(WaitUntil([&] { return form->Publisher()->CurrentState() == State::Refused; }));
    EXPECT_TRUE(mark()->isVisible());
    EXPECT_TRUE(menuPublishing(true)) << "a refused login is stopped from the menu";

    menu().StopPublishing->trigger();
    EXPECT_FALSE(mark()->isVisible());
    EXPECT_TRUE(menuPublishing(false));

    form->KeepEnvironmentPassword(QByteArray("right-pw-0815"));
    platform::PublishDialog *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->Address->setText(QStringLiteral("ana@127.0.0.1:%1").arg(broker.Port()));
    dialog->Bench->setText(QStringLiteral("b1"));
    QTest::mouseClick(dialog->PublishButton, Qt::LeftButton);
    ASSERT_TRUE(dialogClosed());
    ASSERT_TRUE(WaitUntil([&] { return form->Publisher()->CurrentState() == State::Online; }))
        << err.Text().toStdString();
    EXPECT_TRUE(mark()->toolTip().endsWith(QStringLiteral(": conectado")))
        << mark()->toolTip().toStdString();
}

// In English windows the menu and the dialog speak English.
TEST(LabMenuLanguage, EnglishMenuAndDialog)
{
    ASSERT_TRUE(platform::UseLanguage(platform::Language::English));
    {
        SettingsScope user;
        quadmeter::TForm1 form;
        form.show();
        const platform::ReadingsMenu &menu = *form.Readings->Menu();
        EXPECT_EQ(menu.Publish->text(), QStringLiteral("Publish to the lab..."));
        EXPECT_EQ(menu.StopPublishing->text(), QStringLiteral("Stop publishing"));
        menu.Publish->trigger();
        platform::PublishDialog *dialog = form.Readings->OpenPublishDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Publish to the lab"));
        EXPECT_EQ(dialog->Announce->text(), QStringLiteral("Announce to Home Assistant"));
        EXPECT_EQ(dialog->PublishButton->text(), QStringLiteral("Publish"));
        EXPECT_EQ(dialog->CancelButton->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(accessible(dialog->Bench, QAccessible::Name),
                  QStringLiteral("Name of this bench"));
        dialog->Address->setText(QStringLiteral("aula3"));
        dialog->Bench->setText(QStringLiteral("a/b"));
        QTest::mouseClick(dialog->PublishButton, Qt::LeftButton);
        EXPECT_EQ(dialog->BenchProblem->text(), QStringLiteral("The name cannot hold /, + or #."));
    }
    platform::UseLanguage(platform::Language::Spanish);
}

} // namespace
