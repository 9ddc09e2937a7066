/*
 * Builds the dialog that turns one of three known measures into a pixel scale: an area, a line's
 * length, or a reference object found by a colour rule. An edit of an entry runs reread(), which
 * takes the fields through entries(), derives the source and the reference's box from nothing, and
 * shows either the scale or the reason there is none. OK is enabled only while a source stands.
 * OK, clearing and line drawing all end in finish(), so an accepted dialog has to be told apart by
 * its outcome.
 */
#include "measure/ScaleDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// Each item shows the unit's display form but carries its name as data; entries() stores that name
// and reread() looks the unit up by it.
QComboBox* areaUnitBox(QWidget* parent, const QString& chosen, bool withOwn) {
    auto* box = new QComboBox(parent);
    if (withOwn) box->addItem(QStringLiteral("（面積の単位のまま）"), QString());
    for (const AreaUnit& u : areaUnits())
        box->addItem(QString::fromUtf8(u.shown), QLatin1String(u.name));
    // findData() gives -1 for a name not in the list, and the max turns that into the first item,
    // so a box with items has one selected.
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
    return box;
}

QComboBox* lengthUnitBox(QWidget* parent, const QString& chosen) {
    auto* box = new QComboBox(parent);
    for (const LengthUnit& u : lengthUnits())
        box->addItem(QLatin1String(u.name), QLatin1String(u.name));
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
    return box;
}

// A positive finite number, as typed; full-width digits are not numbers here.
std::optional<double> positive(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !(v > 0) || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString scaleWords(const PixelScale& s) {
    return QStringLiteral("%1 px/%2").arg(fourDigits(s.pixelsPerUnit), QLatin1String(s.unit.name));
}
} // namespace

