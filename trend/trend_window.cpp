/*
 * Builds the window around a trend chart and stands between the readings' source, the session
 * store and the chart. Add puts a reading in the store, which the chart reads by reference; the
 * chart then redraws at its own pace, and its signals bring the labels and buttons here up to
 * date. Pictures are painted and written within the call, while data goes out on a worker thread
 * that works on a copy and reports back through DataSaved. One index stands for the same curve in
 * the curve list, the store, the chart and the legend, so their order must stay the same.
 */
#include "trend/trend_window.h"

#include "trend/picture_writing.h"
#include "trend/plot_rendering.h"
#include "trend/session_export.h"
#include "trend/trend_accessible.h"
#include "trend/trend_chart.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace trend
{

namespace
{

// A 14 by 14 icon, transparent but for a bar of the curve's colour: 4 pixels high from y = 5,
// which leaves 5 rows clear above and below, so it looks like a piece of the line.
QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(QRect(0, 5, 14, 4), colour);
    return QIcon(pixmap);
}

} // namespace

// The store is sized from curves_, not from the parameter, which has been moved from by then. This
// relies on curves_ being declared before store_ in the class, since members are initialised in
// that order.
TTrendWindow::TTrendWindow(std::vector<TrendCurve> curves, QWidget *parent)
    : QWidget(parent, Qt::Window), curves_(std::move(curves)), store_(int(curves_.size()))
{
    InstallTrendAccessibility();
    updateTitle();

    wholeSession_ = new QPushButton(tr("Toda la &sesión"), this);
    wholeSession_->setToolTip(tr("Muestra toda la sesión y la sigue (tecla 0)"));
    follow_ = new QPushButton(tr("Se&guir 2 minutos"), this);
    follow_->setToolTip(tr("Sigue los últimos 2 minutos (tecla Fin)"));
    for (QPushButton *b : {wholeSession_, follow_})
        b->setCheckable(true);
    saveImage_ = new QPushButton(tr("Guardar &imagen..."), this);
    saveImage_->setToolTip(tr("Guarda el gráfico como PNG o SVG (Ctrl+S)"));
    saveData_ = new QPushButton(tr("Guardar &datos..."), this);
    saveData_->setToolTip(tr("Guarda las lecturas de la sesión como CSV o JSON Lines"));

    // Must exist before the legend is built, because the texts below come from its LatestText.
    chart_ = new TTrendChart(store_, curves_, this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(wholeSession_);
    buttons->addWidget(follow_);
    buttons->addSpacing(12);
    buttons->addWidget(saveImage_);
    buttons->addWidget(saveData_);
    buttons->addStretch(1);

    auto *values = new QHBoxLayout;
    // Several curves get a box each, to show or hide them; a single curve gets a plain label
    // instead. So either legend_ is empty or latest_ is null, and refreshed() copes with both.
    if (curves_.size() > 1) {
        for (std::size_t i = 0; i < curves_.size(); ++i) {
            auto *box = new QCheckBox(chart_->LatestText(int(i)), this);
            box->setIcon(swatch(curves_[i].colour));
            box->setChecked(true);
            box->setToolTip(tr("Muestra u oculta la curva de %1").arg(curves_[i].name));
            // Connected after setChecked(true), so the initial tick does not reach the chart. The
            // index is captured by value because the loop variable is gone when the box is
            // toggled.
            connect(box, &QCheckBox::toggled, this,
                    [this, i](bool on) { chart_->SetCurveVisible(int(i), on); });
            legend_.push_back(box);
            values->addWidget(box);
            values->addSpacing(8);
        }
    } else {
        latest_ = new QLabel(chart_->LatestText(0), this);
        values->addWidget(latest_);
    }
    values->addStretch(1);

    readout_ = new QLabel(this);
    dropped_ = new QLabel(this);
    dropped_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    notTheBoards_ = new QLabel(this);
    notTheBoards_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *status = new QHBoxLayout;
    status->addWidget(readout_, 1);
    status->addWidget(notTheBoards_);
    status->addWidget(dropped_);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(values);
    layout->addWidget(chart_, 1);
    layout->addLayout(status);

    // Keyboard order: the view buttons, saving, the legend, then the chart.
    QWidget *previous = wholeSession_;
    // Each call places one widget right after the one before it, so the chain has to be built from
    // first to last.
    for (QWidget *w : std::initializer_list<QWidget *>{follow_, saveImage_, saveData_}) {
        setTabOrder(previous, w);
        previous = w;
    }
    for (QCheckBox *box : legend_) {
        setTabOrder(previous, box);
        previous = box;
    }
    setTabOrder(previous, chart_);

    connect(wholeSession_, &QPushButton::clicked, chart_, &TTrendChart::ShowWholeSession);
    connect(follow_, &QPushButton::clicked, chart_, &TTrendChart::FollowLastMinutes);
    connect(saveImage_, &QPushButton::clicked, this, &TTrendWindow::askImage);
    connect(saveData_, &QPushButton::clicked, this, &TTrendWindow::askData);
    connect(chart_, &TTrendChart::Refreshed, this, &TTrendWindow::refreshed);
    connect(chart_, &TTrendChart::ViewModeChanged, this, &TTrendWindow::viewModeChanged);
    connect(chart_, &TTrendChart::ReadoutChanged, readout_, &QLabel::setText);
    // Connected before anyone outside can be, so saving_ is already false when other listeners
    // hear of DataSaved and they may start another save at once.
    connect(this, &TTrendWindow::DataSaved, this, &TTrendWindow::dataSaved);

    // The chart's keys work from anywhere in the window.
    const auto shortcut = [this](const QKeySequence &keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, chart_, slot);
    };
    shortcut(QKeySequence(Qt::Key_0), &TTrendChart::ShowWholeSession);
    shortcut(QKeySequence(Qt::Key_End), &TTrendChart::FollowLastMinutes);
    shortcut(QKeySequence(Qt::Key_Plus), &TTrendChart::ZoomIn);
    // The = key zooms in too, since on many keyboards + is the same key with Shift.
    shortcut(QKeySequence(Qt::Key_Equal), &TTrendChart::ZoomIn);
    shortcut(QKeySequence(Qt::Key_Minus), &TTrendChart::ZoomOut);
    shortcut(QKeySequence(Qt::Key_Backspace), &TTrendChart::Back);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            &TTrendWindow::askImage);

    // Gives the two view buttons the chart's starting mode, without waiting for a signal.
    viewModeChanged();
    resize(900, 560);
}

