#pragma once
// The file-open dialog component: Flags and Filter in, ShowOpen, FileName out.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class CommonDialog {
  public:
    static constexpr long cdlOFNAllowMultiselect = 0x200;
    static constexpr long cdlOFNExplorer = 0x80000;

    long Flags = 0;
    QString Filter; // "description|patterns|..." with patterns joined by ';'
    QString FileName;

    // Shows the modal dialog; true when the user chose a file (the first of
    // several becomes FileName), false on a cancel, FileName then unchanged.
    bool ShowOpen(QWidget* parent);

    // Filter as Qt's dialog takes it: "description (*.a *.b)".
    QStringList qtNameFilters() const;
    // Offered after Filter's entries, whose first stays the default: the same
    // "description|patterns|" form.
    QString MoreFilters;

    // Answers ShowOpen instead of a real dialog (scripted sessions): the chosen
    // files, or an empty list for a cancel.
    std::function<QStringList(const CommonDialog&)> scriptedAnswer;
};
