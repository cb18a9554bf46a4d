#pragma once
// Trendyol Yemek's catalogue matching and settings.
#include "matching/TfrmUrunEslestirme.h"

namespace od {

class TfrmTrendyolYemekUrunEslestirme final : public TfrmUrunEslestirme {
public:
    explicit TfrmTrendyolYemekUrunEslestirme(MatchingServices services, QWidget* parent = nullptr)
        : TfrmUrunEslestirme(TrendyolYemekMatching(), std::move(services), parent) {}
};

}  // namespace od
