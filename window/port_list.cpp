#include "window/port_list.h"

#include "serial/port_names.h"

#include <QLineEdit>

namespace platform
{

TPortList::TPortList(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // Typed text is a port name to use, never a new item for the list.
    setInsertPolicy(QComboBox::NoInsert);
    for (int n = 1; n <= ListedPorts; ++n)
        addItem(QStringLiteral("COM%1").arg(n));
    setCurrentIndex(-1);
    connect(this, &QComboBox::activated, this, &TPortList::Change);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        // Typing takes the selection away from the item picked before; text that spells an item
        // exactly selects that item, so typing "COM3" means COM3.
        const int match = findText(currentText().trimmed(), Qt::MatchFixedString);
        const QString text = currentText();
        const int cursor = lineEdit()->cursorPosition();
        if (match != currentIndex()) {
            setCurrentIndex(match);
            setEditText(text);
            lineEdit()->setCursorPosition(cursor);
        }
        emit Change();
    });
}

int TPortList::ItemIndex() const
{
    const int index = currentIndex();
    if (index >= 0 && itemText(index).compare(currentText(), Qt::CaseInsensitive) != 0)
        return -1;
    return index;
}

void TPortList::SetDeviceDescriber(Describer describe)
{
    // Looking at the system takes a while; the tooltips are only seen in the open list.
    describe_ = std::move(describe);
}

void TPortList::Pick(int index)
{
    setCurrentIndex(index);
    emit activated(index);
}

void TPortList::showPopup()
{
    refreshTooltips();
    QComboBox::showPopup();
}

void TPortList::refreshTooltips()
{
    if (!describe_)
        return;
    const QStringList descriptions = describe_(count());
    for (int i = 0; i < count() && i < descriptions.size(); ++i)
        setItemData(i, descriptions.at(i), Qt::ToolTipRole);
}

} // namespace platform
