#pragma once

#include <QStringList>

class QMenu;
class QWidget;

// Every text a window shows or tells a screen reader: its title, and each control's text,
// caption, list items, tooltips and accessible name and description. Empty ones left out.
QStringList WindowTexts(const QWidget &window);
// The texts of a menu's actions.
QStringList MenuTexts(const QMenu &menu);
