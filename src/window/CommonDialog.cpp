#include "window/CommonDialog.h"

#include <QFileDialog>

QStringList CommonDialog::qtNameFilters() const {
    QStringList out;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.trimmed());
    }
    return out;
}

bool CommonDialog::ShowOpen(QWidget* parent) {
    QStringList chosen;
    if (scriptedAnswer) {
        chosen = scriptedAnswer(*this);
    } else {
        QFileDialog dialog(parent);
        // Qt's own dialog looks alike on every platform and takes a typed path.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((Flags & cdlOFNAllowMultiselect) ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
        const QStringList filters = qtNameFilters();
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        if (!FileName.isEmpty()) dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedFiles();
    }
    if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
    FileName = chosen.first();
    return true;
}
