/*
 * Builds a read-only text report from the message, the details, the system information and the
 * tail of the log. The report is shown under the message with an error icon, and the user can save
 * the same text to a file. It is composed once in the constructor and kept in FReport, which both
 * the text box and SaveReport use.
 */
#include "ui/UErrorReportForm.h"

#include "ui/UDBLogonForm.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

QString LastLines(const std::string& text, int count) {
    QStringList lines = QString::fromStdString(text).replace("\r\n", "\n").split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.size() > count) lines = lines.mid(lines.size() - count);
    return lines.join("\n");
}

}  // namespace

TErrorReportForm::TErrorReportForm(const std::string& message, const std::string& details,
                                   const std::string& systemInfo, const std::string& log, QWidget* parent)
    : QDialog(parent) {
    setObjectName("frmErrorReport");
    setWindowTitle("Error - Brindlemoor");
    QString msg = QString::fromStdString(message).replace("\r\n", "\n");
    FReport = "Brindlemoor error report\n" + QDateTime::currentDateTime().toString(Qt::ISODate) + "\n\n[Message]\n" +
              msg + "\n";
    // The details section appears only when details are given. The other sections are always
    // present, even when their text is empty.
    if (!details.empty()) FReport += "\n[Details]\n" + QString::fromStdString(details).replace("\r\n", "\n") + "\n";
    FReport += "\n[Program and system]\n" + QString::fromStdString(systemInfo).replace("\r\n", "\n") + "\n";
    FReport += "\n[Last log lines]\n" + LastLines(log, LogLines) + "\n";

    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(msg, this);
    text->setObjectName("lblMessage");
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    head->addWidget(text, 1);
    top->addLayout(head);
    auto* note = new QLabel("The report below stays on this computer. Save it to pass it on.", this);
    note->setWordWrap(true);
    top->addWidget(note);
    auto* report = new QPlainTextEdit(this);
    report->setObjectName("memReport");
    report->setReadOnly(true);
    // With wrapping off, each long log line stays a single line in the view.
    report->setLineWrapMode(QPlainTextEdit::NoWrap);
    report->setPlainText(FReport);
    top->addWidget(report, 1);
    auto* row = new QHBoxLayout;
    auto* save = new QPushButton("&Save report...", this);
    save->setObjectName("btnSaveReport");
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("btnClose");
    close->setDefault(true);
    row->addWidget(save);
    row->addStretch(1);
    row->addWidget(close);
    top->addLayout(row);
    connect(save, &QPushButton::clicked, this, [this] { SaveReportAs(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 460);
}

void TErrorReportForm::SaveReport(const QString& fileName) const {
    QFile f(fileName);
    // Opening, a negative write result and a failed flush each raise the same error, carrying the
    // file name and the file's error text.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) || f.write(FReport.toUtf8()) < 0 ||
        !f.flush())
        throw std::runtime_error("Can not write the report to " + fileName.toStdString() + ": " +
                                 f.errorString().toStdString());
}

void TErrorReportForm::SaveReportAs() {
    QFileDialog dlg(this, "Save report", QDir::homePath() + "/brindlemoor-error-report.txt", "Text files (*.txt)");
    dlg.setObjectName("dlgSaveReport");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setDefaultSuffix("txt");
    // Cancelling, or accepting without a file, saves nothing.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    try {
        SaveReport(dlg.selectedFiles().first());
    } catch (const std::exception& e) {
        ShowMessageBox(this, "Save report", QString::fromStdString(e.what()), true);
    }
}
