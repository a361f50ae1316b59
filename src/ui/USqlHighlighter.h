// SQL highlighting of the SQL window's editor: the keywords of both sides'
// dialects (the DBF folder's SQLite-based SQL and Oracle's SQL and PL/SQL),
// quoted texts, quoted names, numbers, "--" comments and "/* */" comments
// that span lines (the block state 1 marks a line that ends inside one).
#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class TSqlHighlighter : public QSyntaxHighlighter {
public:
    explicit TSqlHighlighter(QTextDocument* document);
    static bool IsKeyword(const QString& word);

    QTextCharFormat KeywordFormat, TextFormat, NameFormat, NumberFormat, CommentFormat;

protected:
    void highlightBlock(const QString& text) override;
};