ScaleDialog::ScaleDialog(QWidget* parent, ScaleContext context, const ScaleEntries& e,
                         bool scaleSet)
    : QDialog(parent), m_context(std::move(context)) {
    setWindowTitle(QStringLiteral("縮尺"));
    auto* layout = new QVBoxLayout(this);
    // Each way's entries in a row under its button, set in from the left.
    auto row = [&](std::initializer_list<QWidget*> widgets) {
        auto* r = new QHBoxLayout;
        r->addSpacing(24);
        for (QWidget* w : widgets) r->addWidget(w);
        layout->addLayout(r);
    };
    auto words = [this](const QString& text) { return new QLabel(text, this); };

    // The three radio buttons share this dialog as their parent, which makes them exclusive of
    // each other.
    byArea = new QRadioButton(QStringLiteral("面積が分かっている"), this);
    areaOver = new QComboBox(this);
    areaOver->addItem(QStringLiteral("画像全体"));
    // The selection is offered only when there is one; entries() relies on it being index 1.
    if (m_context.rect) areaOver->addItem(QStringLiteral("選択範囲"));
    // A remembered choice of the selection falls back to the whole picture when nothing is
    // selected now.
    areaOver->setCurrentIndex(e.overRect && m_context.rect ? 1 : 0);
    areaValue = new QLineEdit(e.area, this);
    areaUnit = areaUnitBox(this, e.areaUnit, false);
    layout->addWidget(byArea);
    row({areaOver, words(QStringLiteral("の面積")), areaValue, areaUnit});

    byLength = new QRadioButton(QStringLiteral("長さが分かっている線"), this);
    drawLine = new QPushButton(QStringLiteral("画像に線を引く"), this);
    drawLine->setMinimumWidth(drawLine->sizeHint().width());
    linePixels = new QLineEdit(e.linePixels, this);
    lengthValue = new QLineEdit(e.length, this);
    lengthUnit = lengthUnitBox(this, e.lengthUnit);
    layout->addWidget(byLength);
    row({drawLine, linePixels, words(QStringLiteral("画素 ＝")), lengthValue, lengthUnit});

    byReference = new QRadioButton(QStringLiteral("どの画像にも写っている基準物"), this);
    referenceRule = new QLineEdit(e.rule, this);
    referenceArea = new QLineEdit(e.refArea, this);
    referenceUnit = areaUnitBox(this, e.refUnit, false);
    layout->addWidget(byReference);
    row({words(QStringLiteral("色の規則")), referenceRule});
    row({words(QStringLiteral("面積")), referenceArea, referenceUnit});
    layout->addSpacing(8);

    auto* shownRow = new QHBoxLayout;
    shownRow->addWidget(new QLabel(QStringLiteral("面積を表す単位"), this));
    shownUnit = areaUnitBox(this, e.shownUnit, true);
    shownRow->addWidget(shownUnit);
    shownRow->addStretch();
    layout->addLayout(shownRow);
    readBack = new QLabel(this);
    readBack->setWordWrap(true);
    readBack->setMinimumWidth(360);
    layout->addWidget(readBack);

    auto* buttons = new QDialogButtonBox(this);
    ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true); // Return in a field is OK
    clear = buttons->addButton(QStringLiteral("縮尺を消す"), QDialogButtonBox::DestructiveRole);
    clear->setEnabled(scaleSet);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    (e.way == 2 ? byReference : e.way == 1 ? byLength : byArea)->setChecked(true);
    // Signals are connected only after the fields hold their starting values, so filling them
    // causes no rereads; the call at the end does the first one.
    connect(ok, &QPushButton::clicked, this, [this] { finish(Outcome::Set); });
    connect(clear, &QPushButton::clicked, this, [this] { finish(Outcome::Cleared); });
    connect(drawLine, &QPushButton::clicked, this, [this] { finish(Outcome::DrawLine); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Changing the way toggles two buttons, one off and one on, so reread() runs twice; it starts
    // afresh each time, so the last run decides.
    for (QRadioButton* r : {byArea, byLength, byReference})
        connect(r, &QRadioButton::toggled, this, &ScaleDialog::reread);
    for (QLineEdit* l : {areaValue, linePixels, lengthValue, referenceRule, referenceArea})
        connect(l, &QLineEdit::textChanged, this, &ScaleDialog::reread);
    for (QComboBox* c : {areaOver, areaUnit, lengthUnit, referenceUnit, shownUnit})
        connect(c, &QComboBox::currentIndexChanged, this, &ScaleDialog::reread);
    reread();
}

// Reads the fields of all three ways, not just the chosen one's, as typed and unchecked, so a
// dialog opened with the result shows the same entries again.
ScaleEntries ScaleDialog::entries() const {
    ScaleEntries e;
    e.way = byReference->isChecked() ? 2 : byLength->isChecked() ? 1 : 0;
    e.area = areaValue->text();
    e.areaUnit = areaUnit->currentData().toString();
    e.overRect = areaOver->currentIndex() == 1;
    e.linePixels = linePixels->text();
    e.length = lengthValue->text();
    e.lengthUnit = lengthUnit->currentData().toString();
    e.rule = referenceRule->text();
    e.refArea = referenceArea->text();
    e.refUnit = referenceUnit->currentData().toString();
    e.shownUnit = shownUnit->currentData().toString();
    return e;
}

// The outcome is stored before accept(), because accept() is what closes the dialog.
void ScaleDialog::finish(Outcome outcome) {
    m_outcome = outcome;
    accept();
}

// The entries read anew: the scale they give, or why they give none.
void ScaleDialog::reread() {
    const ScaleEntries e = entries();
    for (QWidget* w : std::initializer_list<QWidget*>{areaOver, areaValue, areaUnit})
        w->setEnabled(e.way == 0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{drawLine, linePixels, lengthValue, lengthUnit})
        w->setEnabled(e.way == 1);
    for (QWidget* w : std::initializer_list<QWidget*>{referenceRule, referenceArea, referenceUnit})
        w->setEnabled(e.way == 2);
    // Cleared first so that a reading that fails cannot leave the source or box of earlier entries
    // behind.
    m_source.reset();
    m_referenceBox.reset();
    ScaleSource s;
    QString words;
    // Empty when the name finds no unit; each way below then takes the area unit of its own
    // measure.
    const auto shown = areaUnitNamed(e.shownUnit);
    if (e.way == 0) {
        const auto v = positive(e.area);
        // Only the part of the selection inside the picture counts: 100 columns starting at x =
        // 950 in a picture 1000 wide leave 50.
        const QRect over = e.overRect && m_context.rect ? *m_context.rect & m_context.picture.rect()
                                                        : m_context.picture.rect();
        // Converted before multiplying, since an int product can overflow: 50000 × 50000 is
        // 2,500,000,000, above the int limit of 2,147,483,647.
        const double pixels = double(over.width()) * over.height();
        if (!v) {
            words = QStringLiteral("面積を正の数で書いてください");
        } else if (!(pixels > 0)) {
            // A selection wholly outside the picture intersects to an empty rectangle, giving 0
            // pixels.
            words = QStringLiteral("範囲に画素がありません");
        } else {
            // Dereferenced without a test, so areaUnitNamed() has to know every name that
            // areaUnitBox() lists.
            const AreaValue known{*v, *areaUnitNamed(e.areaUnit)};
            s.given = scaleFromArea(pixels, known);
            s.areaUnit = shown ? *shown : known.unit;
            words = QStringLiteral("縮尺：%1（%2×%3 画素が %4 %5）")
                        .arg(scaleWords(*s.given))
                        .arg(over.width())
                        .arg(over.height())
                        .arg(e.area.trimmed(), QString::fromUtf8(known.unit.shown));
        }
    } else if (e.way == 1) {
        // Both are read at once, but missing pixels are reported first, so the user is asked for
        // one thing at a time.
        const auto px = positive(e.linePixels), len = positive(e.length);
        if (!px)
            words = QStringLiteral("線の長さ（画素）を書くか、画像に線を引いてください");
        else if (!len)
            words = QStringLiteral("線の実際の長さを正の数で書いてください");
        else {
            s.given = scaleFromLength(*px, *len, *lengthUnitNamed(e.lengthUnit));
            s.areaUnit = shown ? *shown : squareOf(s.given->unit);
            words = QStringLiteral("縮尺：%1").arg(scaleWords(*s.given));
        }
    } else {
        QString why;
        const auto rule = Rule::parse(e.rule, &why);
        const auto v = positive(e.refArea);
        if (!rule || rule->conditions.empty()) {
            // The text between the quotes at the start of the parser's message is shown as the
            // unreadable part; a message of another form gets the general prompt instead.
            static const QRegularExpression part(QStringLiteral("^in '(.*)': "));
            const auto m = part.match(why);
            words = m.hasMatch() ? QStringLiteral("「%1」が読めません").arg(m.captured(1))
                                 : QStringLiteral("基準物の色の規則を書いてください");
        } else if (!v) {
            words = QStringLiteral("基準物の面積を正の数で書いてください");
        } else {
            if (e.rule != m_compiledText) { // compiled once a rule, not once a keystroke
                m_compiled = RuleTable::compile(*rule);
                m_compiledText = e.rule;
            }
            // s.given stays unset here: the source carries the compiled rule and the known area,
            // and the scale is worked out from a picture.
            s.reference = m_compiled;
            s.referenceArea = AreaValue{*v, *areaUnitNamed(e.refUnit)};
            s.areaUnit = shown ? *shown : s.referenceArea->unit;
            // This picture's reference, as the next scan will find it.
            const PictureScale here = scaleOfPicture(m_context.picture, s, std::nullopt);
            // Taken before the faults are looked at, so a box is kept whenever a reference is
            // reported, even along with a fault. The branches below choose only the words and
            // leave s as it is.
            if (here.reference) m_referenceBox = here.reference->box;
            if (here.fault == ScaleFault::NoReference)
                words = QStringLiteral("この画像には基準物が見つかりません");
            else if (here.fault == ScaleFault::ReferenceOnEdge)
                words = QStringLiteral("この画像の基準物は端に接しています（縮尺になりません）");
            else
                words = QStringLiteral("この画像の基準物：%1 画素、縮尺 %2%3")
                            .arg(here.reference->pixels)
                            .arg(scaleWords(*here.scale))
                            .arg(here.thin ? QStringLiteral("（細長く、当てになりません）")
                                           : QString());
        }
    }
    if (s.any()) m_source = s;
    readBack->setText(words);
    // Only OK depends on a valid source; drawing a line stays possible while the length entries
    // are still incomplete.
    ok->setEnabled(bool(m_source));
}
