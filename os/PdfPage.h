#pragma once
// The paper a PDF file asks for, read from the file itself, so a print job can state it
// instead of leaving the spooler to guess (and turn a short roll ticket sideways).
#include <filesystem>
#include <optional>
#include <string_view>

namespace od {

struct PdfPageSize {
    double widthMm = 0, heightMm = 0;  // as the page shows, its /Rotate applied
};

// The first page box the file states (/MediaBox); nullopt when it states none this reader
// can see (the desk's own PDFs write it plainly on every page).
std::optional<PdfPageSize> FirstPdfPageSize(std::string_view pdf);
std::optional<PdfPageSize> FirstPdfPageSize(const std::filesystem::path& pdf);

}  // namespace od
