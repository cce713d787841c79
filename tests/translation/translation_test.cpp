#include "quadmeter/tform1.h"
#include "shell/application.h"
#include "tests/support/box_recorder.h"
#include "tests/support/env_scope.h"
#include "tests/translation/ts_file.h"
#include "tests/translation/window_texts.h"
#include "translations/language.h"
#include "trend/trend_window.h"
#include "unimeter/tform1.h"
#include "window/publish_dialog.h"
#include "window/publisher.h"
#include "window/record_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using platform::Language;

namespace
{

const QString TsPath = QStringLiteral(METERS_TS_FILE);

std::string show(const QString &text)
{
    return ('"' + text + '"').toStdString();
}

QStringList placeholders(const QString &text)
{
    QStringList found;
    for (const auto &m : QRegularExpression(QStringLiteral("%L?\\d")).globalMatch(text))
        found << m.captured();
    found.sort();
    return found;
}

qsizetype mnemonics(QString text)
{
    return text.remove(QStringLiteral("&&")).count(QLatin1Char('&'));
}

QString blanksAround(const QString &text)
{
    const qsizetype lead = text.size() - QString(text).remove(QRegularExpression("^\\s+")).size();
    const qsizetype trail = text.size() - QString(text).remove(QRegularExpression("\\s+$")).size();
    return QStringLiteral("%1/%2").arg(lead).arg(trail);
}

// Every message has an English text of its own, finished, with the source's placeholders, its
// shortcut letter, the blanks at its ends (the window's layout counts on them) and its "..."
// (a dialog follows).
TEST(EnglishTranslation, EveryTextIsTranslated)
{
    const QList<TsMessage> messages = ReadTsFile(TsPath);
    ASSERT_FALSE(messages.isEmpty()) << TsPath.toStdString();
    for (const TsMessage &m : messages) {
        const std::string where = (m.context + QStringLiteral(": ") + m.source).toStdString();
        EXPECT_TRUE(m.type.isEmpty()) << where << " is " << m.type.toStdString();
        EXPECT_FALSE(m.translation.isEmpty()) << where;
        // A text with words reads differently in English ("%1 V" may read the same).
        const bool words = QString(m.source)
                               .remove(QRegularExpression(QStringLiteral("%L?\\d")))
                               .contains(QRegularExpression(QStringLiteral("\\p{L}{2}")));
        if (words) {
            EXPECT_NE(m.translation, m.source) << where << ": left as it was";
        }
        // Each keyboard shortcut letter ("Guardar &imagen...") keeps one.
        EXPECT_EQ(mnemonics(m.translation), mnemonics(m.source)) << where;
        EXPECT_EQ(placeholders(m.translation), placeholders(m.source)) << where;
        EXPECT_EQ(blanksAround(m.translation), blanksAround(m.source)) << where;
        EXPECT_EQ(m.translation.endsWith(QLatin1String("...")),
                  m.source.endsWith(QLatin1String("...")))
            << where;
    }
}

QSet<QString> keysOf(const QList<TsMessage> &messages)
{
    QSet<QString> keys;
    for (const TsMessage &m : messages)
        if (m.type != QLatin1String("vanished") && m.type != QLatin1String("obsolete"))
            keys.insert(m.context + QStringLiteral(" | ") + m.source);
    return keys;
}

// The translation holds exactly the texts the sources give Qt to translate: lupdate, run over
// the sources now, finds none new and none gone.
TEST(EnglishTranslation, HoldsEveryTextOfTheSources)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("fresh.ts"));
    QStringList arguments;
    for (const QString &folder : QStringLiteral(METERS_WINDOW_TEXT_DIRS).split(QLatin1Char(',')))
        arguments << QDir(QStringLiteral(METERS_SOURCE_DIR)).filePath(folder);
    arguments << QStringLiteral("-I") << QStringLiteral(METERS_SOURCE_DIR)
              << QStringLiteral("-locations") << QStringLiteral("none") << QStringLiteral("-ts")
              << fresh;
    QProcess lupdate;
    lupdate.start(QStringLiteral(LUPDATE_PATH), arguments);
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    const QSet<QString> inSources = keysOf(ReadTsFile(fresh));
    const QSet<QString> inTranslation = keysOf(ReadTsFile(TsPath));
    ASSERT_FALSE(inSources.isEmpty());
    for (const QString &key : inSources - inTranslation)
        ADD_FAILURE() << "not in the translation (run the update_translations target): "
                      << key.toStdString();
    for (const QString &key : inTranslation - inSources)
        ADD_FAILURE() << "no longer in the sources: " << key.toStdString();
}

