// "Log": the program's debug log in a read-only text.
#pragma once

#include <QDialog>

#include <string>

class TLogViewerForm : public QDialog {
public:
    explicit TLogViewerForm(const std::string& log, QWidget* parent = nullptr);
};
