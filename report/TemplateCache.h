#pragma once
// Templates parsed once and kept until their file changes (time or size).
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "report/Template.h"

namespace od::report {

class TemplateCache {
public:
    // log gets what a template's reading skipped, once per version of the file (time and
    // size) in this process, whichever cache reads it: a print path with a cache of its own
    // does not repeat it at every print.
    explicit TemplateCache(std::function<void(const QString&)> log = {}) : log_(std::move(log)) {}

    // Throws ReportError when the file is missing or cannot be read.
    std::shared_ptr<const Template> Get(const QString& path);
    int ReadCount() const { return reads_; }

private:
    struct Entry {
        QDateTime modified;
        qint64 size = -1;
        std::shared_ptr<const Template> tmpl;
    };
    std::function<void(const QString&)> log_;
    std::mutex mutex_;
    QHash<QString, Entry> entries_;
    int reads_ = 0;
};

}  // namespace od::report
