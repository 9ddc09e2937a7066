// A colour rule in place of the channel: chosen in its dialog, scanned by table,
// its first quantity on the graph and the sliders, ended by a channel option.

#include "core/Rule.h"
#include "core/Threshold.h"
#include "graph/RuleDialog.h"
#include "measure/Reasons.h"
#include "window/frm1.h"

#include <QButtonGroup>
#include <QMenu>

void frm1::showRuleDialog() {
    RuleDialog dialog(this, colourRule);
    if (ruleDialogAnswer) {
        ruleDialogAnswer(dialog);
    } else if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    if (const auto r = dialog.rule(); r && !r->conditions.empty()) setColourRule(*r);
}

void frm1::channelMenu(const QPoint& at) {
    QMenu menu(this);
    QAction* rules = menu.addAction(QStringLiteral("色の規則…"));
    if (menu.exec(fra1->mapToGlobal(at)) == rules) showRuleDialog();
}

void frm1::setColourRule(Rule rule) {
    // The sliders show the levels the first condition covers; set before the
    // rule is on, so that they do not stand in for its exact bound.
    colourRule.reset();
    const Condition& first = rule.conditions.front();
    auto level = [&](const Decimal& d) { return levelOf(first.q, d.value()); };
    int lo = 0, hi = 255;
    if (first.op == Condition::Op::Between)
        lo = level(first.a), hi = level(first.b);
    else if (first.op == Condition::Op::Less || first.op == Condition::Op::LessEq)
        hi = level(first.a);
    else
        lo = level(first.a);
    hscl1[0]->assignValue(0);
    hscl1[1]->assignValue(hi);
    hscl1[0]->assignValue(lo);
    colourRule = rule;
    ruleBySliders = false;
    cutNote.clear();
    picMain->clearMarks(); // they were another rule's
    ruleTable.reset();
    ruleLevels = LevelTable::compile(first.q);
    // No option is on while a rule counts.
    for (OptionButton* o : opt1)
        if (o->isChecked()) {
            o->group()->setExclusive(false);
            o->setChecked(false);
            o->group()->setExclusive(true);
        }
    picSen->setToolTip(
        QStringLiteral("下のバーで%1の範囲を設定").arg(QLatin1String(infoOf(first.q).name)));
    showRuleCaption();
    DrawRange();
}

void frm1::endColourRule() {
    if (!colourRule) return;
    colourRule.reset();
    ruleTable.reset();
    ruleLevels.reset();
    cutNote.clear();
    picMain->clearMarks();
    // The channel's own full range: the rule's levels mean nothing to it.
    hscl1[0]->assignValue(0);
    hscl1[1]->assignValue(255);
    picSen->setToolTip(QStringLiteral("下のバーで濃度範囲を設定"));
    showRuleCaption();
    DrawRange();
}

void frm1::showRuleCaption() {
    QString lead;
    if (colourRule)
        lead = QStringLiteral(" - 規則: ") +
               (colourRule->name.isEmpty() ? colourRule->text() : colourRule->name) + cutNote;
    else if (!cutNote.isEmpty())
        lead = cutNote;
    if (regionMode) lead += QStringLiteral(" - 領域を描く（Esc で終わる）");
    view->setCaptionLead(lead);
}

void frm1::rangeMoved() {
    if (!cutNote.isEmpty()) { // the suggestion no longer stands
        cutNote.clear();
        showRuleCaption();
    }
    if (!colourRule) return;
    ruleBySliders = true; // the first condition is now the sliders' levels
    ruleTable.reset();
}

Rule frm1::ruleScanned() const {
    return ruleBySliders ? withLevelRange(*colourRule, kara, made) : *colourRule;
}

// The area lies inside the picture.
Histogram256 frm1::scanRule(Long x0, Long y0, Long w, Long h) {
    Histogram256 hist{};
    if (!ruleTable)
        ruleTable = RuleLevels::combine(*RuleTable::compile(ruleScanned()), *ruleLevels);
    const QImage look = picMain->Image(); // marks are never in it
    const TallyArea in{int(x0), int(x0 + std::max<Long>(w, 0)), int(y0),
                       int(y0 + std::max<Long>(h, 0))};
    const bool mark = chk1->Value() == 1 && w > 0 && h > 0;
    MarkRows marks{};
    if (mark) {
        const bool whole =
            in.left == 0 && in.top == 0 && in.right == look.width() && in.bottom == look.height();
        QImage mask = picMain->takeMarkMask(!whole);
        if (!mask.isNull()) {
            marks = MarkRows::of(mask);
            picMain->showMarks(std::move(mask), 0);
        }
    }
    const RuleCount n = rulePass(look, *ruleTable, in, hist, marks);
    if (marks.base) picMain->showMarkRows(look.height());
    dosu = fold(hist, 0, 255).dosu; // the first quantity's levels in the 52 bins
    ten = double(n.total);
    kazu = double(n.meets);
    ruleNoValue = n.noValue;
    drawBars();
    if (h > 0) ProgressBar1->setValue(h - 1);
    if (w > 0 && h > 0) {
        Xm = Integer(x0 + w - 1);
        Ym = Integer(y0 + h - 1);
        ReadPixel();
    }
    return hist;
}

// Otsu's cut of the last scan's histogram (the channel's densities or the rule's
// one quantity): the range from the cut to the top, as pixanta-measure's --auto
// cuts. A rule of several conditions has no one histogram to cut.
void frm1::suggestCut() {
    if (!lastScan) return;
    if (colourRule && colourRule->conditions.size() > 1) {
        say(QStringLiteral("大津の推奨値は一つの量にしか出せません。"),
            QStringLiteral("この規則には条件が %1 つあります。チャンネルか、条件が一つの規則を"
                           "選んでください。")
                .arg(colourRule->conditions.size()));
        return;
    }
    const auto cut = otsuCut(lastScan->hist);
    if (!cut) return;
    setCut(cut->level);
}

void frm1::setCut(int level) {
    hscl1[0]->assignValue(0);
    hscl1[1]->assignValue(255);
    hscl1[0]->assignValue(level);
    const QString at = colourRule ? levelStartText(colourRule->conditions.front().q, level)
                                  : QString::number(level);
    cutNote = QStringLiteral("（大津の推奨値 %1）").arg(at);
    showRuleCaption();
}

// A rule cut for each picture: Otsu's cut of the area about to be scanned, set
// on the sliders before the scan counts; false, said, when the scan cannot go on:
// with regions (the cut is the whole picture's), or a picture of one level, which
// has no cut (pixanta-measure leaves such a row's numbers empty).
bool frm1::cutForScan(const std::optional<QRect>& area) {
    if (!colourRule || !colourRule->otsuEach) return true;
    if (!regions.empty()) {
        say(QStringLiteral("ExG（大津）は画像全体を切ります。領域とは使えません。"),
            QStringLiteral("Delete で領域を消すか、ほかの規則を選んでください。"));
        return false;
    }
    if (!ruleLevels) ruleLevels = LevelTable::compile(colourRule->conditions.front().q);
    std::uint64_t none = 0;
    const auto cut = otsuCut(levelHistogram(picMain->Image(), *ruleLevels, area, &none));
    if (!cut) {
        say(QStringLiteral("スキャンしませんでした。"), noCutReason());
        return false;
    }
    setCut(cut->level);
    return true;
}
