#pragma once
// Reads FR3 template files into a Template. The files come from a Windows designer:
// partly cp1254 bytes, bare '&', decimal commas and defaults left out.
#include <QByteArray>
#include <QString>
#include <memory>

#include "report/ReportError.h"
#include "report/Template.h"

namespace od::report {

// Throws ReportError naming the file and the line when the file cannot be read at all.
std::shared_ptr<const Template> ReadTemplateFile(const QString& path);
std::shared_ptr<const Template> ReadTemplate(const QByteArray& bytes, const QString& fileName);

// Valid UTF-8 stays UTF-8; any other byte is read as Windows-1254.
QString DecodeTemplateBytes(const QByteArray& bytes);
// "&" that starts no entity becomes "&amp;".
QString EscapeBareAmpersands(const QString& xml);

}  // namespace od::report
