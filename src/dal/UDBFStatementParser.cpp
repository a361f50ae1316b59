/*
 * Turns SQL text into a TDBFStatement or into TTableMembers (columns plus constraints). Tokenize
 * splits the text into words, quoted names, numbers, string literals and one-character symbols,
 * dropping whitespace and comments. Parser is a cursor over those tokens whose lookahead past the
 * end yields an End token. ParseDefinitions and ColumnOptions read a definition list and record
 * columns and constraints with generated names. ParseDBFStatement picks the action from the
 * leading keywords and otherwise returns a statement with no action. Much of the parsing is
 * lenient: many unexpected tokens are skipped rather than rejected.
 */
#include "dal/UDBFStatementParser.h"

#include "platform/UText.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <strings.h>
#include <vector>

namespace {

// Quoted covers "...", [...] and `...` names, while String covers '...' literals.
enum class TokKind { Word, Quoted, Number, String, Symbol, End };

struct Token {
    TokKind Kind = TokKind::End;
    std::string Text;
    // Keywords compare case-insensitively and only against unquoted words, so a quoted [KEY] is
    // never read as a keyword.
    bool Is(const char* kw) const { return Kind == TokKind::Word && strcasecmp(Text.c_str(), kw) == 0; }
    bool IsSym(char c) const { return Kind == TokKind::Symbol && Text.size() == 1 && Text[0] == c; }
    bool IsName() const { return Kind == TokKind::Word || Kind == TokKind::Quoted; }
};

std::vector<Token> Tokenize(const std::string& s) {
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t e = s.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
        } else if (c == '"' || c == '[' || c == '`' || c == '\'') {
            // A doubled closing quote stands for one character, so 'it''s' gives it's. Brackets
            // have no such escape: a bracketed name ends at its first ].
            const char close = c == '[' ? ']' : c;
            std::string text;
            size_t j = i + 1;
            for (; j < n; ++j) {
                if (s[j] == close) {
                    if (close != ']' && j + 1 < n && s[j + 1] == close) {
                        text += close;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += s[j];
            }
            out.push_back({c == '\'' ? TokKind::String : TokKind::Quoted, text});
            // An unterminated quote takes the rest of the text as its content.
            i = j < n ? j + 1 : n;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   ((c == '-' || c == '+' || c == '.') && i + 1 < n &&
                    std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            // A sign or dot directly before a digit starts the number, so -5 and .5 are single
            // tokens. Digits and dots follow without further checks, so 1.2.3 is also one Number
            // token.
            size_t j = i + 1;
            while (j < n && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
            out.push_back({TokKind::Number, s.substr(i, j - i)});
            i = j;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80) {
            size_t j = i + 1;
            while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_' || s[j] == '$' ||
                             static_cast<unsigned char>(s[j]) >= 0x80))
                ++j;
            out.push_back({TokKind::Word, s.substr(i, j - i)});
            i = j;
        } else {
            // Every other character becomes its own Symbol, so an operator such as <= is read as
            // two tokens.
            out.push_back({TokKind::Symbol, std::string(1, c)});
            ++i;
        }
    }
    return out;
}

class Parser {
public:
    explicit Parser(std::vector<Token> toks) : T(std::move(toks)) {}

    // Lookahead beyond the tokens returns a shared End token, so peeking never reads out of range.
    const Token& Peek(size_t k = 0) const {
        static const Token end;
        return P + k < T.size() ? T[P + k] : end;
    }
    // Taking at the end returns an End token and leaves P where it is.
    Token Take() { return P < T.size() ? T[P++] : Token{}; }
    bool Accept(const char* kw) {
        if (Peek().Is(kw)) {
            ++P;
            return true;
        }
        return false;
    }
    bool AcceptSym(char c) {
        if (Peek().IsSym(c)) {
            ++P;
            return true;
        }
        return false;
    }
    // A single trailing semicolon counts as the end, so "DROP TABLE t;" finishes cleanly; a
    // semicolon followed by more tokens does not.
    bool AtEnd() const { return P >= T.size() || (Peek().IsSym(';') && P + 1 >= T.size()); }

