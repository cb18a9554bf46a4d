#pragma once
// deskctl render: a ticket template prepared for one order exactly as the desk feeds it
// (datasets, parameters, master-detail links) and written as a PDF, for checking a
// restaurant's templates without the desk.
#include <QGuiApplication>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pos/Database.h"
#include "report/ReportData.h"

namespace od {

// The kitchen ticket names its datasets Data_0..Data_2; the cancellation ticket gets its
// MainData and DetailData as the desk prints it; every other template gets the order
// ticket's MainData, DetailData and OptionData.
enum class TicketKind { Order, Kitchen, Cancel };
TicketKind TicketKindOf(const std::filesystem::path& templateFile);

// The datasets of order row orderId from the three report procedures, @GRUPIDS passed to
// the kitchen ticket's procedures when not empty. Throws when the order row does not exist.
report::ReportData OrderReportData(TConnection& conn, const std::string& orderId, TicketKind kind,
                                   const std::string& groupIds);

// A name inside DIR's "Print" folder (letter case as Windows ignores it) or a path.
std::filesystem::path ResolveTemplate(const std::filesystem::path& dir, const std::string& name);

// Fonts and painting need a Gui application; a command-line tool needs no display for them.
// Null when the process has one already.
std::unique_ptr<QGuiApplication> EnsureGuiApplication();

int RunRenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace od
