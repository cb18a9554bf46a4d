// deskctl render on a demo program folder: an order stored through the POS procedures,
// rendered with the datasets the desk gives each template, and the failures a restaurant's
// IT person meets (missing template, unknown order, broken template).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "OrderFolderFixture.h"
#include "ReportTestSupport.h"
#include "app/dmdPrj.h"
#include "report/ReportEngine.h"
#include "settings/untGeneral.h"
#include "tools/DeskCommands.h"
#include "tools/RenderCommand.h"

namespace od::report::test {
namespace {

namespace fs = std::filesystem;

class RenderCommandTest : public OrderFolderFixture {
protected:
    PreparedPage Prepare(const char* templ, const std::string& groups) {
        SettingsStore settings(dir_);
        TdmdPrj dm;
        dm.Connect(settings);
        const fs::path file = ResolveTemplate(dir_, templ);
        const ReportData data =
            OrderReportData(dm.connDB, std::to_string(order_), TicketKindOf(file), groups);
        const PreparedReport r =
            PrepareReport(*ReadTemplateFile(QString::fromStdString(file.string())), data);
        EXPECT_EQ(r.pages.size(), 1u);
        return r.pages.at(0);
    }
};

TEST_F(RenderCommandTest, OrderTicketCarriesEveryLineWithItsOptions) {
    const PreparedPage page = Prepare("onlinesiparis.fr3", "");  // letter case as Windows ignores it
    const QStringList text = PageText(page);
    for (const char* expected :
         {"Trendyol", "Sipariş No: TY-778", "Müşteri: Mehmet Öztürk", "Adres: Bağdat Cad. No: 5",
          "Not: Çatal bıçak istemiyorum", "Adana Kebap", "640,00", "+ Acılı", "+ Ekstra Lavaş", "Ayran",
          "35,00", "Künefe", "+ Dondurmalı", "825,00 TL"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                << text.join(u'|').toStdString();
    const QStringList options = LinesOf(page, QStringLiteral("mmOption"));
    EXPECT_EQ(options, (QStringList{"+ Acılı", "+ Ekstra Lavaş", "+ Dondurmalı"}));
    const auto names = TextsOf(page, QStringLiteral("mmName"));
    const auto opts = TextsOf(page, QStringLiteral("mmOption"));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_LT(opts[1]->baseline.y(), names[1]->baseline.y());  // Adana's options before Ayran
    EXPECT_GT(opts[2]->baseline.y(), names[2]->baseline.y());
}

TEST_F(RenderCommandTest, KitchenTicketHoldsOnlyThePrintersGroups) {
    struct Case {
        const char* groups;
        QStringList names;
        QStringList options;
        const char* title;
    };
    const Case cases[] = {
        {"1,", {"Adana Kebap"}, {"+ Acılı", "+ Ekstra Lavaş"}, "Mutfak"},
        {"2,3,", {"Ayran", "Künefe"}, {"+ Dondurmalı"}, "Bar, Tatlı"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        const PreparedPage page = Prepare("ONLINEGRUPSIPARIS.FR3", c.groups);
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmName")), c.names);
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmOption")), c.options);
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmGroup")), QStringList{QString::fromUtf8(c.title)});
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmOrderNo")), QStringList{QStringLiteral("#TY-778")});
    }
}

// The cancellation ticket needs no report procedure for its lines: the same order, its lines
// read as the desk notes them before it changes the row.
TEST_F(RenderCommandTest, CancelTicketHoldsThePrintersCancelledLines) {
    const struct {
        const char* groups;
        QStringList names, options;
        const char* title;
    } cases[] = {
        {"", {"Adana Kebap", "Ayran", "Künefe"}, {"+ Acılı, Ekstra Lavaş", "+ Dondurmalı"}, ""},
        {"1,", {"Adana Kebap"}, {"+ Acılı, Ekstra Lavaş"}, "Mutfak"},
        {"2,3,", {"Ayran", "Künefe"}, {"+ Dondurmalı"}, "Bar, Tatlı"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups);
        const PreparedPage page = Prepare("ONLINEIPTAL.FR3", c.groups);
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmTitle")), QStringList{QString::fromUtf8("İPTAL")});
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmOrderNo")), QStringList{QStringLiteral("#TY-778")});
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmGroup")).join(u' '), QString::fromUtf8(c.title));
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmCustomer")),
                  QStringList{QString::fromUtf8("Müşteri: Mehmet Öztürk")});
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmName")), c.names);
        EXPECT_EQ(LinesOf(page, QStringLiteral("mmOptions")), c.options);
    }
}

TEST_F(RenderCommandTest, WritesAPdfOfTheCutRoll) {
    const std::string pdf = (dir_ / "out.pdf").string();
    std::ostringstream out, err;
    EXPECT_EQ(RunRenderCommand({"render", dir_.string(), "ONLINEGRUPSIPARIS.FR3", std::to_string(order_), pdf,
                                "--group-ids", "1"},
                               out, err),
              0)
        << err.str();
    EXPECT_TRUE(err.str().empty()) << err.str();
    EXPECT_NE(out.str().find("1 page, 80 x "), std::string::npos) << out.str();
    std::ifstream f(pdf, std::ios::binary);
    std::string head(4, '\0');
    f.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

TEST_F(RenderCommandTest, WhatATemplateHoldsThatIsSkippedIsListedOnce) {
    std::ifstream in(dir_ / "Print" / "ONLINESIPARIS.FR3", std::ios::binary);
    std::string xml((std::istreambuf_iterator<char>(in)), {});
    const std::string rich = "<TfrxRichView Name=\"Rich1\" Width=\"10\" Height=\"10\"/>";
    xml.insert(xml.find("</TfrxReportTitle>"), rich + rich);
    std::ofstream(dir_ / "Print" / "OZEL.FR3", std::ios::binary) << xml;
    std::ostringstream out, err;
    EXPECT_EQ(RunRenderCommand(
                  {"render", dir_.string(), "OZEL.FR3", std::to_string(order_), (dir_ / "o.pdf").string()},
                  out, err),
              0);
    EXPECT_EQ(err.str(), "OZEL.FR3: atlandı: TfrxRichView\n");
}

// The real program: exit status and the message on stderr.
TEST_F(RenderCommandTest, FailuresExitOneWithAClearMessage) {
    std::ofstream(dir_ / "Print" / "BOZUK.FR3")
        << "<TfrxReport>\n<TfrxReportPage>\n<TfrxMasterData>\n</TfrxReport>\n";
    struct Case {
        const char* name;
        std::string templ, order, expected;
    };
    const Case cases[] = {
        {"missing template", "YOK.FR3", std::to_string(order_), "template not found"},
        {"unknown order", "ONLINESIPARIS.FR3", "999999", "order row 999999 not found"},
        {"broken template", "BOZUK.FR3", std::to_string(order_), "BOZUK.FR3, satır 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cmd = std::string(OD_DESKCTL) + " render '" + dir_.string() + "' '" + c.templ +
                                "' " + c.order + " '" + (dir_ / "x.pdf").string() + "' 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string output;
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) output += buf;
        const int status = pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 1) << output;
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
    }
    EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
}

}  // namespace
}  // namespace od::report::test