// Texts a window shows in either language: port names, input names, the publisher, names.
const QSet<QString> SameInBothLanguages = [] {
    QSet<QString> texts{QStringLiteral("UART"),
                        QStringLiteral("ERROR"),
                        QStringLiteral("Tavrel"),
                        QLatin1String(platform::PublisherWeb),
                        QLatin1Char(' ') + QLatin1String(platform::PublisherWeb),
                        QLatin1String(platform::PublisherMail)};
    for (int n = 1; n <= 9; ++n)
        texts.insert(QStringLiteral("COM%1").arg(n));
    for (int n = 0; n <= 3; ++n)
        texts.insert(QStringLiteral("A%1").arg(n));
    return texts;
}();

// Every text of both windows, their menus (recording and not), their boxes, the record dialog
// and the lab's dialog, in the language in use.
class WindowLanguage : public ::testing::Test
{
  protected:
    void TearDown() override { platform::UseLanguage(Language::Spanish); }

    QStringList textsIn(Language language)
    {
        EXPECT_TRUE(platform::UseLanguage(language));
        QStringList texts;
        QTemporaryDir dir;
        // No device behind any port: connecting shows the window's open-failure box.
        EnvScope noPorts("METER_PORTS", dir.filePath(QStringLiteral("no port")).toLocal8Bit());
        BoxRecorder boxes;

        const auto walk = [&](platform::TMeterForm &form) {
            // The port list tells each item's device when it opens.
            form.Puerto->showPopup();
            form.Puerto->hidePopup();
            form.ShowTrend();
            texts << WindowTexts(form) << MenuTexts(*form.Readings->Menu())
                  << WindowTexts(*form.Readings->Trend());
            form.RecordTo(dir.filePath(QStringLiteral("r.csv")));
            texts << MenuTexts(*form.Readings->Menu());
            trendTitles << form.Readings->Trend()->windowTitle();
            form.RecordTo(dir.filePath(QStringLiteral("no such folder/r.csv")));
            form.Puerto->Pick(0);
            form.Boton1->click();
        };
        unimeter::TForm1 uni;
        walk(uni);
        quadmeter::TForm1 quad;
        walk(quad);
        platform::Application::ShowUnknownException();
        for (const BoxRecorder::Box &box : boxes.boxes)
            texts << box.text << box.caption << box.details;

        const auto dialog = platform::RecordFileDialog(nullptr, dir.filePath("x.csv"));
        texts << dialog->windowTitle() << dialog->nameFilters();
        // The lab's dialog, with what it says under an empty address and a name it refuses.
        platform::PublishDialog publish({}, nullptr);
        publish.Bench->setText(QStringLiteral("a/b"));
        publish.accept();
        texts << WindowTexts(publish);
        texts.removeIf([](const QString &text) { return text.isEmpty(); });
        return texts;
    }

    // The trend windows' titles while their meters record.
    QStringList trendTitles;
};

// A text as sentences: itself when it is one message, else one a line (a box's advice, a port's
// tooltip); a line that is a device's path reads the same in any language.
QStringList sentences(const QStringList &texts, const std::function<bool(const QString &)> &whole)
{
    QStringList lines;
    for (const QString &text : texts)
        lines << (whole(text) ? QStringList{text} : text.split(QLatin1Char('\n')));
    lines.removeIf(
        [](const QString &line) { return line.isEmpty() || line.startsWith(QLatin1Char('/')); });
    return lines;
}

// A text made from a message with placeholders ("Dejar de grabar (%1)") matches it.
bool madeFrom(const QString &text, const QString &message)
{
    if (!message.contains(QLatin1Char('%')))
        return text == message;
    QStringList pieces = message.split(QRegularExpression(QStringLiteral("%L?\\d")));
    for (QString &piece : pieces)
        piece = QRegularExpression::escape(piece);
    return QRegularExpression(QStringLiteral("^") + pieces.join(QStringLiteral(".*")) +
                              QStringLiteral("$"))
        .match(text)
        .hasMatch();
}

bool madeFromAny(const QString &text, const QStringList &messages)
{
    return std::any_of(messages.begin(), messages.end(),
                       [&](const QString &m) { return madeFrom(text, m); });
}

