#pragma once
// Where --marks and --sheet write: check images named after their pictures in
// input order, in their folders mirrored under --marks, and contact sheets of 100
// tiles. A file is only ever written over when it is one of ours (it carries
// kCheckText), so no picture is ever lost.

#include "cli/Batch.h"

#include <QSet>
#include <QString>
#include <vector>

class CheckWriter {
  public:
    explicit CheckWriter(const Options& o);
    // The check images' folder made before any picture is measured; false with why.
    bool prepare();
    // The file's check image and tile (`written`: the check image's name); false,
    // with the reason, when one could not be written.
    bool add(const FileResult& r, QByteArray* written);
    // The last sheet.
    bool finish();
    const QString& reason() const { return m_reason; }

  private:
    bool writeSheet();
    const Options& m_o;
    QSet<QByteArray> m_taken; // check images written in this run
    std::vector<SheetTile> m_tiles;
    int m_sheets = 0;
    QString m_reason;
};

// What every check image and sheet carries, in a JPEG comment or a PNG text.
inline constexpr char kCheckText[] = "Pixanta check image";
