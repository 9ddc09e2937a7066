#include "window/CommonDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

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

// The size, type and date columns as a Japanese desktop shows them, under any
// locale: Qt takes sizes and dates from the system's locale, and has no Japanese
// name for a folder.
class JapaneseColumns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == 0)
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale ja(QLocale::Japanese, QLocale::Japan);
        switch (index.column()) {
        case 1: // whole kilobytes, rounded up, as the classic dialog counts them
            if (info.isDir()) return QString();
            return QStringLiteral("%1 KB").arg(ja.toString((info.size() + 1023) / 1024));
        case 2:
            if (info.isDir()) return QStringLiteral("フォルダー");
            return QIdentityProxyModel::data(index, role).toString().trimmed();
        case 3:
            return ja.toString(info.lastModified(), QStringLiteral("yyyy/MM/dd HH:mm"));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

// "description|patterns|..." as Qt's "description (*.a *.b)".
QStringList qtFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.trimmed());
    }
    return out;
}
} // namespace

QStringList CommonDialog::qtNameFilters() const {
    return qtFilters(Filter) + qtFilters(MoreFilters);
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
        dialog.setProxyModel(new JapaneseColumns(&dialog));
        // Each column as wide as what it shows; the name takes the rest.
        if (auto* details = dialog.findChild<QTreeView*>()) {
            QHeaderView* header = details->header();
            header->setStretchLastSection(false);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
            for (int column = 1; column < 4; ++column)
                header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
        if (!FileName.isEmpty()) dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.chosen;
    }
    if (chosen.isEmpty() || chosen.first().isEmpty()) return false;
    FileName = chosen.first();
    return true;
}
