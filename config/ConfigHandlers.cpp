// Load Configuration and Save Configuration: the main window's handlers that move values between the
// unit, the parameter table and the four configuration pages.

#include "app/CDuzaziDedovuDlg.h"
#include "app/ConfigFilePages.h"
#include "config/ConfigLink.h"
#include "config/ConfigTransfer.h"
#include "config/FieldCodecs.h"
#include "config/FieldTable.h"
#include "config/ParamTable.h"
#include "config/ReadBack.h"
#include "config/UnitTransfer.h"
#include "net/Socket.h"
#include "pages/VantorInfo.h"
#include "pages/VantorPortRouting.h"
#include "pages/VantorPortSettings.h"
#include "pages/VantorWiFi.h"
#include "ui/BackgroundTask.h"
#include "ui/ControlState.h"
#include "ui/MessageBox.h"

using namespace ui;

namespace {

// The unit's own rows: the Info page shows them, nothing writes them.
constexpr int kInfo = 0, kSerialN = 0, kFwVersion = 1;

const QString kSuccessCaption = QStringLiteral("Success!");
const QString kSaveCaption = QStringLiteral("Save Configuration");

const std::string& ValueText(int group, int row) { return codec::DecodeText(ParamAt(group, row)->value); }
// A text as the unit holds it: UTF-8, or Windows-1252 bytes from an 8-bit client.
QString WideText(int group, int row) { return QString::fromStdU16String(codec::DecodeUnitText(ValueText(group, row))); }

QString Dotted(uint32_t address) { return QString::fromStdString(net::FormatAddress(address)); }

// What the progress dialog says about a step of a transfer.
QString ProgressText(const config::TransferProgress& p) {
    using Step = config::TransferProgress::Step;
    const auto row = [&p](const char* verb) {
        return QStringLiteral("%1 %2 (%3 of %4)")
            .arg(QString::fromUtf8(verb), QString::fromUtf8(config::FieldAt(p.at).label))
            .arg(p.done + 1)
            .arg(p.total);
    };
    switch (p.step) {
    case Step::Connecting: return QStringLiteral("Connecting to %1…").arg(Dotted(p.address));
    case Step::Reading: return row("Reading");
    case Step::Writing: return row("Writing");
    case Step::Committing: return QStringLiteral("Telling Vantor to take over the new values…");
    case Step::Checking: return row("Checking");
    }
    return QString();
}

}  // namespace

ConfigLinkOptions CDuzaziDedovuDlg::TransferOptions(const ui::BackgroundTask& task) const {
    ConfigLinkOptions options = m_linkOptions;
    options.cancel = &task.token();
    return options;
}

config::TransferHooks CDuzaziDedovuDlg::TransferHooksFor(ui::BackgroundTask& task) {
    config::TransferHooks hooks;
    // Shown on the UI thread for the worker; cancelling the transfer closes it.
    hooks.prompt = [this, &task] {
        return ShowMessageBox(this, QString::fromUtf8(kConnectionErrorText), QString::fromUtf8(kConnectionErrorCaption),
                              kConnectionErrorStyle, &task.token().flag());
    };
    hooks.progress = [&task](const config::TransferProgress& p) {
        task.SetStatus(ProgressText(p), p.done, p.total);
        // Once the commit is out the values are the unit's: Cancel can only skip the check.
        if (p.step == config::TransferProgress::Step::Checking) task.SetCancelText(QStringLiteral("Skip Check"));
    };
    return hooks;
}

void CDuzaziDedovuDlg::OnLoadConfiguration() {
    // Steps 1 to 3 run on a worker while the window waits: the connection with its Retry/Cancel box,
    // then the get pass into a copy of the table.
    ui::BackgroundTask task(this, QStringLiteral("Load Configuration"));
    const uint32_t address = m_address;
    config::LoadResult load;
    task.Run([&] { load = config::LoadUnit(address, ParamTableValues(), TransferOptions(task), TransferHooksFor(task)); });
    // Given up at the connection box, or cancelled: everything stays as it was.
    if (!load.connected || load.cancelled) return;
    SetParamTableValues(load.values);
    // Only a complete read reaches the pages: a unit that stopped half-way leaves them as they were.
    if (!load.pass.ok()) {
        ShowMessageBox(this, LoadFailureText(load.pass), QStringLiteral("Load Configuration"), MB_OK | MB_ICONERROR);
        return;
    }
    ShowTableInPages();
    EnableConfigPages(true);
    m_configSource = address;
    ShowMessageBox(this, QStringLiteral("Current configuration has been loaded from Vantor."), kSuccessCaption,
                   MB_OK | MB_ICONEXCLAMATION);
}

