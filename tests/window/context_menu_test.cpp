#include "tests/support/event_wait.h"
#include "tests/support/record_file.h"
#include "tests/window/window_menu_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace
{

template <class Form> class ContextMenu : public WindowMenuFixture<Form>
{
  protected:
    QWindow *window() { return this->form->windowHandle(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Through the window system's door, where shortcuts are looked up, as a real key.
        QTest::keyClick(window(), key, modifiers);
    }
    void pressInMenu(Qt::Key key) { QTest::keyClick(&this->menu(), key); }
    QPoint centreOf(QWidget *control)
    {
        return control->mapTo(this->form.get(), control->rect().center());
    }
};

TYPED_TEST_SUITE(ContextMenu, MeterForms, MeterFormNames);

// Right click anywhere outside the port's text, and the menu key or Shift+F10 wherever the focus
// is; Escape closes the menu.
TYPED_TEST(ContextMenu, OpensFromTheMouseAndTheKeyboard)
{
    auto &f = *this->form;
    struct Way {
        const char *name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"right click on the gauge",
         [&] {
             QTest::mouseClick(this->window(), Qt::RightButton, {}, this->centreOf(f.instrumento1));
         }},
        {"right click on the button",
         [&] { QTest::mouseClick(this->window(), Qt::RightButton, {}, this->centreOf(f.Boton1)); }},
        {"Shift+F10 in the port list",
         [&] {
             f.Puerto->setFocus();
             this->press(Qt::Key_F10, Qt::ShiftModifier);
         }},
        {"menu key in the port list",
         [&] {
             f.Puerto->setFocus();
             this->press(Qt::Key_Menu);
         }},
        {"the system's keyboard menu request in the port list",
         [&] {
             // What the window system sends for the menu key, delivered as Qt delivers it: to
             // the focused control (the port list, which hands it to its text field).
             f.Puerto->setFocus();
             QWidget *focus = QApplication::focusWidget();
             QContextMenuEvent request(QContextMenuEvent::Keyboard, focus->rect().center(),
                                       focus->mapToGlobal(focus->rect().center()));
             QApplication::sendEvent(focus, &request);
         }},
        {"menu key on the button",
         [&] {
             f.Boton1->setEnabled(true);
             f.Boton1->setFocus();
             this->press(Qt::Key_Menu);
         }},
    };
    for (const Way &way : ways) {
        way.open();
        ASSERT_TRUE(this->menu().isVisible()) << way.name;
        EXPECT_EQ(QApplication::activePopupWidget(), &this->menu()) << way.name;
        this->pressInMenu(Qt::Key_Escape);
        EXPECT_FALSE(this->menu().isVisible()) << way.name;
    }
}

// The mouse in the port's text field gets the field's own editing menu, not the window's.
TYPED_TEST(ContextMenu, PortTextKeepsItsEditingMenuForTheMouse)
{
    QLineEdit *field = this->form->Puerto->lineEdit();
    QTest::mouseClick(this->window(), Qt::RightButton, {}, this->centreOf(field));
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup, &this->menu());
    EXPECT_FALSE(this->menu().isVisible());
    popup->close();
}

// A user without a mouse: the port list, then the button (the only stops, in that order);
// picking a port and connecting; recording from the menu and stopping it.
TYPED_TEST(ContextMenu, KeyboardAloneConnectsRecordsAndStops)
{
    auto &f = *this->form;
    const QString path = this->user.Folder(QStringLiteral("Labs")) + QStringLiteral("/run.csv");
    this->answerDialogWith(path);

    f.Puerto->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.Puerto);
    this->press(Qt::Key_Down); // COM1 picked from the list
    EXPECT_EQ(f.PuertoCom->PortNum(), 1);
    ASSERT_TRUE(f.Boton1->isEnabled());
    this->press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.Boton1);
    this->press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.Puerto);
    this->press(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), f.Boton1);
    this->press(Qt::Key_Space);
    ASSERT_EQ(f.Connected, 1);

    // "Ver tendencia", then "Grabar lecturas...".
    this->press(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(this->menu().isVisible());
    this->pressInMenu(Qt::Key_Down);
    this->pressInMenu(Qt::Key_Down);
    ASSERT_EQ(this->menu().activeAction(), this->menu().Record);
    this->pressInMenu(Qt::Key_Return);
    ASSERT_EQ(this->suggestions.size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return RecordFileReadings(path).size() >= 2; }));

    // "Ver tendencia", then "Dejar de grabar (run.csv)": recording again is not offered.
    this->press(Qt::Key_Menu);
    ASSERT_TRUE(this->menu().isVisible());
    this->pressInMenu(Qt::Key_Down);
    this->pressInMenu(Qt::Key_Down);
    ASSERT_EQ(this->menu().activeAction(), this->menu().StopRecording);
    EXPECT_EQ(this->menu().StopRecording->text(), QStringLiteral("Dejar de grabar (run.csv)"));
    this->pressInMenu(Qt::Key_Return);
    EXPECT_FALSE(this->menu().isVisible());
    EXPECT_FALSE(this->menu().StopRecording->isEnabled());
    EXPECT_TRUE(this->menu().Record->isEnabled());
}

} // namespace
