#pragma once

#include "tests/support/env_scope.h"

#include <QDir>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A user of one's own for a test: a fresh home folder with a documents folder, and settings
// kept under it, so that nothing the windows remember comes from or goes to the real user.
class SettingsScope
{
  public:
    SettingsScope()
    {
        QDir(root_.path()).mkpath(QStringLiteral("home/Documents"));
        QDir(root_.path()).mkpath(QStringLiteral("config"));
        home_.emplace("HOME", Home().toLocal8Bit());
        config_.emplace("XDG_CONFIG_HOME", Config().toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Config());
    }

    QString Home() const { return root_.filePath(QStringLiteral("home")); }
    QString Documents() const { return root_.filePath(QStringLiteral("home/Documents")); }
    QString Config() const { return root_.filePath(QStringLiteral("config")); }
    // A folder of its own under the home folder, made if missing.
    QString Folder(const QString &name) const
    {
        QDir(Home()).mkpath(name);
        return QDir(Home()).filePath(name);
    }

  private:
    QTemporaryDir root_;
    std::optional<EnvScope> home_;
    std::optional<EnvScope> config_;
};
