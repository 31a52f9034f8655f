#pragma once
// The Align page: connects the alignment link, shows the live encoder counts and the angles worked
// out from them, holds the encoder steps, and runs the initial alignment and the two star alignments.
//
// Threads: the page lives on the UI thread. The link's worker reaches it only through the
// AlignLinkClient calls below, which post to the UI thread; every member is written on the UI thread.

#include <QString>

#include <cstdint>
#include <stop_token>
#include <string>

#include "align/AlignLink.h"
#include "align/AlignLinkClient.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

class CVantorAlign : public ui::Dialog {
    Q_OBJECT
public:
    // Posted by the link after it has handed over new results; wParam 1 also enables Initial Align.
    static constexpr ui::UINT WM_ALIGN_UPDATE = ui::WM_USER + 1;

    // Control ids.
    static constexpr int IDC_AZ_STEPS = 1004;
    static constexpr int IDC_ALT_STEPS = 1005;
    static constexpr int IDC_CONNECT = 1029;
    static constexpr int IDC_STAR_I = 1030;
    static constexpr int IDC_STAR_II = 1031;
    static constexpr int IDC_INITIAL_ALIGN = 1032;
    static constexpr int IDC_ALT_REFERENCE = 1033;
    static constexpr int IDC_ALIGN_I = 1034;
    static constexpr int IDC_ALIGN_II = 1035;
    static constexpr int IDC_AZ_COUNT = 1038;
    static constexpr int IDC_ALT_COUNT = 1039;
    static constexpr int IDC_AZ_ANGLE = 1040;
    static constexpr int IDC_ALT_ANGLE = 1041;
    static constexpr int IDC_STAR_I_ALIGNED = 1042;
    static constexpr int IDC_STAR_II_ALIGNED = 1043;
    static constexpr int IDC_ALIGNMENT_ERROR = 1044;

    // Shown in a count or angle display that holds no live number: the counts after Disconnect or a
    // lost connection (until the next connection's first position), an angle whose steps give no
    // usable modulus.
    static const QString kNoValue;

    CVantorAlign();
    // Stops the link's worker and waits for it before anything it reports to goes away.
    ~CVantorAlign() override;

    // The device address the next Connect uses (first octet in the top byte); written by the main window.
    uint32_t m_address = 0;

    int32_t m_azCount = 0;
    int32_t m_altCount = 0;
    ui::Button m_connectButton;
    ui::Static m_azCountLabel;
    ui::Static m_altCountLabel;
    int32_t m_azEncoderResolution = 10000;  // negative: the axis counts the other way
    int32_t m_altEncoderResolution = 10000;
    double m_azAngle = 0.0;
    double m_altAngle = 0.0;
    ui::Button m_initialAlignButton;
    ui::Button m_alignIButton;
    ui::Button m_alignIIButton;
    ui::ComboBox m_starIList;
    ui::ComboBox m_starIIList;
    ui::ComboBox m_altReferenceList;
    int m_starIAligned = 0;
    int m_starIIAligned = 0;
    QString m_alignmentError;

    align::AlignLink& link() { return m_link; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    void OnConnect();
    void OnInitialAlign();
    void OnAlignI();
    void OnAlignII();
    void OnStarISelChange();
    void OnStarIISelChange();
    void OnAltReferenceSelChange();
    void OnAzStepsChange();
    void OnAltStepsChange();

    // What the link's worker asks of the page (align::AlignLinkClient), called on the worker thread.
    void PostUpdate(int wParam);
    void SetConnectButtonText(const std::string& text);
    int PromptConnectionError(std::stop_token stop);

private:
    void ComputeAngles();
    // Writes the two counts and the two angles into their displays, or the dash where there is no number.
    void ShowPosition(ui::DataExchange& dx);
    void ExchangeCheck(ui::DataExchange& dx, int id, int& checked);
    void EnableAlignButtons(bool enable);
    // A refresh must not overwrite what the user is typing into a steps edit.
    bool KeepTypedSteps(int id, bool edited) const;

    // The count and angle displays show numbers: at start-up ("0") and from a connection's first
    // position; a dash after Disconnect and after a lost connection, so nothing looks live that is not.
    bool m_positionShown = true;
    // An angle is shown only when its axis has a usable modulus.
    bool m_azAngleValid = true;
    bool m_altAngleValid = true;
    // A steps edit changed by the user since its member was last read from it.
    bool m_azStepsEdited = false;
    bool m_altStepsEdited = false;

    // Hands the worker's calls to the page. A member rather than a base of the page: its identity
    // stays fixed while the page, or a class derived from it, is being destroyed and the worker is
    // still ending.
    class LinkClient final : public align::AlignLinkClient {
    public:
        explicit LinkClient(CVantorAlign& page) : page_(page) {}
        void PostUpdate(int wParam) override { page_.PostUpdate(wParam); }
        void SetConnectButtonText(const std::string& text) override { page_.SetConnectButtonText(text); }
        int PromptConnectionError(std::stop_token stop) override { return page_.PromptConnectionError(stop); }

    private:
        CVantorAlign& page_;
    };
    LinkClient m_linkClient{*this};
    align::AlignLink m_link{m_linkClient};
};
