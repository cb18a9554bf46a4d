#include "report/ReportEngine.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "report/ObjectLayout.h"

namespace od::report {

QFont MakeFont(const FontStyle& font) {
    QFont f(font.family);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize))));
    f.setBold(font.style & 1);
    f.setItalic(font.style & 2);
    f.setUnderline(font.style & 4);
    f.setStrikeOut(font.style & 8);
    // Hinting would make widths depend on the device; preview and paper must wrap alike.
    f.setHintingPreference(QFont::PreferNoHinting);
    if (font.family.contains(QStringLiteral("Courier"), Qt::CaseInsensitive))
        f.setStyleHint(QFont::Monospace);
    return f;
}

namespace {

constexpr double kEndless = std::numeric_limits<double>::max() / 4;

// A data band with the bands that belong to it.
struct DataNode {
    const Band* band = nullptr;
    const Band* header = nullptr;
    const Band* footer = nullptr;
    std::vector<const Band*> groupHeaders;  // outermost first
    std::vector<const Band*> groupFooters;  // same positions; null when missing
    std::vector<DataNode*> details;
};

struct Aggregate {
    const Expr* call = nullptr;
    const Band* home = nullptr;      // where it is printed; reset after it prints
    const Band* dataBand = nullptr;  // rows it counts
    bool running = false;
    double sum = 0, min = 0, max = 0;
    long count = 0;
};

class Builder final : public EvalContext {
public:
    Builder(const Template& t, const ReportData& data, const PrepareOptions& options, int totalPages)
        : t_(t), data_(data), options_(options), totalPages_(totalPages) {}

    PreparedReport Run() {
        for (const Page& page : t_.pages) RunPage(page);
        return std::move(out_);
    }

    // EvalContext
    Value Field(const QString& dataset, const QString& field) override {
        const IReportDataset* ds = data_.Dataset(dataset);
        if (!ds) return {};
        const int col = ds->ColumnIndex(field);
        if (col < 0) return {};
        const int row = rows_.value(dataset.toLower(), 0);
        if (row < 0 || row >= ds->RowCount()) return {};
        return ds->ValueAt(row, col);
    }

    Value Name(const QString& name) override {
        const QString n = name.toLower();
        if (n == u"value") return memoValue_;
        if (n == u"date") return Value::Date(QDateTime(data_.Now().date(), QTime(0, 0)));
        if (n == u"time") return Value::Date(QDateTime(QDate(1899, 12, 30), data_.Now().time()));
        if (n == u"now") return Value::Date(data_.Now());
        if (n == u"page" || n == u"page#") return Value::Number(pageNo_);
        if (n == u"totalpages" || n == u"totalpages#") return Value::Number(totalPages_);
        // Line counts within the group, Line# through the groups of the band.
        if (n == u"line") return Value::Number(line_);
        if (n == u"line#") return Value::Number(lineThrough_);
        if (const Value* v = data_.Variable(name)) return *v;
        for (const auto& var : t_.variables) {
            if (var.name.compare(name, Qt::CaseInsensitive) != 0 || !var.expr) continue;
            if (depth_ > 16) return {};  // a variable that refers to itself
            ++depth_;
            Value v = Evaluate(*var.expr, *this);
            --depth_;
            return v;
        }
        return {};
    }

    Value Aggregate(const Expr& call) override {
        const auto it = aggIndex_.find(&call);
        if (it == aggIndex_.end()) return {};
        const auto& a = aggs_[it->second];
        if (call.name == u"COUNT") return Value::Number(static_cast<double>(a.count));
        if (a.count == 0) return call.name == u"SUM" ? Value::Number(0) : Value();
        if (call.name == u"SUM") return Value::Number(a.sum);
        if (call.name == u"MIN") return Value::Number(a.min);
        if (call.name == u"MAX") return Value::Number(a.max);
        return Value::Number(a.sum / static_cast<double>(a.count));
    }

    const ReportLocale& Locale() const override { return options_.locale; }

private:
    // ---- structure ----

