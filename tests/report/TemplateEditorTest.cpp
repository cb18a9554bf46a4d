// The designer's edit model without a window: saving writes back only what was edited,
// and every edit (move, resize, snap, properties, fields, bands, paste) undoes exactly.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include "ReportTestSupport.h"
#include "report/Fr3Document.h"
#include "report/ReportEngine.h"
#include "report/TemplateEditor.h"

namespace od::report::test {
namespace {

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QString DefaultTemplate(const char* name) {
    return QStringLiteral(ORDERDESK_REPORT_TEMPLATES_DIR "/") + QString::fromUtf8(name);
}

// A copy of a template in a temporary folder, so saving does not touch the repository.
class EditorFixture : public ::testing::Test {
protected:
    QString Copy(const QString& from, const QString& name = QStringLiteral("T.FR3")) {
        const QString to = dir.filePath(name);
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(from, to));
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }
    // The lines of two files that differ, by position (the templates write one object a line).
    static QStringList ChangedLines(const QByteArray& a, const QByteArray& b) {
        const auto la = a.split('\n'), lb = b.split('\n');
        QStringList out;
        for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i)
            if (la.value(i) != lb.value(i)) out << QString::fromUtf8(lb.value(i)).trimmed();
        return out;
    }
    const ReportObject* ObjectIn(const Template& t, const QString& name) {
        for (const auto& b : t.pages.at(0).bands)
            for (const auto& o : b.objects)
                if (o.name == name) return &o;
        return nullptr;
    }
    QTemporaryDir dir;
    TemplateEditor ed;
};

class RoundTrip : public EditorFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(RoundTrip, OpenedAndSavedWithoutEditsIsUnchangedAndKeepsABackup) {
    const QString source = QString::fromUtf8(GetParam()).startsWith(u"ONLINE") ? DefaultTemplate(GetParam())
                                                                               : Fixture(GetParam());
    const QByteArray original = ReadBytes(source);
    EXPECT_EQ(Fr3Document::Parse(original, QStringLiteral("x")).Serialize(), original);

    const QString path = Copy(source);
    ed.Open(path);
    EXPECT_FALSE(ed.Modified());
    ASSERT_EQ(ed.Save(), QString());
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(ReadBytes(path + QStringLiteral(".bak")), original);
}

INSTANTIATE_TEST_SUITE_P(Templates, RoundTrip,
                         ::testing::Values("ONLINESIPARIS.FR3", "ONLINEGRUPSIPARIS.FR3", "ONLINEIPTAL.FR3",
                                           "ONLINEGUNSONU.FR3", "groups.fr3", "paged.fr3", "ticket_lines.fr3",
                                           "legacy_cp1254.fr3"),
                         [](const auto& info) {
                             QString n = QString::fromUtf8(info.param);
                             n.remove(u'.').remove(u'_');
                             return n.toStdString();
                         });

TEST_F(EditorFixture, MovingOneMemoChangesOnlyThatMemosPosition) {
    const QString path = Copy(DefaultTemplate("ONLINEGRUPSIPARIS.FR3"));
    const QByteArray original = ReadBytes(path);
    ed.Open(path);
    const QRectF before = ed.Object(QStringLiteral("mmOrderNo"))->rect;
    ed.SetSelection({QStringLiteral("mmOrderNo")});
    ed.MoveSelection(QPointF(10, 5), false);
    ASSERT_EQ(ed.Save(), QString());

    const QByteArray saved = ReadBytes(path);
    const QStringList changed = ChangedLines(original, saved);
    ASSERT_EQ(changed.size(), 1);
    QByteArray originalLine;
    for (const auto& l : original.split('\n'))
        if (l.contains("Name=\"mmOrderNo\"")) originalLine = l;
    EXPECT_EQ(changed[0], QString::fromUtf8(originalLine.replace("Name=\"mmOrderNo\" Top=\"22\"",
                                                                 "Name=\"mmOrderNo\" Left=\"10\" Top=\"27\""))
                              .trimmed());

    TemplateEditor reopened;
    reopened.Open(path);
    EXPECT_EQ(reopened.Object(QStringLiteral("mmOrderNo"))->rect, before.translated(10, 5));
    EXPECT_EQ(ObjectIn(*reopened.Parsed(), QStringLiteral("mmOrderNo"))->rect, before.translated(10, 5));
}

