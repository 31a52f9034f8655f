#pragma once
// Reads the version block out of an executable file.

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

#include "ui/VersionBlock.h"

namespace ui {

struct VersionInfo {
    version::Version fileVersion{};
    version::Version productVersion{};
    std::map<QString, QString> texts;  // CompanyName, ProductName, ...
};

// The first valid version block in `bytes`, if any.
std::optional<VersionInfo> FindVersionInfo(const QByteArray& bytes);
// The version block of the file at `path`, if it has one.
std::optional<VersionInfo> ReadVersionInfo(const QString& path);

// "%d.%d.%d.%d" of the product version of the file at `path`, or empty when it has no block.
QString ProductVersionOf(const QString& path);
// The same for the running executable.
QString ReadProductVersion();

}  // namespace ui