    // name or schema.name; false when no name follows.
    bool QualifiedName(std::string& schema, std::string& name) {
        // The schema is set only when a dot and a name follow; after "a." the dot stays unread and
        // schema keeps its old value.
        if (!Peek().IsName()) return false;
        name = Take().Text;
        if (Peek().IsSym('.') && Peek(1).IsName()) {
            ++P;
            schema = name;
            name = Take().Text;
        }
        return true;
    }

    // A type word with optional "(" length ["," scale] ")".
    void TypeSpec(TColumnInfo& col) {
        if (!Peek().IsName()) return;
        col.DataType = Take().Text;
        // multi-word types such as "double precision" or "character varying"
        while (Peek().Kind == TokKind::Word && !IsColumnOptionWord(Peek()) && !Peek().IsSym(',')) {
            // Only varying and precision join the type word, so "double precision(10)" gives the
            // type "double precision" with Length 10.
            if (Peek().Is("varying") || Peek().Is("precision")) {
                col.DataType += " " + Take().Text;
            } else {
                break;
            }
        }
        // Length and scale are read with atoi, and everything up to the closing parenthesis is
        // skipped: "(10,2)" gives Length 10 and Scale 2, and a third argument is ignored.
        if (AcceptSym('(')) {
            if (Peek().Kind == TokKind::Number) col.Length = std::atoi(Take().Text.c_str());
            if (AcceptSym(',') && Peek().Kind == TokKind::Number) col.Scale = std::atoi(Take().Text.c_str());
            while (!AtEnd() && !AcceptSym(')')) ++P;
        }
    }

    // These words end a multi-word type so that they are read as column options.
    static bool IsColumnOptionWord(const Token& t) {
        for (const char* w : {"NOT", "NULL", "DEFAULT", "PRIMARY", "UNIQUE", "CHECK", "AUTOINCREMENT", "FOREIGN",
                              "REFERENCES", "CONSTRAINT", "COLLATE", "NEXTVALUE", "STEP", "DESC", "ASC"})
            if (t.Is(w)) return true;
        return false;
    }

    // A parenthesised default is rebuilt from its tokens joined by single spaces, with string
    // literals quoted again: DEFAULT (1 + 2) gives "1 + 2". Without parentheses the default is the
    // single next token.
    std::string DefaultValue() {
        if (AcceptSym('(')) {
            std::string v;
            int depth = 1;
            while (!AtEnd() && depth > 0) {
                const Token t = Take();
                if (t.IsSym('(')) ++depth;
                if (t.IsSym(')') && --depth == 0) break;
                v += (v.empty() ? "" : " ") + (t.Kind == TokKind::String ? "'" + t.Text + "'" : t.Text);
            }
            return v;
        }
        const Token t = Take();
        return t.Kind == TokKind::String ? "'" + t.Text + "'" : t.Text;
    }

    // Nothing is read unless the next token is "("; an unbalanced group ends at the end of the
    // statement.
    void SkipParenthesised() {
        if (!AcceptSym('(')) return;
        int depth = 1;
        while (!AtEnd() && depth > 0) {
            const Token t = Take();
            if (t.IsSym('(')) ++depth;
            if (t.IsSym(')')) --depth;
        }
    }

