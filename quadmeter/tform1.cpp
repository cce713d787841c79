#include "quadmeter/tform1.h"

#include "core/reading.h"

#include "core/exchange_timing.h"
#include "trend/trend_curves.h"
#include "window/fonts.h"
#include "window/pictures.h"
#include "window/publisher.h"

#include <QCoreApplication>

#include <exception>

namespace quadmeter
{

namespace
{

// The window's texts, in the language the program was started in.
QString connectCaption()
{
    return QCoreApplication::translate("quadmeter::TForm1", "Conectar con Arduino");
}

QString disconnectCaption()
{
    return QCoreApplication::translate("quadmeter::TForm1", "Cortar");
}

platform::OpenFailureBox openFailure()
{
    return {QCoreApplication::translate("quadmeter::TForm1",
                                        "ERROR!! EL PUERTO YA ESTA ABIERTO O NO EXISTE!!!"),
            QStringLiteral("Tavrel"), platform::BoxIcon::None};
}

} // namespace

// The gauge's own defaults hold the rest (a 120 degree scale from 0 to 12 with 12 main and 60
// sub ticks, red needle and hub).
display::GaugeSettings GaugeLook(int channel)
{
    const QString caption = QStringLiteral("A%1").arg(channel);
    display::GaugeSettings g;
    g.FaceColor = QPalette().color(QPalette::Button);
    g.MarginColor = QColor(0, 128, 128);
    g.CaptionColor = QColor(0, 0, 128);
    g.Caption = caption;
    g.Font = platform::DesignFont(QStringLiteral("MS Sans Serif"), 11, true);
    return g;
}

TForm1::TForm1(QWidget *parent) : TMeterForm(openFailure(), parent)
{
    // The components, in the order the window description creates them.
    setUpWindow(QLatin1String(platform::PublisherWeb), {200, 21, 641, 665}, true,
                platform::QuadmeterIcon());

    Bevel1 = new platform::TBevel(this);
    Bevel1->setGeometry(8, 40, 625, 609);
    Bevel1->SetShape(platform::TBevel::Shape::Frame);
    Bevel1->SetStyle(platform::TBevel::Style::Raised);

    Bevel2 = new platform::TBevel(this);
    Bevel2->setGeometry(112, 536, 97, 41);

    Label1 = new QLabel(tr("9600 Baudios"), this);
    Label1->setFont(platform::DesignFont(QStringLiteral("MS Sans Serif"), 11, true));
    Label1->setGeometry(24, 560, 78, 13);

    const auto styledLabel = [this](const QString &text, QRect place, int pixels,
                                    LabelStyle style) {
        auto *label = new TVrLabel(this);
        label->setGeometry(place);
        label->setFont(platform::DesignFont(QStringLiteral("Arial"), pixels, false));
        label->SetStyle(style);
        label->SetCaption(text);
        return label;
    };
    VrLabel4 = styledLabel(QStringLiteral("UART"), {24, 536, 81, 25}, 19, LabelStyle::Raised);
    VrLabel5 = styledLabel(QLatin1String(platform::PublisherWeb), {368, 536, 241, 25}, 27,
                           LabelStyle::Lowered);
    VrLabel6 = styledLabel(QLatin1String(platform::PublisherMail), {384, 568, 209, 25}, 19,
                           LabelStyle::Lowered);

    Bevel3 = new platform::TBevel(this);
    Bevel3->setGeometry(368, 520, 241, 89);
    Bevel3->SetShape(platform::TBevel::Shape::Frame);
    Bevel3->SetStyle(platform::TBevel::Style::Raised);

    VrLabel7 = styledLabel(tr("Curso de Arduino"), {232, 8, 177, 25}, 19, LabelStyle::Raised);

    const auto gauge = [this](int channel, QRect place) {
        auto *g = new display::TA3nalogGauge(this);
        g->setGeometry(place);
        g->SetSettings(GaugeLook(channel));
        // With four gauges the value is told with its input: "A2: 36.1 V".
        display::GaugeReadout readout;
        readout.label = g->Settings().Caption;
        readout.decimalSeparator = QLatin1Char(core::DecimalSeparator());
        g->SetReadout(readout);
        g->setFocusPolicy(Qt::NoFocus);
        return g;
    };
    instrumento1 = gauge(0, {16, 48, 297, 209});
    instrumento2 = gauge(1, {328, 48, 297, 209});
    instrumento3 = gauge(2, {16, 272, 305, 225});

    createPortList({120, 543, 81, 24}, tr("Puerto?"));

    Boton1 = new QPushButton(connectCaption(), this);
    Boton1->setGeometry(32, 594, 193, 39);
    Boton1->setFont(platform::DesignFont(QStringLiteral("Arial"), 15, true));
    Boton1->setEnabled(false);

    instrumento4 = gauge(3, {328, 272, 297, 225});
    gauges_ = {instrumento1, instrumento2, instrumento3, instrumento4};

    // The component's defaults are this window's line: 9600 8N1, no flow control, port 0.
    createPortAndTimer({}, core::FourChannelPollPeriod);
    exchange_ = std::make_unique<core::FourChannelExchange>(*PuertoCom);

    setTabOrder(Puerto, Boton1);

    wireHandlers(trend::FourInputCurves());
    Readings->SetInputGauges({instrumento1, instrumento2, instrumento3, instrumento4});
    // Right of the heading, above the frame: a corner the window leaves free.
    placeActivityMarks({597, 13}, {617, 13});
}

void TForm1::Timer1Timer()
{
    poll(*exchange_);
}

void TForm1::PuertoComRxChar(int)
{
    if (const std::optional<core::Taken> taken = boardReading(*exchange_)) {
        Gauge(taken->input)->SetPosition(taken->volts);
        announceReading(*taken);
    }
}

void TForm1::showConnected()
{
    // Unlike unimeter, the exchange is left as it stood: the new connection resumes it, with the
    // input and the reply byte it was waiting for. A reading it completes with a byte of the
    // new connection is none of the board's, and is dropped.
    Timer1->start();
    Boton1->setText(disconnectCaption());
    Connected = 1;
    Puerto->setEnabled(false);
}

void TForm1::disconnectFromBoard()
{
    Timer1->stop();
    Boton1->setText(connectCaption());
    // A port whose adapter was pulled refuses the discards; the disconnect still has to finish,
    // or the user could never get out of it. The refusal is shown once, afterwards.
    std::exception_ptr refused;
    try {
        PuertoCom->PurgeRead();
        PuertoCom->PurgeReadWrite();
    } catch (...) {
        refused = std::current_exception();
    }
    PuertoCom->Close();
    Connected = 0;
    Puerto->setEnabled(true);
    for (display::TA3nalogGauge *g : gauges_)
        g->SetPosition(0.0f);
    // RxState and Channel stay as they are, for the next connection to resume.
    if (refused)
        std::rethrow_exception(refused);
}

} // namespace quadmeter
