// How long a 30-line order ticket takes to prepare and paint (the desk prints while staff
// wait). Run on demand: QT_QPA_PLATFORM=offscreen build/tests/report/report_benchmark
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>

#include "report/ReportEngine.h"
#include "report/ReportPainter.h"
#include "report/TemplateCache.h"
#include "report/TemplateReader.h"

namespace {

using namespace od::report;

const QString kTemplate = QStringLiteral(ORDERDESK_REPORT_TEMPLATES_DIR "/ONLINESIPARIS.FR3");

ReportData ThirtyLines() {
    ReportData data;
    auto main = std::make_shared<TableDataset>(
        QStringList{"ID", "PLATFORM", "ORDERID", "CUSTOMERNAME", "CUSTOMERPHONE", "VADDRESS", "ORDERNOTE",
                    "PAYMENTMETHOD", "ORDERTOTAL", "CREATEDATE", "SUBEADI"});
    main->AddRow({Value::Number(1), Value::Text("Getir Yemek"), Value::Text("GY-1001"),
                  Value::Text("Ayşe Yılmaz"), Value::Text("0532 000 00 00"),
                  Value::Text("Atatürk Cad. No: 12 Daire 4, Kadıköy İstanbul"), Value::Text("Zili çalmayın"),
                  Value::Text("Online Ödeme"), Value::Number(1234.5),
                  Value::Date(QDateTime(QDate(2026, 12, 13), QTime(12, 30))), Value::Text("Merkez")});
    auto lines = std::make_shared<TableDataset>(QStringList{"ID", "NAME", "QUANTITY", "PORTION", "PRICE"});
    auto options = std::make_shared<TableDataset>(QStringList{"DETAYID", "NAME"});
    for (int i = 1; i <= 30; ++i) {
        lines->AddRow({Value::Number(i),
                       Value::Text(QStringLiteral("Ürün %1 Izgara Köfte Porsiyon Bol Salatalı").arg(i)),
                       Value::Number(1 + i % 3), Value::Text("1"), Value::Number(85.5 + i)});
        options->AddRow({Value::Number(i), Value::Text("Acısız")});
    }
    data.AddDataset(QStringLiteral("MainData"), main);
    data.AddDataset(QStringLiteral("DetailData"), lines);
    data.AddDataset(QStringLiteral("OptionData"), options);
    data.LinkDetail({QStringLiteral("OptionData"), QStringLiteral("DETAYID"), QStringLiteral("DetailData"),
                     QStringLiteral("ID")});
    return data;
}

void BM_ParseTemplate(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadTemplateFile(kTemplate));
}
BENCHMARK(BM_ParseTemplate)->Unit(benchmark::kMillisecond);

void BM_PrepareTicket(benchmark::State& state) {
    TemplateCache cache;
    const ReportData data = ThirtyLines();
    for (auto _ : state) benchmark::DoNotOptimize(PrepareReport(*cache.Get(kTemplate), data));
}
BENCHMARK(BM_PrepareTicket)->Unit(benchmark::kMillisecond);

// What a print does: the cached template, prepare, paint at a thermal printer's resolution.
void BM_PrepareAndPaintTicket(benchmark::State& state) {
    TemplateCache cache;
    const ReportData data = ThirtyLines();
    for (auto _ : state) {
        const PreparedReport r = PrepareReport(*cache.Get(kTemplate), data);
        benchmark::DoNotOptimize(RenderPageImage(r.pages.at(0), 203));
    }
}
BENCHMARK(BM_PrepareAndPaintTicket)->Unit(benchmark::kMillisecond);

void BM_PrepareAndWritePdf(benchmark::State& state) {
    TemplateCache cache;
    const ReportData data = ThirtyLines();
    for (auto _ : state) {
        const PreparedReport r = PrepareReport(*cache.Get(kTemplate), data);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        benchmark::DoNotOptimize(PaintReport(writer, r));
    }
}
BENCHMARK(BM_PrepareAndWritePdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