TEST_F(EditorFixture, UnknownElementsAttributesAndLegacyBytesSurviveAnEdit) {
    const QString path = Copy(Fixture("legacy_cp1254.fr3"));
    const QByteArray original = ReadBytes(path);
    ed.Open(path);
    ed.SetSelection({QStringLiteral("Memo1")});
    ed.SetProperty(Prop::Text, QStringLiteral("Şiş köfte, İçli & <özel> \"porsiyon\"\r\nğüı"));
    ed.SetProperty(Prop::FontName, QStringLiteral("Çizgi"));
    ASSERT_EQ(ed.Save(), QString());
    const QByteArray saved = ReadBytes(path);

    // Untouched: the cp1254 printer name, the bare '&', the comment, single quotes, CRLF,
    // the unknown page option, the unknown object with its child.
    for (const char* kept : {"PrintOptions.Printer=\"Mutfak Yaz\xfd"
                             "c\xfds\xfd\"",
                             "ReportOptions.Name=\"D&D\"", "<!-- a comment the writer keeps -->",
                             "Name='Page1'", "FutureOption=\"x\"", "FutureAttr=\"1\"",
                             "<TfrxGaugeView Name=\"Gauge1\" Left=\"210\" Width=\"20\" Height=\"20\"><Extra "
                             "a=\"b\"/></TfrxGaugeView>\r\n"})
        EXPECT_TRUE(saved.contains(kept)) << kept;
    // Memo text is UTF-8; other strings of a pre-Unicode file are Windows-1254.
    EXPECT_TRUE(saved.contains("Font.Name=\"\xc7izgi\""));
    EXPECT_TRUE(saved.contains("&#34;porsiyon&#34;&#13;&#10;"));
    EXPECT_EQ(ChangedLines(original, saved).size(), 1);

    const auto t = ReadTemplateFile(path);
    const ReportObject* memo = ObjectIn(*t, QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->text.at(0).literal, QStringLiteral("Şiş köfte, İçli & <özel> \"porsiyon\"\r\nğüı"));
    EXPECT_EQ(memo->font.family, QStringLiteral("Çizgi"));
}

TEST_F(EditorFixture, AMissingTemplateIsAnEmptyRollPageSavedUnderItsName) {
    const QString path = dir.filePath(QStringLiteral("YENI.FR3"));
    ed.Open(path);
    EXPECT_TRUE(ed.Bands().empty());
    EXPECT_EQ(ed.Property(Prop::PaperWidth).toDouble(), 80);
    EXPECT_TRUE(ed.Property(Prop::Endless).toBool());
    // The first object needs a band: a report title is made for it.
    const QString memo = ed.InsertField(QStringLiteral("MainData"), QStringLiteral("ORDERID"));
    ASSERT_EQ(ed.Bands().size(), 1u);
    EXPECT_EQ(ed.Bands()[0].tag, QStringLiteral("TfrxReportTitle"));
    EXPECT_EQ(ed.Text(memo), QStringLiteral("[MainData.\"ORDERID\"]"));
    ASSERT_EQ(ed.Save(), QString());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak")));

    auto data = std::make_shared<ReportData>();
    data->AddDataset(QStringLiteral("MainData"), Table({QStringLiteral("ORDERID")}, {{T("A-17")}}));
    const PreparedReport r = PrepareReport(*ReadTemplateFile(path), *data);
    EXPECT_EQ(LinesOf(r.pages.at(0), memo), QStringList{QStringLiteral("A-17")});
    ed.Undo();
    EXPECT_TRUE(ed.Bands().empty());
}

