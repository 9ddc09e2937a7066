#pragma once
// 「縮尺」: the scale from a known area of the picture (or of the rectangle), from
// a line of known length, or from a reference object of known area in every
// picture; and the unit areas are shown in.

#include "core/Scale.h"

#include <QDialog>
#include <QImage>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What the dialog works from: the picture as it is now and the rectangle.
struct ScaleContext {
    QImage picture;
    std::optional<QRect> rect; // corners ordered, right and bottom outside, clipped
};

// The dialog's entries, kept by the window between openings.
struct ScaleEntries {
    int way = 0;                                   // 0 known area, 1 known length, 2 reference
    QString area, areaUnit = QStringLiteral("m2"); // no number until one is typed
    bool overRect = false;
    QString linePixels, length, lengthUnit = QStringLiteral("cm");
    QString rule = QStringLiteral("R > 200 and G < 60"), refArea, refUnit = QStringLiteral("cm2");
    QString shownUnit; // empty: the known area's own
};

class ScaleDialog : public QDialog {
  public:
    enum class Outcome { Cancelled, Set, Cleared, DrawLine };

    ScaleDialog(QWidget* parent, ScaleContext context, const ScaleEntries& entries, bool scaleSet);

    // The scale the entries give; none, with the reason in readBack, while they
    // cannot be read.
    std::optional<ScaleSource> source() const { return m_source; }
    ScaleEntries entries() const;
    // This picture's reference as the entries find it, to be framed; none without one.
    std::optional<QRect> referenceBox() const { return m_referenceBox; }
    Outcome outcome() const { return m_outcome; }

    QRadioButton* byArea = nullptr;
    QRadioButton* byLength = nullptr;
    QRadioButton* byReference = nullptr;
    QLineEdit* areaValue = nullptr;
    QComboBox* areaUnit = nullptr;
    QComboBox* areaOver = nullptr; // the whole picture, or the rectangle
    QLineEdit* linePixels = nullptr;
    QPushButton* drawLine = nullptr;
    QLineEdit* lengthValue = nullptr;
    QComboBox* lengthUnit = nullptr;
    QLineEdit* referenceRule = nullptr;
    QLineEdit* referenceArea = nullptr;
    QComboBox* referenceUnit = nullptr;
    QComboBox* shownUnit = nullptr;
    QLabel* readBack = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* clear = nullptr;

  private:
    void reread();
    void finish(Outcome outcome);
    ScaleContext m_context;
    std::optional<ScaleSource> m_source;
    std::optional<QRect> m_referenceBox;
    QString m_compiledText; // the reference's rule as last compiled
    std::shared_ptr<const RuleTable> m_compiled;
    Outcome m_outcome = Outcome::Cancelled;
};
