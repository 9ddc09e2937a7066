#pragma once
// The one window: its controls, its state, and the handlers of their events.
// The handlers and the shared procedures are defined in the folder of their
// subsystem (measure/, graph/, workarea/, imageops/, window/).

#include "core/Numbers.h"
#include "core/Recipe.h"
#include "core/Record.h"
#include "core/Region.h"
#include "core/Rule.h"
#include "core/Scale.h"
#include "window/CommonDialog.h"
#include "window/Controls.h"
#include "window/PictureBox.h"
#include "window/WorkView.h"

#include <QProgressBar>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class FolderRun;
class QTimer;
class ResultsWindow;
class RuleDialog;
class ScaleDialog;
struct ScaleEntries;

class frm1 : public QWidget {
    Q_OBJECT
  public:
    explicit frm1(QWidget* parent = nullptr);
    ~frm1() override;

    // ---- controls, as laid out ---------------------------------------------
    std::array<TextBox*, 4> txt1{};
    PictureBox* picMain = nullptr;
    Frame* fra1 = nullptr;
    CheckBox* chk1 = nullptr;
    CommandButton* cmdRet = nullptr;
    HScrollBar* hscl2 = nullptr;
    std::array<HScrollBar*, 2> hscl1{};
    std::array<OptionButton*, 4> opt1{};
    CommandButton* cmdSyo = nullptr;
    CommandButton* cmdDai = nullptr;
    CommonDialog CommonDialog1;
    PictureBox* picSen = nullptr;
    CommandButton* cmdEND = nullptr;
    CommandButton* cmdScan = nullptr;
    CommandButton* cmdHiraku = nullptr;
    PictureBox* picIro = nullptr;
    PictureBox* picGraph = nullptr;
    Label* lbl4 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    Frame* fra2 = nullptr;
    std::array<OptionButton*, 5> opt2{};
    std::array<LineControl*, 2> Line1{};
    Label* lbl3 = nullptr;
    std::array<Label*, 4> lbl1{};
    Label* lbl2 = nullptr;
    PictureBox* picSub2 = nullptr;
    PictureBox* picSub1 = nullptr;
    Label* lblPath = nullptr;

    // ---- window state: every handler and procedure reads and writes these ----
    Integer Xm = 0, Ym = 0;      // pixel the probe reads
    Integer Xf = 0, Yf = 0;      // first corner of the selection (smaller after a scan)
    Integer Xn = 0, Yn = 0;      // second corner (larger after a scan)
    Integer Xa = 0, Ya = 0;      // where the current pen stroke was pressed
    Integer hutsa = 0;           // pen thickness, 0..100; 0 is no pen
    Flag haniSwth = kOff;        // a Shift+drag selection is in progress
    Flag kakuSwth = kOff;        // a pen stroke is in progress
    Flag hajiSwth = kOff;        // the stroke's first dot is drawn
    Flag butSwth = kOff;         // the second picture has been swapped in
    Long a = 0;                  // probed colour as read, 0x00BBGGRR or -1
    Long nuriro = 0;             // pen colour
    QString b;                   // a as eight hexadecimal digits
    Integer c = 0;               // density of the probed pixel, 0..255
    Integer kara = 0;            // lower end of the density range
    Integer made = 0;            // upper end of the density range (start-up sets 255)
    double kazu = 0;             // pixels of the last scan inside the range
    double ten = 0;              // all pixels of the last scan
    std::array<Long, 52> dosu{}; // histogram of the last scan, bin Int(d / 5)

    // ---- beyond the classic window: what the copy commands take away ----------
    QString mainSource = QStringLiteral("地図"); // where the work area's picture came from
    QString sub2Source = QStringLiteral("豚肉"); // and the picture held for the swap
    std::optional<ScanRecord> lastScan;          // the last scan, as it ran
    WorkView* view = nullptr;                    // the work area's scroll bars and view scale

    // ---- beyond the classic window: a colour rule in place of the channel -----
    std::optional<Rule> colourRule;                    // none: the option buttons' channel
    bool ruleBySliders = false;                        // the sliders have moved its first quantity
    std::shared_ptr<const RuleLevels> ruleTable;       // built at the next scan
    std::shared_ptr<const LevelTable> ruleLevels;      // the first quantity's graph levels
    std::uint64_t ruleNoValue = 0;                     // pixels of the last scan without a value
    QString cutNote;                                   // the caption's word on a suggested cut
    std::function<void(RuleDialog&)> ruleDialogAnswer; // tests answer the dialog

