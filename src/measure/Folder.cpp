// A folder, or several files, dropped on the window: every picture measured in
// the background with the window's settings (its recipe, read as pixanta-measure
// reads one), row by row into 「測定結果」, whose rows are Ctrl+C's.

#include "core/Record.h"
#include "measure/FolderRun.h"
#include "measure/Reasons.h"
#include "window/ResultsWindow.h"
#include "window/frm1.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>

namespace {

const QString kError = QStringLiteral("エラー");
const QString kWarning = QStringLiteral("警告");
const QString kAnd = QStringLiteral("；"); // two reasons in one cell

int columnOf(const QTableWidget* table, const QString& name) {
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->horizontalHeaderItem(c)->text() == name) return c;
    return -1;
}

// The record a scan of the file in the window would leave, as Ctrl+C copies it.
ScanRecord recordOf(const FileResult& r, const Options& o, std::pair<int, int> sliders) {
    ScanRecord s;
    s.source = QFileInfo(QFile::decodeName(r.path)).fileName();
    s.width = r.width, s.height = r.height;
    s.channel = o.channel;
    std::tie(s.kara, s.made) = sliders; // with a rule, its first quantity's levels
    if (o.rect) {
        const TallyArea in = clipArea(o.rect->left(), o.rect->top(), o.rect->width(),
                                      o.rect->height(), r.width, r.height);
        s.rect = QRect(in.left, in.top, in.right - in.left, in.bottom - in.top);
    }
    auto counts = [&](const Histogram256& hist, const std::vector<RuleCount>& rules) {
        if (o.rule)
            return std::tuple(double(rules.front().meets), double(rules.front().total),
                              rules.front().noValue);
        const Folded f = fold(hist, s.kara, s.made);
        return std::tuple(f.kazu, f.ten, std::uint64_t(0));
    };
    if (o.rule) s.rule = o.rule->text(), s.ruleQuantity = o.rule->conditions.front().q;
    if (o.quantity && o.autoCut != Options::Auto::None) { // a quantity cut for each picture
        const int cut = r.cut ? r.cut->level : 256;
        s.ruleQuantity = *o.quantity;
        s.rule = Rule{{},
                      {{*o.quantity,
                        Condition::Op::GreaterEq,
                        *Decimal::parse(levelStartText(*o.quantity, cut)),
                        {}}},
                      false}
                     .text();
        s.kara = std::min(cut, 255), s.made = 255;
        s.hist = r.hist;
        const CutCount n = countFromCut(r.hist, r.noValue, r.cut);
        s.kazu = double(n.above), s.ten = double(n.all);
    } else {
        if (r.regions.empty()) std::tie(s.kazu, s.ten, s.noValue) = counts(r.hist, r.rules);
        s.hist = r.hist;
        for (const RegionCount& g : r.regions) {
            const auto [kazu, ten, none] = counts(g.hist, g.rules);
            s.regions.push_back({g.name, kazu, ten, none});
        }
    }
    if (o.areas()) {
        s.scaled = PictureScale{r.scale, r.reference, r.fault, r.thin};
        ScaleSource unit;
        unit.given = o.scale, unit.knownArea = o.knownArea, unit.referenceArea = o.referenceArea;
        unit.areaUnit = o.areaUnit;
        s.areaUnit = areaUnitOf(unit);
    }
    return s;
}

// The rows of Ctrl+C without their header, split into cells.
QList<QStringList> cellsOf(const QString& table) {
    QList<QStringList> rows;
    const QStringList lines = table.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) rows << lines[i].split(QLatin1Char('\t'));
    return rows;
}

// The table's columns: Ctrl+C's, with エラー when Ctrl+C has none, and with a
// reference 警告, its doubts (a thin one, one far from the run's median size).
QStringList headerOf(const ScanRecord& t, bool reference) {
    QStringList h = resultTable(t).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('\t'));
    if (!h.contains(kError)) h << kError;
    if (reference) h << kWarning;
    return h;
}

ScanRecord templateOf(const Options& o) {
    ScanRecord t;
    if (o.rule) t.rule = o.rule->text();
    if (o.quantity && o.autoCut != Options::Auto::None) // a rule's columns, as its rows have
        t.rule = QStringLiteral("cut"), t.ruleQuantity = *o.quantity;
    if (o.regional()) t.regions.push_back({});
    if (o.areas())
        t.scaled = PictureScale{PixelScale{}, {}, ScaleFault::None, false}; // its columns
    return t;
}

} // namespace

