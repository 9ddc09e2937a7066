#include "window/CommonDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
// Qt's dialog, less its own checks: like the classic one with these flags it
// makes no existence check and no message, so a typed name comes back as typed.
class OpenDialog : public QFileDialog {
  public:
    using QFileDialog::QFileDialog;
    QStringList chosen;

  protected:
    void accept() override {
        const QStringList files = selectedFiles();
        if (files.isEmpty()) return;
        // A folder is still opened in the dialog.
        if (files.size() == 1 && QFileInfo(files.first()).isDir()) return QFileDialog::accept();
        chosen = files;
        QDialog::accept();
    }
};
} // namespace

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
        OpenDialog dialog(parent);
        // Qt's own dialog looks alike on every platform and takes a typed path.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((Flags & cdlOFNAllowMultiselect) ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
        const QStringList filters = qtNameFilters();
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        if (!FileName.isEmpty()) dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.chosen;
    }
    if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
    FileName = chosen.first();
    return true;
}
