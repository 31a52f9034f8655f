// The WiFi Settings page: what it shows before any Load, the channel and power ranges, addresses with
// blank fields, combo boxes that read only their selection, and the SSID and password that must travel
// to the unit as one request each.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "pages/PageFixture.h"
#include "pages/VantorWiFi.h"
#include "ui/DataExchange.h"
#include "ui/IpAddressWidget.h"

using namespace pages_test;

namespace {

constexpr int kSsid = VantorWiFi::IDC_SSID;
constexpr int kPassword = VantorWiFi::IDC_PASSWORD;
constexpr int kChannel = VantorWiFi::IDC_CHANNEL;
constexpr int kPower = VantorWiFi::IDC_TRANSMISSION_POWER;
constexpr int kDhcp = VantorWiFi::IDC_DHCP;
constexpr int kNetworkType = VantorWiFi::IDC_NETWORK_TYPE;
const QString kSsidPrompt = QStringLiteral("The SSID cannot contain line breaks or NUL characters.");
const QString kPasswordPrompt = QStringLiteral("The password cannot contain line breaks or NUL characters.");
const QString kPasswordTooLongPrompt = QStringLiteral("The password can have at most 99 characters.");
QString SsidBytesPrompt(int bytes) {
    return QStringLiteral("The SSID can be at most 32 bytes long (a character outside ASCII takes two or more); "
                          "this one takes %1.")
        .arg(bytes);
}
QString PasswordBytesPrompt(int bytes) {
    return QStringLiteral("The password can be at most 113 bytes long (a character outside ASCII takes two or "
                          "more); this one takes %1.")
        .arg(bytes);
}

class VantorWiFiTest : public PageTest {
protected:
    VantorWiFi& page() { return *dlg->m_pWiFi; }
    QComboBox* combo(int id) { return page().itemAs<QComboBox>(id); }
    ui::IpAddressWidget* ip(int id) { return page().itemAs<ui::IpAddressWidget>(id); }
    // Marks every member so that a test can tell which ones a read reached.
    void MarkMembers() {
        page().m_ssid = "old ssid";
        page().m_password = "old password";
        page().m_ipAddress = 0x01020304;
        page().m_ipMask = 0x05060708;
        page().m_dhcpIndex = 7;
        page().m_networkTypeIndex = 7;
        page().m_channel = 9;
        page().m_transmissionPower = 9;
    }
};

TEST_F(VantorWiFiTest, BeforeAnyLoadShowsInitialValuesAndIsReadOnly) {
    EXPECT_EQ(page().metaObject()->className(), std::string("VantorWiFi"));
    EXPECT_EQ(Text(page(), kSsid), "");
    EXPECT_EQ(Text(page(), kPassword), "");
    EXPECT_EQ(page().itemAs<QLineEdit>(kPassword)->echoMode(), QLineEdit::Normal) << "the password shows in clear";
    EXPECT_EQ(ip(VantorWiFi::IDC_IP_ADDRESS)->address(), 0u);
    EXPECT_EQ(ip(VantorWiFi::IDC_IP_ADDRESS)->field(0)->text(), "0");
    EXPECT_EQ(ip(VantorWiFi::IDC_IP_MASK)->address(), 0u);
    EXPECT_EQ(Text(page(), kDhcp), "DHCP Disabled");
    EXPECT_EQ(Text(page(), kNetworkType), "Infrastracture");
    EXPECT_EQ(Text(page(), kChannel), "0");
    EXPECT_EQ(Text(page(), kPower), "0");
    EXPECT_EQ(Entries(page(), kDhcp), Strings({"DHCP Disabled", "DHCP Enabled", "DHCP Access Point"}));
    EXPECT_EQ(Entries(page(), kNetworkType), Strings({"Infrastracture", "Ad-hoc", "Access Point"}));
    ExpectEditableControls(page(), {kChannel, kPower, kNetworkType, kSsid, kPassword, kDhcp,
                                    VantorWiFi::IDC_IP_ADDRESS, VantorWiFi::IDC_IP_MASK},
                           false);
    EXPECT_EQ(ControlsOutsidePage(page()), std::vector<std::string>{});

    // Every initial value lies in its range, so reading the page straight away succeeds.
    EXPECT_TRUE(page().UpdateData(true));
    EXPECT_EQ(boxes_.count(), 0);
}

TEST_F(VantorWiFiTest, ChannelAndPowerRanges) {
    const QString channelPrompt = QStringLiteral("Please enter an integer between 0 and 14.");
    const QString powerPrompt = QStringLiteral("Please enter an integer between 0 and 12.");
    const QString wholePrompt = QStringLiteral("Please enter an integer.");
    struct Case {
        const char* channel;
        const char* power;
        QString prompt;  // empty: accepted
        int failingId;
        int32_t channelAfter;
        int32_t powerAfter;
    } cases[] = {
        {"0", "0", "", 0, 0, 0},
        {"14", "12", "", 0, 14, 12},
        {"6", "-0", "", 0, 6, 0},
        {"15", "3", channelPrompt, kChannel, 15, 9},  // a failing channel leaves the power unchanged
        {"-1", "3", channelPrompt, kChannel, -1, 9},
        {"1", "13", powerPrompt, kPower, 1, 13},
        {"1", "-1", powerPrompt, kPower, 1, -1},
        {"", "3", wholePrompt, kChannel, 9, 9},
        {"six", "3", wholePrompt, kChannel, 9, 9},
        {"2147483648", "3", wholePrompt, kChannel, 9, 9},
        {"1", "1.5", wholePrompt, kPower, 1, 9},
    };
    EnablePages();
    ShowTab(kWiFiTab);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " / " + c.power);
        boxes_.Reset();
        MarkMembers();
        SetText(page(), kSsid, "net");
        SetText(page(), kChannel, c.channel);
        SetText(page(), kPower, c.power);
        EXPECT_EQ(page().UpdateData(true), c.prompt.isEmpty());
        EXPECT_EQ(page().m_channel, c.channelAfter);
        EXPECT_EQ(page().m_transmissionPower, c.powerAfter);
        // Everything before the two numbers has been read whatever happens to them.
        EXPECT_EQ(page().m_ssid, "net");
        EXPECT_EQ(page().m_ipMask, 0u);
        EXPECT_EQ(page().m_networkTypeIndex, 0);
        if (c.prompt.isEmpty()) {
            EXPECT_EQ(boxes_.count(), 0);
            continue;
        }
        EXPECT_EQ(Prompts(), std::vector<QString>{c.prompt});
        auto* edit = page().itemAs<QLineEdit>(c.failingId);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
}

