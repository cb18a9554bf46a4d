#pragma once
// The order detail window: one stored order with its state buttons, cancel
// panel, print buttons and the hand-over to the POS. Every button forwards to
// OrderDetail; the window repaints only after a recorded change.
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "desk/DeskWindows.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QFrame;
class QLabel;
class QCheckBox;
class QTimer;
class QWidget;

namespace od {

class TfrmOnlineSiparisDetayi final : public QDialog {
    Q_OBJECT
public:
    TfrmOnlineSiparisDetayi(const DeskWindows& desk, const std::string& ASiparisID,
                            const std::string& ASiparisOrderId, bool AIsOtomatik, QWidget* parent = nullptr);
    ~TfrmOnlineSiparisDetayi() override;

    // A row just stored by a tick, with that platform's automatic printing on: shows the order,
    // prints the kitchen tickets and closes after a second.
    static void ShowOrderForAutoPrint(const DeskWindows& desk, int SiparisID, const std::string& OrderId,
                                      QWidget* parent = nullptr);

    OrderDetail& Detail() { return *detail_; }
    // An order the platform closed long ago, opened from the history: the state buttons and the
    // hand-over go, the print buttons stay for a reprint, and `why` is shown above the lines.
    void ShowReadOnly(const std::string& why);
    bool ReadOnly() const { return readOnly_; }
    void ShowOrderState(int state);

    void btnHazirClick();
    void btnYolClick();
    void btnTeslimClick();
    void MenuItem2Click();  // "Siparişi Kapat"
    void btnIptalClick();
    void sBitBtn2Click();  // confirm the cancellation
    void sBitBtn1Click();  // "VAZGEÇ"
    void btnAktarClick();
    void btnCloseClick();
    void btnYazdirClick();
    void mnuOnizlemeClick();  // "Önizleme" on "YAZDIR": the order ticket in the preview
    void D1Click();           // "Yazdırma Dizaynı" on "YAZDIR": the order ticket in the designer
    void btnMutfakClick();
    void
    MenuItem1Click();  // "Yazdırma Dizaynı" on "MUTFAK (GRUP) YAZDIR": the kitchen ticket in the designer
    // "İptal Fişini Yazdır" on "MUTFAK (GRUP) YAZDIR": the order's cancellation tickets that did not print
    void mnuIptalFisiClick();
    // "Tümünü Yeniden Yazdır" on "MUTFAK (GRUP) YAZDIR": every kitchen ticket again, as a reprint
    void mnuTumunuYazdirClick();
    void tmrOtomatikTimer();
    // A state change or the cancel reasons have waited kGiveUpAfterMs for the platform:
    // "VAZGEÇ" appears beside KAPAT.
    void tmrVazgecTimer();
    // Gives the wait up: its exchange is aborted, the window is free again and, for a state
    // change, says that the platform may or may not have taken it.
    void btnVazgecClick();
    static constexpr int kGiveUpAfterMs = 5000;
    static constexpr const char* kGaveUpNotice =
        "Platformun yanıtı beklenmeden vazgeçildi. Platform değişikliği almış da olabilir, almamış da: "
        "siparişin durumunu platformun kendi panelinden kontrol edin. Burada görünen durum kayıtlı olandır; "
        "gerekirse düğmeye yeniden basın.";
    static constexpr const char* kGaveUpReasonsNotice =
        "Platformun yanıtı beklenmeden vazgeçildi: iptal nedenleri alınamadı, sipariş değişmedi. "
        "\"İPTAL EDİLDİ\" ile yeniden deneyebilirsiniz.";

    // A platform call of this window is running: the state buttons are disabled until it ends.
    bool Working() const { return working_ != nullptr; }
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    void FillFields();
    // Runs an action; an unexpected error is shown like the program's default handler does.
    void Guarded(const std::function<void()>& action);
    // The last action's failure inside the window (hidden after a success), so that the user
    // sees it where they pressed and can try again.
    void ShowLastError();
    // Sends a state change on the action worker; `after` runs with its outcome once the answer
    // is shown. Nothing is sent for an empty request (the refusal is already shown).
    void SendStateChange(QPushButton* pressed, const std::optional<StatusRequest>& request,
                         std::function<void(bool changed)> after = {});
    // The pressed button says it is working and every state button waits; null: all back.
    void SetWorking(QPushButton* pressed);
    void ShowCancelReasons(const CancelReasonsAnswer& answer);
    // The platform's cancellation of this order, shown in the window from then on.
    void ShowPlatformCancelled(const std::string& reason);

    DeskWindows desk_;
    std::unique_ptr<OrderDetail> detail_;
    int teslimTag_ = 0;
    QLineEdit *edtAdSoyad_{}, *edtTelefon_{}, *edtDurum_{}, *edtOdemeSekli_{}, *edtKuryeAdi_{}, *edtTarih_{},
        *edtTutar_{};
    QPlainTextEdit *edtAdres_{}, *edtAciklama_{};
    QLabel *sImage1_{}, *lblSiparisNo_{}, *lblHata_{}, *lblPlatformIptal_{};
    QLabel* lblSaltOkunur_{};
    bool readOnly_ = false;
    QLabel* lblIndirimler_{};  // the lines, each discount: what leads to the total
    int cancelListener_ = 0;
    QCheckBox* chkServinek_{};
    QTableWidget *grdSiparis_{}, *grdCancel_{};
    QPushButton *btnHazir_{}, *btnYol_{}, *btnTeslim_{}, *btnIptal_{}, *btnAktar_{}, *btnYazdir_{},
        *btnMutfak_{}, *btnClose_{};
    QWidget* bottomBar_{};
    QFrame* pnlCancel_{};
    QTimer* tmrOtomatik_{};
    QPushButton* working_{};
    QString workingCaption_;
    QPushButton* btnVazgec_{};
    QTimer* tmrVazgec_{};
    // The running state change's give-up flag (read by the action worker's transport) and its
    // number; an answer to a change given up no longer holds the window.
    std::shared_ptr<std::atomic<bool>> giveUp_;
    int sendNo_ = 0;
    int gaveUpNo_ = 0;
    bool waitingForChange_ = false;  // the wait is a state change (otherwise the cancel reasons)
    // A new platform wait: its give-up flag and number.
    int NextWait(bool stateChange);
};

}  // namespace od
