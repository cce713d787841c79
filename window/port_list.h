#pragma once

#include <QComboBox>

#include <functional>

namespace platform
{

// The port drop-down: "COM1" to "COM9" with an editable text field. It reports one change
// notice for a pick and for every edit the user types, and shows, as each item's tooltip, the
// device that item stands for at the moment the list is opened.
class TPortList : public QComboBox
{
    Q_OBJECT
  public:
    explicit TPortList(QWidget *parent = nullptr);

    // The picked item, 0 for "COM1"; -1 when the text names no item of the list.
    int ItemIndex() const;

    // Describes the devices behind ports 1..count for the tooltips, all from one look at the
    // system.
    using Describer = std::function<QStringList(int count)>;
    void SetDeviceDescriber(Describer describe);

    // Picks item index as the user does with the mouse, change notice included.
    void Pick(int index);

    // Opening the list first refreshes its tooltips.
    void showPopup() override;

  signals:
    void Change();

  private:
    void refreshTooltips();

    Describer describe_;
};

} // namespace platform
