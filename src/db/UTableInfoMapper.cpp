/*
 * Turns a source table's description, read through the source catalogue, into the destination's.
 * It renames the table, strips default values to their plain text, maps types between the kinds,
 * and adjusts keys and indexes. Map sets the kind fields that MapInfo reads, so MapInfo on its own
 * works with the kinds as last set.
 */
#include "db/UTableInfoMapper.h"

#include "core/ULogger.h"
#include "db/UDBDictionary.h"
#include "core/UClassRegistry.h"
#include "db/UDBUtils.h"

#include <stdexcept>

// The steps run in order on one text. For nextval('t_id_seq'::regclass), the first parenthesised
// part gives 't_id_seq'::regclass, and a "::" with "seq" in the text empties it. For ((0)), the
// text becomes (0 and then 0. Any text containing "()" skips both parenthesis steps.
std::string TTableInfoMapper::SimplifyDefaultValue(const std::string& input) {
    std::string s = input;
    if (ContainsText(s, "(") && ContainsText(s, ")") && !ContainsText(s, "()")) {
        const size_t open = s.find('(');
        const size_t close = s.find(')', open + 1);
        if (close != std::string::npos) s = s.substr(open + 1, close - open - 1);
    }
    // A function call such as getdate() stays whole.
    if (const size_t open = s.find('('); open != std::string::npos && !ContainsText(s, "()")) s = s.substr(open + 1);
    // Without "seq", the text before "::" is kept: 'abc'::character varying gives 'abc'.
    if (const size_t cc = s.find("::"); cc != std::string::npos) s = ContainsText(s, "seq") ? "" : s.substr(0, cc);
    // N'abc' keeps the text from the quote on, so the quote step below sees 'abc'.
    if (const size_t n = s.find("N'"); n != std::string::npos) s = s.substr(n + 1);
    // Strips the outer quotes and turns each doubled quote inside into one: 'it''s' gives it's. A
    // text with only an opening quote loses just that quote.
    if (!s.empty() && s.front() == '\'') {
        std::string body = s.substr(1);
        if (!body.empty() && body.back() == '\'') body.pop_back();
        std::string out;
        for (size_t i = 0; i < body.size(); ++i) {
            out += body[i];
            if (body[i] == '\'' && i + 1 < body.size() && body[i + 1] == '\'') ++i;
        }
        s = out;
    }
    TLog::Global().Debug("TTableInfoMapper.SimplifyDefaultValue: " + input + " => " + s);
    return s;
}

// Throws without a source catalogue. The kind fields are set before that check. The description
// read is renamed to the destination before the rules run.
std::unique_ptr<TTableInfo> TTableInfoMapper::Map(const std::string& sourceKind, const std::string& sourceSchema,
                                                  const std::string& sourceTable, const std::string& destKind,
                                                  const std::string& destSchema, const std::string& destTable) {
    TLog::Global().Debug("TTableInfoMapper.Map: " + sourceKind + " " + sourceSchema + "." + sourceTable + " to " +
                         destKind + " " + destSchema + "." + destTable);
    SourceKind = sourceKind;
    DestKind = destKind;
    SourceKindKey = LowerText(NormalizeDBKind(sourceKind));
    DestKindKey = LowerText(NormalizeDBKind(destKind));
    if (!SourceDictionary) throw std::runtime_error("TTableInfoMapper.Map Error no source catalogue");
    std::unique_ptr<TTableInfo> info = SourceDictionary->GetTableInfo(sourceSchema, sourceTable);
    info->SchemaName = destSchema;
    info->TableName = destTable;
    MapInfo(*info);
    return info;
}

// The order matters: defaults are simplified before types are mapped, and the null-default rule
// below reads the mapped types.
void TTableInfoMapper::MapInfo(TTableInfo& info) {
    // The kinds are compared after normalising and lowercasing, so two spellings of one kind count
    // as the same.
    const bool differ = SourceKindKey != DestKindKey;
    const auto& names = info.FieldNames;
    for (size_t i = names.size(); i-- > 0;) {
        const std::string old = info.DefaultValues.Value(names[i]);
        const std::string now = SimplifyDefaultValue(old);
        if (now != old) {
            // An empty result removes the default entry.
            info.DefaultValues.SetValue(names[i], now);
            TLog::Global().Debug("TTableInfoMapper.ConvertDefaultValuesBySourceDBType: " + old + " => " + now);
        }
    }
    TypeMap.SetSourceKind(SourceKind);
    TypeMap.SetDestKind(DestKind);
    info.FieldTypes = TypeMap.MapTypes(info.FieldTypes);
    if (differ) {
        for (const std::string& name : names) {
            if (!TextToBool(info.AutoIncrements.Value(name))) continue;
            // Only when the kinds differ: an auto-increment column mapped to numeric(18,0) becomes
            // bigint.
            if (info.FieldTypes.Value(name) == "numeric(18,0)") info.FieldTypes.SetValue(name, "bigint");
        }
        for (size_t i = names.size(); i-- > 0;) {
            const std::string old = info.DefaultValues.Value(names[i]);
            if (LowerText(old) != "null") continue;
            // A "null" default in any case becomes "0" on a type containing "int"; otherwise it is
            // set to empty and so removed.
            const std::string now = ContainsText(info.FieldTypes.Value(names[i]), "int") ? "0" : "";
            info.DefaultValues.SetValue(names[i], now);
            TLog::Global().Debug("TTableInfoMapper.ConvertDefaultValuesByDestDBType: " + old + " => " + now);
        }
    }
    if (DestKindKey == "oracle") {
        // The items are copied first, so removing entries in the loop does not disturb the walk.
        // Each whole column list is looked up as one column name, so only an index over a single
        // LOB column matches. That index is removed with its type, and the column is unmarked as a
        // key.
        const auto indexes = info.IndexColumns.Items();
        for (size_t i = indexes.size(); i-- > 0;) {
            const auto& [index, columns] = indexes[i];
            const std::string type = LowerText(info.FieldTypes.Value(columns));
            if (type == "blob" || type == "clob" || type == "nclob") {
                info.IndexColumns.SetValue(index, "");
                info.IndexTypes.SetValue(index, "");
                info.PrimaryKeys.SetValue(columns, "false");
            }
        }
    }
    // Runs last, so every auto-increment column ends as a primary key, even one the Oracle step
    // unmarked.
    for (const std::string& name : names)
        if (TextToBool(info.AutoIncrements.Value(name))) info.PrimaryKeys.SetValue(name, BoolText(true));
}
