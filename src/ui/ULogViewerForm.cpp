/*
 * Builds a dialog that shows a log string in a read-only, unwrapped monospace text box with a
 * vertical scroll bar that is always shown.
 */
#include "ui/ULogViewerForm.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

TLogViewerForm::TLogViewerForm(const std::string& log, QWidget* parent) : QDialog(parent) {
    setObjectName("frmLogViewer");
    setWindowTitle("Log");
    auto* top = new QVBoxLayout(this);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName("memLog");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    text->setFont(mono);
    text->setPlainText(QString::fromStdString(log));
    // Moves the scroll bar to its maximum so the end of the log is in view first.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    top->addWidget(text);
    resize(584, 362);
}
