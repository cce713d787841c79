#include "translations/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <set>
#include <string_view>

namespace platform
{

namespace
{

// The translation in use, owned for the whole run.
std::unique_ptr<QTranslator> &installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// Qt's translation of what its widgets show (dialogs, buttons, edit menus, key names), and of
// nothing else: Qt's other texts (a file's error, a command line's mistake) reach standard error
// too, which speaks English.
class QtWidgetTexts : public QTranslator
{
  public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        static const std::set<std::string_view> widgetContexts{
            "CloseButton",
            "QAbstractSpinBox",
            "QColorDialog",
            "QComboBox",
            "QDialog",
            "QDialogButtonBox",
            "QDirModel",
            "QDockWidget",
            "QErrorMessage",
            "QFileDialog",
            "QFileSystemModel",
            "QFontDialog",
            "QGnomeTheme",
            "QInputDialog",
            "QKeySequenceEdit",
            "QLineEdit",
            "QMdiArea",
            "QMdiSubWindow",
            "QMessageBox",
            "QPlatformTheme",
            "QProgressDialog",
            "QScrollBar",
            "QShortcut",
            "QTabBar",
            "QUnicodeControlCharacterMenu",
            "QWhatsThisAction",
            "QWidget",
            "QWidgetTextControl",
            "QWizard",
        };
        if (!context || !widgetContexts.count(context))
            return {};
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

// Qt's own translation in use, owned for the whole run.
std::unique_ptr<QTranslator> &qtInstalled()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

std::optional<Language> LanguageNamed(const QString &code)
{
    if (code == QLatin1String("es"))
        return Language::Spanish;
    if (code == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

Language LanguageForUser(const QStringList &uiLanguages, Language otherwise)
{
    if (uiLanguages.isEmpty())
        return otherwise;
    switch (QLocale(uiLanguages.constFirst()).language()) {
    case QLocale::English:
        return Language::English;
    case QLocale::Spanish:
        return Language::Spanish;
    default:
        return otherwise;
    }
}

Language LanguageOfUser(Language otherwise)
{
    return LanguageForUser(QLocale::system().uiLanguages(), otherwise);
}

bool UseLanguage(Language language)
{
    if (installed()) {
        QCoreApplication::removeTranslator(installed().get());
        installed().reset();
    }
    if (language == Language::Spanish)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // Built into the program: a translation that cannot go missing from an installation.
    if (!translator->load(QStringLiteral(":/i18n/meters_en.qm")))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed() = std::move(translator);
    return true;
}

bool UseQtLanguage(Language language)
{
    if (qtInstalled()) {
        QCoreApplication::removeTranslator(qtInstalled().get());
        qtInstalled().reset();
    }
    if (language == Language::English)
        return true;
    // Only Qt's base module: its widgets and dialogs are all the windows show of Qt's texts.
    auto translator = std::make_unique<QtWidgetTexts>();
    if (!translator->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    qtInstalled() = std::move(translator);
    return true;
}

} // namespace platform