// In English no window text is left Spanish, and each one is the translation's or one of the
// texts that read the same in both languages.
TEST_F(WindowLanguage, EnglishLeavesNoSpanishText)
{
    QStringList spanish, english;
    for (const TsMessage &m : ReadTsFile(TsPath)) {
        // Only a text that reads differently in English gives Spanish away.
        if (m.translation != m.source)
            spanish << m.source;
        english << m.translation;
    }
    ASSERT_FALSE(spanish.isEmpty());
    const QStringList texts = sentences(textsIn(Language::English), [&](const QString &text) {
        return madeFromAny(text, english);
    });
    for (const QString &text : texts) {
        EXPECT_FALSE(madeFromAny(text, spanish)) << show(text) << " is Spanish";
        EXPECT_TRUE(madeFromAny(text, english) || SameInBothLanguages.contains(text))
            << show(text) << " is in no translation";
    }
    // The boxes are there: one open failure and one record failure per window, one unknown.
    EXPECT_TRUE(texts.contains(QStringLiteral("THE PORT IS NOT AVAILABLE")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Unknown error.")));
    EXPECT_EQ(trendTitles,
              (QStringList{QStringLiteral("Trend: Volts - recording to r.csv"),
                           QStringLiteral("Trend: A0, A1, A2, A3 - recording to r.csv")}));
}

// The trend's save dialogs suggest a file named in the windows' language.
TEST_F(WindowLanguage, TrendFilesAreNamedInTheWindowsLanguage)
{
    for (const auto &[language, stem] :
         {std::pair{Language::English, "trend-"}, std::pair{Language::Spanish, "tendencia-"}}) {
        ASSERT_TRUE(platform::UseLanguage(language));
        const trend::TTrendWindow trend(trend::FourInputCurves());
        for (const char *suffix : {"png", "csv"}) {
            const QString name =
                QFileInfo(trend.SuggestedPath(QString::fromLatin1(suffix))).fileName();
            EXPECT_TRUE(name.startsWith(QString::fromLatin1(stem))) << show(name);
            EXPECT_TRUE(name.endsWith(QLatin1Char('.') + QString::fromLatin1(suffix)))
                << show(name);
        }
    }
}

// In Spanish, and after English was in use, the windows read exactly as they always have.
TEST_F(WindowLanguage, SpanishIsTheWindowsOwnText)
{
    ASSERT_TRUE(platform::UseLanguage(Language::English));
    QStringList spanish;
    for (const TsMessage &m : ReadTsFile(TsPath))
        spanish << m.source;
    QStringList texts = sentences(textsIn(Language::Spanish),
                                  [&](const QString &text) { return madeFromAny(text, spanish); });
    QStringList expected{
        // unimeter
        QStringLiteral(" medidor.example"), QStringLiteral("9600 Baudios "),
        QStringLiteral(" Conectar UART"), QStringLiteral("Voltios"), QStringLiteral("COM1"),
        // quadmeter
        QStringLiteral("medidor.example"), QStringLiteral("9600 Baudios"),
        QStringLiteral("Conectar con Arduino"), QStringLiteral("Curso de Arduino"),
        QStringLiteral("Puerto?"), QStringLiteral("UART"), QStringLiteral("medidor.example"),
        QStringLiteral("info@medidor.example"), QStringLiteral("A0"), QStringLiteral("A1"),
        QStringLiteral("A2"), QStringLiteral("A3"),
        // boxes
        QStringLiteral("EL PUERTO NO ESTA DISPONIBLE"), QStringLiteral("ERROR"),
        QStringLiteral("ERROR!! EL PUERTO YA ESTA ABIERTO O NO EXISTE!!!"),
        QStringLiteral("Tavrel"), QStringLiteral("Error desconocido."),
        // record dialog
        QStringLiteral("Grabar lecturas"), QStringLiteral("Lecturas CSV (*.csv)"),
        QStringLiteral("Todos los archivos (*)"),
        // the lab's dialog; its placeholder and the refused name's reason hold a "/"
        QStringLiteral("Publicar en el laboratorio"), QStringLiteral("&Dirección del laboratorio:"),
        QStringLiteral("Dirección del laboratorio"), QStringLiteral("&Nombre de este puesto:"),
        QStringLiteral("Nombre de este puesto"), QStringLiteral("Anunciar a Home Assistant"),
        QStringLiteral("Publicar"), QStringLiteral("Cancelar"),
        QStringLiteral("Escriba la dirección del laboratorio."),
        QStringLiteral("Escriba la dirección del laboratorio."),
        QStringLiteral("(made from a sentence of the window)"),
        QStringLiteral("(made from a sentence of the window)"),
        QStringLiteral("(made from a sentence of the window)")};
    for (int window = 0; window < 2; ++window) {
        for (int n = 1; n <= 9; ++n)
            expected << QStringLiteral("COM%1").arg(n);
        expected << QStringLiteral("Ver tendencia") << QStringLiteral("Grabar lecturas...")
                 << QStringLiteral("Dejar de grabar") << QStringLiteral("Copiar lectura")
                 << QStringLiteral("Ver tendencia") << QStringLiteral("Grabar lecturas...")
                 << QStringLiteral("Dejar de grabar (r.csv)") << QStringLiteral("Copiar lectura");
        for (int menu = 0; menu < 2; ++menu)
            expected << QStringLiteral("Publicar en el laboratorio...")
                     << QStringLiteral("Dejar de publicar");
        // The marks of recording and publishing, hidden but named.
        expected << QStringLiteral("Grabación") << QStringLiteral("Publicación");
    }
    // quadmeter's menu, not recording and recording.
    expected << QStringLiteral("Copiar las cuatro lecturas")
             << QStringLiteral("Copiar las cuatro lecturas");
    // The trend windows, unimeter's with one curve, quadmeter's with a legend entry for each.
    expected << QStringLiteral("Tendencia: Voltios") << QStringLiteral("Tendencia: A0, A1, A2, A3");
    for (int window = 0; window < 2; ++window)
        expected << QStringLiteral("Toda la &sesión")
                 << QStringLiteral("Muestra toda la sesión y la sigue (tecla 0)")
                 << QStringLiteral("Se&guir 2 minutos")
                 << QStringLiteral("Sigue los últimos 2 minutos (tecla Fin)")
                 << QStringLiteral("Guardar &imagen...")
                 << QStringLiteral("Guarda el gráfico como PNG o SVG (Ctrl+S)")
                 << QStringLiteral("Guardar &datos...")
                 << QStringLiteral("Guarda las lecturas de la sesión como CSV o JSON Lines")
                 << QStringLiteral("Tendencia")
                 << QStringLiteral("Rueda: acercar o alejar. Arrastrar: desplazar. Mayús+arrastrar "
                                   "o botón derecho: acercar un recuadro. Botón Atrás: vista "
                                   "anterior.\nTeclas: + y - acercan y alejan, flechas desplazan, "
                                   "Retroceso vuelve a la vista anterior, 0 muestra toda la "
                                   "sesión, Fin sigue los últimos 2 minutos.");
    expected << QStringLiteral("Voltios: sin lecturas");
    for (int input = 0; input < 4; ++input)
        expected << QStringLiteral("A%1: sin lecturas").arg(input)
                 << QStringLiteral("Muestra u oculta la curva de A%1").arg(input);
    // Which serial ports this machine has now.
    const QRegularExpression present(
        QStringLiteral("^(Ahora no hay ningún puerto serie "
                       "presente\\.|Puertos serie presentes ahora: .*)$"));
    for (QString &text : texts)
        if (present.match(text).hasMatch())
            text = QStringLiteral("(the ports present)");
    expected << QStringLiteral("(the ports present)") << QStringLiteral("(the ports present)");
    // The boxes' texts that name a file, a port or the system's reason are the windows' own
    // sentences with those filled in.
    for (QString &text : texts)
        if (text != QLatin1String("COM1") &&
            (text.contains(QLatin1Char('/')) || text.contains(QLatin1String("COM1")))) {
            EXPECT_TRUE(madeFromAny(text, spanish)) << show(text);
            text = QStringLiteral("(made from a sentence of the window)");
        }
    // Each window: the box for the failed recording, the missing port's box (its device does not
    // exist, is the board plugged in, which ports there are).
    for (int window = 0; window < 2; ++window) {
        expected << QStringLiteral("(made from a sentence of the window)")
                 << QStringLiteral("(made from a sentence of the window)")
                 << QStringLiteral("¿Está conectada la placa? Conéctela y vuelva a intentarlo.");
        // The port list's tooltips: COM1's device does not exist, no device for the others.
        expected << QStringLiteral("No existe");
        for (int n = 2; n <= 9; ++n)
            expected << QStringLiteral("Ningún dispositivo");
    }
    EXPECT_EQ(trendTitles,
              (QStringList{QStringLiteral("Tendencia: Voltios - grabando en r.csv"),
                           QStringLiteral("Tendencia: A0, A1, A2, A3 - grabando en r.csv")}));
    texts.sort();
    expected.sort();
    EXPECT_EQ(texts.join(QLatin1Char('|')).toStdString(),
              expected.join(QLatin1Char('|')).toStdString());
}

} // namespace
