#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace lab
{

// What a topic under the lab's prefix says: a bench's name and which of its levels.
struct BenchTopic {
    enum class Kind { NotOurs, Bad, Reading, Status };
    Kind kind = Kind::NotOurs;
    QByteArray bench; // UTF-8, checked by ValidBenchName
    int input = 0;    // for Reading: 0..3 for A0..A3, SingleInput for "reading"
};

// `<prefix>/<bench>/<level>`: anything outside `<prefix>/` is not ours; anything under it that
// is not exactly one valid bench level and one known input level is bad.
BenchTopic ParseBenchTopic(QByteArrayView prefix, QByteArrayView topic);

// A name the lab shows and keeps: valid UTF-8, 1..64 bytes, no control characters (C0, DEL,
// C1), so that it prints and writes safely anywhere as text.
bool ValidBenchName(QByteArrayView name);

} // namespace lab
