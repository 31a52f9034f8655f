#include "cli/WindowSettings.h"

#include <QSettings>
#include <QString>

#include <climits>

#include "net/Socket.h"

namespace cli {

namespace {

// Where the window keeps its settings: its registry key and its application name (the executable's
// base name), over QSettings as the window's application object does.
const char kRegistryKey[] = "Local AppWizard-Generated Applications";
const char kApplication[] = "DuzaziDedovu";

// A stored integer as the window reads it: missing, or not a 32-bit number, gives nothing.
std::optional<uint32_t> StoredInt(QSettings& store, const char* section, const char* entry, bool* present) {
    const QVariant stored = store.value(QString::fromLatin1(section) + u'/' + QString::fromLatin1(entry));
    *present = stored.isValid();
    if (!*present) return std::nullopt;
    bool ok = false;
    const qlonglong v = stored.toString().trimmed().toLongLong(&ok);
    if (!ok || v < INT_MIN || v > static_cast<qlonglong>(UINT_MAX)) return std::nullopt;
    return static_cast<uint32_t>(v);
}

}  // namespace

std::optional<uint32_t> RememberedAddress(std::string* warning) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kRegistryKey, kApplication);
    bool present = false;
    std::optional<uint32_t> address = StoredInt(store, "VANTOR_IPADDRESS", "IPaddress", &present);
    if (present && !address)
        *warning = "the address the window remembers (in " + store.fileName().toStdString() + ") is no address";
    return address;
}

AlignSettings StoredAlignSettings() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kRegistryKey, kApplication);
    AlignSettings settings;
    bool present = false;
    if (auto v = StoredInt(store, "ALIGNMENT_DATA", "AzEncoderResolution", &present))
        settings.azSteps = static_cast<int32_t>(*v);
    if (auto v = StoredInt(store, "ALIGNMENT_DATA", "AltEncoderResolution", &present))
        settings.altSteps = static_cast<int32_t>(*v);
    // The Alt Reference list: entry 0 is 0°, entry 1 is 90°.
    if (auto v = StoredInt(store, "ALIGNMENT_DATA", "InitialAlign", &present)) settings.altReference = *v == 0 ? 0 : 90;
    return settings;
}

}  // namespace cli
