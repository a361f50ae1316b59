// The error report window for unexpected exceptions: the message, program
// and system information and the last lines of the debug log, and "Save
// report..." that writes all of it into a text file the user chooses.
// Nothing is sent anywhere.
#pragma once

#include <QDialog>

#include <string>

class TErrorReportForm : public QDialog {
public:
    // systemInfo: program and system description; log: the debug log, of
    // which the last LogLines lines are shown.
    TErrorReportForm(const std::string& message, const std::string& details, const std::string& systemInfo,
                     const std::string& log, QWidget* parent = nullptr);
    static constexpr int LogLines = 100;
    QString ReportText() const { return FReport; }
    // Writes the report; raises naming the file when it cannot be written.
    void SaveReport(const QString& fileName) const;
    // Asks for a file name and saves; shows a failure in a message box.
    void SaveReportAs();

private:
    QString FReport;
};