    // ---- beyond the classic window: areas in real units ------------------------
    std::optional<ScaleSource> scaleSet; // none: no area is shown anywhere
    double resampledBy = 1; // the picture shown, since it was opened: a given scale follows it
    std::unique_ptr<ScaleEntries> scaleEntriesKept;      // the dialog's entries, between openings
    bool areasShown = false;                             // the last scan's, of the picture shown
    bool measuringLine = false;                          // the next drag measures a line
    std::optional<QPoint> lineFrom;                      // its first end, in picture pixels
    std::array<Label*, 4> lblArea{};                     // under the panel; made when first needed
    std::function<void(ScaleDialog&)> scaleDialogAnswer; // tests answer the dialog

    // ---- beyond the classic window: regions, numbered from 1 in this order ------
    std::vector<NamedRegion> regions;
    bool regionMode = false; // Ctrl+E: the work area's presses draw regions
    enum class RegionDraw { None, Rectangle, Polygon, Freehand } regionDraw = RegionDraw::None;
    std::vector<QPointF> regionPoints; // the polygon or freehand shape being drawn
    QPoint regionFrom;                 // where a Ctrl+press was, in picture pixels
    bool regionExclude = false;        // the shape being drawn is an exclusion
    bool regionPress = false;          // the button held went down with Ctrl
    bool regionLast = false;           // Ctrl+Z takes the last region back, not a stroke
    std::vector<ScanRecord::RegionRow> regionRows; // the last scan's, for its record

    // ---- shared procedures ---------------------------------------------------
    void ReadPixel();
    void DrawRange();
    void drawRangeMarks();         // the two grey lines of DrawRange
    void drawRangeText();          // and its text on the ruler strip
    bool densityMarkShown = false; // the ruler strip shows the probe's density mark
    void CountPixel();
    void PrintResult();
    void SetPen();
    void clearProbe();        // the readouts describe no pixel
    void probeUnderPointer(); // after a view change: the pixel under the pointer now

    // ---- event handlers --------------------------------------------------------
    void Form_Load();
    void txt1_Click(int Index);
    void cmdEND_Click();
    void cmdScan_Click();
    void hscl1_Change(int Index);
    void hscl1_Scroll(int Index);
    void picGraph_MouseMove(int Button, int Shift, float X, float Y);
    void picGraph_MouseDown(int Button, int Shift, float X, float Y);
    void picMain_MouseDown(int Button, int Shift, float X, float Y);
    void picMain_MouseMove(int Button, int Shift, float X, float Y);
    void picMain_MouseUp(int Button, int Shift, float X, float Y);
    void hscl2_Change();
    void hscl2_Scroll();
    void opt2_Click(int Index);
    void cmdHiraku_Click();
    void cmdDai_Click();
    void cmdSyo_MouseDown(int Button, int Shift, float X, float Y);
    void cmdRet_Click();

    // Beyond the classic window: shortcuts, the graph's tool tip, the typed range.
    void toggleBarScale();   // Ctrl+G
    bool barsFitted = false; // the tallest bar fits the graph; for the session
    bool barsShown = false;  // the graph shows a scan's bars
    void copyResult();       // Ctrl+C
    void copyHistogram();    // Ctrl+Shift+C
    void undoStroke();       // Ctrl+Z, as a Shift+click on the work area
    void picSen_DblClick(int Button, int Shift, float X, float Y);
    // A picture file dropped on the window opens as if chosen in the open dialog.
    void openDropped(const QStringList& paths);
    // The program's own arguments (as QApplication leaves them, the program's name
    // first): the first file named opens as if it were chosen in 「開く」.
    void openArguments(const QStringList& arguments);
    // The bin of the density the ruler reads at a point of the graph and its exact
    // count; empty before any scan.
    QString graphTipAt(float X) const;

    // The scan's visiting loop: the fast pass, or the per-pixel procedure of
    // ReadPixel and CountPixel that the fast pass must agree with.
    enum class ScanEngine { Fast, PerPixel };
    ScanEngine scanEngine = ScanEngine::Fast;
    // How often, in ms, a long scan shows its bars, progress, readouts and marks.
    qint64 scanFrameMs = 16;
    // The pixels a thread of the fast pass takes at a time.
    int scanChunkPixels = kTallyChunkPixels;

