#include "align/CVantorAlign.h"

#include <QMetaObject>

#include <atomic>
#include <limits>

#include "align/AlignAngles.h"
#include "align/StarCatalogue.h"
#include "ui/DataExchange.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

using namespace ui;

namespace {

const QString kSection = QStringLiteral("ALIGNMENT_DATA");
const QString kFirstStar = QStringLiteral("FirstStar");
const QString kSecondStar = QStringLiteral("SecondStar");
const QString kAzResolution = QStringLiteral("AzEncoderResolution");
const QString kAltResolution = QStringLiteral("AltEncoderResolution");
const QString kInitialAlign = QStringLiteral("InitialAlign");

constexpr int kDefaultSteps = 10000;

int ProfileInt(const QString& entry, int defaultValue) {
    WinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(kSection, entry, defaultValue)) : defaultValue;
}

void WriteProfile(const QString& entry, int value) {
    if (WinApp* app = AfxGetApp()) app->WriteProfileInt(kSection, entry, value);
}

}  // namespace

const QString CVantorAlign::kNoValue = QStringLiteral("\u2014");

CVantorAlign::CVantorAlign() : ui::Dialog(137) {}

CVantorAlign::~CVantorAlign() {
    // The worker posts to this window and may be showing a box owned by it: it has to be gone first.
    m_link.StopAndWait();
}

bool CVantorAlign::OnInitDialog() {
    static const MessageMap<CVantorAlign> kMap = {
        {BN_CLICKED, IDC_CONNECT, &CVantorAlign::OnConnect},
        {BN_CLICKED, IDC_INITIAL_ALIGN, &CVantorAlign::OnInitialAlign},
        {BN_CLICKED, IDC_ALIGN_I, &CVantorAlign::OnAlignI},
        {BN_CLICKED, IDC_ALIGN_II, &CVantorAlign::OnAlignII},
        {CBN_SELCHANGE, IDC_STAR_I, &CVantorAlign::OnStarISelChange},
        {CBN_SELCHANGE, IDC_STAR_II, &CVantorAlign::OnStarIISelChange},
        {CBN_SELCHANGE, IDC_ALT_REFERENCE, &CVantorAlign::OnAltReferenceSelChange},
        {EN_CHANGE, IDC_AZ_STEPS, &CVantorAlign::OnAzStepsChange},
        {EN_CHANGE, IDC_ALT_STEPS, &CVantorAlign::OnAltStepsChange},
    };
    Dialog::OnInitDialog();
    ConnectMessageMap(kMap);

    for (const align::StarEntry& star : align::StarCatalogue::Rows()) {
        const QString text = QString::fromUtf8(align::StarCatalogue::ListText(star));
        m_starIList.AddString(text);
        m_starIIList.AddString(text);
    }
    // A stored index outside the list leaves that list without a selection.
    m_starIList.SetCurSel(ProfileInt(kFirstStar, 0));
    m_starIIList.SetCurSel(ProfileInt(kSecondStar, 1));

    m_azEncoderResolution = ProfileInt(kAzResolution, kDefaultSteps);
    m_altEncoderResolution = ProfileInt(kAltResolution, kDefaultSteps);
    // The angles are worked out only from a position the unit sent: until then they read 0.
    UpdateData(false);

    m_altReferenceList.SetCurSel(ProfileInt(kInitialAlign, 1));
    return true;
}

bool CVantorAlign::KeepTypedSteps(int id, bool edited) const {
    if (edited) return true;
    QWidget* w = item(id);
    return w && w->hasFocus();
}

void CVantorAlign::ShowPosition(DataExchange& dx) {
    const auto show = [&](int id, bool shown, auto& member) {
        if (dx.failed()) return;
        if (shown) {
            DDX_Text(dx, id, member);
        } else {
            ui::SetWindowText(item(id), kNoValue);
        }
    };
    show(IDC_AZ_COUNT, m_positionShown, m_azCount);
    show(IDC_ALT_COUNT, m_positionShown, m_altCount);
    show(IDC_AZ_ANGLE, m_positionShown && m_azAngleValid, m_azAngle);
    show(IDC_ALT_ANGLE, m_positionShown && m_altAngleValid, m_altAngle);
}

