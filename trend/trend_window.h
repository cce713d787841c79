#pragma once

#include "core/record_line.h"
#include "trend/session_store.h"
#include "trend/trend_curves.h"

#include <QString>
#include <QWidget>

#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace trend
{

class TTrendChart;

// The trend window: the session's readings against time beside a meter's window, in a window of
// its own named for what it shows ("Tendencia: A0, A1, A2, A3"). It keeps every reading it is
// given (up to a day of the four-channel meter), follows the last two minutes live or shows the
// whole session, zooms and pans, and saves the chart as a picture and the readings as a record.
//
//     auto *trend = new trend::TTrendWindow(trend::FourInputCurves(), form);
//     connect(form, &TMeterForm::ReadingTaken, trend, &trend::TTrendWindow::Add);
//     trend->show();
class TTrendWindow : public QWidget
{
    Q_OBJECT
  public:
    // A top-level window even with a parent (which then owns it).
    explicit TTrendWindow(std::vector<TrendCurve> curves, QWidget *parent = nullptr);
    ~TTrendWindow() override;

    // Added to the title after " - ", e.g. where the readings are being recorded; empty: none.
    void SetTitleSuffix(const QString &suffix);
    // What the chart shows, "Tendencia: A0, A1, A2, A3": the title of the window and of its
    // saved pictures.
    QString TrendName() const;

    const SessionStore &Session() const { return store_; }
    TTrendChart *Chart() const { return chart_; }

    // What the buttons do once a file is chosen. A picture (PNG or SVG by the name's
    // extension) of the chart as shown: returns why it failed, or an empty text.
    QString SaveImage(const QString &path);
    // The session's readings as a record (JSON lines for .jsonl or .json, else CSV with its
    // header), written on a thread of its own from a copy: DataSaved tells how it went.
    void SaveData(const QString &path);
    bool SavingData() const { return saving_; }
    // Where the save dialogs start: "tendencia-20260301-100000.png" in the user's documents,
    // named in the windows' language.
    QString SuggestedPath(const QString &suffix) const;

  public slots:
    // One reading of an input the window draws (others are ignored). Costs microseconds: the
    // chart catches up at its own pace.
    void Add(const core::RecordEntry &reading);
    // How many of the meter's readings were dropped as not the board's own (a reply taken for
    // another), shown in the status line from the first one on.
    void SetReadingsDropped(std::uint64_t count);

  signals:
    void DataSaved(const QString &path, const QString &error);

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void askImage();
    void askData();
    void refreshed();
    void viewModeChanged();
    void dataSaved(const QString &path, const QString &error);
    void updateTitle();

    QString titleSuffix_;
    std::vector<TrendCurve> curves_;
    SessionStore store_;
    TTrendChart *chart_ = nullptr;
    QPushButton *wholeSession_ = nullptr;
    QPushButton *follow_ = nullptr;
    QPushButton *saveImage_ = nullptr;
    QPushButton *saveData_ = nullptr;
    std::vector<QCheckBox *> legend_;
    QLabel *latest_ = nullptr;
    QLabel *readout_ = nullptr;
    QLabel *dropped_ = nullptr;
    std::uint64_t droppedShown_ = 0;
    QLabel *notTheBoards_ = nullptr;
    std::thread saver_;
    bool saving_ = false;
    bool askedForData_ = false;
};

} // namespace trend
