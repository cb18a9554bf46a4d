#pragma once
// The day's figures on the 80 mm roll: the ONLINEGUNSONU.FR3 template of the "Print" folder fed
// with datasets made of a DayReport, printed on the receipt printer through the report
// component like the order ticket.
#include <string>
#include <utility>
#include <vector>

#include "desk/DayReport.h"
#include "desk/TicketPrinting.h"

namespace od {

inline constexpr const char* kDayReportTemplate = "ONLINEGUNSONU.FR3";

// DayData: one row, the day and its totals (GUN, BASLANGIC, BITIS, SIPARIS, TESLIM,
//   IPTALRESTORAN, IPTALPLATFORM, BRUT, INDIRIM, NET, YOLADK, TESLIMDK, NAKIT, KART, YOLDA);
// PlatformData: one row per platform (PLATFORM and the same figures);
// CancelData: PLATFORM, IPTALEDEN, SEBEP, ADET;
// PaymentData: ODEME, ADET, TUTAR;
// CourierData: KURYE, TESLIM, NAKIT, KART, YOLDA;
// HourData: SAAT ("05:00"), ADET, CUBUK (a bar of blocks as long as the hour was busy).
std::vector<std::pair<std::string, ResultSet>> DayReportDatasets(const DayReport& r);

// Print: on ADISYONPRINTER when installed, else the template's printer. printed is true once the
// print system took the job; a missing template, no printer or a refused job is an error.
// Preview and Design hand the datasets to the component's hooks.
PrintedTicket PrintDayReportTicket(PrintServices& s, const DayReport& r, ReportMode mode);

}  // namespace od
