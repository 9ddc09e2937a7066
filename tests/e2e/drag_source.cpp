// A window that drags the file named on its command line when pressed: the
// end-to-end test drops it onto the program through the X server's own protocol.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

class Source : public QLabel {
  public:
    explicit Source(QString path) : QLabel(path), m_path(std::move(path)) {
        setWindowTitle(QStringLiteral("drag source"));
        setMinimumSize(200, 80);
    }

  protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(m_path)});
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
    }

  private:
    QString m_path;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    Source s(QString::fromLocal8Bit(argv[1]));
    s.move(0, 0);
    s.show();
    return QApplication::exec();
}
