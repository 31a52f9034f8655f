/*
 * The main window's set-up, tab switching, address tracking and closing. The constructor allocates
 * the five pages, and `m_pages` keeps them in tab order; the destructor deletes them through it.
 * `OnInitDialog` creates the page windows, fills the tabs, restores the remembered address and
 * hands it to the Align page. It then disables the four configuration pages and records their
 * state as saved. Each edit of an address field updates `m_address`, the Align page's copy and the
 * stored profile value. OK and Cancel close only after `ConfirmDiscardingEdits` agrees.
 */
#include "app/CDuzaziDedovuDlg.h"

#include "align/CVantorAlign.h"
#include "app/CAboutDlg.h"
#include "app/ConfigFileCommands.h"
#include "pages/VantorInfo.h"
#include "pages/VantorPortRouting.h"
#include "pages/VantorPortSettings.h"
#include "pages/VantorWiFi.h"
#include "res/Resource.h"
#include "ui/DataExchange.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/WinApp.h"

using namespace ui;

namespace {

// Tab i shows `m_pages[i]`, so these labels must stay in the same order as `m_pageIds` and
// `m_pages`.
const char* const kTabLabels[5] = {"Info / DSC Parameters", "WiFi Settings", "Port Settings", "Port Routing",
                                   "Align"};
constexpr uint32_t kDefaultAddress = 0xA9FE0101;  // 169.254.1.1
// The profile section and value under which the address is remembered between runs.
const QString kAddressSection = QStringLiteral("VANTOR_IPADDRESS");
const QString kAddressValue = QStringLiteral("IPaddress");

}  // namespace

CDuzaziDedovuDlg::CDuzaziDedovuDlg()
    : ui::Dialog(res::IDD_DUZAZIDEDOVU_DIALOG),
      m_hIcon(LoadAppIcon()),
      m_pageIds{res::IDD_VANTOR_INFO, res::IDD_VANTOR_WIFI, res::IDD_VANTOR_PORT_SETTINGS,
                res::IDD_VANTOR_PORT_ROUTING, res::IDD_VANTOR_ALIGN},
      m_pInfo(new VantorInfo),
      m_pWiFi(new VantorWiFi),
      m_pPortSettings(new VantorPortSettings),
      m_pPortRouting(new VantorPortRouting),
      m_pAlign(new CVantorAlign) {
    // The destructor deletes the pages through this array, so each page pointer must appear in it
    // exactly once.
    m_pages = {m_pInfo, m_pWiFi, m_pPortSettings, m_pPortRouting, m_pAlign};
}

CDuzaziDedovuDlg::~CDuzaziDedovuDlg() {
    // The Align page stops its link worker as it goes.
    for (ui::Dialog*& page : m_pages) {
        delete page;
        page = nullptr;
    }
}

void CDuzaziDedovuDlg::DoDataExchange(DataExchange& dx) {
    DDX_IPAddress(dx, res::IDC_IPADDRESS, m_address);
    DDX_Control(dx, res::IDC_TAB, m_tab);
}

bool CDuzaziDedovuDlg::OnInitDialog() {
    // Built once on the first call; it connects the two buttons, the address control and the tab
    // control to their handlers.
    static const MessageMap<CDuzaziDedovuDlg> kMessageMap = {
        {BN_CLICKED, res::IDC_LOAD_CONFIGURATION, &CDuzaziDedovuDlg::OnLoadConfiguration},
        {BN_CLICKED, res::IDC_SAVE_CONFIGURATION, &CDuzaziDedovuDlg::OnSaveConfiguration},
        {IPN_FIELDCHANGED, res::IDC_IPADDRESS, &CDuzaziDedovuDlg::OnIpFieldChanged},
        {TCN_SELCHANGE, res::IDC_TAB, &CDuzaziDedovuDlg::OnTabSelChange},
    };
    Dialog::OnInitDialog();
    ConnectMessageMap(kMessageMap);

    // The About item is added, after its separator, only when its string resource is not empty.
    if (std::vector<MenuItem>* menu = GetSystemMenu()) {
        ConfigFileCommands::AddMenuItems(*menu);
        const QString about = LoadStringResource(res::IDS_ABOUTBOX);
        if (!about.isEmpty()) {
            menu->push_back({0, QString()});
            menu->push_back({res::IDM_ABOUTBOX, about});
        }
    }

    setWindowIcon(m_hIcon);

    // This default becomes the fallback that `GetProfileInt` returns when no address has been
    // stored.
    m_address = kDefaultAddress;

    // The pages must exist before the tabs are laid out over them and before their data is
    // exchanged.
    for (size_t i = 0; i < m_pages.size(); ++i) m_pages[i]->Create(m_pageIds[i], this);

    for (int i = 0; i < 5; ++i) m_tab.InsertItem(i, QString::fromUtf8(kTabLabels[i]));

    LayoutPages();

    // Only the four configuration pages are filled here; the Align page is not.
    for (int i = 0; i < 4; ++i) m_pages[i]->UpdateData(false);

    // The profile holds a signed int, so an address with its top bit set is stored as a negative
    // number: 0xA9FE0101 is stored as -1442971391 and comes back unchanged.
    m_address = AfxGetApp()->GetProfileInt(kAddressSection, kAddressValue, static_cast<int>(m_address));
    // The Align page keeps its own copy of the address, and every change of `m_address` must be
    // copied to it.
    m_pAlign->m_address = m_address;

    UpdateData(false);

    // Disabled until something is loaded. The state is recorded afterwards, so `HasUnsavedEdits`
    // is false at start.
    EnableConfigPages(false);
    RememberPagesAsSaved();

    // `m_version` must already be set here, because the caption is built only once.
    SetWindowText(GetWindowText() + QStringLiteral(" - version: ") + m_version);
    return true;
}

void CDuzaziDedovuDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // The low four bits of a system command are ignored. Commands other than About go first to the
    // configuration-file commands and then to the base class.
    if ((id & 0xFFF0) == res::IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
    } else if (!ConfigFileCommands::OnSysCommand(*this, id)) {
        Dialog::OnSysCommand(id, lParam);
    }
}

// Fields are numbered 0 to 3 from the left, so the shift is 24 - 8 * field. Example: field 1 with
// value 5 on 0xA9FE0101 clears bits 16 to 23 and gives 0xA9050101.
void CDuzaziDedovuDlg::OnIpFieldChanged(NMHDR* header, LRESULT* result) {
    const auto* change = reinterpret_cast<const NMIPADDRESS*>(header);
    *result = 0;
    if (change->iField >= 0 && change->iField <= 3) {
        const int shift = 24 - 8 * change->iField;
        // The control gives octets 0 to 255; anything else must not spill into the other octets.
        m_address = (m_address & ~(0xFFu << shift)) | ((static_cast<uint32_t>(change->iValue) & 0xFFu) << shift);
    }
    m_pAlign->m_address = m_address;
    // Written on every field change, so the address is remembered even when nothing is loaded or
    // saved.
    AfxGetApp()->WriteProfileInt(kAddressSection, kAddressValue, static_cast<int>(m_address));
}

// Asks only when the pages hold unsaved edits; then only Yes returns true.
bool CDuzaziDedovuDlg::ConfirmDiscardingEdits() {
    if (!HasUnsavedEdits()) return true;
    return ShowMessageBox(this,
                          QStringLiteral("The pages hold changes that have not been saved to Vantor.\n\n"
                                         "Discard them and close?"),
                          QStringLiteral("Unsaved Changes"), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void CDuzaziDedovuDlg::OnOK() {
    if (ConfirmDiscardingEdits()) Dialog::OnOK();
}

void CDuzaziDedovuDlg::OnCancel() {
    if (ConfirmDiscardingEdits()) Dialog::OnCancel();
}

void CDuzaziDedovuDlg::OnTabSelChange(NMHDR*, LRESULT* result) {
    LayoutPages();
    *result = 0;
}

// Every page is hidden first. A selection of -1 or any other index out of range then leaves all of
// them hidden.
void CDuzaziDedovuDlg::LayoutPages() {
    const int sel = m_tab.GetCurSel();
    QWidget* tab = m_tab.widget();
    // The display area inside the tab control, in the main window's coordinates.
    const QRect area = m_tab.AdjustRect(false, tab->rect()).translated(tab->geometry().topLeft());
    for (ui::Dialog* page : m_pages) {
        page->setGeometry(area);
        page->raise();
        page->hide();
    }
    if (sel >= 0 && sel < static_cast<int>(m_pages.size())) {
        m_pages[sel]->setGeometry(area);
        m_pages[sel]->raise();
        m_pages[sel]->show();
    }
}

// The Align page is not included here and keeps its controls enabled.
void CDuzaziDedovuDlg::EnableConfigPages(bool enable) {
    m_pInfo->EnableControls(enable);
    m_pWiFi->EnableControls(enable);
    m_pPortSettings->EnableControls(enable);
    m_pPortRouting->EnableControls(enable);
}
