#include "unimeter/tform1.h"

#include "core/exchange_timing.h"
#include "core/reading.h"
#include "trend/trend_curves.h"
#include "window/fonts.h"
#include "window/pictures.h"
#include "window/publisher.h"

#include <QCoreApplication>
#include <QFont>

namespace unimeter
{

namespace
{

// The window's texts, in the language the program was started in.
QString connectCaption()
{
    return QCoreApplication::translate("unimeter::TForm1", " Conectar UART");
}

QString disconnectCaption()
{
    return QCoreApplication::translate("unimeter::TForm1", "Desconectar");
}

platform::OpenFailureBox openFailure()
{
    return {QCoreApplication::translate("unimeter::TForm1", "EL PUERTO NO ESTA DISPONIBLE"),
            QStringLiteral("ERROR"), platform::BoxIcon::Stop};
}

} // namespace

// The gauge's own defaults hold the rest (scale 0 to 12 with 12 main and 60 sub ticks, red
// needle and hub, black ticks and numbers).
display::GaugeSettings GaugeLook()
{
    display::GaugeSettings g;
    g.Angle = 90;
    g.FaceColor = QPalette().color(QPalette::ToolTipBase);
    g.MarginColor = Qt::black;
    g.Caption = QCoreApplication::translate("unimeter::TForm1", "Voltios");
    g.CaptionColor = Qt::black;
    g.Font = platform::DesignFont(QStringLiteral("MS Sans Serif"), 11, true);
    return g;
}

display::IndicatorSettings IndicatorLook()
{
    display::IndicatorSettings s;
    s.SignNumber = 3;
    s.BevelColor = QColor(128, 128, 128);
    s.NumberForeColor = QColor(128, 0, 0);
    return s;
}

namespace
{

platform::VaCommSettings serialSettings()
{
    // Beyond the component's defaults (9600 8N1, no flow control): COM1 until the user picks.
    platform::VaCommSettings s;
    s.PortNum = 1;
    return s;
}

} // namespace

TForm1::TForm1(QWidget *parent) : TMeterForm(openFailure(), parent)
{
    // The components, in the order the window description creates them.
    setUpWindow(QLatin1Char(' ') + QLatin1String(platform::PublisherWeb), {357, 113, 417, 537},
                false, platform::UnimeterIcon());

    Bevel3 = new platform::TBevel(this);
    Bevel3->setGeometry(0, 0, 417, 537);
    Bevel3->SetShape(platform::TBevel::Shape::Box);
    Bevel3->SetStyle(platform::TBevel::Style::Lowered);

    Label1 = new QLabel(tr("9600 Baudios "), this);
    Label1->setFont(platform::DesignFont(QStringLiteral("MS Sans Serif"), 11, true));
    Label1->move(24, 352);
    Label1->adjustSize();

    Bevel1 = new platform::TBevel(this);
    Bevel1->setGeometry(40, 440, 337, 81);
    Bevel1->SetShape(platform::TBevel::Shape::Box);

    Bevel2 = new platform::TBevel(this);
    Bevel2->setGeometry(16, 344, 97, 73);
    Bevel2->SetShape(platform::TBevel::Shape::Frame);

    createPortList({24, 375, 81, 24}, QStringLiteral("COM1"));

    instrumento1 = new display::TA3nalogGauge(this);
    instrumento1->setGeometry(16, 16, 385, 297);
    instrumento1->SetSettings(GaugeLook());
    display::GaugeReadout readout;
    readout.decimalSeparator = QLatin1Char(core::DecimalSeparator());
    instrumento1->SetReadout(readout);

    Boton1 = new QPushButton(connectCaption(), this);
    Boton1->setGeometry(48, 456, 321, 49);
    Boton1->setFont(platform::DesignFont(QStringLiteral("Courier New"), 19, true));
    Boton1->setIcon(platform::ComputerCableGlyph());
    Boton1->setIconSize(QSize(32, 32));
    Boton1->setCursor(Qt::PointingHandCursor);

    lcd = new display::TIAeverLiquidIndicator(this);
    lcd->setGeometry(208, 328, 193, 97);
    lcd->SetSettings(IndicatorLook());
    lcd->SetIndicatorstring(QStringLiteral("0"));

    createPortAndTimer(serialSettings(), core::SingleChannelPollPeriod);
    exchange_ = std::make_unique<core::SingleChannelExchange>(*PuertoCom);

    // Only the list and the button take the keyboard, in that order.
    for (QWidget *w : {static_cast<QWidget *>(instrumento1), static_cast<QWidget *>(lcd)})
        w->setFocusPolicy(Qt::NoFocus);
    setTabOrder(Puerto, Boton1);

    wireHandlers(trend::SingleInputCurves());
    // Right of the button's panel, below the digits: a corner the window leaves free.
    placeActivityMarks({389, 466}, {389, 488});
}

void TForm1::Timer1Timer()
{
    poll(*exchange_);
}

void TForm1::PuertoComRxChar(int)
{
    if (const std::optional<core::Taken> taken = boardReading(*exchange_)) {
        instrumento1->SetPosition(taken->volts);
        lcd->SetIndicatorstring(QString::fromStdString(core::VoltsToText(taken->volts)));
        announceReading(*taken);
    }
}

void TForm1::showConnected()
{
    Boton1->setText(disconnectCaption());
    Connected = 1;
    Timer1->start();
    Puerto->setEnabled(false);
    // Each connection starts afresh: whatever the last one left half done is dropped.
    exchange_->ConnectionChanged();
}

void TForm1::disconnectFromBoard()
{
    Boton1->setText(connectCaption());
    instrumento1->SetPosition(0.0f);
    Connected = 0;
    Puerto->setEnabled(true);
    PuertoCom->Close();
    Timer1->stop();
    exchange_->ConnectionChanged(); // and the next connection starts afresh
    lcd->SetIndicatorstring(QStringLiteral("0"));
}

} // namespace unimeter