TEST_F(EditorFixture, MovesAndResizesSnapToTheGridAndArrowStepsDoNot) {
    ed.Open(Copy(DefaultTemplate("ONLINESIPARIS.FR3")));
    ed.SetGridMm(2);  // 7.559 px
    const double g = ed.GridPx();
    ed.SetSelection({QStringLiteral("mmQty"), QStringLiteral("mmName")});
    ed.MoveSelection(QPointF(9, 1), true);  // mmQty 0,2 -> 1 cell right, top 0
    EXPECT_NEAR(ed.Object(QStringLiteral("mmQty"))->rect.left(), g, 1e-4);
    EXPECT_NEAR(ed.Object(QStringLiteral("mmQty"))->rect.top(), 0, 1e-4);
    // The others keep their distance to the first.
    EXPECT_NEAR(ed.Object(QStringLiteral("mmName"))->rect.left(), 36 + g, 1e-4);
    EXPECT_NEAR(ed.Object(QStringLiteral("mmName"))->rect.top(), 0, 1e-4);

    ed.MoveSelection(QPointF(1, 0), false);
    ed.MoveSelection(QPointF(1, 0), false);
    EXPECT_NEAR(ed.Object(QStringLiteral("mmQty"))->rect.left(), g + 2, 1e-4);

    // A handle drag snaps only the edges it moved.
    ed.SetRect(QStringLiteral("mmPrice"), QRectF(200, 2, 60, 18), true);
    const QRectF r = ed.Object(QStringLiteral("mmPrice"))->rect;
    EXPECT_NEAR(r.left(), 200, 1e-4);
    EXPECT_NEAR(r.top(), 2, 1e-4);
    EXPECT_NEAR(r.right(), std::round(260 / g) * g, 1e-4);
    EXPECT_NEAR(r.height(), 18, 1e-4);
}

// A dot-matrix memo prints on the printer's character grid (9.6 x 17 px a cell): whatever the
// designer's own grid, a move or resize leaves it on whole cells, and arrows step a cell.
TEST_F(EditorFixture, DotMatrixObjectsStayOnTheCharacterGrid) {
    const QString path = dir.filePath(QStringLiteral("DMP.FR3"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0">
  <TfrxDMPPage Name="Page1" PaperWidth="80" PaperHeight="100" LeftMargin="0" RightMargin="0" TopMargin="0" BottomMargin="0">
    <TfrxMasterData Name="B" Top="0" Width="302" Height="68" RowCount="1">
      <TfrxDMPMemoView Name="mm" Left="9,6" Width="96" Height="17" Text="Satır"/>
    </TfrxMasterData>
  </TfrxDMPPage>
</TfrxReport>
)");
    }
    struct Case {
        const char* name;
        std::function<void(TemplateEditor&)> edit;
        QRectF expected;
    } cases[] = {
        {"DraggedOffTheGrid", [](TemplateEditor& e) { e.MoveSelection(QPointF(13, 5), false); },
         QRectF(19.2, 0, 96, 17)},
        {"DraggedOnTheDesignersGrid", [](TemplateEditor& e) { e.MoveSelection(QPointF(0, 12), true); },
         QRectF(9.6, 17, 96, 17)},
        {"ArrowRight", [](TemplateEditor& e) { e.Nudge(QPointF(1, 0)); }, QRectF(19.2, 0, 96, 17)},
        {"ArrowDown", [](TemplateEditor& e) { e.Nudge(QPointF(0, 1)); }, QRectF(9.6, 17, 96, 17)},
        {"HandleDragged",
         [](TemplateEditor& e) { e.SetRect(QStringLiteral("mm"), QRectF(9.6, 0, 130, 40), true); },
         QRectF(9.6, 0, 134.4, 34)},
        {"ResizedByArrows", [](TemplateEditor& e) { e.ResizeSelection(QSizeF(1, 1)); },
         QRectF(9.6, 0, 105.6, 34)},
        {"ShrunkBelowACell",
         [](TemplateEditor& e) { e.SetRect(QStringLiteral("mm"), QRectF(9.6, 0, 3, 3), false); },
         QRectF(9.6, 0, 9.6, 17)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ed.Open(path);
        ed.SetSelection({QStringLiteral("mm")});
        c.edit(ed);
        const QRectF r = ed.Object(QStringLiteral("mm"))->rect;
        EXPECT_NEAR(r.left(), c.expected.left(), 1e-3);
        EXPECT_NEAR(r.top(), c.expected.top(), 1e-3);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-3);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-3);
    }
}