    std::vector<Token> T;
    size_t P = 0;
};

std::string Describe(const Token& t) { return t.Kind == TokKind::End ? std::string("end of statement") : t.Text; }

// Type 0 is named pk_ plus the lowercased table; 1 u_, 2 c_ and every other type fk_ keep the
// table's case. Non-primary types also get _ plus each lowercased column name, so UNIQUE on Code
// in table Items gives u_Items_code. A negative column number adds no suffix but is still
// recorded. Flags missing from desc count as ascending.
void AddConstraint(TTableMembers& m, uint8_t type, const std::string& table, const std::vector<int>& cols,
                   std::vector<bool> desc = {}) {
    TConstraintInfo c;
    c.ConstraintType = type;
    switch (type) {
        case 0: c.Name = "pk_" + LowerText(table); break;
        case 1: c.Name = "u_" + table; break;
        case 2: c.Name = "c_" + table; break;
        default: c.Name = "fk_" + table; break;
    }
    for (size_t i = 0; i < cols.size(); ++i) {
        if (type != 0 && cols[i] >= 0) c.Name += "_" + LowerText(m.Columns[cols[i]].Name);
        c.Columns.push_back({cols[i], i < desc.size() && desc[i]});
    }
    m.Constraints.push_back(std::move(c));
}

// Column options after the type; stops at "," or ")" of the definition list.
void ColumnOptions(Parser& p, TTableMembers& m, int colNo, const std::string& table, bool alterSyntax) {
    // The reference stays valid because this loop only adds constraints and never adds columns.
    TColumnInfo& col = m.Columns[colNo];
    // A "," or ")" ends the options and is left for the caller.
    while (!p.AtEnd() && !p.Peek().IsSym(',') && !p.Peek().IsSym(')')) {
        if (p.Accept("NOT")) {
            if (!p.Accept("NULL"))
                throw std::runtime_error("\"NULL\" expected after \"NOT\" instead of \"" + Describe(p.Peek()) + "\"");
            col.NotNull = true;
        } else if (p.Accept("NULL")) {
            // NULL is recorded as the default only under ALTER syntax; in a definition list it is
            // ignored.
            if (alterSyntax) col.DefaultValue = "NULL";
        } else if (p.Accept("DEFAULT")) {
            col.DefaultValue = p.DefaultValue();
        } else if (p.Accept("PRIMARY")) {
            // An INTEGER column, or an INT column under ALTER, becomes auto-increment. Under ALTER
            // its type is also rewritten to AUTOINC, and its primary-key constraint gets no
            // generated name.
            p.Accept("KEY");
            p.Accept("ASC");
            p.Accept("DESC");
            const std::string t = LowerText(col.DataType);
            if (t == "integer" || (alterSyntax && t == "int")) {
                if (alterSyntax) col.DataType = "AUTOINC";
                col.IsAutoIncrement = true;
            }
            if (alterSyntax) {
                TConstraintInfo c;
                c.ConstraintType = 0;
                c.Columns.push_back({colNo, false});
                m.Constraints.push_back(c);
            } else {
                AddConstraint(m, 0, table, {colNo});
            }
        } else if (p.Accept("UNIQUE")) {
            AddConstraint(m, 1, table, {colNo});
        } else if (p.Accept("CHECK")) {
            p.SkipParenthesised();
            AddConstraint(m, 2, table, {colNo});
        } else if (p.Accept("AUTOINCREMENT")) {
            col.IsAutoIncrement = true;
        } else if (p.Accept("REFERENCES") || p.Accept("FOREIGN")) {
            p.Accept("KEY");
            std::string s, n;
            p.QualifiedName(s, n);
            p.SkipParenthesised();
            AddConstraint(m, 3, table, {colNo});
        } else if (p.Accept("NEXTVALUE") || p.Accept("STEP")) {
            p.Take();
        } else if (p.Accept("CONSTRAINT")) {
            p.Take();
        } else if (alterSyntax) {
            return;  // an unexpected token ends the parse with what was read
        } else {
            p.Take();
        }
    }
}

// Returns nothing unless "(" follows. Each name in the list is resolved with m.ColumnNo, so it
// refers to columns defined earlier, and other tokens are skipped. desc, when given, gets one flag
// per name.
std::vector<int> ColumnList(Parser& p, const TTableMembers& m, std::vector<bool>* desc) {
    std::vector<int> cols;
    if (!p.AcceptSym('(')) return cols;
    while (!p.AtEnd() && !p.AcceptSym(')')) {
        if (p.AcceptSym(',')) continue;
        const Token t = p.Take();
        if (t.IsName()) {
            cols.push_back(m.ColumnNo(t.Text));
            bool d = false;
            if (p.Accept("DESC")) d = true;
            p.Accept("ASC");
            if (desc) desc->push_back(d);
        }
    }
    return cols;
}

// The loop stops at the end of the statement or at a ")" at its own level, which it leaves unread.
void ParseDefinitions(Parser& p, TTableMembers& m, const std::string& table) {
    while (!p.AtEnd()) {
        if (p.AcceptSym(',')) continue;
        if (p.Peek().IsSym(')')) break;
        if (p.Accept("CONSTRAINT")) {
            p.Take();
            continue;
        }
        // A table-level primary key on exactly one column of type "integer" (not "int") makes that
        // column auto-increment, as PRIMARY KEY (id) does for id INTEGER.
        if (p.Peek().Is("PRIMARY") && p.Peek(1).Is("KEY")) {
            p.P += 2;
            std::vector<bool> desc;
            const auto cols = ColumnList(p, m, &desc);
            AddConstraint(m, 0, table, cols, desc);
            if (cols.size() == 1 && cols[0] >= 0 && LowerText(m.Columns[cols[0]].DataType) == "integer")
                m.Columns[cols[0]].IsAutoIncrement = true;
            continue;
        }
        // UNIQUE and CHECK are read as table constraints only when "(" follows them.
        if (p.Peek().Is("UNIQUE") && p.Peek(1).IsSym('(')) {
            p.Take();
            AddConstraint(m, 1, table, ColumnList(p, m, nullptr));
            continue;
        }
        if (p.Peek().Is("CHECK") && p.Peek(1).IsSym('(')) {
            p.Take();
            p.SkipParenthesised();
            // A table-level CHECK is recorded with no columns, so its name is just c_ plus the
            // table name.
            AddConstraint(m, 2, table, {});
            continue;
        }
        if (p.Peek().Is("FOREIGN") && p.Peek(1).Is("KEY")) {
            p.P += 2;
            const auto cols = ColumnList(p, m, nullptr);
            if (p.Accept("REFERENCES")) {
                std::string s, n;
                p.QualifiedName(s, n);
                p.SkipParenthesised();
            }
            AddConstraint(m, 3, table, cols);
            continue;
        }
        // Stray non-name tokens, such as extra symbols, are skipped.
        if (!p.Peek().IsName()) {
            p.Take();
            continue;
        }
        // Any other name starts a column definition: its name, then its type, then its options,
        // against the column's index.
        TColumnInfo col;
        col.Name = p.Take().Text;
        p.TypeSpec(col);
        m.Columns.push_back(col);
        ColumnOptions(p, m, static_cast<int>(m.Columns.size()) - 1, table, false);
    }
}

}  // namespace

