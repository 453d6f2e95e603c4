#pragma once
// The command-line PDF tools the documents tests read their output back
// with (qpdf, pdftotext), an A4 PDF writer without margins, and a small
// document with a Cyrillic line on each page.
#include <QPageLayout>
#include <QPainter>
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

//! The number of pages qpdf counts.
inline int Pages(const std::string& pdf) {
    return Tool("qpdf", {"--show-npages", QString::fromStdString(pdf)}).out.trimmed().toInt();
}

//! qpdf finds nothing wrong with the file.
inline bool Checks(const std::string& pdf) { return Tool("qpdf", {"--check", QString::fromStdString(pdf)}).code == 0; }

//! An A4 document with the line "Отчет об итогах торгов, страница N" on each page.
inline void MakeDocument(const std::string& path, int pages) {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 12));
    for (int i = 1; i <= pages; ++i) {
        if (i > 1) writer.newPage();
        painter.drawText(200, 400, QStringLiteral("Отчет об итогах торгов, страница %1").arg(i));
    }
}

//! The writer's page: A4 the way asked, no margins.
inline void SetA4(QPdfWriter& writer, bool landscape, int resolution) {
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(resolution);
}

}  // namespace pdftools
