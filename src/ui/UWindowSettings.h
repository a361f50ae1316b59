// Window sizes and positions kept in the settings store, one key per window
// under the product's key ("...\Brindlemoor\Windows\" + name). A stored
// geometry that does not fit any screen any more is ignored by Qt.
#pragma once

#include <string>

class QWidget;

// True when a stored geometry was applied.
bool RestoreWindowGeometry(QWidget* window, const std::string& name);
void SaveWindowGeometry(const QWidget* window, const std::string& name);
