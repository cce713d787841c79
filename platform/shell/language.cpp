/*
 * Picks the windows' language and switches the application to it. The source texts are Spanish, so
 * Spanish means no translator at all and English means one loaded from the resources. UseLanguage
 * may be called again: it takes out the previous translator first.
 */
#include "platform/shell/language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <memory>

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
    // Only the user's first language counts: "fr" followed by "es" gives `otherwise`, not Spanish
    // by way of the second.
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
    // The old translator is already gone, so a failed load leaves the Spanish texts.
    auto translator = std::make_unique<QTranslator>();
    // Built into the program: a translation that cannot go missing from an installation.
    if (!translator->load(QStringLiteral(":/i18n/meters_en.qm")))
        return false;
    // Qt does not take ownership; installed() must keep the object alive while it is in use.
    QCoreApplication::installTranslator(translator.get());
    installed() = std::move(translator);
    return true;
}

} // namespace platform
