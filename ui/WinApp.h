#pragma once
// The application object: its name (the executable's base name), start-up and exit, and the per-user
// settings store keyed by registry key, application name, section and value name.

#include <QString>

#include <cstdint>

namespace ui {

class WinApp {
public:
    // name: the application name; empty takes the executable's base name.
    explicit WinApp(const QString& name = QString());
    virtual ~WinApp();
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;

    // Runs InitInstance and then ExitInstance; returns ExitInstance's result (the exit status).
    int Run();
    virtual bool InitInstance();
    virtual int ExitInstance();

    const QString& appName() const { return appName_; }

    // Names the settings area: every profile value is then kept under registryKey/appName.
    void SetRegistryKey(const QString& registryKey);
    const QString& registryKey() const { return registryKey_; }

    // A stored integer, or `defaultValue` when it is missing or not a 32-bit number. Values round-trip
    // as 32 bits: 0xA9FE0101 and -10000 both come back as written.
    uint32_t GetProfileInt(const QString& section, const QString& entry, int defaultValue);
    bool WriteProfileInt(const QString& section, const QString& entry, int value);
    // How many profile reads and writes this object has made.
    int profileAccesses() const { return profileAccesses_; }

private:
    QString appName_;
    QString registryKey_;
    int profileAccesses_ = 0;
};

// The application object of the process, or nullptr.
WinApp* AfxGetApp();

// The running executable's base name (no folder, no extension).
QString ExecutableBaseName();

}  // namespace ui
