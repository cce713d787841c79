#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

// A German locale (decimal comma) for tests of text that must not follow the regional settings.
// Built once per process from the system's locale sources into a temporary directory, so no
// locale needs to be installed; LOCPATH points the C library there.
class CommaLocale
{
  public:
    static constexpr const char *Name = "de_DE.UTF-8";

    // The directory holding the built locale, for LOCPATH; empty when it could not be built.
    static const std::string &Directory()
    {
        static const Built built;
        return built.directory;
    }

    // Switches the C library's and the C++ global locale to the comma locale for the scope.
    CommaLocale()
    {
        const std::string &dir = Directory();
        if (dir.empty())
            return;
        ::setenv("LOCPATH", dir.c_str(), 1);
        active_ = std::setlocale(LC_ALL, Name) != nullptr;
        if (active_)
            std::locale::global(std::locale(Name));
    }
    ~CommaLocale()
    {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
    CommaLocale(const CommaLocale &) = delete;
    CommaLocale &operator=(const CommaLocale &) = delete;

    // The locale is in force and really writes numbers with a comma.
    bool Active() const { return active_ && std::localeconv()->decimal_point[0] == ','; }

  private:
    struct Built {
        Built()
        {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "meters-locale-XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                return;
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + pattern + "/" + Name + "' >/dev/null 2>&1";
            std::system(command.c_str());
            if (std::filesystem::exists(std::filesystem::path(pattern) / Name / "LC_NUMERIC"))
                directory = pattern;
            else
                std::filesystem::remove_all(pattern);
        }
        ~Built()
        {
            if (!directory.empty())
                std::filesystem::remove_all(directory);
        }
        std::string directory;
    };

    bool active_ = false;
};
