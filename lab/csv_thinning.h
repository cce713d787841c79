#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <optional>

namespace lab
{

// A session's CSV thinned for a spreadsheet, which takes about a million rows (lab.csv passes
// that after some 9 minutes of a 100-bench lab): its first line (the header), then of each
// input's readings (each bench's input, in lab.csv) the first of every span of `every`, counted
// in UTC from 1970, in the file's order. A reading of a span already given for its input right
// before is left out; one of an earlier span that comes later (a logger sending what waited) is
// kept. Fed a piece of the file at a time: it holds no more than a line and each input's last
// span. A last line without its line feed (one being written) never comes out; neither does a
// line that is no reading.
class CsvThinning
{
  public:
    enum class Columns {
        Lab,   // bench,time,input,reading,volts
        Bench, // time,input,reading,volts
    };
    static constexpr qsizetype MostLineBytes = 4096; // a longer line is no reading of ours

    CsvThinning(Columns columns, std::chrono::seconds every);

    // The lines kept of this piece, whole, with their line feeds.
    QByteArray Take(QByteArrayView piece);

  private:
    void line(QByteArrayView text, QByteArray &out);

    Columns columns_;
    std::int64_t everyMs_;
    bool headerDone_ = false;
    bool skipping_ = false; // within a line too long
    QByteArray partial_;
    QHash<QByteArray, std::int64_t> lastSpan_; // bench and input, or input: the last span given
};

// The span of ?every=: "1s", "10s", "1min", "5min" (1 s to 1 h); nothing when it is not one.
std::optional<std::chrono::seconds> ParseEvery(QStringView text);

} // namespace lab
