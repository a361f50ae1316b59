/*
 * Builds a resizable dialog around one read-only plain-text memo whose vertical scroll bar always
 * shows; SetText and Text pass the content straight to and from that memo.
 */
#include "ui/UTextViewerForm.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TTextViewerForm::TTextViewerForm(QWidget* parent) : QDialog(parent) {
    setObjectName("frmTextViewer");
    setWindowTitle("Text");
    auto* top = new QVBoxLayout(this);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName("memText");
    FMemo->setReadOnly(true);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    top->addWidget(FMemo);
    resize(520, 360);
}

void TTextViewerForm::SetText(const QString& text) { FMemo->setPlainText(text); }

QString TTextViewerForm::Text() const { return FMemo->toPlainText(); }
