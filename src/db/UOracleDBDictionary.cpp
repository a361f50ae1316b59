/*
 * Reads Oracle catalogue data through queries made by NewQuery. Schema and table names first pass
 * through DictionaryName, so a quoted identifier is looked up without its quotes and with no case
 * change. GetTableInfo fills one TTableInfo from three queries in turn: columns, index columns,
 * then primary key columns. Each query lives only in its own block.
 */
#include "db/UOracleDBDictionary.h"

#include "core/ULogger.h"
#include "dal/UUniQuery.h"
#include "db/UDBUtils.h"

namespace {

// A missing field and a NULL both read as "", so callers cannot tell either from an empty value.
std::string Text(TUniDataSet& ds, const char* name) {
    TDAField* f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsString() : "";
}

// Every bound value, names included, is typed as a string.
void Bind(TUniQuery& q, const char* name, const std::string& value) {
    TDAParam& p = q.ParamByName(name);
    p.DataType = TFieldType::ftString;
    p.Value = TDAValue::Of(value);
}

}  // namespace

// Quotes are stripped only when the text starts with one. "\"Emp\"" gives Emp, but Emp" keeps its
// trailing quote.
std::string TOracleDBDictionary::DictionaryName(const std::string& name) {
    std::string s = TrimText(name);
    if (!s.empty() && s.front() == '"') {
        s.erase(0, 1);
        if (!s.empty() && s.back() == '"') s.pop_back();
    }
    return s;
}

std::vector<std::string> TOracleDBDictionary::GetSchemas() {
    auto q = NewQuery();
    // PUBLIC is added as an extra row. Because union all removes no duplicates, the sorted list
    // holds whatever both parts return.
    q->SetSQL("select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1");
    q->Open();
    std::vector<std::string> schemas;
    for (; !q->Eof(); q->Next())
        if (q->FieldCount() > 0) schemas.push_back(q->Field(0).AsString());
    return schemas;
}

std::string TOracleDBDictionary::GetCurrentSchema() {
    try {
        auto q = NewQuery();
        q->SetSQL("select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual");
        q->Open();
        // Only the first row is used, trimmed. No row gives "", the same as an error.
        if (!q->Eof() && q->FieldCount() > 0) return TrimText(q->Field(0).AsString());
    } catch (...) {
    }
    return "";
}

TNameValueList TOracleDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
    const std::string owner = DictionaryName(schema);
    auto q = NewQuery();
    // The OWNER condition is added only when a schema is given, so an empty schema matches the
    // table under any owner. COLUMN_ID keeps the table's own column order.
    q->SetSQL("SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME=:TABLE_NAME " +
              std::string(owner.empty() ? "" : " and OWNER=:OWNER ") + " order by COLUMN_ID");
    Bind(*q, "TABLE_NAME", DictionaryName(table));
    if (!owner.empty()) Bind(*q, "OWNER", owner);
    q->Open();
    TNameValueList types;
    for (; !q->Eof(); q->Next()) types.SetValue(Text(*q, "COLUMN_NAME"), Text(*q, "DATA_TYPE"));
    return types;
}

std::unique_ptr<TTableInfo> TOracleDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    TLog::Global().Info("TOracleDBDictionary.GetTableInfo: " + schema + "." + table);
    auto info = std::make_unique<TTableInfo>(schema, table);
    const std::string owner = DictionaryName(schema);
    const std::string name = DictionaryName(table);
    {
        auto q = NewQuery();
        q->SetSQL("SELECT COLUMN_NAME,DATA_TYPE,CHAR_LENGTH,DATA_PRECISION,DATA_SCALE, NULLABLE, DATA_DEFAULT FROM "
                  "ALL_TAB_COLUMNS WHERE TABLE_NAME=:TABLE_NAME " +
                  std::string(owner.empty() ? "" : " and OWNER=:OWNER ") + " order by COLUMN_ID");
        Bind(*q, "TABLE_NAME", name);
        if (!owner.empty()) Bind(*q, "OWNER", owner);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const std::string column = Text(*q, "COLUMN_NAME");
            std::string type = LowerText(Text(*q, "DATA_TYPE"));
            // NUMBER becomes number(precision,scale), with empty parts where the dictionary has
            // NULL. Precision 10 and scale 2 give number(10,2), and an unconstrained NUMBER gives
            // number(,). Any type containing "char" gets its character length, e.g. varchar2(30).
            if (type == "number") type = "number(" + Text(*q, "DATA_PRECISION") + "," + Text(*q, "DATA_SCALE") + ")";
            else if (ContainsText(type, "char")) type += "(" + Text(*q, "CHAR_LENGTH") + ")";
            info->FieldNames.push_back(column);
            info->FieldTypes.SetValue(column, type);
            // Holds true for mandatory columns, whose NULLABLE is N.
            info->NotNulls.SetValue(column, BoolText(Text(*q, "NULLABLE") == "N"));
            info->DefaultValues.SetValue(column, Text(*q, "DATA_DEFAULT"));
        }
    }
    {
        auto q = NewQuery();
        // These are USER_ views, so only indexes of the connected user are seen. The owner filter
        // applies on top of that.
        q->SetSQL("SELECT c.column_name, i.index_name, i.uniqueness FROM user_ind_columns c, user_indexes i where "
                  "c.index_name=i.index_name and c.table_name=i.table_name and i.TABLE_NAME=:TABLE_NAME " +
                  std::string(owner.empty() ? "" : " and i.TABLE_OWNER=:OWNER "));
        Bind(*q, "TABLE_NAME", name);
        if (!owner.empty()) Bind(*q, "OWNER", owner);
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const std::string index = Text(*q, "INDEX_NAME");
            const std::string column = Text(*q, "COLUMN_NAME");
            // Columns of one index are joined in row order: rows (IX1,A) and (IX1,B) give IX1=A,B.
            // The query has no ORDER BY, so that order is whatever the database returns.
            const std::string prev = info->IndexColumns.Value(index);
            info->IndexColumns.SetValue(index, prev.empty() ? column : prev + "," + column);
            info->IndexTypes.SetValue(index, Text(*q, "UNIQUENESS") == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
        }
    }
    {
        auto q = NewQuery();
        // Constraint type 'P' picks the primary key. Joining on owner as well as name keeps
        // constraints of the same name in other schemas apart.
        q->SetSQL(
            "SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols WHERE cons.constraint_type = "
            "'P' AND cons.constraint_name = cols.constraint_name AND cons.table_name = cols.table_name AND "
            "cons.owner = cols.owner AND cons.table_name=:TABLE_NAME " +
            std::string(owner.empty() ? "" : "AND cons.owner=:OWNER "));
        Bind(*q, "TABLE_NAME", name);
        if (!owner.empty()) Bind(*q, "OWNER", owner);
        q->Open();
        for (; !q->Eof(); q->Next())
            if (q->FieldCount() > 0) info->PrimaryKeys.SetValue(q->Field(0).AsString(), BoolText(true));
    }
    return info;
}

bool TOracleDBDictionary::CanCountRecords(const std::string& sql) const {
    // Lowered first, so case does not matter. The keyword needs a space on each side: "from t
    // pivot (" matches.
    const std::string lower = LowerText(sql);
    return !ContainsText(lower, " pivot ") && !ContainsText(lower, " unpivot ");
}
