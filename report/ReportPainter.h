#pragma once
// Paints prepared pages onto any QPainter device: a printer, a PDF file, an image, the preview.
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>

#include "report/PreparedReport.h"

namespace od::report {

// Paints one page with its top-left corner at the painter's origin, scaled from 96 dpi
// pixels to the device's resolution.
void PaintPage(QPainter& painter, const PreparedPage& page);

// Every page on a paged device (QPrinter, QPdfWriter), each page sized as prepared.
// False when the device cannot be painted on.
bool PaintReport(QPagedPaintDevice& device, const PreparedReport& report);

// The pages as a print system should get them: one shorter than it is wide (a one-line roll
// ticket) is lengthened to a square, else the spooler takes it for landscape and turns and
// shrinks it onto its paper. Nothing moves on the page.
PreparedReport UprightPages(PreparedReport report);

// Writes the report as a PDF file; false when the file cannot be written.
bool WritePdf(const PreparedReport& report, const QString& path);

QImage RenderPageImage(const PreparedPage& page, double dpi = 96);

}  // namespace od::report
