#pragma once
// 「測定結果」: a table that fills row by row while pictures are measured in the
// background, with a progress bar; Esc or 「中止」 stops, Ctrl+C copies the whole
// table, a double-click asks for the row's picture.

#include <QStringList>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

class ResultsWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ResultsWindow(QWidget* parent);

    // A new run: the headers, and how many files it may take (0: not known).
    void begin(const QStringList& header, qint64 expected);
    // Rows of one file, each with the file's path for a double-click.
    void addRows(const QList<QStringList>& rows, const QString& path);
    void setDone(qint64 files);
    // The run ended: the bar full when it went through, else where it stopped.
    enum class End { Complete, Stopped };
    void finish(const QString& note, End end);
    // The headers and every row, tab-separated, as Ctrl+C copies them.
    QString tableText() const;
    QString pathOfRow(int row) const;
    bool running() const { return m_running; }

    QTableWidget* table = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* note = nullptr;
    QPushButton* stop = nullptr;

  signals:
    void stopAsked();
    void rowOpened(int row);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    qint64 m_expected = 0;
    bool m_running = false;
};
