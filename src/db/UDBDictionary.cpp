/*
 * Gives default catalogue answers for a connection: quoted names, simple select, count and drop
 * statements, and column types, table descriptions and unique keys read from the access layer's
 * metadata cursors. GetTableInfo builds the columns from "Columns", then ReadIndexes and
 * ReadPrimaryKey add index and key data to the same description. GetUniqueKeyColumns reuses
 * ReadIndexes on a scratch description. Metadata calls go through RequireConnection, which throws
 * when no connection is bound, while the name getters return empty text instead.
 */
#include "db/UDBDictionary.h"

#include "core/ULogger.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "db/UDBUtils.h"

#include <stdexcept>

namespace {

std::string FieldText(TUniDataSet& ds, const char* name) {
    TDAField* f = ds.FindField(name);
    // Missing columns and null values both read as empty text, so the type formatting below never
    // sees a null.
    return f && !f->IsNull() ? f->AsString() : "";
}

}  // namespace

TUniConnection& TDBDictionary::RequireConnection() const {
    if (!Connection) throw std::runtime_error("TDBDictionary: no connection");
    return *Connection;
}

std::string TDBDictionary::GetProviderName() const { return Connection ? Connection->ProviderName : ""; }

std::string TDBDictionary::GetDatabase() const { return Connection ? Connection->Database : ""; }

bool TDBDictionary::SupportsSchemas() const {
    const std::string p = LowerText(GetProviderName());
    // Provider names compare case-insensitively; any provider other than these three is taken to
    // support schemas.
    return p != "access" && p != "sqlite" && p != "dbf";
}

std::string TDBDictionary::QuoteName(const std::string& name) const {
    // A name containing any double quote passes through untouched, so an already quoted name is
    // not quoted twice.
    if (ContainsText(name, "\"")) return name;
    return "\"" + name + "\"";
}

std::string TDBDictionary::GetQualifiedName(const std::string& schema, const std::string& table) const {
    const std::string s = TrimText(schema);
    const std::string q = QuoteName(TrimText(table));
    // For example, schema " dbo " and table T give "dbo"."T", and an empty schema gives just "T".
    return s.empty() ? q : QuoteName(s) + "." + q;
}

std::string TDBDictionary::GetSelectSql(const std::string& schema, const std::string& table) const {
    return "select * from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetCountSql(const std::string& schema, const std::string& table) const {
    return "select count(1) from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) const {
    return "drop table " + GetQualifiedName(schema, table);
}

std::vector<std::string> TDBDictionary::GetFieldNames(const std::string& schema, const std::string& table) {
    // The always-false filter returns the columns without rows, so only the field list is read.
    const std::string sql = GetSelectSql(schema, table) + " where 1=0";
    std::vector<std::string> names;
    // Every failure is swallowed here, a missing connection included.
    try {
        TUniQuery q(&RequireConnection());
        q.FetchRows = 1;
        q.SetSQL(sql);
        q.Open();
        for (const TDAField& f : q.Fields()) names.push_back(f.Name());
        q.Close();
    } catch (...) {
    }
    TLog::Global().Info("TDBDictionary.GetFieldNames: " + sql);
    return names;
}

std::unique_ptr<TUniMetaData> TDBDictionary::OpenMetaData(const std::string& kind,
                                                          const std::map<std::string, std::string>& r) const {
    auto md = std::make_unique<TUniMetaData>(&RequireConnection());
    md->MetaDataKind = kind;
    md->Restrictions = r;
    md->Open();
    return md;
}