// Waits for a save still being written: the worker uses this window to report back, and destroying
// a std::thread that is still joinable ends the program.
TTrendWindow::~TTrendWindow()
{
    if (saver_.joinable())
        saver_.join();
}

// The first curve with the reading's input takes it, and the search stops there. The chart is told
// only when something was stored.
void TTrendWindow::Add(const core::RecordEntry &reading)
{
    for (std::size_t i = 0; i < curves_.size(); ++i)
        if (curves_[i].input == reading.input) {
            store_.Append(int(i), reading.utcMilliseconds, reading.utcOffsetMinutes,
                          reading.reading);
            chart_->SessionChanged();
            return;
        }
}

// Zero clears both the text and its tooltip, so the status line shows nothing until there is a
// count to tell.
void TTrendWindow::SetReadingsDropped(std::uint64_t count)
{
    // The windows' Spanish is the source language, so its singular is chosen here; the English
    // has both forms as translations.
    notTheBoards_->setText(
        count == 0   ? QString()
        : count == 1 ? tr("1 lectura descartada (respuesta fuera de turno)")
                     : tr("%L1 lecturas descartadas (respuesta fuera de turno)").arg(count));
    notTheBoards_->setToolTip(
        count == 0 ? QString()
                   : tr("Lecturas cuyos bytes no respondieron cada uno a la única petición "
                        "pendiente: no se muestran, no se graban ni se publican"));
}

void TTrendWindow::SetTitleSuffix(const QString &suffix)
{
    if (suffix == titleSuffix_)
        return;
    titleSuffix_ = suffix;
    updateTitle();
}

QString TTrendWindow::TrendName() const
{
    QStringList names;
    for (const TrendCurve &c : curves_)
        names << c.name;
    return tr("Tendencia: %1").arg(names.join(QStringLiteral(", ")));
}

void TTrendWindow::updateTitle()
{
    QString title = TrendName();
    if (!titleSuffix_.isEmpty())
        title += QStringLiteral(" - ") + titleSuffix_;
    setWindowTitle(title);
}

// refreshed() does nothing while the window is hidden, so the texts may be old by now; this
// catches them up as it appears.
void TTrendWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshed();
}

void TTrendWindow::refreshed()
{
    if (!isVisible())
        return;
    for (std::size_t i = 0; i < legend_.size(); ++i)
        legend_[i]->setText(chart_->LatestText(int(i)));
    if (latest_)
        latest_->setText(chart_->LatestText(0));
    // droppedShown_ starts at 0, so the label stays empty until the store first drops a reading,
    // and its text is rebuilt only when the count changes.
    if (store_.Dropped() != droppedShown_) {
        droppedShown_ = store_.Dropped();
        dropped_->setText(
            tr("Sesión larga: se descartaron las %L1 lecturas más antiguas").arg(droppedShown_));
    }
    viewModeChanged();
}

// The chart's mode decides which button is down, not the click that toggled it. After a zoom to a
// fixed stretch of time both are up. setChecked does not emit clicked, so this cannot loop back
// into the chart.
void TTrendWindow::viewModeChanged()
{
    const ChartView::Mode mode = chart_->View().CurrentMode();
    wholeSession_->setChecked(mode == ChartView::Mode::WholeSession);
    follow_->setChecked(mode == ChartView::Mode::LastMinutes);
}