void CVantorAlign::DoDataExchange(DataExchange& dx) {
    Dialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_CONNECT, m_connectButton);
    // The counts come from the unit; a display with a dash holds no number to read back.
    if (dx.saving() && m_positionShown) {
        DDX_Text(dx, IDC_AZ_COUNT, m_azCount);
        DDX_Text(dx, IDC_ALT_COUNT, m_altCount);
    }
    DDX_Control(dx, IDC_AZ_COUNT, m_azCountLabel);
    DDX_Control(dx, IDC_ALT_COUNT, m_altCountLabel);

    // Reading an edit takes what was typed; showing the members leaves text the user is still typing.
    if (dx.saving() || !KeepTypedSteps(IDC_AZ_STEPS, m_azStepsEdited)) {
        DDX_Text(dx, IDC_AZ_STEPS, m_azEncoderResolution);
        DDV_MinMaxInt(dx, m_azEncoderResolution, std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::max());
        if (dx.saving() && !dx.failed()) m_azStepsEdited = false;
    }
    if (dx.saving() || !KeepTypedSteps(IDC_ALT_STEPS, m_altStepsEdited)) {
        DDX_Text(dx, IDC_ALT_STEPS, m_altEncoderResolution);
        DDV_MinMaxInt(dx, m_altEncoderResolution, std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::max());
        if (dx.saving() && !dx.failed()) m_altStepsEdited = false;
    }

    // The angles are worked out from the counts, never read back. Qt repaints a display only when
    // its text changes, so a refresh with the same numbers costs no painting.
    if (!dx.saving()) ShowPosition(dx);

    DDX_Control(dx, IDC_INITIAL_ALIGN, m_initialAlignButton);
    DDX_Control(dx, IDC_ALIGN_I, m_alignIButton);
    DDX_Control(dx, IDC_ALIGN_II, m_alignIIButton);
    DDX_Control(dx, IDC_STAR_I, m_starIList);
    DDX_Control(dx, IDC_STAR_II, m_starIIList);
    DDX_Control(dx, IDC_ALT_REFERENCE, m_altReferenceList);
    ExchangeCheck(dx, IDC_STAR_I_ALIGNED, m_starIAligned);
    ExchangeCheck(dx, IDC_STAR_II_ALIGNED, m_starIIAligned);
    DDX_Text(dx, IDC_ALIGNMENT_ERROR, m_alignmentError);
}

void CVantorAlign::ExchangeCheck(DataExchange& dx, int id, int& checked) {
    // A check box repaints itself (and the frame behind it) whenever its state is set, even to the
    // state it shows: the refresh sets it only when that changes.
    Button box;
    box.Attach(item(id));
    if (!dx.saving() && !dx.failed() && box.GetCheck() == checked) return;
    DDX_Check(dx, id, checked);
}

void CVantorAlign::ComputeAngles() {
    const align::AlignLinkState s = m_link.Snapshot();
    const std::optional<double> az = align::AzimuthAngle(m_azCount, m_azEncoderResolution, s.azModulus);
    const std::optional<double> alt =
        align::AltitudeAngle(m_altCount, m_altEncoderResolution, s.altModulus, s.altOffset);
    m_azAngleValid = az.has_value();
    m_altAngleValid = alt.has_value();
    if (az) m_azAngle = *az;
    if (alt) m_altAngle = *alt;
}

