/*
 * Builds the result window from top to bottom. It has a selectable, wrapping label for the message
 * and a read-only, unwrapped, fixed-font editor with SQL highlighting for the statements. A
 * right-aligned Close button sits below them. SetMessage and SetSql fill the window, and Message,
 * IsError and Sql read the same widgets back.
 */
#include "ui/USqlMessageForm.h"

#include "ui/USqlHighlighter.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSqlMessageForm::TSqlMessageForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSqlMessage");
    setWindowTitle("Sql Message");
    auto* top = new QVBoxLayout(this);
    FMessage = new QLabel(this);
    FMessage->setObjectName("txtMessage");
    FMessage->setWordWrap(true);
    FMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(FMessage);
    FSql = new QPlainTextEdit(this);
    FSql->setObjectName("edtSql");
    FSql->setReadOnly(true);
    FSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    FSql->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The highlighter is parented to the editor's document, so it is destroyed with it and no
    // pointer needs to be kept.
    new TSqlHighlighter(FSql->document());
    top->addWidget(FSql, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    top->addLayout(row);
    resize(511, 331);
}

void TSqlMessageForm::SetMessage(const QString& text, bool isError) {
    FError = isError;
    FMessage->setText(text);
    QPalette p = FMessage->palette();
    // The colour is set through this label's own palette, so only the message turns red for an
    // error.
    p.setColor(QPalette::WindowText, isError ? Qt::red : Qt::black);
    FMessage->setPalette(p);
}

void TSqlMessageForm::SetSql(const QString& text) { FSql->setPlainText(text); }

QString TSqlMessageForm::Message() const { return FMessage->text(); }

QString TSqlMessageForm::Sql() const { return FSql->toPlainText(); }