TEST_F(EditorFixture, UndoAndRedoRestoreEveryEditExactly) {
    const QString path = Copy(DefaultTemplate("ONLINEGRUPSIPARIS.FR3"));
    ed.Open(path);
    const QByteArray original = ed.Bytes();
    std::vector<QByteArray> states{original};
    auto step = [&](const std::function<void()>& edit) {
        edit();
        EXPECT_NE(ed.Bytes(), states.back());
        states.push_back(ed.Bytes());
    };
    ed.SetSelection({QStringLiteral("mmName")});
    step([&] { ed.ResizeSelection(QSizeF(-20, 4)); });
    step([&] { ed.SetProperty(Prop::FontSize, 16); });
    step([&] { ed.SetProperty(Prop::HAlign, QStringLiteral("haRight")); });
    step([&] { ed.DeleteSelection(); });
    step([&] { ed.AddObject(ObjectKind::Line); });
    step([&] { ed.AddBand(QStringLiteral("TfrxPageFooter")); });
    step([&] { ed.MoveBand(QStringLiteral("DetailData1"), -1); });
    step([&] { ed.RemoveBand(QStringLiteral("ReportSummary1")); });
    EXPECT_TRUE(ed.Modified());
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ed.Undo();
        EXPECT_EQ(ed.Bytes(), states[i - 1]) << "undo to state " << i - 1;
    }
    EXPECT_FALSE(ed.CanUndo());
    EXPECT_FALSE(ed.Modified());
    for (std::size_t i = 1; i < states.size(); ++i) {
        ed.Redo();
        EXPECT_EQ(ed.Bytes(), states[i]) << "redo to state " << i;
    }
    // Typing and arrow steps on the same selection are one step each.
    ed.SetSelection({QStringLiteral("mmQty")});
    ed.SetProperty(Prop::Text, QStringLiteral("a"));
    ed.SetProperty(Prop::Text, QStringLiteral("ab"));
    ed.ResizeSelection(QSizeF(1, 0));
    ed.ResizeSelection(QSizeF(1, 0));
    ed.Undo();
    EXPECT_EQ(ed.Text(QStringLiteral("mmQty")), QStringLiteral("ab"));
    ed.Undo();
    EXPECT_EQ(ed.Bytes(), states.back());
}

TEST_F(EditorFixture, FieldsGoWhereTheCursorIsInTheSelectedMemo) {
    ed.Open(Copy(DefaultTemplate("ONLINESIPARIS.FR3")));
    ed.SetSelection({QStringLiteral("mmCustomer")});
    const QString before = ed.Text(QStringLiteral("mmCustomer"));
    ASSERT_TRUE(before.startsWith(QStringLiteral("Müşteri: ")));
    EXPECT_EQ(ed.InsertField(QStringLiteral("MainData"), QStringLiteral("CUSTOMERPHONE"), 9),
              QStringLiteral("mmCustomer"));
    EXPECT_EQ(ed.Text(QStringLiteral("mmCustomer")),
              QStringLiteral("Müşteri: [MainData.\"CUSTOMERPHONE\"][MainData.\"CUSTOMERNAME\"]"));
    ed.InsertField(QStringLiteral("MainData"), QStringLiteral("X"));  // -1: the end
    EXPECT_TRUE(ed.Text(QStringLiteral("mmCustomer")).endsWith(QStringLiteral("\"][MainData.\"X\"]")));

    // No memo selected: a new memo in the current band, at the bottom of what is there.
    ed.SetCurrentBand(QStringLiteral("DetailData1"));
    const QString added = ed.InsertField(QStringLiteral("OptionData"), QStringLiteral("PRICE"));
    EXPECT_EQ(ed.Object(added)->band, QStringLiteral("DetailData1"));
    EXPECT_NEAR(ed.Object(added)->rect.top(), 16, 1e-4);
    EXPECT_GE(ed.Band(QStringLiteral("DetailData1"))->height, 34);
    EXPECT_EQ(ed.Selection(), QStringList{added});
}

