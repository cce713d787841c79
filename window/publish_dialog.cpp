/*
 * Builds the publishing form from suggested values and lets it close as accepted only with a
 * usable address and bench name. The accept button ends in the accept override, which reads the
 * trimmed fields through Choice, checks both, shows or clears the words under each, and stores the
 * broker URL only when neither has a problem. Cancelling skips the checks and leaves the stored
 * URL as it was.
 */
#include "window/publish_dialog.h"

#include "publish/lab_address.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace platform
{

namespace
{

// An empty text means the name is accepted, and accept relies on that. A new problem value
// therefore needs its own case with words here, or names with that problem would pass.
QString benchProblemText(mqtt::BenchNameProblem problem)
{
    switch (problem) {
    case mqtt::BenchNameProblem::None:
        break;
    case mqtt::BenchNameProblem::Empty:
        return PublishDialog::tr("Escriba un nombre para este puesto.");
    case mqtt::BenchNameProblem::TopicCharacter:
        return PublishDialog::tr("El nombre no puede llevar /, + ni #.");
    case mqtt::BenchNameProblem::ControlCharacter:
        return PublishDialog::tr("El nombre no puede llevar caracteres de control.");
    case mqtt::BenchNameProblem::TooLong:
        return PublishDialog::tr("El nombre es demasiado largo (%1 bytes como máximo).")
            .arg(mqtt::LongestBenchName);
    }
    return {};
}

// The words under a field, hidden while there are none; the field's description for assistive
// technology says the same.
void showProblem(QLineEdit *field, QLabel *words, const QString &problem)
{
    words->setText(problem);
    words->setVisible(!problem.isEmpty());
    field->setAccessibleDescription(problem);
}

// Starts hidden, so an empty problem takes no room in the grid until showProblem gives it words.
QLabel *problemLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(170, 0, 0));
    label->setPalette(palette);
    label->hide();
    return label;
}

} // namespace

PublishDialog::PublishDialog(const LabChoice &suggested, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Publicar en el laboratorio"));

    auto *addressLabel = new QLabel(tr("&Dirección del laboratorio:"), this);
    Address = new QLineEdit(suggested.address, this);
    Address->setAccessibleName(tr("Dirección del laboratorio"));
    Address->setPlaceholderText(tr("nombre del ordenador, nombre:puerto o mqtt://..."));
    // The buddy makes the letter marked with "&" in the label move the focus to this field.
    addressLabel->setBuddy(Address);
    AddressProblem = problemLabel(this);

    auto *benchLabel = new QLabel(tr("&Nombre de este puesto:"), this);
    Bench = new QLineEdit(suggested.bench, this);
    Bench->setAccessibleName(tr("Nombre de este puesto"));
    benchLabel->setBuddy(Bench);
    BenchProblem = problemLabel(this);

    Announce = new QCheckBox(tr("Anunciar a Home Assistant"), this);
    Announce->setChecked(suggested.announce);

    auto *buttons = new QDialogButtonBox(this);
    PublishButton = buttons->addButton(tr("Publicar"), QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton(tr("Cancelar"), QDialogButtonBox::RejectRole);
    PublishButton->setDefault(true);
    // The button box only signals the choice; the dialog closes when accept passes it on to
    // QDialog::accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &PublishDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PublishDialog::reject);

    auto *grid = new QGridLayout(this);
    grid->addWidget(addressLabel, 0, 0);
    grid->addWidget(Address, 0, 1);
    grid->addWidget(AddressProblem, 1, 1);
    grid->addWidget(benchLabel, 2, 0);
    grid->addWidget(Bench, 2, 1);
    grid->addWidget(BenchProblem, 3, 1);
    grid->addWidget(Announce, 4, 0, 1, 2);
    grid->addWidget(buttons, 5, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 300);
    // The dialog follows its layout's size hint, so it grows and shrinks as the problem words
    // appear and go, and the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    Address->setFocus();
}

LabChoice PublishDialog::Choice() const
{
    // accept checks these same trimmed texts, so a name of blanks alone counts as empty.
    return {Address->text().trimmed(), Bench->text().trimmed(), Announce->isChecked()};
}

void PublishDialog::accept()
{
    const LabChoice choice = Choice();
    // The name is checked first because the URL is built from it. With a refused name the address
    // is tried with "x" instead, and that URL is never stored, since the name's problem returns
    // before url_ is set.
    const QString benchProblem = benchProblemText(mqtt::CheckBenchName(choice.bench));
    QString addressProblem;
    mqtt::BrokerUrlParse parsed;
    if (choice.address.isEmpty()) {
        addressProblem = tr("Escriba la dirección del laboratorio.");
    } else {
        // The address is judged on its own, whatever the name.
        parsed = mqtt::LabBrokerUrl(choice.address,
                                    benchProblem.isEmpty() ? choice.bench : QStringLiteral("x"));
        if (!parsed.url)
            addressProblem = tr("No es una dirección del laboratorio: escriba el nombre del "
                                "ordenador, nombre:puerto o mqtt://nombre:puerto/lab.");
    }
    // Both fields are updated before any return, so the user sees both problems at once and words
    // from an earlier try are cleared. With an empty address and a refused name, both messages
    // show and the focus goes to the address, the upper field.
    showProblem(Address, AddressProblem, addressProblem);
    showProblem(Bench, BenchProblem, benchProblem);
    if (!addressProblem.isEmpty()) {
        Address->setFocus();
        return;
    }
    if (!benchProblem.isEmpty()) {
        Bench->setFocus();
        return;
    }
    // parsed.url holds a value here: an empty address or a failed parse has set addressProblem and
    // returned above.
    url_ = *parsed.url;
    QDialog::accept();
}

} // namespace platform
