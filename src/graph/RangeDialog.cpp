/*
 * Runs a modal form with two spin boxes and returns their levels, or nullopt unless it is
 * accepted. The boxes hold levels from 0 to 255 in either mode; with a quantity, UnitBox changes
 * just how a level is written and read, so the caller gets levels either way.
 */
#include "graph/RangeDialog.h"

#include "core/Rule.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSpinBox>
#include <algorithm>

namespace {

// A level typed and shown as a value of the quantity.
class UnitBox : public QSpinBox {
  public:
    UnitBox(QWidget* parent, Quantity q, bool upper) : QSpinBox(parent), m_q(q), m_upper(upper) {}

  protected:
    QString textFromValue(int level) const override {
        // The upper end is shown as the start of the next level, so level 255 asks for the start
        // of level 256.
        return levelStartText(m_q, m_upper ? level + 1 : level);
    }
    int valueFromText(const QString& text) const override {
        const auto d = Decimal::parse(text);
        // Unfinished text such as "-" keeps the level the box already has.
        if (!d) return value();
        const int level = levelOf(m_q, d->value());
        // An upper end on a level's start ends the level before it.
        const bool onStart = levelStartText(m_q, level) == d->text();
        // The inverse of textFromValue: the start of level 101 typed as an upper end gives 100,
        // which is shown as that same start again. The clamp keeps an upper end on the start of
        // level 0 from becoming -1.
        return std::clamp(m_upper && onStart ? level - 1 : level, 0, 255);
    }
    QValidator::State validate(QString& text, int&) const override {
        static const QRegularExpression partial(QStringLiteral("^-?[0-9]*\\.?[0-9]*$"));
        if (Decimal::parse(text)) return QValidator::Acceptable;
        // Intermediate lets an empty box or a lone "-" stand while typing goes on.
        return partial.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
    }

  private:
    Quantity m_q;
    bool m_upper;
};

} // namespace

std::optional<std::pair<int, int>> askRange(QWidget* parent, int lower, int upper,
                                            std::optional<Quantity> units) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QApplication::applicationDisplayName());
    auto* form = new QFormLayout(&dialog);
    form->setSizeConstraint(QLayout::SetFixedSize); // as small as its two fields need
    auto field = [&](const QString& name, int value) {
        QSpinBox* box = units ? new UnitBox(&dialog, *units, name == QStringLiteral("上限"))
                              : new QSpinBox(&dialog);
        box->setObjectName(name);
        // Must come before setValue: a spin box starts with a maximum of 99 and would cut a higher
        // level down to it.
        box->setRange(0, 255);
        box->setValue(value);
        form->addRow(name, box);
        return box;
    };
    QSpinBox* lo = field(QStringLiteral("下限"), lower);
    QSpinBox* hi = field(QStringLiteral("上限"), upper);
    if (units) form->insertRow(0, new QLabel(QLatin1String(infoOf(*units).name), &dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    lo->selectAll();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The two ends are not put in order here; the sliders' Change handler raises the upper one
    // when it falls below the lower.
    return std::make_pair(lo->value(), hi->value());
}
