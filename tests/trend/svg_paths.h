#pragma once

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace trendtest
{

// The <path> elements of an SVG file by the stroke they are drawn with (their own, or their
// group's), colours in lower case.
inline QMap<QString, int> PathsByStroke(const QString &file)
{
    QFile svg(file);
    QMap<QString, int> paths;
    if (!svg.open(QIODevice::ReadOnly))
        return paths;
    QXmlStreamReader xml(&svg);
    QStringList strokes{QStringLiteral("none")};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto stroke = xml.attributes().value(QStringLiteral("stroke"));
            strokes.push_back(stroke.isEmpty() ? strokes.back() : stroke.toString().toLower());
            if (xml.name() == QLatin1String("path"))
                ++paths[strokes.back()];
        } else if (xml.isEndElement()) {
            strokes.pop_back();
        }
    }
    return paths;
}

} // namespace trendtest
