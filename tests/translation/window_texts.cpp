/*
 * Collects what a window or menu says, as lists of non-empty strings that tests can compare.
 * WindowTexts takes the title, then passes the window and its descendants through addControl,
 * which appends to one shared list. Both public functions drop the empty entries last, keeping
 * order and duplicates.
 */
#include "tests/translation/window_texts.h"

#include "display/analog_gauge.h"
#include "quadmeter/vrlabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>

namespace
{

void addControl(const QWidget &w, QStringList &texts)
{
    texts << w.toolTip() << w.accessibleName() << w.accessibleDescription();
    if (const auto *label = qobject_cast<const QLabel *>(&w))
        texts << label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&w))
        texts << button->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(&w))
        texts << field->placeholderText();
    // The current text is taken apart from the items, as an editable box can show text that is not
    // in its list.
    if (const auto *list = qobject_cast<const QComboBox *>(&w)) {
        texts << list->currentText();
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i) << list->itemData(i, Qt::ToolTipRole).toString();
    }
    if (const auto *gauge = qobject_cast<const display::TA3nalogGauge *>(&w))
        texts << gauge->Settings().Caption;
    if (const auto *label = qobject_cast<const quadmeter::TVrLabel *>(&w))
        texts << label->Caption();
}

QStringList withoutEmpty(QStringList texts)
{
    texts.removeIf([](const QString &t) { return t.isEmpty(); });
    return texts;
}

} // namespace

QStringList WindowTexts(const QWidget &window)
{
    QStringList texts{window.windowTitle()};
    addControl(window, texts);
    // findChildren goes down through all levels but leaves out the window itself, hence the call
    // above. The window must be top-level, or the window() test below skips its children.
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        // Menus are walked with their actions, windows of their own (the trend) on their own.
        if (qobject_cast<const QMenu *>(w) || w->window() != &window)
            continue;
        addControl(*w, texts);
    }
    return withoutEmpty(texts);
}

QStringList MenuTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts << action->text();
    return withoutEmpty(texts);
}
