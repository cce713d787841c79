#include "tform1.h"

#include "application.h"
#include "fonts.h"
#include "pictures.h"
#include "port_names.h"
#include "publisher.h"
#include "reading.h"

#include <QFont>

#include <chrono>

namespace unimeter
{

namespace
{

using namespace std::chrono_literals;

constexpr auto PollInterval = 100ms;
const QString ConnectCaption = QStringLiteral(" Conectar UART");
const QString DisconnectCaption = QStringLiteral("Desconectar");
const QString OpenFailureText = QStringLiteral("EL PUERTO NO ESTA DISPONIBLE");
const QString OpenFailureCaption = QStringLiteral("ERROR");

// What the window sets on its gauge; the gauge's own defaults hold the rest (scale 0 to 12 with
// 12 main and 60 sub ticks, red needle and hub, black ticks and numbers, no range bands).
display::GaugeSettings gaugeSettings()
{
    display::GaugeSettings g;
    g.Angle = 90;
    g.FaceColor = QPalette().color(QPalette::ToolTipBase);
    g.MarginColor = Qt::black;
    g.Caption = QStringLiteral("Voltios");
    g.CaptionColor = Qt::black;
    g.Font = platform::DesignFont(QStringLiteral("MS Sans Serif"), 11, true);
    return g;
}

display::IndicatorSettings indicatorSettings()
{
    display::IndicatorSettings s;
    s.SignNumber = 3;
    s.BevelColor = QColor(128, 128, 128);
    s.NumberForeColor = QColor(128, 0, 0);
    return s;
}

platform::VaCommSettings serialSettings()
{
    // Beyond the component's defaults (9600 8N1, no flow control).
    platform::VaCommSettings s;
    s.ErrorChar = true;
    s.PortNum = 1;
    s.WritePriority = QThread::TimeCriticalPriority;
    return s;
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    createComponents();
}

TForm1::~TForm1()
{
    // The port outlives this body; nothing may reach the handlers once the window goes. Nor may
    // the controls: deleting them can still make the port list report a change (its text loses
    // the focus), and by then this is no longer a TForm1.
    for (QObject *control : {static_cast<QObject *>(Puerto), static_cast<QObject *>(Boton1),
                             static_cast<QObject *>(Timer1)})
        control->disconnect(this);
    Timer1->stop();
    PuertoCom->OnRxChar = nullptr;
    PuertoCom->OnDeviceLost = nullptr;
    PuertoCom->Close();
}

void TForm1::createComponents()
{
    setWindowTitle(QLatin1Char(' ') + QLatin1String(platform::PublisherWeb));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(platform::ChipIcon());
    setFixedSize(417, 537);
    move(357, 113);
    setFont(platform::DesignFont(QStringLiteral("MS Sans Serif"), 11, false));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    Bevel3 = new platform::TBevel(this);
    Bevel3->setGeometry(0, 0, 417, 537);
    Bevel3->SetShape(platform::TBevel::Shape::Box);
    Bevel3->SetStyle(platform::TBevel::Style::Lowered);

    Label1 = new QLabel(QStringLiteral("9600 Baudios "), this);
    Label1->setFont(platform::DesignFont(QStringLiteral("MS Sans Serif"), 11, true));
    Label1->move(24, 352);
    Label1->adjustSize();

    Bevel1 = new platform::TBevel(this);
    Bevel1->setGeometry(40, 440, 337, 81);
    Bevel1->SetShape(platform::TBevel::Shape::Box);

    Bevel2 = new platform::TBevel(this);
    Bevel2->setGeometry(16, 344, 97, 73);
    Bevel2->SetShape(platform::TBevel::Shape::Frame);

    Puerto = new platform::TPortList(this);
    Puerto->setGeometry(24, 375, 81, 24);
    Puerto->setEditText(QStringLiteral("COM1"));
    Puerto->setMaxVisibleItems(8);
    Puerto->setFont(platform::DesignFont(QStringLiteral("Arial"), 13, true));
    QPalette listPalette = Puerto->palette();
    listPalette.setColor(QPalette::Text, Qt::black);
    Puerto->setPalette(listPalette);
    Puerto->setCursor(Qt::PointingHandCursor);
    Puerto->SetDeviceDescriber(platform::DescribePorts);

    instrumento1 = new display::TA3nalogGauge(this);
    instrumento1->setGeometry(16, 16, 385, 297);
    instrumento1->SetSettings(gaugeSettings());

    Boton1 = new QPushButton(ConnectCaption, this);
    Boton1->setGeometry(48, 456, 321, 49);
    Boton1->setFont(platform::DesignFont(QStringLiteral("Courier New"), 19, true));
    Boton1->setIcon(QIcon(platform::ComputerCableGlyph()));
    Boton1->setIconSize(QSize(32, 32));
    Boton1->setCursor(Qt::PointingHandCursor);

    lcd = new display::TIAeverLiquidIndicator(this);
    lcd->setGeometry(208, 328, 193, 97);
    lcd->SetSettings(indicatorSettings());
    lcd->SetIndicatorstring(QStringLiteral("0"));

    PuertoCom = new platform::TVaComm(this);
    PuertoCom->SetSettings(serialSettings());
    exchange_ = std::make_unique<core::SingleChannelExchange>(*PuertoCom);

    Timer1 = new QTimer(this);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(PollInterval);

    // Only the list and the button take the keyboard, in that order.
    for (QWidget *w : {static_cast<QWidget *>(instrumento1), static_cast<QWidget *>(lcd)})
        w->setFocusPolicy(Qt::NoFocus);
    setTabOrder(Puerto, Boton1);

    connect(Puerto, &platform::TPortList::Change, this,
            [this] { platform::Application::Guard([this] { PuertoChange(); }); });
    connect(Boton1, &QPushButton::clicked, this,
            [this] { platform::Application::Guard([this] { Boton1Click(); }); });
    connect(Timer1, &QTimer::timeout, this,
            [this] { platform::Application::Guard([this] { Timer1Timer(); }); });
    // The component already shows what its arrival handler raises.
    PuertoCom->OnRxChar = [this](int count) { PuertoComRxChar(count); };
    PuertoCom->OnDeviceLost = [this](const QString &reason) { deviceLost(reason); };
}

void TForm1::Timer1Timer()
{
    exchange_->Tick();
}

void TForm1::PuertoComRxChar(int)
{
    if (const auto volts = exchange_->Arrival()) {
        instrumento1->SetPosition(*volts);
        lcd->SetIndicatorstring(QString::fromStdString(core::VoltsToText(*volts)));
    }
}

void TForm1::PuertoChange()
{
    Boton1->setEnabled(true);
    PuertoCom->SetPortNum(Puerto->ItemIndex() + 1);
}

void TForm1::Boton1Click()
{
    if (Connected == 1) {
        disconnectFromBoard();
        return;
    }
    try {
        PuertoCom->Open();
    } catch (...) {
        platform::Application::ShowMessage(OpenFailureText, OpenFailureCaption,
                                           platform::BoxIcon::Stop);
        OpenFailed = 1;
    }
    if (OpenFailed == 0) {
        Boton1->setText(DisconnectCaption);
        Connected = 1;
        Timer1->start();
        Puerto->setEnabled(false);
        exchange_->Reset();
    }
    OpenFailed = 0;
}

void TForm1::disconnectFromBoard()
{
    Boton1->setText(ConnectCaption);
    instrumento1->SetPosition(0.0f);
    Connected = 0;
    Puerto->setEnabled(true);
    PuertoCom->Close();
    Timer1->stop();
    exchange_->Reset();
    lcd->SetIndicatorstring(QStringLiteral("0"));
}

void TForm1::deviceLost(const QString &reason)
{
    // The component has closed the lost device already: put the window back as a disconnect
    // leaves it (polling stops), and say once what happened.
    if (Connected == 1)
        disconnectFromBoard();
    platform::Application::ShowException(platform::EVaCommError(reason.toStdString()));
}

} // namespace unimeter
