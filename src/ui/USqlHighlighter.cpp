#include "ui/USqlHighlighter.h"

#include <QSet>

namespace {

// The entries must be lowercase because IsKeyword lowercases the word before the lookup; entries
// listed twice collapse into one in the set.
const char* const Keywords[] = {
    // Common to both dialects
    "abort", "action", "add", "all", "alter", "analyze", "and", "any", "as", "asc", "between", "by", "cascade", "case",
    "cast", "check", "column", "comment", "commit", "constraint", "create", "cross", "current_date", "current_time",
    "current_timestamp", "default", "delete", "desc", "distinct", "drop", "else", "end", "escape", "except", "exists",
    "explain", "foreign", "from", "full", "grant", "group", "having", "in", "index", "inner", "insert", "intersect",
    "into", "is", "join", "key", "left", "like", "natural", "not", "null", "nulls", "of", "offset", "on", "or", "order",
    "outer", "over", "partition", "primary", "references", "rename", "replace", "restrict", "revoke", "right",
    "rollback", "row", "rows", "savepoint", "select", "set", "table", "temporary", "then", "to", "transaction",
    "trigger", "union", "unique", "update", "using", "values", "view", "when", "where", "with",
    // SQLite and the DBF folder's own statements
    "after", "attach", "autoincrement", "before", "begin", "collate", "conflict", "database", "deferrable", "deferred",
    "detach", "each", "exclusive", "fail", "filter", "first", "following", "glob", "if", "ignore", "immediate",
    "indexed", "initially", "instead", "isnull", "last", "limit", "match", "no", "notnull", "pack", "plan", "pragma",
    "preceding", "query", "raise", "range", "recursive", "regexp", "reindex", "release", "returning", "unbounded",
    "vacuum", "virtual", "window", "without", "zap",
    // Oracle SQL and PL/SQL
    "access", "audit", "blob", "body", "char", "clob", "cluster", "compress", "connect", "cursor", "date", "decimal",
    "declare", "exception", "exclusive", "execute", "exit", "fetch", "file", "float", "for", "function", "goto",
    "identified", "increment", "integer", "intersect", "level", "lock", "long", "loop", "maxextents", "merge", "minus",
    "mode", "modify", "noaudit", "nocompress", "nowait", "number", "nvarchar2", "online", "open", "option", "package",
    "pctfree", "prior", "privileges", "procedure", "public", "raw", "resource", "return", "rowid", "rownum", "schema",
    "sequence", "session", "share", "size", "smallint", "start", "synonym", "sysdate", "systimestamp", "timestamp",
    "truncate", "type", "uid", "user", "validate", "varchar", "varchar2", "while"};

const QSet<QString>& KeywordSet() {
    // The set is built once, on first use, by the function-local static initialiser.
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char* k : Keywords) s.insert(QString::fromLatin1(k));
        return s;
    }();
    return set;
}

}  // namespace

TSqlHighlighter::TSqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    KeywordFormat.setForeground(QColor(0, 0, 160));
    KeywordFormat.setFontWeight(QFont::Bold);
    TextFormat.setForeground(QColor(160, 0, 160));
    NameFormat.setForeground(QColor(0, 110, 110));
    NumberFormat.setForeground(QColor(180, 80, 0));
    CommentFormat.setForeground(QColor(0, 128, 0));
    CommentFormat.setFontItalic(true);
}

bool TSqlHighlighter::IsKeyword(const QString& word) { return KeywordSet().contains(word.toLower()); }

void TSqlHighlighter::highlightBlock(const QString& text) {
    const int n = static_cast<int>(text.size());
    int i = 0;
    setCurrentBlockState(0);
    if (previousBlockState() == 1) {
        const int close = static_cast<int>(text.indexOf("*/"));
        if (close < 0) {
            setFormat(0, n, CommentFormat);
            setCurrentBlockState(1);
            return;
        }
        setFormat(0, close + 2, CommentFormat);
        i = close + 2;
    }
    while (i < n) {
        const QChar c = text[i];
        // "--" makes the rest of the line a comment.
        if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            setFormat(i, n - i, CommentFormat);
            return;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const int close = static_cast<int>(text.indexOf("*/", i + 2));
            if (close < 0) {
                setFormat(i, n - i, CommentFormat);
                setCurrentBlockState(1);
                return;
            }
            setFormat(i, close + 2 - i, CommentFormat);
            i = close + 2;
            continue;
        }
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            // Single quotes mark text, while double quotes, backticks and brackets mark names,
            // with '[' closed by ']'. An unclosed quote runs to the end of the line without
            // carrying state.
            const QChar end = c == '[' ? QChar(']') : c;
            int j = i + 1;
            while (j < n && text[j] != end) ++j;
            // min clamps the length when no closing character was found, because j then equals n.
            setFormat(i, std::min(j + 1, n) - i, c == '\'' ? TextFormat : NameFormat);
            i = j + 1;
            continue;
        }
        if (c.isDigit()) {
            int j = i;
            while (j < n && (text[j].isDigit() || text[j] == '.')) ++j;
            setFormat(i, j - i, NumberFormat);
            i = j;
            continue;
        }
        if (c.isLetter() || c == '_') {
            int j = i;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == '_' || text[j] == '$' || text[j] == '#')) ++j;
            if (IsKeyword(text.mid(i, j - i))) setFormat(i, j - i, KeywordFormat);
            i = j;
            continue;
        }
        // Any other character, such as an operator or whitespace, is skipped with no format.
        ++i;
    }
}
