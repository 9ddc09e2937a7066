#pragma once
// Where --marks and --sheet write: check images named after their pictures in
// input order, and contact sheets of 100 tiles. A file is only ever written over
// when it is one of ours (it carries kCheckText), so no picture is ever lost.

#include "cli/Batch.h"

#include <QSet>
#include <QString>
#include <vector>

class CheckWriter {
  public:
    explicit CheckWriter(const Options& o);
    // The file's check image and tile; false, with the reason, when one could not
    // be written.
    bool add(const FileResult& r);
    // The last sheet.
    bool finish();
    const QString& reason() const { return m_reason; }

  private:
    bool writeSheet();
    const Options& m_o;
    QSet<QString> m_taken; // check images written in this run
    std::vector<SheetTile> m_tiles;
    int m_sheets = 0;
    QString m_reason;
};

// What every check image and sheet carries, in a JPEG comment or a PNG text.
inline constexpr char kCheckText[] = "Pixanta check image";