void frm1::measureDropped(const QStringList& paths) {
    folderRun.reset(); // a new drop replaces a run still going
    const Recipe recipe = windowRecipe();
    QByteArrayList args;
    for (const QString& p : paths) args << QFile::encodeName(p);
    QString why;
    auto options = parseOptions(args, &why, &recipe);
    if (!options) {
        QMessageBox::warning(this, QStringLiteral("Pixanta"),
                             QStringLiteral("測定を始められません：%1").arg(why));
        return;
    }
    options->progress = false;
    qint64 expected = 0; // the files named and those in the folders: at most that many
    for (const QString& p : paths)
        expected += QFileInfo(p).isDir() ? QDir(p).entryList(QDir::Files).size() : 1;
    if (!results) {
        results = new ResultsWindow(this);
        connect(results, &ResultsWindow::stopAsked, this, &frm1::stopFolderRun);
        connect(results, &ResultsWindow::rowOpened, this, &frm1::openResultRow);
    }
    results->begin(headerOf(templateOf(*options), bool(options->reference)), expected);
    // Brought back to be seen, minimised or behind, as it was sized.
    results->setWindowState(results->windowState() & ~Qt::WindowMinimized);
    results->show();
    results->raise();
    folderDone = 0;
    folderReferences.clear();
    folderSliders = {kara, made};
    folderRun = std::make_unique<FolderRun>(std::move(*options));
    if (!folderTimer) {
        folderTimer = new QTimer(this);
        folderTimer->setInterval(30);
        connect(folderTimer, &QTimer::timeout, this, &frm1::folderRowsArrived);
    }
    folderTimer->start();
}

void frm1::folderRowsArrived() {
    if (!folderRun) return folderTimer->stop();
    const bool finished = folderRun->finished(); // before the last results are taken
    const Options& o = folderRun->options();
    const int columns = results->table->columnCount();
    const int error = columnOf(results->table, kError),
              warning = columnOf(results->table, kWarning);
    for (const FileResult& r : folderRun->take()) {
        ++folderDone;
        QList<QStringList> rows;
        // A picture cut for itself that has no cut (one level) is counted by nobody,
        // as pixanta-measure leaves its numbers empty.
        const bool uncut = o.autoCut != Options::Auto::None && !r.cut;
        if (r.hasCounts() && !uncut) { // Ctrl+C's rows, a reference's fault in エラー
            rows = cellsOf(resultTable(recordOf(r, o, folderSliders)));
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QStringList& cells = rows[i];
                cells.resize(columns);
                if (i < qsizetype(r.regions.size()) && r.regions[size_t(i)].outside) {
                    const QString none =
                        japaneseReason(QStringLiteral("the region holds no pixel of the picture"));
                    cells[error] = cells[error].isEmpty() ? none : none + kAnd + cells[error];
                }
                if (r.thin)
                    cells[warning] = QStringLiteral("基準物が細長い（枠の %1% を占める）")
                                         .arg(std::lround(100 * r.reference->fill));
            }
        } else {
            QStringList cells(columns);
            cells[0] = QFileInfo(QFile::decodeName(r.path)).fileName();
            cells[error] = r.error.isEmpty() && uncut ? noCutReason() : japaneseReason(r.error);
            rows << cells;
        }
        if (r.reference)
            folderReferences.push_back(
                {results->table->rowCount(), int(rows.size()), r.reference->pixels});
        results->addRows(rows, QFile::decodeName(r.path));
    }
    results->setDone(folderDone);
    if (!finished) return;
    folderTimer->stop();
    const bool stopped = folderRun->stopped();
    const BatchEnd end = folderRun->end();
    folderRun.reset();
    if (warning >= 0) warnDriftingReferences(warning);
    results->finish(stopped ? QStringLiteral("中止しました（%1 枚）").arg(folderDone)
                    : end.foundNothing ? QStringLiteral("画像が見つかりません")
                                       : QStringLiteral("%1 枚を測りました").arg(folderDone),
                    stopped ? ResultsWindow::End::Stopped : ResultsWindow::End::Complete);
}

// The run's references far from their median size, as pixanta-measure names them
// at the end: the median is known only once every picture is in.
void frm1::warnDriftingReferences(int column) {
    std::vector<std::uint64_t> sizes;
    for (const FolderReference& f : folderReferences) sizes.push_back(f.pixels);
    const std::optional<ReferenceDrift> drift = referenceDrift(sizes);
    if (!drift) return;
    for (size_t i = 0; i < folderReferences.size(); ++i) {
        if (std::abs(drift->off[i]) <= kReferenceDrift) continue;
        const FolderReference& f = folderReferences[i];
        const QString said = QStringLiteral("基準物 %1 画素：この回の中央値 %2 から %3%")
                                 .arg(f.pixels)
                                 .arg(drift->median, 0, 'f', 0)
                                 .arg(QString::asprintf("%+.1f", 100 * drift->off[i]));
        for (int row = f.row; row < f.row + f.rows; ++row) {
            QTableWidgetItem* item = results->table->item(row, column);
            if (item) item->setText(item->text().isEmpty() ? said : item->text() + kAnd + said);
        }
    }
}

void frm1::stopFolderRun() {
    if (folderRun) folderRun->stop();
}

// The row's picture in the work area, scanned with the window's settings and its
// marks shown; the rectangle stays, as it is one of the settings.
void frm1::openResultRow(int row) {
    const QString path = results->pathOfRow(row);
    if (path.isEmpty()) return;
    const std::array<Integer, 4> corners{Xf, Yf, Xn, Yn};
    CommonDialog1.FileName = path;
    openChosen(true);
    if (mainSource != QFileInfo(path).fileName()) return; // it could not be opened
    Xf = corners[0], Yf = corners[1], Xn = corners[2], Yn = corners[3];
    chk1->setChecked(true);
    cmdScan_Click();
    activateWindow();
}
