/*
 * Stores a window's geometry as Base64 text under one registry key per window name, and restores
 * it only when that value exists and is not empty.
 */
#include "ui/UWindowSettings.h"

#include "core/UAppSettings.h"
#include "platform/URegistry.h"

#include <QByteArray>
#include <QWidget>

namespace {
std::string Key(const std::string& name) { return std::string(AppRegKey) + "\\Windows\\" + name; }
}  // namespace

bool RestoreWindowGeometry(QWidget* window, const std::string& name) {
    if (!RegValueExists(Key(name), "Geometry")) return false;
    const std::string text = ReadRegText(Key(name), "Geometry");
    if (text.empty()) return false;
    // Returns what restoreGeometry reports, so unreadable stored data counts as not restored.
    return window->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(text)));
}

void SaveWindowGeometry(const QWidget* window, const std::string& name) {
    WriteRegText(Key(name), "Geometry", window->saveGeometry().toBase64().toStdString());
}