LRESULT CVantorAlign::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ALIGN_UPDATE) {
        // The worker's results are taken here and nowhere else.
        const align::AlignResults r = m_link.TakeResults();
        m_azCount = r.azCount;
        m_altCount = r.altCount;
        // Live counts win over a loss taken in the same look: they come from the connection after it.
        if (r.live) {
            m_positionShown = true;
        } else if (r.lost) {
            m_positionShown = false;
        }
        if (r.starIAcknowledged) m_starIAligned = 1;
        if (r.starIIAcknowledged) m_starIIAligned = 1;
        if (r.alignmentError) m_alignmentError = QString::fromLocal8Bit(*r.alignmentError);
        ComputeAngles();
        UpdateData(false);
        if (wParam != 0 || r.firstPosition) m_initialAlignButton.EnableWindow(true);
        if (r.ended) {
            // The user gave up on a lost connection: disconnected, as after Disconnect.
            m_connectButton.SetWindowText(QStringLiteral("Connect"));
            EnableAlignButtons(false);
        }
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

void CVantorAlign::EnableAlignButtons(bool enable) {
    m_initialAlignButton.EnableWindow(enable);
    m_alignIButton.EnableWindow(enable);
    m_alignIIButton.EnableWindow(enable);
}

void CVantorAlign::OnConnect() {
    if (m_link.Busy()) {
        // Does not wait: the worker ends on its own as soon as it sees the stop.
        m_link.Stop();
        m_connectButton.SetWindowText(QStringLiteral("Connect"));
        EnableAlignButtons(false);
        m_positionShown = false;
        DataExchange dx(this, false);
        ShowPosition(dx);
        return;
    }
    m_link.Start(m_address);
    if (m_link.Snapshot().initialAlignDone) EnableAlignButtons(true);
    // A refused steps field leaves its member (and the later one) as it was; the link carries on.
    UpdateData(true);
    WriteProfile(kAzResolution, m_azEncoderResolution);
    WriteProfile(kAltResolution, m_altEncoderResolution);
}

void CVantorAlign::OnInitialAlign() {
    // With no reference chosen (a stored choice outside the list) nothing is sent: the unit is never
    // told a reference the user did not pick.
    const int reference = m_altReferenceList.GetCurSel();
    if (reference != 0 && reference != 1) return;
    m_alignIButton.EnableWindow(true);
    m_alignIIButton.EnableWindow(true);
    UpdateData(true);
    m_starIAligned = 0;
    m_starIIAligned = 0;
    m_alignmentError.clear();
    m_link.QueueInitialAlign(m_azEncoderResolution, m_altEncoderResolution, reference * 90);
    // The angles keep their old values until the next update works them out with the new steps.
    UpdateData(false);
}

void CVantorAlign::OnAlignI() {
    // Without a selection (-1) the link refuses the row and nothing is queued.
    m_link.QueueStar(0, m_starIList.GetCurSel());
}

void CVantorAlign::OnAlignII() { m_link.QueueStar(1, m_starIIList.GetCurSel()); }

void CVantorAlign::OnStarISelChange() { WriteProfile(kFirstStar, m_starIList.GetCurSel()); }

void CVantorAlign::OnStarIISelChange() { WriteProfile(kSecondStar, m_starIIList.GetCurSel()); }

void CVantorAlign::OnAltReferenceSelChange() { WriteProfile(kInitialAlign, m_altReferenceList.GetCurSel()); }

void CVantorAlign::OnAzStepsChange() { m_azStepsEdited = true; }

void CVantorAlign::OnAltStepsChange() { m_altStepsEdited = true; }

void CVantorAlign::PostUpdate(int wParam) { PostMessage(WM_ALIGN_UPDATE, static_cast<WPARAM>(wParam), 0); }

void CVantorAlign::SetConnectButtonText(const std::string& text) {
    const QString t = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        this,
        [this, t] {
            // A Disconnect pressed after the worker connected has already put "Connect" back.
            if (m_link.Running()) m_connectButton.SetWindowText(t);
        },
        Qt::QueuedConnection);
}

int CVantorAlign::PromptConnectionError(std::stop_token stop) {
    // Disconnect or the window going while the box is open counts as Cancel.
    std::atomic<bool> abandon{false};
    std::stop_callback abandonOnStop(stop, [&abandon] { abandon.store(true); });
    return ShowMessageBox(this, QStringLiteral("Could not connecto to Vantor."), QStringLiteral("Connection Error"),
                          MB_RETRYCANCEL | MB_ICONERROR, &abandon);
}