    void BuildTree(const Page& page) {
        nodes_.clear();
        roots_.clear();
        std::map<int, DataNode*> lastAtLevel;
        const Band* pendingHeader = nullptr;
        std::vector<const Band*> pendingGroups;
        for (const Band& b : page.bands) {
            switch (b.kind) {
                case BandKind::Header:
                    pendingHeader = &b;
                    break;
                case BandKind::GroupHeader:
                    pendingGroups.push_back(&b);
                    break;
                case BandKind::Data: {
                    nodes_.push_back(std::make_unique<DataNode>());
                    DataNode* n = nodes_.back().get();
                    n->band = &b;
                    n->header = pendingHeader;
                    n->groupHeaders = pendingGroups;
                    n->groupFooters.assign(pendingGroups.size(), nullptr);
                    pendingHeader = nullptr;
                    pendingGroups.clear();
                    const auto parent = lastAtLevel.find(b.level - 1);
                    if (b.level > 1 && parent != lastAtLevel.end())
                        parent->second->details.push_back(n);
                    else
                        roots_.push_back(n);
                    lastAtLevel.erase(lastAtLevel.lower_bound(b.level), lastAtLevel.end());
                    lastAtLevel[b.level] = n;
                    break;
                }
                case BandKind::Footer: {
                    // A footer whose totals name a data band above it belongs to that band (the
                    // lines' total below the options band); otherwise to the nearest one.
                    DataNode* owner = nullptr;
                    const QString named = NamedAggregateBand(b);
                    for (auto it = lastAtLevel.rbegin(); it != lastAtLevel.rend() && !named.isEmpty(); ++it)
                        if (!it->second->footer &&
                            it->second->band->name.compare(named, Qt::CaseInsensitive) == 0)
                            owner = it->second;
                    for (auto it = lastAtLevel.rbegin(); it != lastAtLevel.rend() && !owner; ++it)
                        if (!it->second->footer) owner = it->second;
                    if (owner) owner->footer = &b;
                    break;
                }
                case BandKind::GroupFooter: {
                    bool placed = false;
                    for (auto it = lastAtLevel.rbegin(); it != lastAtLevel.rend() && !placed; ++it) {
                        auto& footers = it->second->groupFooters;
                        for (std::size_t i = footers.size(); i-- > 0;) {
                            if (!footers[i]) {
                                footers[i] = &b;
                                placed = true;
                                break;
                            }
                        }
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }

    // The band the first aggregate of a band names, if any: SUM(<x>, Lines) names Lines.
    static QString NamedAggregateBand(const Band& b) {
        for (const ReportObject& o : b.objects) {
            for (const TextSegment& seg : o.text) {
                if (!seg.expr) continue;
                std::vector<const Expr*> calls;
                od::report::CollectAggregates(*seg.expr, calls);
                for (const Expr* call : calls) {
                    const std::size_t bandArg = call->name == u"COUNT" ? 0 : 1;
                    if (call->args.size() > bandArg && call->args[bandArg]->kind == Expr::Kind::Name)
                        return call->args[bandArg]->name;
                }
            }
        }
        return {};
    }

    const DataNode* NodeOf(const Band* b) const {
        for (const auto& n : nodes_) {
            if (n->band == b || n->header == b || n->footer == b) return n.get();
            for (const Band* g : n->groupHeaders)
                if (g == b) return n.get();
            for (const Band* g : n->groupFooters)
                if (g == b) return n.get();
        }
        return nullptr;
    }

    const Band* BandByName(const Page& page, const QString& name) const {
        for (const Band& b : page.bands)
            if (b.name.compare(name, Qt::CaseInsensitive) == 0) return &b;
        return nullptr;
    }

    void CollectAggregates(const Page& page) {
        aggs_.clear();
        aggIndex_.clear();
        for (const Band& b : page.bands) {
            for (const ReportObject& o : b.objects) {
                for (const TextSegment& seg : o.text) {
                    if (!seg.expr) continue;
                    std::vector<const Expr*> calls;
                    od::report::CollectAggregates(*seg.expr, calls);
                    for (const Expr* call : calls) AddAggregate(page, b, *call);
                }
            }
        }
    }

    void AddAggregate(const Page& page, const Band& home, const Expr& call) {
        report::Aggregate a;
        a.call = &call;
        a.home = &home;
        const bool isCount = call.name == u"COUNT";
        const std::size_t bandArg = isCount ? 0 : 1;
        if (call.args.size() > bandArg && call.args[bandArg]->kind == Expr::Kind::Name)
            a.dataBand = BandByName(page, call.args[bandArg]->name);
        if (call.args.size() > bandArg + 1 && call.args[bandArg + 1]->kind == Expr::Kind::Literal)
            a.running = (static_cast<long long>(call.args[bandArg + 1]->literal.ToNumber()) & 2) != 0;
        if (!a.dataBand) {
            if (const DataNode* n = NodeOf(&home))
                a.dataBand = n->band;
            else if (!roots_.empty())
                a.dataBand = roots_.front()->band;
        }
        aggIndex_[&call] = aggs_.size();
        aggs_.push_back(a);
    }

    void Accumulate(const Band* dataBand) {
        for (auto& a : aggs_) {
            if (a.dataBand != dataBand) continue;
            if (a.call->name == u"COUNT") {
                ++a.count;
                continue;
            }
            if (a.call->args.empty()) continue;
            const Value v = Evaluate(*a.call->args[0], *this);
            if (v.IsNull()) continue;
            const double x = v.ToNumber();
            a.min = a.count == 0 ? x : std::min(a.min, x);
            a.max = a.count == 0 ? x : std::max(a.max, x);
            a.sum += x;
            ++a.count;
        }
    }

    void ResetAggregates(const Band* home) {
        for (auto& a : aggs_) {
            if (a.home != home || a.running) continue;
            a.sum = a.min = a.max = 0;
            a.count = 0;
        }
    }

    // ---- pages ----

    void RunPage(const Page& page) {
        page_ = &page;
        BuildTree(page);
        CollectAggregates(page);
        pageHeader_ = pageFooter_ = columnHeader_ = columnFooter_ = title_ = summary_ = overlay_ = nullptr;
        for (const Band& b : page.bands) {
            if (!b.visible) continue;
            switch (b.kind) {
                case BandKind::PageHeader:
                    pageHeader_ = &b;
                    break;
                case BandKind::PageFooter:
                    pageFooter_ = &b;
                    break;
                case BandKind::ColumnHeader:
                    columnHeader_ = &b;
                    break;
                case BandKind::ColumnFooter:
                    columnFooter_ = &b;
                    break;
                case BandKind::ReportTitle:
                    title_ = &b;
                    break;
                case BandKind::ReportSummary:
                    summary_ = &b;
                    break;
                case BandKind::Overlay:
                    overlay_ = &b;
                    break;
                default:
                    break;
            }
        }
        firstPageOfTemplatePage_ = true;
        firstPageNo_ = pageNo_ + 1;
        StartPage();
        for (DataNode* root : roots_) RunData(*root);
        if (summary_) PlaceFlowing(*summary_);
        EndPage(true);
    }

    double Px(double mm) const { return mm * kPxPerMm; }
    double PageHeightPx() const { return page_->endless ? kEndless : Px(page_->heightMm); }
    double FooterReserve() const {
        double h = 0;
        if (pageFooter_) h += pageFooter_->height;
        if (columnFooter_) h += columnFooter_->height;
        return h;
    }
    double Limit() const {
        return page_->endless ? kEndless : PageHeightPx() - Px(page_->bottomMm) - FooterReserve();
    }

    void StartPage() {
        ++pageNo_;
        out_.pages.emplace_back();
        current_ = &out_.pages.back();
        current_->widthMm = page_->widthMm;
        current_->heightMm = page_->heightMm;
        y_ = Px(page_->topMm);
        const bool first = firstPageOfTemplatePage_;
        firstPageOfTemplatePage_ = false;
        if (first && title_ && page_->titleBeforeHeader) Place(*title_);
        if (pageHeader_ && (!first || pageHeader_->printOnFirstPage)) Place(*pageHeader_);
        if (first && title_ && !page_->titleBeforeHeader) Place(*title_);
        if (columnHeader_) Place(*columnHeader_);
        for (const Band* h : activeHeaders_)
            if (h && h->reprintOnNewPage) Place(*h);
        bodyStart_ = y_;
    }

    void EndPage(bool last) {
        if (columnFooter_) Place(*columnFooter_);
        // last: the last page of this template page, which ends the report for a one-page template.
        const bool onPage = pageFooter_ && (pageNo_ > firstPageNo_ || pageFooter_->printOnFirstPage) &&
                            (!last || pageFooter_->printOnLastPage);
        if (onPage) {
            if (!page_->endless) y_ = PageHeightPx() - Px(page_->bottomMm) - pageFooter_->height;
            Place(*pageFooter_);
            ResetAggregates(pageFooter_);
        }
        if (page_->endless) current_->heightMm = (y_ + Px(page_->bottomMm)) / kPxPerMm;
        // Objects outside bands and the overlay print on every page, above the bands.
        const QPointF origin(Px(page_->leftMm), Px(page_->topMm));
        for (const ReportObject& o : page_->pageObjects)
            EmitObject(Layout(o, o.rect), origin, current_->items);
        if (overlay_) {
            const double keep = y_;
            y_ = Px(page_->topMm);
            Place(*overlay_);
            y_ = keep;
        }
    }

    void NewPage() {
        EndPage(false);
        StartPage();
    }

    // ---- data ----

    std::vector<int> RowsFor(const DataNode& n) {
        const Band& b = *n.band;
        std::vector<int> rows;
        if (b.dataSetName.isEmpty()) {
            const int count = b.rowCount < 0 ? 1 : b.rowCount;
            for (int i = 0; i < count; ++i) rows.push_back(i);
            return rows;
        }
        const IReportDataset* ds = data_.Dataset(b.dataSetName);
        if (!ds) return rows;
        const DetailLink* link = b.level > 1 ? data_.LinkFor(b.dataSetName) : nullptr;
        int detailCol = -1;
        Value key;
        if (link) {
            detailCol = ds->ColumnIndex(link->detailField);
            key = Field(link->master, link->masterField);
        }
        const QString name = b.dataSetName.toLower();
        const int saved = rows_.value(name, 0);
        for (int r = 0; r < ds->RowCount(); ++r) {
            if (link && !SameKey(ds->ValueAt(r, detailCol), key)) continue;
            if (b.filter) {
                rows_[name] = r;
                if (!Evaluate(*b.filter, *this).ToBool()) continue;
            }
            rows.push_back(r);
        }
        rows_[name] = saved;
        return rows;
    }

    static bool SameKey(const Value& a, const Value& b) {
        if (a.IsNull() || b.IsNull()) return false;
        bool okA = false, okB = false;
        const double x = a.ToNumber(&okA), y = b.ToNumber(&okB);
        if (okA && okB) return x == y;
        return a.ToText(ReportLocale{}) == b.ToText(ReportLocale{});
    }

    void SetRow(const DataNode& n, int row) {
        if (n.band->dataSetName.isEmpty()) return;
        rows_[n.band->dataSetName.toLower()] = row;
    }

    bool AnyDetailRows(const DataNode& n) {
        for (const DataNode* d : n.details)
            if (!RowsFor(*d).empty()) return true;
        return false;
    }

    void RunData(const DataNode& n) {
        if (!n.band->visible) return;
        std::vector<int> rows = RowsFor(n);
        if (!n.details.empty() && !n.band->printIfDetailEmpty) {
            std::vector<int> kept;
            for (int r : rows) {
                SetRow(n, r);
                if (AnyDetailRows(n)) kept.push_back(r);
            }
            rows = std::move(kept);
        }
        if (rows.empty()) return;
        const double savedLine = line_, savedThrough = lineThrough_;
        activeHeaders_.push_back(n.header);
        SetRow(n, rows.front());
        if (n.header) PlaceFlowing(*n.header);
        std::vector<Value> groupValues(n.groupHeaders.size());
        int lineNo = 0, through = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SetRow(n, rows[i]);
            std::size_t changed = n.groupHeaders.size();
            std::vector<Value> now(n.groupHeaders.size());
            for (std::size_t g = 0; g < n.groupHeaders.size(); ++g) {
                const Band* gh = n.groupHeaders[g];
                now[g] = gh->condition ? Evaluate(*gh->condition, *this) : Value();
                if (changed == n.groupHeaders.size() &&
                    (i == 0 || now[g].ToText(options_.locale) != groupValues[g].ToText(options_.locale)))
                    changed = g;
            }
            if (i > 0 && changed < n.groupHeaders.size()) {
                SetRow(n, rows[i - 1]);
                CloseGroups(n, changed);
                SetRow(n, rows[i]);
            }
            for (std::size_t g = changed; g < n.groupHeaders.size(); ++g) {
                PlaceFlowing(*n.groupHeaders[g]);
                activeHeaders_.push_back(n.groupHeaders[g]);  // open until its footer
                lineNo = 0;                                   // line numbers count within the innermost group
            }
            groupValues = now;
            line_ = ++lineNo;
            lineThrough_ = ++through;
            PrintRow(n);
            line_ = lineNo;
            lineThrough_ = through;
        }
        SetRow(n, rows.back());
        CloseGroups(n, 0);
        activeHeaders_.pop_back();
        if (n.footer) {
            PlaceFlowing(*n.footer);
            ResetAggregates(n.footer);
        }
        line_ = savedLine;
        lineThrough_ = savedThrough;
    }

    // One row of a data band with its details. A band marked KeepTogether that would be
    // split by a page break is printed again from the top of a new page.
    void PrintRow(const DataNode& n) {
        if (!n.band->keepTogether || page_->endless || y_ <= bodyStart_) {
            Accumulate(n.band);
            PlaceFlowing(*n.band);
            for (const DataNode* d : n.details) RunData(*d);
            return;
        }
        const Snapshot before = Save();
        Accumulate(n.band);
        PlaceFlowing(*n.band);
        for (const DataNode* d : n.details) RunData(*d);
        if (out_.pages.size() == before.out.pages.size()) return;
        Restore(before);
        NewPage();
        Accumulate(n.band);
        PlaceFlowing(*n.band);
        for (const DataNode* d : n.details) RunData(*d);
    }

    struct Snapshot {
        PreparedReport out;
        double y = 0, bodyStart = 0, line = 0, lineThrough = 0;
        int pageNo = 0;
        QHash<QString, int> rows;
        std::vector<report::Aggregate> aggs;
        std::vector<const Band*> activeHeaders;
    };
    Snapshot Save() const {
        return Snapshot{out_, y_, bodyStart_, line_, lineThrough_, pageNo_, rows_, aggs_, activeHeaders_};
    }
    void Restore(const Snapshot& s) {
        out_ = s.out;
        current_ = &out_.pages.back();
        y_ = s.y;
        bodyStart_ = s.bodyStart;
        line_ = s.line;
        lineThrough_ = s.lineThrough;
        pageNo_ = s.pageNo;
        rows_ = s.rows;
        aggs_ = s.aggs;
        activeHeaders_ = s.activeHeaders;
    }

    void CloseGroups(const DataNode& n, std::size_t from) {
        for (std::size_t g = n.groupFooters.size(); g-- > from;) {
            if (n.groupFooters[g]) {
                PlaceFlowing(*n.groupFooters[g]);
                ResetAggregates(n.groupFooters[g]);
            }
            activeHeaders_.pop_back();
        }
    }

    // ---- bands ----

    // A band in the flow of the page: it starts a new page when it does not fit.
    void PlaceFlowing(const Band& b) {
        if (!b.visible) return;
        if (b.startNewPage && y_ > bodyStart_ && !page_->endless) NewPage();
        std::vector<LaidObject> laid;
        double h = LayoutBand(b, laid);
        if (y_ + h > Limit() && y_ > bodyStart_) {
            NewPage();
            h = LayoutBand(b, laid);  // [Page#] may have changed
        }
        Put(laid, h);
        if (!b.childName.isEmpty())
            if (const Band* child = BandByName(*page_, b.childName); child && child != &b)
                PlaceFlowing(*child);
    }

    // A band at the current position without page-break checks (page header, footer, title).
    void Place(const Band& b) {
        if (!b.visible) return;
        std::vector<LaidObject> laid;
        const double h = LayoutBand(b, laid);
        Put(laid, h);
        if (!b.childName.isEmpty())
            if (const Band* child = BandByName(*page_, b.childName); child && child != &b) Place(*child);
    }

    void Put(const std::vector<LaidObject>& laid, double h) {
        const QPointF origin(Px(page_->leftMm), y_);
        for (const LaidObject& l : laid) EmitObject(l, origin, current_->items);
        y_ += h;
    }

    double LayoutBand(const Band& b, std::vector<LaidObject>& laid) {
        laid.clear();
        for (const ReportObject& o : b.objects) laid.push_back(Layout(o, o.rect));
        if (!b.stretched || laid.empty()) return b.height;

        // Stretch memos to their text, then move what lies below them by as much.
        std::vector<double> delta(laid.size(), 0), shift(laid.size(), 0);
        for (std::size_t i = 0; i < laid.size(); ++i) {
            const ReportObject& o = *laid[i].obj;
            if (o.kind == ObjectKind::Memo && o.stretch == StretchMode::ActualHeight) {
                const double need = TextHeight(laid[i]);
                delta[i] = need - o.rect.height();
                laid[i].rect.setHeight(need);
            }
        }
        std::vector<std::size_t> order(laid.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return laid[x].obj->rect.top() < laid[y].obj->rect.top();
        });
        // An object follows the row of objects directly above it (the nearest bottoms that
        // overlap it horizontally), so a note that collapses pulls up what follows it.
        for (std::size_t oi = 0; oi < order.size(); ++oi) {
            const std::size_t i = order[oi];
            const QRectF& r = laid[i].obj->rect;
            if (!laid[i].obj->shiftWhenAboveStretches) continue;
            double nearest = -1;
            for (std::size_t pj = 0; pj < oi; ++pj) {
                const QRectF& above = laid[order[pj]].obj->rect;
                if (above.bottom() > r.top() + 0.5 || above.right() <= r.left() || above.left() >= r.right())
                    continue;
                nearest = std::max(nearest, above.bottom());
            }
            if (nearest < 0) continue;
            bool any = false;
            double best = 0;
            for (std::size_t pj = 0; pj < oi; ++pj) {
                const std::size_t j = order[pj];
                const QRectF& above = laid[j].obj->rect;
                if (above.bottom() > r.top() + 0.5 || above.right() <= r.left() || above.left() >= r.right())
                    continue;
                if (above.bottom() < nearest - 0.5) continue;
                const double s = shift[j] + delta[j];
                best = any ? std::max(best, s) : s;
                any = true;
            }
            shift[i] = best;
            laid[i].rect.moveTop(r.top() + shift[i]);
        }
        // Memos that stretch to the band's height do not decide it.
        double height = 0;
        bool any = false;
        for (const LaidObject& l : laid) {
            if (l.obj->kind == ObjectKind::Memo && l.obj->stretch == StretchMode::MaxHeight) continue;
            height = std::max(height, l.rect.bottom());
            any = true;
        }
        if (!any) height = b.height;
        for (LaidObject& l : laid)
            if (l.obj->kind == ObjectKind::Memo && l.obj->stretch == StretchMode::MaxHeight)
                l.rect.setHeight(height - l.rect.top());
        return height;
    }

    // ---- objects ----

    QString FormatSegment(const Value& v, const DisplayFormat& f, bool hideZeros) {
        if (hideZeros && v.IsNumeric() && v.ToNumber() == 0) return {};
        if (hideZeros && v.type() == Value::Type::Text) {
            bool ok = false;
            if (v.ToNumber(&ok) == 0 && ok) return {};
        }
        return ApplyFormat(v, f, options_.locale);
    }

    QString MemoText(const ReportObject& o) {
        memoValue_ = Value();
        if (!o.dataField.isEmpty()) {
            memoValue_ = Field(o.dataSet, o.dataField);
            return FormatSegment(memoValue_, o.format, o.hideZeros);
        }
        QString out;
        std::size_t exprIndex = 0;
        for (const TextSegment& seg : o.text) {
            if (!seg.expr) {
                out += seg.literal;
                continue;
            }
            const Value v = Evaluate(*seg.expr, *this);
            memoValue_ = v;
            const DisplayFormat& f = seg.hasInlineFormat            ? seg.inlineFormat
                                     : exprIndex < o.formats.size() ? o.formats[exprIndex]
                                                                    : o.format;
            out += FormatSegment(v, f, o.hideZeros);
            ++exprIndex;
        }
        return out;
    }

    LaidObject Layout(const ReportObject& o, const QRectF& rect) {
        LaidObject l;
        l.obj = &o;
        l.rect = rect;
        l.fill = o.fill;
        if (o.kind == ObjectKind::Barcode) {
            if (o.barExpression)
                l.barcodeData = Evaluate(*o.barExpression, *this).ToText(options_.locale);
            else if (!o.dataField.isEmpty())
                l.barcodeData = Field(o.dataSet, o.dataField).ToText(options_.locale);
            else
                l.barcodeData = MemoText(o);
            l.font = MakeFont(o.font);
            l.color = o.font.color;
            return l;
        }
        if (o.kind != ObjectKind::Memo) return l;
        const QString text = MemoText(o);
        FontStyle chosen = o.font;
        for (const Highlight& h : o.highlights) {
            if (!h.condition || !Evaluate(*h.condition, *this).ToBool()) continue;
            if (h.hasFont) chosen = h.font;
            if (h.fill.isValid()) l.fill = h.fill;
            break;
        }
        l.font = MakeFont(chosen);
        l.color = chosen.color;
        const QFontMetricsF fm(l.font);
        l.lineHeight = fm.height() + o.lineSpacing;
        l.ascent = fm.ascent();
        const double across = o.rotation == 90 || o.rotation == 270 ? rect.height() : rect.width();
        l.lines = WrapText(text, l.font, o.wordWrap ? across - 2 * o.gapX : -1, l.paragraphEnds);
        return l;
    }

    const Template& t_;
    const ReportData& data_;
    const PrepareOptions& options_;
    const int totalPages_;

    PreparedReport out_;
    PreparedPage* current_ = nullptr;
    const Page* page_ = nullptr;
    const Band *pageHeader_ = nullptr, *pageFooter_ = nullptr, *columnHeader_ = nullptr,
               *columnFooter_ = nullptr;
    const Band *title_ = nullptr, *summary_ = nullptr, *overlay_ = nullptr;
    bool firstPageOfTemplatePage_ = true;
    int firstPageNo_ = 1;
    std::vector<std::unique_ptr<DataNode>> nodes_;
    std::vector<DataNode*> roots_;
    // Headers of the data bands and groups being printed, outermost first; those marked
    // ReprintOnNewPage are repeated at the top of every new page.
    std::vector<const Band*> activeHeaders_;
    std::vector<report::Aggregate> aggs_;
    std::map<const Expr*, std::size_t> aggIndex_;
    QHash<QString, int> rows_;  // current row per dataset (lower-case name)
    double y_ = 0, bodyStart_ = 0;
    double line_ = 0, lineThrough_ = 0;
    int pageNo_ = 0;
    int depth_ = 0;
    Value memoValue_;
};

}  // namespace

PreparedReport PrepareReport(const Template& t, const ReportData& data, const PrepareOptions& options) {
    PreparedReport first = Builder(t, data, options, 0).Run();
    if (!t.usesTotalPages) return first;
    // [TotalPages#] needs the page count: lay out once more knowing it.
    return Builder(t, data, options, static_cast<int>(first.pages.size())).Run();
}

}  // namespace od::report
