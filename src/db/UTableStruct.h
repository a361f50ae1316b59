// The structure of one side of a conversion item: its columns in write order,
// their data access and native types, the date format and null text of each
// column, and the destination's load type and update key. A structure learns
// date formats (and, for SQL-file output, numeric columns) from the sample
// rows of the source. TDBTableStruct fills itself from a database through one
// side's object set; the date format matchers offer per-column detection to
// the field map.
// Invariants: DateFormatParser always matches DBType (a generic parser when
// the kind is empty); LoadType is "Replace" after Clear.
#pragma once

#include "core/UObject.h"
#include "dal/UDAFieldTypes.h"
#include "db/UDateFormatParser.h"
#include "platform/UNameValueList.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TDBObjectFactory;
class TUniConnection;
class TDBDictionary;

// Case-insensitive ordering, so FieldTypes finds names regardless of case.
struct TNoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class TTableStruct : public TObject {
public:
    BM_CLASS_NAME(TTableStruct)
    static constexpr const char* AutoDetectValue = "auto detect";

    TTableStruct();
    ~TTableStruct() override;

    std::string DBType;
    TNameValueList DateFormats;
    TNameValueList NullValues;
    std::vector<std::string> NumberFields;
    std::vector<std::string> AllFieldNames;
    TNameValueList FieldDBTypes;
    std::map<std::string, TFieldType, TNoCaseLess> FieldTypes;
    std::vector<std::string> FieldNames;
    std::unique_ptr<TDateFormatParser> DateFormatParser;
    std::string SchemaName;
    std::string TableName;
    std::string LoadType = "Replace";
    std::string UpdateKey;

    void Clear();
    void SetDBType(const std::string& kind);
    void SetFieldNames(const std::vector<std::string>& names);
    // name=ftType for each of FieldNames.
    std::vector<std::string> GetFieldTypeNames() const;
    bool IsDateField(const std::string& name) const;
    bool NeedsSample() const;
    // Each row holds the values in the order of FieldNames.
    void ReadSourceSample(const TSampleRows& rows);
    void ReadSourceSampleForToFile(const TSampleRows& rows);
    // Position in FieldNames ignoring case, or -1.
    int IndexOfField(const std::string& name) const;
};

class TDBTableStruct : public TTableStruct {
public:
    BM_CLASS_NAME(TDBTableStruct)

    TDBObjectFactory* DBObjects = nullptr;

    void Bind(TDBObjectFactory* dbObjects);
    // Names and types of the table SchemaName.TableName.
    void FillStruct();
    // Names and types of the result columns of `statement`.
    void FetchFieldNamesAndTypes(const std::string& statement);
    // Keeps the fields of `names` (in that order) that the structure has;
    // a name the structure lacks is kept with no type.
    void RestrictTo(const std::vector<std::string>& names);

    TUniConnection* Connection() const;
    TDBDictionary* Dictionary() const;
};

class TDateFormatMatcher : public TObject {
public:
    BM_CLASS_NAME(TDateFormatMatcher)
    virtual TDateFormatParser* GetParser() const { return nullptr; }
    virtual std::string DetectColumnFormat(int columnIndex, const TSampleRows& rows) const;
    virtual bool IsEnabled() const { return false; }
    virtual bool IsDateColumn(const std::string& name) const { return false; }

    std::string MatchFormat(const std::string& columnName, int columnIndex, const TSampleRows& rows) const;
    std::vector<std::string> GetFormatList() const;
};

class TTableDateFormatMatcher : public TDateFormatMatcher {
public:
    BM_CLASS_NAME(TTableDateFormatMatcher)
    explicit TTableDateFormatMatcher(TDBTableStruct* tableStruct) : TableStruct(tableStruct) {}
    TDBTableStruct* TableStruct;

    TDateFormatParser* GetParser() const override;
    bool IsEnabled() const override { return true; }
    bool IsDateColumn(const std::string& name) const override;
};
