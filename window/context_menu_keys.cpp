#include "window/context_menu_keys.h"

#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace platform
{

ContextMenuKeys::ContextMenuKeys(QWidget *window, QMenu *menu)
    : QObject(window), window_(window), menu_(menu)
{
    for (const QKeySequence &keys :
         {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto *shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &ContextMenuKeys::OpenAtFocus);
    }
    // Controls that have no menu of their own pass a right click on to the window; a greyed
    // control keeps it (Qt stops there), so every control is watched.
    window->installEventFilter(this);
    for (QWidget *control : window->findChildren<QWidget *>())
        control->installEventFilter(this);
}

bool ContextMenuKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ContextMenu)
        return false;
    const auto *request = static_cast<QContextMenuEvent *>(event);
    const auto *control = static_cast<QWidget *>(watched);
    // The keyboard asks for the window's menu wherever the focus is (the port list would hand
    // it to its text field's editing menu).
    if (request->reason() == QContextMenuEvent::Keyboard) {
        OpenAtFocus();
        return true;
    }
    // The mouse gets a control's own menu (the port's text field has one), else the window's.
    if (control == window_ || !control->isEnabled()) {
        OpenAt(request->globalPos());
        return true;
    }
    return false;
}

void ContextMenuKeys::OpenAt(const QPoint &globalPos)
{
    QWidget *control = window_->childAt(window_->mapFromGlobal(globalPos));
    open(globalPos, control ? control : window_);
}

void ContextMenuKeys::OpenAtFocus()
{
    QWidget *focus = window_->focusWidget();
    QWidget *at = focus && focus->isVisible() ? focus : window_;
    open(at->mapToGlobal(at->rect().center()), at);
}

void ContextMenuKeys::open(const QPoint &globalPos, QWidget *target)
{
    if (menu_->isVisible())
        return;
    emit Opening(target);
    menu_->popup(globalPos);
}

} // namespace platform
