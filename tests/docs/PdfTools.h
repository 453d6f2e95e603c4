#pragma once
// The command-line PDF tools the documents tests read their output back
// with (qpdf, pdftotext), and an A4 PDF writer without margins.
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace pdftools {

struct ToolRun {
    int code = -1;
    QString out;
};

inline ToolRun Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

//! One page's text as `pdftotext -layout` gives it.
inline QString PageText(const std::string& pdf, int page) {
    return Tool("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout",
                              QString::fromStdString(pdf), "-"})
        .out;
}

//! The writer's page: A4 the way asked, no margins.
inline void SetA4(QPdfWriter& writer, bool landscape, int resolution) {
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(resolution);
}

}  // namespace pdftools
