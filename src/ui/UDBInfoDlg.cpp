/*
 * Builds the Database Information dialog by hand: one tab holding a read-only text area, and a
 * button row. ShowInfo fills the text from the two descriptions. Text and Copy both read back
 * whatever ShowInfo last put there.
 */
#include "ui/UDBInfoDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("dlgDBInfo");
    setWindowTitle("Database Information");
    auto* top = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    FInfo = new QPlainTextEdit(pages);
    FInfo->setObjectName("memInfo");
    FInfo->setReadOnly(true);
    // No wrapping, so each description line stays on one line and scrolls sideways.
    FInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pages->addTab(FInfo, " Info");
    top->addWidget(pages, 1);
    auto* row = new QHBoxLayout;
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("btnClose");
    close->setDefault(true);
    auto* copy = new QPushButton("C&opy", this);
    copy->setObjectName("btnCopy");
    row->addStretch(1);
    row->addWidget(close);
    row->addWidget(copy);
    top->addLayout(row);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(copy, &QPushButton::clicked, this, [this] { Copy(); });
    resize(658, 348);
}

void TDBInfoDlg::ShowInfo(const std::string& source, const std::string& target) {
    QStringList lines;
    auto add = [&](const char* head, const std::string& text) {
        if (text.empty()) return;
        // Windows line ends become plain newlines. Each block ends with an empty string, so the
        // join puts a blank line between the source and target blocks.
        lines << head << QString::fromStdString(text).replace("\r\n", "\n") << "";
    };
    add("[Source DB]", source);
    add("[Target DB]", target);
    FInfo->setPlainText(lines.join("\n"));
}

QString TDBInfoDlg::Text() const { return FInfo->toPlainText(); }

void TDBInfoDlg::Copy() { QApplication::clipboard()->setText(FInfo->toPlainText()); }