// The body is read from its first token as a definition list, without an opening parenthesis, and
// parsing stops at the first ")" at its own level.
TTableMembers ParseColumnDefinitions(const std::string& body, const std::string& tableName) {
    Parser p(Tokenize(body));
    TTableMembers m;
    ParseDefinitions(p, m, tableName);
    return m;
}

TDBFStatement ParseDBFStatement(const std::string& sql, const TFieldLookup& lookup) {
    Parser p(Tokenize(sql));
    TDBFStatement st;
    auto requireName = [&](std::string& schema, std::string& name, const char* what) {
        if (!p.QualifiedName(schema, name)) throw std::runtime_error(what);
    };

    if (p.Peek().Is("CREATE") || p.Peek().Is("DROP")) {
        const bool create = p.Take().Is("CREATE");
        // UNIQUE is consumed only when INDEX follows it, so CREATE UNIQUE TABLE fails below with
        // "Unexpected token UNIQUE".
        const bool unique = create && p.Peek().Is("UNIQUE") && p.Peek(1).Is("INDEX") && p.Accept("UNIQUE");
        if (p.Accept("TABLE")) {
            // CREATE or DROP TABLE without a name returns an empty statement rather than raising.
            if (!p.QualifiedName(st.SchemaName, st.TableName)) return TDBFStatement{};
            st.TableAction = create ? taCreate : taDrop;
            // Definitions are parsed only when "(" follows the name; any tokens after the list are
            // ignored.
            if (create && p.AcceptSym('(')) ParseDefinitions(p, st.Members, st.TableName);
            return st;
        }
        if (p.Accept("INDEX")) {
            std::string ignored;
            requireName(ignored, st.IndexName, "IndexName expected");
            p.Take();  // normally ON; not checked
            requireName(st.SchemaName, st.TableName, "TableName expected");
            if (create) {
                // The parentheses around the field are optional, so both "ON t (f)" and "ON t f"
                // are accepted.
                const bool listed = p.AcceptSym('(');
                std::string fs;
                requireName(fs, st.FieldName, "FieldName expected");
                // A tag's key is one field here; a key over several fields
                // would need an expression that joins their texts.
                if (listed && p.Peek().IsSym(','))
                    throw std::runtime_error("Index " + st.IndexName + " of table " + st.TableName +
                                             " names several fields; an index of a DBF table is created over one "
                                             "field");
                st.TableAction = taCreateIndex;
                TConstraintInfo c;
                // Type 1 marks a unique index and type 0 any other index. Without a lookup the
                // field number is -1.
                c.ConstraintType = unique ? 1 : 0;
                c.Name = st.IndexName;
                const int fieldNo = lookup ? lookup(st.TableName, st.FieldName) : -1;
                c.Columns.push_back({fieldNo, false});
                st.Members.Constraints.push_back(c);
            } else {
                st.TableAction = taDropIndex;
            }
            return st;
        }
        throw std::runtime_error("Unexpected token " + Describe(p.Peek()));
    }
    // PACK MEMO or PACK DBF packs that one part, and a bare PACK packs both, so "PACK t" sets both
    // flags.
    if (p.Accept("PACK")) {
        if (p.Accept("MEMO")) st.PackMemo = true;
        else if (p.Accept("DBF")) st.PackDbf = true;
        else st.PackMemo = st.PackDbf = true;
        requireName(st.SchemaName, st.TableName, "TableName expected");
        st.TableAction = taPack;
        return st;
    }
    if (p.Accept("ZAP")) {
        requireName(st.SchemaName, st.TableName, "TableName expected");
        st.TableAction = taZap;
        return st;
    }
    if (p.Accept("REINDEX")) {
        requireName(st.SchemaName, st.TableName, "TableName expected");
        st.TableAction = taReindex;
        return st;
    }
    // Reads ALTER TABLE t ADD, ALTER or DROP [COLUMN] name [type options]. The only column in
    // Members has index 0, which ColumnOptions is given.
    if (p.Peek().Is("ALTER") && p.Peek(1).Is("TABLE")) {
        p.P += 2;
        requireName(st.SchemaName, st.TableName, "TableName expected");
        st.TableAction = taAlter;
        if (p.Accept("ADD")) st.AlterOperation = TAlterOperation::aoAddColumn;
        else if (p.Accept("ALTER")) st.AlterOperation = TAlterOperation::aoAlterColumn;
        else if (p.Accept("DROP")) st.AlterOperation = TAlterOperation::aoDropColumn;
        else throw std::runtime_error("Unexpected token " + Describe(p.Peek()));
        p.Accept("COLUMN");
        std::string fs;
        requireName(fs, st.FieldName, "FieldName expected");
        if (st.AlterOperation != TAlterOperation::aoDropColumn) {
            TColumnInfo col;
            col.Name = st.FieldName;
            p.TypeSpec(col);
            st.Members.Columns.push_back(col);
            ColumnOptions(p, st.Members, 0, st.TableName, true);
        }
        return st;
    }
    // Any other leading word gives a default statement with no action.
    return st;
}
