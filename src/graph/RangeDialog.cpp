/*
 * Builds a modal form with two number fields and OK and Cancel, runs it, and returns what the
 * fields hold once it is accepted. The pair comes back in field order and is not sorted, so the
 * first number may be the larger; the caller's sliders settle that.
 */
#include "graph/RangeDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

std::optional<std::pair<int, int>> askRange(QWidget* parent, int lower, int upper) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QApplication::applicationDisplayName());
    auto* form = new QFormLayout(&dialog);
    form->setSizeConstraint(QLayout::SetFixedSize); // as small as its two fields need
    auto field = [&](const QString& name, int value) {
        auto* box = new QSpinBox(&dialog);
        box->setObjectName(name);
        // The range is set before the value: a spin box starts out at 0 to 99 and would cut 255
        // down to 99.
        box->setRange(0, 255);
        box->setValue(value);
        form->addRow(name, box);
        return box;
    };
    QSpinBox* lo = field(QStringLiteral("下限"), lower);
    QSpinBox* hi = field(QStringLiteral("上限"), upper);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    lo->selectAll();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return std::make_pair(lo->value(), hi->value());
}
