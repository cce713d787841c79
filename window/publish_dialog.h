#pragma once

#include "publish/broker_url.h"
#include "window/lab_choice.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform
{

// "Publicar en el laboratorio": asks for the lab's address and this bench's name, and whether
// Home Assistant is told of the inputs. "Publicar" takes them only when they make a broker URL
// and a bench name the lab takes; otherwise the dialog stays, with the reason under the field
// (and as the field's accessible description) and the focus in it.
class PublishDialog : public QDialog
{
    Q_OBJECT
  public:
    PublishDialog(const LabChoice &suggested, QWidget *parent);

    QLineEdit *Address = nullptr;
    QLabel *AddressProblem = nullptr;
    QLineEdit *Bench = nullptr;
    QLabel *BenchProblem = nullptr;
    QCheckBox *Announce = nullptr;
    QPushButton *PublishButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Once accepted: what the user chose (blanks round the texts taken off), and the broker URL
    // it makes.
    LabChoice Choice() const;
    const mqtt::BrokerUrl &Url() const { return url_; }

    void accept() override;

  private:
    mqtt::BrokerUrl url_;
};

} // namespace platform