TEST_F(EditorFixture, BandsAreAddedInTheirPlaceRemovedReorderedAndBoundToDatasets) {
    ed.Open(Copy(DefaultTemplate("ONLINEGRUPSIPARIS.FR3")));
    auto names = [&] {
        QStringList out;
        for (const auto& b : ed.Bands()) out << b.name;
        return out;
    };
    auto engineOrder = [&] {
        QStringList out;
        for (const auto& b : ed.Parsed()->pages.at(0).bands) out << b.name;
        return out;
    };
    const QStringList start = {QStringLiteral("ReportTitle1"), QStringLiteral("MasterData1"),
                               QStringLiteral("DetailData1"), QStringLiteral("ReportSummary1")};
    ASSERT_EQ(names(), start);

    ed.SetCurrentBand(QStringLiteral("MasterData1"));
    const QString header = ed.AddBand(QStringLiteral("TfrxHeader"));
    ed.SetCurrentBand(QStringLiteral("DetailData1"));
    const QString footer = ed.AddBand(QStringLiteral("TfrxFooter"));
    const QString pageHeader = ed.AddBand(QStringLiteral("TfrxPageHeader"));
    EXPECT_EQ(names(),
              (QStringList{pageHeader, QStringLiteral("ReportTitle1"), header, QStringLiteral("MasterData1"),
                           QStringLiteral("DetailData1"), footer, QStringLiteral("ReportSummary1")}));
    EXPECT_EQ(engineOrder(), names());
    // Bands do not overlap, so the other designer stacks them the same way.
    const auto bands = ed.Bands();
    for (std::size_t i = 1; i < bands.size(); ++i)
        EXPECT_GT(bands[i].top, bands[i - 1].top + bands[i - 1].height) << bands[i].name.toStdString();

    ed.MoveBand(QStringLiteral("ReportTitle1"), -1);
    EXPECT_EQ(names().mid(0, 2), (QStringList{QStringLiteral("ReportTitle1"), pageHeader}));
    ed.RemoveBand(pageHeader);
    ed.RemoveBand(header);
    ed.RemoveBand(footer);
    EXPECT_EQ(names(), start);
    EXPECT_EQ(engineOrder(), start);

    // A dataset the template lists keeps its component; a new one is added to the list.
    ed.SetCurrentBand(QStringLiteral("DetailData1"));
    ed.SetProperty(Prop::BandDataSet, QStringLiteral("Data_1"));
    EXPECT_EQ(ed.Band(QStringLiteral("DetailData1"))->dataSet, QStringLiteral("Data_1"));
    ed.SetProperty(Prop::BandDataSet, QStringLiteral("OptionData"));
    EXPECT_TRUE(ed.TemplateDatasets().contains(QStringLiteral("OptionData")));
    EXPECT_TRUE(ed.Bytes().contains("<item DataSet=\"OptionData\" DataSetName=\"OptionData\"/>"));
    ed.SetProperty(Prop::BandHeight, 200.0);
    const auto after = ed.Bands();
    EXPECT_GT(after[3].top, after[2].top + 200);
}