    void showRuleDialog(); // Ctrl+R and the channel frame's menu: 「色の規則」
    void setColourRule(Rule rule);
    void endColourRule(); // a channel option chosen
    void suggestCut();    // Ctrl+T: Otsu's cut of the last scan, to the top
    void setCut(int level);
    bool cutForScan(const std::optional<QRect>& area);
    void rangeMoved(); // a slider moved: the rule's first quantity follows it
    void channelMenu(const QPoint& at);

    void showScaleDialog(); // Ctrl+K: 「縮尺」
    void showAreas();
    ScaleSource pictureScaleSource() const; // the series' scale, as the picture shown has it
    void scaleScanned(const std::optional<QRect>& rect);
    void pictureReplaced(QSize before, bool resampled);
    void startMeasuringLine();
    void endMeasuringLine(); // Esc, or the line drawn
    void lineDown(float X, float Y);
    void lineMove(float X, float Y);
    void lineUp(float X, float Y);
    static QString scaleShort(const PixelScale& s);

    // Regions, in the mode Ctrl+E enters and leaves: a drag draws a rectangle,
    // clicks a polygon (Enter, or a click on its first corner, closes it), a
    // right-button drag a freehand shape; with Shift, an exclusion. Delete clears
    // them; Ctrl+Z takes the last one back.
    void toggleRegionMode(); // Ctrl+E
    void regionDown(int Button, int Shift, float X, float Y);
    void regionMove(float X, float Y);
    void regionUp(float X, float Y);
    void closePolygon();  // Enter
    void finishShape();   // the points drawn become a region
    void cancelGesture(); // Esc: the line's mode, or the polygon being drawn
    void clearRegions();  // Delete
    void takeBack();      // Ctrl+Z: the last region, else the last stroke
    void showRegions();
    void regionsResampled(QSize before, QSize after);

    // Recipes: a file opened or dropped sets every setting of the measurement;
    // false, with a message and nothing changed, for one that cannot be read.
    bool applyRecipe(const QString& path);
    Recipe windowRecipe() const; // the settings a scan now measures with
    void copyRecipe();           // Ctrl+Shift+R

    void showKeyList(); // F1: 「操作一覧」

    // A folder, or several files, dropped: measured in the background into
    // 「測定結果」 with the window's settings.
    ResultsWindow* results = nullptr;
    std::unique_ptr<FolderRun> folderRun;
    QTimer* folderTimer = nullptr;
    qint64 folderDone = 0;
    std::pair<int, int> folderSliders{0, 255}; // the range the run measures, as Ctrl+C gives it
    struct FolderReference {
        int row = 0, rows = 0; // the picture's rows in the table
        std::uint64_t pixels = 0;
    };
    std::vector<FolderReference> folderReferences; // the run's, for their median
    void warnDriftingReferences(int column);
    void measureDropped(const QStringList& paths);
    void folderRowsArrived();
    void stopFolderRun(); // Esc, 「中止」, or the table closed
    void openResultRow(int row);

    // Zooms the work area by f; false (and nothing changed) when it cannot be done.
    bool zoomBy(double f);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // A refusal, said in a message box over the window that does not wait for its answer.
    void say(const QString& text, const QString& why = {});

  private:
    void buildLayout();
    void placeAreaLabels();
    void connectEvents();
    void clearSelection();
    void hideHelpTexts(); // all four together
    void openChosen(bool chosen, bool sayMissing = true);
    Channel selectedChannel() const;
    Histogram256 scanPerPixel(Long x0, Long y0, Long w, Long h);
    Histogram256 scanFast(Long x0, Long y0, Long w, Long h);
    Histogram256 scanRule(Long x0, Long y0, Long w, Long h);
    Histogram256 scanRegions(const std::optional<QRect>& rect);
    Rule ruleScanned() const;
    void showRuleCaption();
    void showScanFrame(const Histogram256& hist, int row, Long lastX, int markRows);
    void drawBars();
    BoxColour barColour() const;
};

// Twips to pixels at 15 twips a pixel, to the nearest pixel.
constexpr int tw(double twips) {
    return int(twips / 15.0 + (twips >= 0 ? 0.5 : -0.5));
}

// The help texts that start-up puts into txt1(0) to txt1(3), and the one the sample swap brings.
const QString& helpText(int index);
const QString& porkHelpText();