TNameValueList TDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
    TLog::Global().Info("TDBDictionary.GetDBFieldTypes: " + schema + "." + table);
    TNameValueList types;
    auto md = OpenMetaData("Columns", {{"TABLE_SCHEMA", NormalizeName(schema)}, {"TABLE_NAME", NormalizeName(table)}});
    for (; !md->Eof(); md->Next()) {
        const std::string name = FieldText(*md, "COLUMN_NAME");
        std::string type = LowerText(FieldText(*md, "DATA_TYPE"));
        // Decimal types carry precision and scale, such as numeric(10,2); the listed text and
        // binary types carry their length.
        if (type == "decimal" || type == "numeric")
            type += "(" + FieldText(*md, "DATA_PRECISION") + "," + FieldText(*md, "DATA_SCALE") + ")";
        else if (type == "varchar" || type == "nvarchar" || type == "char" || type == "nchar" || type == "vargraphic" ||
                 type == "varbinary")
            type += "(" + FieldText(*md, "DATA_LENGTH") + ")";
        types.SetValue(name, type);
    }
    return types;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    TLog::Global().Info("TDBDictionary.GetTableInfo: " + schema + "." + table);
    auto info = std::make_unique<TTableInfo>(schema, table);
    auto md = OpenMetaData("Columns", {{"TABLE_SCHEMA", NormalizeName(schema)}, {"TABLE_NAME", NormalizeName(table)}});
    for (; !md->Eof(); md->Next()) {
        const std::string name = FieldText(*md, "COLUMN_NAME");
        std::string type = LowerText(FieldText(*md, "DATA_TYPE"));
        if (type == "decimal" || type == "numeric") {
            type += "(" + FieldText(*md, "DATA_PRECISION") + "," + FieldText(*md, "DATA_SCALE") + ")";
        } else if (type == "varchar" || type == "nvarchar" || type == "varchar2" || type == "nvarchar2" ||
                   type == "vargraphic" || type == "varbinary") {
            const std::string len = FieldText(*md, "DATA_LENGTH");
            // A length of -1 is written as MAX, so varchar with length -1 becomes varchar(MAX);
            // char and nchar keep the raw number.
            type += "(" + (len == "-1" ? std::string("MAX") : len) + ")";
        } else if (type == "char" || type == "nchar") {
            type += "(" + FieldText(*md, "DATA_LENGTH") + ")";
        }
        info->FieldNames.push_back(name);
        info->FieldTypes.SetValue(name, type);
        // Only a NULLABLE value of 0 marks the column not null; any other text, empty included,
        // leaves it nullable.
        info->NotNulls.SetValue(name, BoolText(FieldText(*md, "NULLABLE") == "0"));
        info->DefaultValues.SetValue(name, FieldText(*md, "DEFAULT_VALUE"));
    }
    // The column cursor is released before the index and key readers open their own.
    md.reset();
    ReadIndexes(schema, table, *info);
    ReadPrimaryKey(schema, table, *info);
    return info;
}

void TDBDictionary::ReadIndexes(const std::string& schema, const std::string& table, TTableInfo& info) {
    {
        auto md =
            OpenMetaData("Indexes", {{"TABLE_SCHEMA", NormalizeName(schema)}, {"TABLE_NAME", NormalizeName(table)}});
        for (; !md->Eof(); md->Next())
            info.IndexTypes.SetValue(FieldText(*md, "INDEX_NAME"),
                                     TextToBool(FieldText(*md, "UNIQUE")) ? "UNIQUE" : "NON_UNIQUE");
    }
    // The columns of each index are joined in cursor order: rows ID and then NAME for index IX
    // give IX=ID,NAME.
    auto md = OpenMetaData("IndexColumns", {{"TABLE_SCHEMA", schema}, {"TABLE_NAME", table}});
    for (; !md->Eof(); md->Next()) {
        const std::string index = FieldText(*md, "INDEX_NAME");
        const std::string prev = info.IndexColumns.Value(index);
        const std::string column = FieldText(*md, "COLUMN_NAME");
        info.IndexColumns.SetValue(index, prev.empty() ? column : prev + "," + column);
    }
}

std::vector<std::string> TDBDictionary::GetUniqueKeyColumns(const std::string& schema, const std::string& table) {
    TTableInfo info(schema, table);
    ReadIndexes(schema, table, info);
    std::vector<std::string> columns;
    for (const auto& [index, type] : info.IndexTypes.Items()) {
        const std::string cols = info.IndexColumns.Value(index);
        // Only unique indexes over one column count, so a unique index on (A,B) adds nothing.
        if (type == "UNIQUE" && !cols.empty() && !ContainsText(cols, ",")) columns.push_back(cols);
    }
    return columns;
}
