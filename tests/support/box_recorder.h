#pragma once

#include "shell/application.h"

#include <QString>

#include <vector>

// Captures every message box the program would show, instead of blocking on a modal one.
class BoxRecorder
{
  public:
    struct Box {
        QString text;
        QString caption;
        platform::BoxIcon icon;
        QString details;
    };

    BoxRecorder()
    {
        platform::Application::SetDetailedPresenter(
            [this](const QString &text, const QString &caption, platform::BoxIcon icon,
                   const QString &details) {
                boxes.push_back({text, caption, icon, details});
            });
    }
    ~BoxRecorder() { platform::Application::SetPresenter({}); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    std::vector<Box> boxes;
};