void CDuzaziDedovuDlg::ShowTableInPages() {
    // The rows decoded into the pages by the field map, then shown in their controls.
    m_pInfo->m_serialNumber = WideText(kInfo, kSerialN);
    m_pInfo->m_firmwareVersion = WideText(kInfo, kFwVersion);
    config_pages::ShowValuesOnPages(*this, ParamTableValues());
    UpdateData(false);
    RememberPagesAsSaved();
}

bool CDuzaziDedovuDlg::TakePagesIntoMembers() {
    ui::Dialog* const pages[] = {m_pInfo, m_pWiFi, m_pPortSettings, m_pPortRouting};
    for (int i = 0; i < 4; ++i) {
        if (!pages[i]->UpdateData(true)) {
            // The page has shown its prompt and put the focus on the field: bring it into view.
            m_tab.SetCurSel(i);
            LayoutPages();
            return false;
        }
    }
    return UpdateData(true);
}

bool CDuzaziDedovuDlg::EncodeFromPages() {
    // A list with no entry selected (text typed into its box, or a value from the unit that no entry
    // shows) keeps the value its row holds and sends it back unchanged: a stray keystroke must never
    // become a new value for the unit.
    std::string error;
    const std::optional<ParamValues> values = config_pages::ValuesOnPages(*this, ParamTableValues(), &error);
    if (!values) {
        ShowMessageBox(this, QString::fromStdString(error), kSaveCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    // Each row a page writes goes out, in table order, with what the pages now hold.
    for (const config::FieldInfo& field : config::Fields()) {
        const std::optional<std::string>& value = (*values)[static_cast<size_t>(ParamIndex(field.at))];
        if (field.writable && field.onPage && value) SetParamValue(field.at.group, field.at.row, *value);
    }
    return true;
}

bool CDuzaziDedovuDlg::ConfirmWritingToAnotherUnit() {
    if (!m_configSource || *m_configSource == m_address) return true;
    const QString text = QStringLiteral("The pages hold the configuration read from the unit at %1, its IP address "
                                        "and Wi-Fi settings included.\n\nWrite this configuration to the unit at %2?")
                             .arg(Dotted(*m_configSource), Dotted(m_address));
    return ShowMessageBox(this, text, kSaveCaption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void CDuzaziDedovuDlg::OnSaveConfiguration() {
    // A refused field stops the save: its prompt is shown and nothing goes to the unit.
    if (!TakePagesIntoMembers()) return;
    if (!ConfirmWritingToAnotherUnit()) return;
    if (!EncodeFromPages()) return;

    // The connection, the set pass with the commit, and the read-back run on a worker while the
    // window waits.
    ui::BackgroundTask task(this, kSaveCaption);
    const uint32_t address = m_address;
    const std::vector<RowValue> written = ChangedParams();
    config::SaveResult save;
    task.Run([&] { save = config::SaveUnit(address, written, TransferOptions(task), TransferHooksFor(task)); });

    if (save.cancelledBeforeCommit) {
        ShowMessageBox(this, SaveCancelledText(), kSaveCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!save.connected) return;  // given up at the connection box
    if (!save.pass.ok()) {
        ShowMessageBox(this, SaveFailureText(save.pass), kSaveCaption, MB_OK | MB_ICONERROR);
        return;
    }
    // The unit holds this configuration now, as far as it took it.
    m_configSource = address;
    if (!save.check.complete()) {
        RememberPagesAsSaved();
        ShowMessageBox(this, SaveNotCheckedText(save.pass, save.check, save.checkSkipped), kSaveCaption,
                       MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!save.check.mismatches.empty()) {
        SetParamTableValues(save.check.held);
        ShowTableInPages();
        ShowMessageBox(this, SaveNotTakenText(save.check), kSaveCaption, MB_OK | MB_ICONERROR);
        return;
    }
    RememberPagesAsSaved();
    ShowMessageBox(this, QStringLiteral("Current configuration has been saved to Vantor."), kSuccessCaption,
                   MB_OK | MB_ICONEXCLAMATION);
}

QStringList CDuzaziDedovuDlg::PagesState() const {
    QStringList state;
    for (int i = 0; i < 4; ++i) state << ui::ControlState(*m_pages[static_cast<size_t>(i)]);
    return state;
}

void CDuzaziDedovuDlg::RememberPagesAsSaved() { m_savedPagesState = PagesState(); }

bool CDuzaziDedovuDlg::HasUnsavedEdits() const { return PagesState() != m_savedPagesState; }
