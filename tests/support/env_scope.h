#pragma once

#include <QByteArray>

// Sets an environment variable for one test and puts the old value (or its absence) back.
class EnvScope
{
  public:
    EnvScope(const char *name, const QByteArray &value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvScope()
    {
        if (wasSet_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    EnvScope(const EnvScope &) = delete;
    EnvScope &operator=(const EnvScope &) = delete;

  private:
    const char *name_;
    bool wasSet_;
    QByteArray old_;
};
