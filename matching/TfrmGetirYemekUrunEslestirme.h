#pragma once
// Getir Yemek's catalogue matching and settings.
#include "matching/TfrmUrunEslestirme.h"

namespace od {

class TfrmGetirYemekUrunEslestirme final : public TfrmUrunEslestirme {
public:
    explicit TfrmGetirYemekUrunEslestirme(MatchingServices services, QWidget* parent = nullptr)
        : TfrmUrunEslestirme(GetirYemekMatching(), std::move(services), parent) {}
};

}  // namespace od