TEST_F(VantorWiFiTest, BlankAddressFieldsReadAsZero) {
    struct Case {
        const char* fields[4];
        uint32_t expected;
    } cases[] = {
        {{"192", "168", "4", "1"}, 0xC0A80401},
        {{"192", "", "", "1"}, 0xC0000001},
        {{"", "", "", "255"}, 0x000000FF},
        {{"", "", "", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        for (int id : {VantorWiFi::IDC_IP_ADDRESS, VantorWiFi::IDC_IP_MASK})
            for (int f = 0; f < 4; ++f) ip(id)->field(f)->setText(c.fields[f]);
        MarkMembers();
        ASSERT_TRUE(page().UpdateData(true));
        EXPECT_EQ(page().m_ipAddress, c.expected);
        EXPECT_EQ(page().m_ipMask, c.expected);
    }
    // Towards the controls the first octet comes from the most significant byte.
    page().m_ipAddress = 0x0A000102;
    page().UpdateData(false);
    EXPECT_EQ(ip(VantorWiFi::IDC_IP_ADDRESS)->field(0)->text(), "10");
    EXPECT_EQ(ip(VantorWiFi::IDC_IP_ADDRESS)->field(3)->text(), "2");
}

TEST_F(VantorWiFiTest, CombosReadTheirSelectionNeverTheTypedText) {
    EnablePages();
    ShowTab(kWiFiTab);
    struct Case {
        int id;
        const char* typed;  // nullptr: pick entry `pick` instead
        int pick;
        int expected;
    } cases[] = {
        {kDhcp, nullptr, 1, 1},
        {kDhcp, nullptr, 2, 2},
        {kDhcp, "DHCP", 0, -1},           // a typed prefix selects nothing
        {kDhcp, "4", 0, -1},              // nor does the unit's own number
        {kDhcp, "dhcp enabled", 0, 1},    // typing an entry's full text is choosing it
        {kNetworkType, nullptr, 2, 2},
        {kNetworkType, "Infrastructure", 0, -1},  // the list spells it "Infrastracture"
        {kNetworkType, "Ad-hoc network", 0, -1},
        {kNetworkType, nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + (c.typed ? c.typed : std::to_string(c.pick)));
        combo(c.id)->setCurrentIndex(c.typed ? 0 : c.pick);
        if (c.typed) testing_support::Retype(combo(c.id), c.typed);
        ASSERT_TRUE(page().UpdateData(true));
        EXPECT_EQ(c.id == kDhcp ? page().m_dhcpIndex : page().m_networkTypeIndex, c.expected);
    }
}

TEST_F(VantorWiFiTest, ChoosingANetworkTypeChangesNoOtherField) {
    EnablePages();
    ShowTab(kWiFiTab);
    combo(kNetworkType)->setFocus();
    QTest::keyClick(combo(kNetworkType), Qt::Key_Down);  // the user steps to "Ad-hoc" ...
    QTest::keyClick(combo(kNetworkType), Qt::Key_Down);  // ... and on to "Access Point"
    EXPECT_EQ(combo(kNetworkType)->currentIndex(), 2);
    EXPECT_EQ(Text(page(), kChannel), "0");
    EXPECT_EQ(Text(page(), kDhcp), "DHCP Disabled");
    ASSERT_TRUE(page().UpdateData(true));
    EXPECT_EQ(page().m_networkTypeIndex, 2);
    EXPECT_EQ(page().m_channel, 0);
}

// The SSID and password go to the unit inside one line-ended request each: a line break would end
// that request early and turn the rest into a command of its own. An SSID takes at most 32 bytes once
// encoded (the network name's limit), a password what one request carries. Such texts are refused
// like any bad field; other characters pass as they are.
TEST_F(VantorWiFiTest, SsidAndPasswordMustFitWhatTheUnitTakes) {
    using codec::TextEncoding;
    const QString smile = QString::fromUcs4(U"\U0001F600");  // two UTF-16 units, one character, 4 bytes
    const QString e = QStringLiteral("é");                     // 2 bytes in UTF-8, 1 in Windows-1252
    struct Case {
        const char* name;
        int id;
        QString text;
        QString prompt;  // empty: accepted
        TextEncoding encoding = TextEncoding::Utf8;
    } cases[] = {
        {"carriage return", kSsid, QStringLiteral("home\rset CONFIGURE"), kSsidPrompt},
        {"line feed", kSsid, QStringLiteral("home\n"), kSsidPrompt},
        {"NUL", kSsid, QStringLiteral("ho") + QChar(0) + QStringLiteral("me"), kSsidPrompt},
        {"password line feed", kPassword, QStringLiteral("\nsecret"), kPasswordPrompt},
        {"password NUL", kPassword, QString(QChar(0)), kPasswordPrompt},
        {"32 bytes", kSsid, QString(32, u'x'), ""},
        {"33 bytes", kSsid, QString(33, u'x'), SsidBytesPrompt(33)},
        {"32 bytes in 16 characters", kSsid, e.repeated(16), ""},
        {"33 bytes in 17 characters", kSsid, e.repeated(16) + "x", SsidBytesPrompt(33)},
        {"32 bytes beyond 16 bits", kSsid, smile.repeated(8), ""},
        {"36 bytes beyond 16 bits", kSsid, smile.repeated(9), SsidBytesPrompt(36)},
        {"32 characters of Windows-1252", kSsid, e.repeated(32), "", TextEncoding::Windows1252},
        {"Windows-1252 that cannot carry it", kSsid, e.repeated(15) + smile, SsidBytesPrompt(34),
         TextEncoding::Windows1252},
        {"password 99 characters", kPassword, QString(99, u'p'), ""},
        {"password 100 characters", kPassword, QString(100, u'p'), kPasswordTooLongPrompt},
        {"password 112 bytes", kPassword, smile.repeated(28), ""},
        {"password 116 bytes", kPassword, smile.repeated(29), PasswordBytesPrompt(116)},
        {"line break and too long", kSsid, QString(120, u'x') + QChar(u'\r'), kSsidPrompt},
        {"other characters", kSsid, QStringLiteral("Café \"Wi-Fi\"\t#1 ;%s %d\\"), ""},
        {"empty", kPassword, QString(), ""},
    };
    EnablePages();
    ShowTab(kWiFiTab);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.Reset();
        MarkMembers();
        page().m_ssidEncoding = page().m_passwordEncoding = c.encoding;
        page().UpdateData(false);
        SetText(page(), kChannel, "3");
        SetText(page(), c.id, c.text);
        const bool accepted = c.prompt.isEmpty();
        EXPECT_EQ(page().UpdateData(true), accepted);
        QString& member = c.id == kSsid ? page().m_ssid : page().m_password;
        if (accepted) {
            EXPECT_EQ(boxes_.count(), 0);
            EXPECT_EQ(member, c.text);
            EXPECT_EQ(page().m_channel, 3);  // the whole list ran
            continue;
        }
        EXPECT_EQ(Prompts(), std::vector<QString>{c.prompt});
        // The refused text never reaches the member, so nothing can send it on.
        EXPECT_EQ(member, c.id == kSsid ? "old ssid" : "old password");
        EXPECT_EQ(page().m_ipAddress, 0x01020304u) << "fields after the refused one are not read";
        EXPECT_EQ(page().m_channel, 9);
        auto* edit = page().itemAs<QLineEdit>(c.id);
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
}

TEST_F(VantorWiFiTest, EnableControlsLeavesTheLabelsAlone) {
    const std::initializer_list<int> editable = {kChannel, kPower, kNetworkType, kSsid, kPassword, kDhcp,
                                                 VantorWiFi::IDC_IP_ADDRESS, VantorWiFi::IDC_IP_MASK};
    page().EnableControls(true);
    ExpectEditableControls(page(), editable, true);
    page().EnableControls(false);
    ExpectEditableControls(page(), editable, false);
}

}  // namespace
