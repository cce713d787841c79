#pragma once

// The language library (meter_language): which language the windows speak, and their English
// translation built in. Qt Core only, so that meterlog's plots read in the user's language
// too; everything with a text may use it, and it uses nothing of ours.

#include <QString>
#include <QStringList>

#include <optional>

namespace platform
{

// The windows speak Spanish, their own language; English is a translation of every window text.
enum class Language { Spanish, English };

// The language named on the command line: "es" or "en"; nothing for any other name.
std::optional<Language> LanguageNamed(const QString &code);

// The language for a user whose languages, most wanted first, are these (as
// QLocale::uiLanguages gives them, "en-GB", "de"): English for an English speaker, Spanish for
// a Spanish speaker, and `otherwise` for everyone else and when none is known: the windows'
// own Spanish for the windows, English for meterlog, which says everything else in English.
Language LanguageForUser(const QStringList &uiLanguages, Language otherwise = Language::Spanish);
// The same for the user of this session, as the desktop's settings say (LANGUAGE, LC_MESSAGES,
// LANG on Linux; the display language on Windows).
Language LanguageOfUser(Language otherwise = Language::Spanish);

// From now on the windows made read in this language: English through the translation built
// into the program, Spanish through no translation at all, so the texts are exactly the
// windows' own. False when the translation could not be loaded (the windows stay Spanish).
bool UseLanguage(Language language);

// From now on Qt's own texts in the windows (the file dialogs' "Look in", "Save", "Cancel", the
// boxes' standard buttons) read in this language too: Spanish through Qt's translation as the
// system installs it (Debian's qt6-translations-l10n), English as Qt speaks by itself. Only for
// the windows: a program that speaks English on standard error keeps Qt's messages English.
// False when Qt's Spanish is not installed (its dialogs stay English).
bool UseQtLanguage(Language language);

} // namespace platform
