// The window that reports the result of a table creation: the message (red
// for an error, black otherwise) above the statements that were run, shown
// read-only with SQL highlighting, and a Close button.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

class TSqlMessageForm : public QDialog {
public:
    explicit TSqlMessageForm(QWidget* parent = nullptr);

    void SetMessage(const QString& text, bool isError);
    void SetSql(const QString& text);

    QString Message() const;
    bool IsError() const { return FError; }
    QString Sql() const;

private:
    QLabel* FMessage;
    QPlainTextEdit* FSql;
    bool FError = false;
};
