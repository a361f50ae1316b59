// "Database Information": the source and target database descriptions in a
// read-only text, with "Copy" (the whole text to the clipboard) and "Close".
#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;

class TDBInfoDlg : public QDialog {
public:
    explicit TDBInfoDlg(QWidget* parent = nullptr);
    // Empties the text, then adds "[Source DB]" and the source text and an
    // empty line when the source text is not empty, then the same for the
    // target with "[Target DB]".
    void ShowInfo(const std::string& source, const std::string& target);
    QString Text() const;
    void Copy();

private:
    QPlainTextEdit* FInfo;
};
