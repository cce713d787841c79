#include "tform1.h"

#include "application.h"
#include "fonts.h"
#include "pictures.h"
#include "port_names.h"
#include "publisher.h"
#include "reading.h"

#include <chrono>
#include <exception>

namespace quadmeter
{

namespace
{

using namespace std::chrono_literals;

constexpr auto PollInterval = 50ms;
const QString ConnectCaption = QStringLiteral("Conectar con Arduino");
const QString DisconnectCaption = QStringLiteral("Cortar");
const QString OpenFailureText = QStringLiteral("ERROR!! EL PUERTO YA ESTA ABIERTO O NO EXISTE!!!");
const QString OpenFailureCaption = QStringLiteral("Tavrel");

// What the window sets on each gauge; the gauge's own defaults hold the rest (a 120 degree
// scale from 0 to 12 with 12 main and 60 sub ticks, red needle and hub, no range bands).
display::GaugeSettings gaugeSettings(const QString &caption, const QColor &circleColor)
{
    display::GaugeSettings g;
    g.FaceColor = QPalette().color(QPalette::Button);
    g.MarginColor = QColor(0, 128, 128);
    g.CaptionColor = QColor(0, 0, 128);
    g.CircleColor = circleColor;
    g.Caption = caption;
    g.Font = platform::DesignFont(QStringLiteral("MS Sans Serif"), 11, true);
    return g;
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
    setWindowTitle(QLatin1String(platform::PublisherWeb));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(platform::ChipIcon());
    setFixedSize(641, 665);
    move(200, 21);
    setFont(platform::DesignFont(QStringLiteral("MS Sans Serif"), 11, false));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);

    Bevel1 = new platform::TBevel(this);
    Bevel1->setGeometry(8, 40, 625, 609);
    Bevel1->SetShape(platform::TBevel::Shape::Frame);
    Bevel1->SetStyle(platform::TBevel::Style::Raised);

    Bevel2 = new platform::TBevel(this);
    Bevel2->setGeometry(112, 536, 97, 41);

    Label1 = new QLabel(QStringLiteral("9600 Baudios"), this);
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
    VrLabel5->SetColor(QPalette().color(QPalette::Mid));
    VrLabel6 = styledLabel(QLatin1String(platform::PublisherMail), {384, 568, 209, 25}, 19,
                           LabelStyle::Lowered);

    Bevel3 = new platform::TBevel(this);
    Bevel3->setGeometry(368, 520, 241, 89);
    Bevel3->SetShape(platform::TBevel::Shape::Frame);
    Bevel3->SetStyle(platform::TBevel::Style::Raised);

    VrLabel7 =
        styledLabel(QStringLiteral("Curso de Arduino"), {232, 8, 177, 25}, 19, LabelStyle::Raised);

    const auto gauge = [this](const QString &caption, QRect place, const QColor &circle) {
        auto *g = new display::TA3nalogGauge(this);
        g->setGeometry(place);
        g->SetSettings(gaugeSettings(caption, circle));
        g->setFocusPolicy(Qt::NoFocus);
        return g;
    };
    instrumento1 = gauge(QStringLiteral("A0"), {16, 48, 297, 209}, QColor(255, 0, 0));
    instrumento2 = gauge(QStringLiteral("A1"), {328, 48, 297, 209}, QColor(0, 0, 255));
    instrumento3 = gauge(QStringLiteral("A2"), {16, 272, 305, 225}, QColor(255, 0, 0));

    Puerto = new platform::TPortList(this);
    Puerto->setGeometry(120, 543, 81, 24);
    Puerto->setEditText(QStringLiteral("Puerto?"));
    Puerto->setMaxVisibleItems(8);
    Puerto->setFont(platform::DesignFont(QStringLiteral("Arial"), 13, true));
    QPalette listPalette = Puerto->palette();
    listPalette.setColor(QPalette::Text, Qt::black);
    Puerto->setPalette(listPalette);
    Puerto->setCursor(Qt::PointingHandCursor);
    Puerto->SetDeviceDescriber(platform::DescribePorts);

    Boton1 = new QPushButton(ConnectCaption, this);
    Boton1->setGeometry(32, 594, 193, 39);
    Boton1->setFont(platform::DesignFont(QStringLiteral("Arial"), 15, true));
    Boton1->setEnabled(false);

    instrumento4 = gauge(QStringLiteral("A3"), {328, 272, 297, 225}, QColor(255, 0, 0));
    gauges_ = {instrumento1, instrumento2, instrumento3, instrumento4};

    PuertoCom = new platform::TVaComm(this);
    // The component's defaults are this window's line: 9600 8N1, no flow control, port 0.
    exchange_ = std::make_unique<core::FourChannelExchange>(*PuertoCom);

    Timer1 = new QTimer(this);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(PollInterval);

    setTabOrder(Puerto, Boton1);

    connect(Puerto, &platform::TPortList::Change, this,
            [this] { platform::Application::Guard([this] { PuertoChange(); }); });
    connect(Boton1, &QPushButton::clicked, this,
            [this] { platform::Application::Guard([this] { Boton1Click(); }); });
    connect(Timer1, &QTimer::timeout, this,
            [this] { platform::Application::Guard([this] { Timer1Timer(); }); });
    PuertoCom->OnRxChar = [this](int count) { PuertoComRxChar(count); };
    PuertoCom->OnDeviceLost = [this](const QString &reason) { deviceLost(reason); };
}

void TForm1::Timer1Timer()
{
    exchange_->Tick();
}

void TForm1::PuertoComRxChar(int)
{
    if (const auto reading = exchange_->Arrival())
        Gauge(reading->channel)->SetPosition(reading->volts);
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
                                           platform::BoxIcon::None);
        OpenFailed = 1;
    }
    if (OpenFailed == 0) {
        Timer1->start();
        Boton1->setText(DisconnectCaption);
        Connected = 1;
        Puerto->setEnabled(false);
    }
    OpenFailed = 0;
}

void TForm1::disconnectFromBoard()
{
    Timer1->stop();
    Boton1->setText(ConnectCaption);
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
    if (refused)
        std::rethrow_exception(refused);
}

void TForm1::deviceLost(const QString &reason)
{
    // The component has closed the lost device already, so the disconnect's discards have
    // nothing to refuse: put the window back as a disconnect leaves it and say once what happened.
    if (Connected == 1)
        disconnectFromBoard();
    platform::Application::ShowException(platform::EVaCommError(reason.toStdString()));
}

} // namespace quadmeter
