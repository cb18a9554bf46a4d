#include "report/TemplateCache.h"

#include <QFileInfo>
#include <QSet>

#include "report/ReportError.h"
#include "report/TemplateReader.h"

namespace od::report {
namespace {

// The file versions whose skipped parts are in the log already, for every cache.
bool FirstToLog(const QString& path, const QDateTime& modified, qint64 size) {
    static std::mutex mutex;
    static QSet<QString> logged;
    const QString version = QStringLiteral("%1|%2|%3").arg(path).arg(modified.toMSecsSinceEpoch()).arg(size);
    std::lock_guard lock(mutex);
    if (logged.contains(version)) return false;
    logged.insert(version);
    return true;
}

}  // namespace

std::shared_ptr<const Template> TemplateCache::Get(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw ReportError(QStringLiteral("Şablon bulunamadı: %1").arg(path));
    const QString key = info.absoluteFilePath();
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    std::lock_guard lock(mutex_);
    const auto it = entries_.constFind(key);
    if (it != entries_.constEnd() && it->modified == modified && it->size == size) return it->tmpl;
    auto tmpl = ReadTemplateFile(path);
    ++reads_;
    if (log_ && !tmpl->skipped.empty() && FirstToLog(key, modified, size))
        for (const QString& what : tmpl->skipped)
            log_(QStringLiteral("%1: atlandı: %2").arg(info.fileName(), what));
    entries_.insert(key, Entry{modified, size, tmpl});
    return tmpl;
}

}  // namespace od::report
