// The text viewer of the SQL window: a read-only scrolling memo, caption
// "Text", for a memo, long-text or binary value of the result grid.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class TTextViewerForm : public QDialog {
public:
    explicit TTextViewerForm(QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString Text() const;

private:
    QPlainTextEdit* FMemo;
};
