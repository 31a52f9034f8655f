/*
 * Holds the process's current application object and its per-user integer settings. The
 * constructor registers itself in g_app. The destructor clears g_app only if it still points to
 * this object, so a newer registration survives when an older object is destroyed. Each profile
 * read or write opens a fresh QSettings store under registryKey_/appName_, uses the key
 * "section/entry", and counts the access.
 */
#include "ui/WinApp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <climits>

namespace ui {

namespace {
WinApp* g_app = nullptr;

QString ProfileKey(const QString& section, const QString& entry) { return section + u'/' + entry; }
}  // namespace

QString ExecutableBaseName() {
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    // canonicalFilePath resolves the link, so the base name comes from the real executable file
    // and not from the link's own name.
    if (path.isEmpty()) path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(path).completeBaseName();
}

WinApp::WinApp(const QString& name) : appName_(name.isEmpty() ? ExecutableBaseName() : name) {
    g_app = this;
}

WinApp::~WinApp() {
    if (g_app == this) g_app = nullptr;
}

WinApp* AfxGetApp() { return g_app; }

int WinApp::Run() {
    InitInstance();
    return ExitInstance();
}

bool WinApp::InitInstance() { return false; }
int WinApp::ExitInstance() { return 0; }

void WinApp::SetRegistryKey(const QString& registryKey) { registryKey_ = registryKey; }

uint32_t WinApp::GetProfileInt(const QString& section, const QString& entry, int defaultValue) {
    ++profileAccesses_;
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, registryKey_, appName_);
    const QVariant stored = store.value(ProfileKey(section, entry));
    if (!stored.isValid()) return static_cast<uint32_t>(defaultValue);
    bool ok = false;
    // The accepted range runs from INT_MIN to UINT_MAX, so both signed and unsigned writes read
    // back. For example, 0xA9FE0101 written as an int is stored as -1442971391 and then cast back
    // to 0xA9FE0101.
    const qlonglong v = stored.toString().trimmed().toLongLong(&ok);
    // A value that is not a 32-bit number (hand-edited, damaged) reads as the default.
    if (!ok || v < INT_MIN || v > static_cast<qlonglong>(UINT_MAX)) return static_cast<uint32_t>(defaultValue);
    return static_cast<uint32_t>(v);
}

bool WinApp::WriteProfileInt(const QString& section, const QString& entry, int value) {
    ++profileAccesses_;
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, registryKey_, appName_);
    store.setValue(ProfileKey(section, entry), value);
    // sync flushes the write so that status() reports the outcome of this write.
    store.sync();
    return store.status() == QSettings::NoError;
}

}  // namespace ui