QString TTrendWindow::SuggestedPath(const QString &suffix) const
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name =
        QStringLiteral("%1-%2.%3")
            .arg(tr("tendencia", "start of a saved file's name: lower case, no blanks"),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")), suffix);
    // Falls back to the home directory where the system names no documents folder.
    return QDir(dir.isEmpty() ? QDir::homePath() : dir).filePath(name);
}

QString TTrendWindow::SaveImage(const QString &path)
{
    const auto format = PictureFormatOf(path);
    if (!format)
        return tr("el nombre debe terminar en .png o .svg");
    const QSize size = chart_->size();
    const QString title = TrendName();
    const ChartContent content = chart_->Content(title, curves_.size() > 1);
    // The picture has the chart's size on screen. The painting function refers to size and content
    // in this call, so it must not be kept beyond it.
    return WritePicture(path, *format, size, title,
                        [&](QPainter &p) { chart_->Painter().Paint(p, size, content); });
}

void TTrendWindow::askImage()
{
    QString selected;
    QString path = QFileDialog::getSaveFileName(
        this, tr("Guardar imagen"), SuggestedPath(QStringLiteral("png")),
        tr("Imagen PNG (*.png);;Imagen SVG (*.svg)"), &selected);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // A name without a known picture extension gets that of the chosen filter: "foto" with the SVG
    // filter becomes "foto.svg".
    if (!PictureFormatOf(path))
        path += selected.contains(QLatin1String("svg")) ? QStringLiteral(".svg")
                                                        : QStringLiteral(".png");
    const QString error = SaveImage(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, windowTitle(),
                             tr("No se pudo guardar la imagen en %1:\n%2")
                                 .arg(QDir::toNativeSeparators(path), error));
}

void TTrendWindow::SaveData(const QString &path)
{
    if (saving_)
        return;
    // The last save has reported, but its thread stays joinable until joined, and assigning to a
    // joinable std::thread would end the program. The wait is short, as reporting was its last
    // step.
    if (saver_.joinable())
        saver_.join();
    saving_ = true;
    saveData_->setEnabled(false);
    // Lower case first, so "Datos.JSONL" is written as JSON Lines too.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const core::RecordFormat format =
        suffix == QLatin1String("jsonl") || suffix == QLatin1String("json")
            ? core::RecordFormat::Jsonl
            : core::RecordFormat::Csv;
    // In the store's order: inputs[i] is the input whose readings curve i holds.
    std::vector<int> inputs;
    for (const TrendCurve &c : curves_)
        inputs.push_back(c.input);
    // A copy (some 11 MB for a full day) so that the window goes on taking readings meanwhile.
    saver_ = std::thread([this, path, format, inputs, copy = store_.Copy()] {
        QSaveFile file(path);
        QString error;
        if (!file.open(QIODevice::WriteOnly)) {
            error = file.errorString();
        } else {
            WriteSession(copy, inputs, format, [&file](std::string_view line) {
                return file.write(line.data(), qint64(line.size())) == qint64(line.size());
            });
            // QSaveFile writes to a temporary file and puts it in place only here. After a failed
            // write commit() fails as well, and a file already at that path keeps its contents.
            if (!file.commit())
                error = file.errorString();
        }
        // Queued to the window's thread, where the signal's handler may touch widgets and saving_;
        // the worker itself touches neither.
        QMetaObject::invokeMethod(
            this, [this, path, error] { emit DataSaved(path, error); }, Qt::QueuedConnection);
    });
}

void TTrendWindow::askData()
{
    QString selected;
    QString path = QFileDialog::getSaveFileName(
        this, tr("Guardar datos"), SuggestedPath(QStringLiteral("csv")),
        tr("Lecturas CSV (*.csv);;Lecturas JSON Lines (*.jsonl)"), &selected);
    if (path.isEmpty())
        return;
    // A typed suffix is kept, whatever it is: "lecturas.txt" keeps its name and is written as CSV.
    if (QFileInfo(path).suffix().isEmpty())
        path += selected.contains(QLatin1String("jsonl")) ? QStringLiteral(".jsonl")
                                                          : QStringLiteral(".csv");
    // Marks the save as the user's, so that dataSaved() shows a failure in a message box. Callers
    // of SaveData learn of it from DataSaved alone.
    askedForData_ = true;
    SaveData(path);
}

void TTrendWindow::dataSaved(const QString &path, const QString &error)
{
    saving_ = false;
    saveData_->setEnabled(true);
    if (askedForData_ && !error.isEmpty())
        QMessageBox::warning(this, windowTitle(),
                             tr("No se pudieron guardar los datos en %1:\n%2")
                                 .arg(QDir::toNativeSeparators(path), error));
    askedForData_ = false;
}

} // namespace trend
