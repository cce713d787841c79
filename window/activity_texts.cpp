/*
 * Builds the translated words for the two activity marks, keeping nothing between calls. Place
 * markers are filled only after the translation is looked up, so a translation may move them
 * within its sentence. ActivityMarks sets the results as names, tooltips and descriptions, and
 * asks for the publishing words again when the state changes or its count timer fires.
 */
#include "window/activity_texts.h"

#include <QCoreApplication>

namespace platform
{

QString RecordingMarkName()
{
    return QCoreApplication::translate("platform::ActivityMarks", "Grabación");
}

QString PublishingMarkName()
{
    return QCoreApplication::translate("platform::ActivityMarks", "Publicación");
}

QString RecordingMarkText(const QString &path)
{
    return QCoreApplication::translate("platform::ActivityMarks", "Grabando en %1").arg(path);
}

QString PublishingMarkText(const QString &brokerUrl, mqtt::MqttPublisher::State state,
                           std::size_t waiting)
{
    using State = mqtt::MqttPublisher::State;
    // Made a string so that arg() can fill %1 and %2 in one pass: a URL holding "%2F" stays whole,
    // where chained calls would put the count into it.
    const QString count = QString::number(waiting);
    switch (state) {
    case State::Online:
        if (waiting == 0)
            return QCoreApplication::translate("platform::ActivityMarks",
                                               "Publicando en %1: conectado")
                .arg(brokerUrl);
        // Right after an outage the readings kept meanwhile are still going out.
        return QCoreApplication::translate("platform::ActivityMarks",
                                           "Publicando en %1: conectado; lecturas en espera: %2")
            .arg(brokerUrl, count);
    case State::Connecting:
        return QCoreApplication::translate("platform::ActivityMarks",
                                           "Publicando en %1: conectando; lecturas en espera: %2")
            .arg(brokerUrl, count);
    case State::Waiting:
        return QCoreApplication::translate(
                   "platform::ActivityMarks",
                   "Publicando en %1: el broker no responde; lecturas en espera: %2")
            .arg(brokerUrl, count);
    case State::Refused:
        return QCoreApplication::translate("platform::ActivityMarks",
                                           "No se publica en %1: el broker rechazó el acceso")
            .arg(brokerUrl);
    // ActivityMarks hides the mark when stopped without asking for words; other callers get the
    // plain text below.
    case State::Stopped:
        break;
    }
    return QCoreApplication::translate("platform::ActivityMarks", "No se publica en %1")
        .arg(brokerUrl);
}

} // namespace platform