TEST_F(EditorFixture, CopiesArePastedUnderNewNamesBesideTheOriginals) {
    ed.Open(Copy(DefaultTemplate("ONLINEGRUPSIPARIS.FR3")));
    ed.SetSelection({QStringLiteral("mmQty"), QStringLiteral("mmName")});
    const QByteArray copied = ed.CopySelection();
    ASSERT_TRUE(ed.Paste(copied));
    ASSERT_EQ(ed.Selection().size(), 2);
    for (const QString& n : ed.Selection()) {
        EXPECT_NE(n, QStringLiteral("mmQty"));
        EXPECT_NE(n, QStringLiteral("mmName"));
        EXPECT_EQ(ed.Object(n)->band, QStringLiteral("MasterData1"));
    }
    EXPECT_GT(ed.Object(ed.Selection()[0])->rect.left(), 0);
    EXPECT_EQ(ed.Text(ed.Selection()[1]), ed.Text(QStringLiteral("mmName")));
    // Into another band, at the copied places.
    ed.SetCurrentBand(QStringLiteral("ReportSummary1"));
    ASSERT_TRUE(ed.Paste(copied));
    EXPECT_EQ(ed.Object(ed.Selection()[0])->band, QStringLiteral("ReportSummary1"));
    EXPECT_FALSE(ed.Paste("<not-objects/>"));
    EXPECT_FALSE(ed.Paste("garbage"));
}

TEST_F(EditorFixture, FontsOfTheirOwnAreWrittenWholeAndDefaultsAreLeftOut) {
    ed.Load(OneMemoTemplate(QStringLiteral("Text=\"x\"")), dir.filePath(QStringLiteral("one.fr3")));
    ed.SetSelection({QStringLiteral("mm")});
    ed.SetProperty(Prop::Bold, true);
    const QByteArray bytes = ed.Bytes();
    for (const char* attr :
         {"Font.Name=\"Arial\"", "Font.Height=\"-13\"", "Font.Style=\"1\"", "ParentFont=\"False\""})
        EXPECT_TRUE(bytes.contains(attr)) << attr;
    EXPECT_TRUE(ed.Property(Prop::Bold).toBool());
    EXPECT_EQ(ed.Property(Prop::FontSize).toDouble(), 10);

    ed.SetProperty(Prop::HAlign, QStringLiteral("haCenter"));
    EXPECT_TRUE(ed.Bytes().contains("HAlign=\"haCenter\""));
    ed.SetProperty(Prop::HAlign, QStringLiteral("haLeft"));
    EXPECT_FALSE(ed.Bytes().contains("HAlign"));
    ed.SetProperty(Prop::WordWrap, true);  // the fixture turned it off
    EXPECT_FALSE(ed.Bytes().contains("WordWrap"));
    ed.SetProperty(Prop::FillColor, QColor(255, 0, 0));
    EXPECT_TRUE(ed.Bytes().contains("Fill.BackColor=\"255\""));
    ed.SetProperty(Prop::FormatKind, QStringLiteral("fkNumeric"));
    ed.SetProperty(Prop::FormatString, QStringLiteral("%2.2n"));
    EXPECT_EQ(ed.Parsed()->pages[0].bands[0].objects[0].format.formatStr, QStringLiteral("%2.2n"));
}

TEST_F(EditorFixture, PicturesFromFilesAreEmbeddedSoTheEnginePrintsThem) {
    ed.Open(Copy(DefaultTemplate("ONLINESIPARIS.FR3")));
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    const QString file = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(file));
    ed.SetCurrentBand(QStringLiteral("ReportTitle1"));
    const QString name = ed.AddPicture(file);
    ASSERT_FALSE(name.isEmpty());
    const ReportObject* o = ObjectIn(*ed.Parsed(), name);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->image.size(), QSize(200, 100));
    EXPECT_EQ(ed.AddPicture(dir.filePath(QStringLiteral("none.png"))), QString());
}

TEST_F(EditorFixture, ABrokenTemplateIsReportedWithItsLineAndLeavesTheEditorAsItWas) {
    ed.Open(Copy(DefaultTemplate("ONLINESIPARIS.FR3")));
    const QByteArray before = ed.Bytes();
    try {
        ed.Load("<?xml version=\"1.0\"?>\n<TfrxReport>\n  <TfrxReportPage>\n</TfrxReport>",
                QStringLiteral("B.FR3"));
        FAIL() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("B.FR3"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("satır 4"))) << e.message().toStdString();
    }
    EXPECT_EQ(ed.Bytes(), before);
}

}  // namespace
}  // namespace od::report::test
