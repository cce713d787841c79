#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QMenu;
class QWidget;

namespace platform
{

// Opens a window's context menu the ways a desktop user expects: a right click anywhere on the
// window (a text field keeps its own editing menu for the mouse), the keyboard's menu key and
// Shift+F10 wherever the focus is, whether the system reports them as keys or as a request for
// a menu. Keyboard menus open at the focused control. Before it opens, the menu's owner hears
// which control it was asked for on, so that it can offer what concerns that control.
class ContextMenuKeys : public QObject
{
    Q_OBJECT
  public:
    // Watches window and its controls as they are now; opens menu, which the window owns.
    ContextMenuKeys(QWidget *window, QMenu *menu);

    // Opens the menu at a point on the screen, for the control there (nothing while it is open
    // already: a platform may report the menu key both as a key and as a context-menu request).
    void OpenAt(const QPoint &globalPos);
    // Opens the menu at the focused control, or the window's middle, for that control.
    void OpenAtFocus();

  signals:
    // The menu is about to open for target: the control under the pointer, the focused one
    // from the keyboard, or the window itself where there is none.
    void Opening(QWidget *target);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void open(const QPoint &globalPos, QWidget *target);

    QWidget *window_;
    QMenu *menu_;
};

} // namespace platform
