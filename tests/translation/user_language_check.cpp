#include "translations/language.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

// Says which language the windows would take for the user this process runs as (LANG, LANGUAGE
// and friends), and whether it is the one given: "en" or "es". Exit status 0 when it is.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const char *found = platform::LanguageOfUser() == platform::Language::English ? "en" : "es";
    std::printf("windows in %s (expected %s)\n", found, argv[1]);
    return std::strcmp(found, argv[1]) == 0 ? 0 : 1;
}
